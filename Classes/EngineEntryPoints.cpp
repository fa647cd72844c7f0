// The shell's bridge into the engine: start-up stages with their failure texts, per-frame calls, pause, shut-down
// and the display link's frame-rate rules.
#include "Classes/EngineEntryPoints.h"

#include <GLES2/gl2.h>

#include <cstdlib>

#include "Classes/CorvaneRenderingSurface.h"
#include "Classes/MainDisplay.h"
#include "Platform/QuartzCore/DisplayLink.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Export/EngineBindings.h"
#include "Runtime/Mono/MonoScriptingHost.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Rendering/RenderWindowRect.h"
#include "Runtime/iPhone/PlayerPrefs.h"
#include "Runtime/iPhone/ScreenManagerIPhone.h"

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
    InstallScreenManagerHooks();
    // The scripting runtime starts before the engine, with the data folder's "Managed" folder as its one search path.
    SetScriptingBindingsRegistrar(&RegisterEngineBindings);
    if (!StartScriptingForPlayer(dataPath))
        return "mono intialization failed";
    if (!PlayerInitEngineNoGraphics(dataPath, bundlePath))
        return "engine intialization failed";
    // The screen manager's orientation set-up from the player settings joins here with the screen manager.
    if (!CreateGfxDeviceForPlatform())
        return "gfx device intialization failed";
    InitRenderingSurface();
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
    GLContext* context = nullptr;
    int width = 0, height = 0, apiVersion = 0;
    if (!GetMainDisplayContext(context, width, height, apiVersion) || apiVersion != 2 || !context->MakeCurrent())
        return false;
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        if (ScreenManagerIPhone* device = dynamic_cast<ScreenManagerIPhone*>(screen))
            device->SetInitialSize(width, height);
        else
            screen->SetCurrentSize(float(width), float(height));
        // Until the player settings' orientations are read, the screen's own shape gives the orientation.
        screen->SetScreenOrientation(width > height ? kLandscapeLeft : kPortrait);
    }
    SetRenderWindowRect(Rectf(0.0f, 0.0f, float(width), float(height)));
    // The GLES device comes with the renderer; until then the null device, which draws nothing, with the limits of
    // the real context.
    NullGfxDevice* device = CreateNullGfxDevice();
    GLint largest = 0;
    GLES_CHK(glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest));
    device->SetMaxRenderbufferSize(int(largest));
    return true;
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
    StopMainDisplay();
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
