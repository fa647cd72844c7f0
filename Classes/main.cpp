// Process entry of the player: system-log hook, runtime pre-initialisation and command line, the Linux player's own
// flags and event file, then the application run (FrameDriver.h).
#include <string>

#include "Classes/EngineEntryPoints.h"
#include "Classes/FrameDriver.h"
#include "Classes/PlayerShellOptions.h"
#include "Platform/Linux/SystemInfo.h"
#include "Platform/Linux/SystemLog.h"
#include "Runtime/Core/Logging/LogAssert.h"

int main(int argc, char** argv)
{
    InstallSystemLogHookIfNeeded();
    if (PlayerPreInit(argc, argv) != 1)
        return -1;

    PlayerShellOptions options;
    std::string error;
    if (!ReadPlayerShellOptions(options, error))
    {
        ErrorString("Player: " + error);
        return 1;
    }

    FrameDriverSettings settings;
    settings.bundlePath = GetAppBundlePath();
    settings.dataFolder = options.dataFolder;
    settings.frames = options.frames;
    settings.virtualClock = options.virtualClock;
    // A bad event file is refused whole before anything starts: a run that would replay half of it is no test.
    if (!options.eventsPath.empty() && !settings.events.ReadFile(options.eventsPath, error))
    {
        ErrorString("Player: " + error);
        return 1;
    }
    return RunFrameDriver(settings);
}
