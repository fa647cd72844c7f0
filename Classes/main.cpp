// Process entry of the player: system-log hook, runtime pre-initialisation and command line, the Linux player's own
// flags and event file, then the application run (FrameDriver.h).
#include <filesystem>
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
    settings.display.kind = options.window ? kDisplayBackendWindow : kDisplayBackendHeadless;
    settings.display.screenWidth = options.screenWidth;
    settings.display.screenHeight = options.screenHeight;
    settings.display.frameFolder = options.frameFolder;
    if (!options.frameFolder.empty())
    {
        std::error_code failure;
        std::filesystem::create_directories(options.frameFolder, failure);
        if (failure)
        {
            ErrorString("Player: cannot make the frame folder " + options.frameFolder + ": " + failure.message());
            return 1;
        }
    }
    // A bad event file is refused whole before anything starts: a run that would replay half of it is no test.
    if (!options.eventsPath.empty() && !settings.events.ReadFile(options.eventsPath, error))
    {
        ErrorString("Player: " + error);
        return 1;
    }
    return RunFrameDriver(settings);
}
