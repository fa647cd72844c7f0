// The shell's bridge into the engine: start-up stages with their failure texts, per-frame calls, pause, shut-down
// and the display link's frame-rate rules.
#include "Classes/EngineEntryPoints.h"

#include <cstdlib>

#include "Platform/QuartzCore/DisplayLink.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Mono/MonoScriptingHost.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/iPhone/PlayerPrefs.h"

namespace
{
DisplayLink* g_DisplayLink = nullptr;

void ReportLevelLoaded(const LevelLoadedInfo& info)
{
    PrintConsole("Player: loaded level %d \"%s\" (%s)\n", info.levelIndex, GetLoadedLevelName().c_str(),
                 info.levelPath.c_str());
}
} // namespace

int PlayerPreInit(int argc, const char* const* argv)
{
    InitializeRuntime();
    ParseCommandLineFlags(argc, argv);
    return 1;
}

const char* RunPlayerStartupStages(const std::string& bundlePath, const std::string& dataFolder)
{
    const std::string dataPath = dataFolder.empty() ? AppendPathName(bundlePath, "Data") : dataFolder;
    // The scripting runtime starts before the engine, with the data folder's "Managed" folder as its one search path.
    if (!StartScriptingForPlayer(dataPath))
        return "mono intialization failed";
    if (!PlayerInitEngineNoGraphics(dataPath, bundlePath))
        return "engine intialization failed";
    // The screen manager's orientation set-up from the player settings joins here with the screen manager.
    if (!CreateGfxDeviceForPlatform())
        return "gfx device intialization failed";
    // The null device has no rendering surface to set up.
    if (!PlayerInitEngineGraphics())
        return "gfx intialization failed";
    // Motion sensors and touch slots join here with the input platform layer.
    return nullptr;
}

void InitializePlayerFromBundle(const std::string& bundlePath, const std::string& dataFolder)
{
    InstallLevelLoadedReport();
    const char* failedStage = RunPlayerStartupStages(bundlePath, dataFolder);
    if (failedStage != nullptr)
    {
        PrintConsole("   %s\n", failedStage);
        exit(1);
    }
}

bool CreateGfxDeviceForPlatform()
{
    return CreateNullGfxDevice() != nullptr;
}

void LoadFirstLevel()
{
    PlayerLoadFirstLevel();
    // The null device measures no frame times.
}

void PlayerTerminate()
{
    SetShellDisplayLink(nullptr);
    ShutdownPlayer();
    RuntimeCleanup();
}

void UpdateInputFromShell()
{
    if (GetPlayerPause() != kPlayerRunning)
        return;
    // Motion sensors, touch ageing and game controllers are fed here once the input platform layer exists.
}

void RunPlayerLoopFromShell()
{
    if (GetPlayerPause() != kPlayerRunning)
        return;
    PlayerLoop();
    if (IsApplicationQuitRequested())
    {
        PrintConsole("Player: quitting after %u frames\n", GetPlayerFrameCount());
        PlayerTerminate();
        exit(0);
    }
}

void SetApplicationPaused(bool paused)
{
    SetEnginePauseState(paused ? kPlayerPaused : kPlayerRunning);
    PlayerPrefs::Sync();
}

int ClampTargetFrameRateForShell(int targetFrameRate)
{
    if (targetFrameRate <= 0)
        return 30;
    if (targetFrameRate > 60)
        return 60;
    return targetFrameRate;
}

int GetTargetFrameRateForShell()
{
    return ClampTargetFrameRateForShell(GetTargetFrameRateForDisplay());
}

int GetInitialDisplayLinkInterval(int targetFrameRate)
{
    return int(60.0 / ClampTargetFrameRateForShell(targetFrameRate));
}

int GetDisplayLinkIntervalForFrameRate(int rate)
{
    const int interval = int(60.0 / (rate < 1 ? 60 : rate));
    return interval < 1 ? 1 : interval;
}

void SetDisplayLinkFrameRate(int rate)
{
    if (g_DisplayLink != nullptr)
        g_DisplayLink->SetFrameInterval(GetDisplayLinkIntervalForFrameRate(rate));
}

void SetShellDisplayLink(DisplayLink* displayLink)
{
    g_DisplayLink = displayLink;
    SetDisplayLinkFrameRateHook(displayLink != nullptr ? &SetDisplayLinkFrameRate : nullptr);
}

void InstallLevelLoadedReport()
{
    SetLevelLoadedCallback(&ReportLevelLoaded);
}
