// The application run of the Linux player: start-up, the two start-up frames, the display link, life-cycle events
// from the event file, and the three ways out (a script's quit, the tick limit, a termination signal).
#include "Classes/FrameDriver.h"

#include "Classes/EngineEntryPoints.h"
#include "Classes/MainDisplay.h"
#include "Platform/Linux/TerminationSignals.h"
#include "Platform/QuartzCore/DisplayLink.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
// Set while the application is inactive: the display link still fires, but no frame runs.
bool g_Paused = false;

// One engine frame with the platform's input before it: the main view catches up with resolution changes, the
// engine draws into the main surface's default framebuffer (cleared first), the device presents the main display
// at the frame end, then the other displays are presented.
void Repaint()
{
    RecreateGLESSurfaceIfNeeded();
    BeginMainDisplayFrame();
    UpdateInputFromShell();
    RunPlayerLoopFromShell();
    PresentOtherDisplays();
}

void RepaintDisplayLink()
{
    if (g_Paused)
        return;
    Repaint();
}

void ApplicationWillResignActive()
{
    PrintConsole("-> applicationWillResignActive()\n");
    SetApplicationPaused(true);
    g_Paused = true;
}

void ApplicationDidBecomeActive()
{
    PrintConsole("-> applicationDidBecomeActive()\n");
    if (g_Paused)
        SetApplicationPaused(false);
    g_Paused = false;
}

void ApplicationWillTerminate()
{
    PrintConsole("-> applicationWillTerminate()\n");
    PlayerTerminate();
}

// Level loads and the quit request go the way a script's calls do: queued now, acted on by the next frames.
void DeliverEvent(const PlayerEvent& event)
{
    switch (event.kind)
    {
    case kPlayerEventPause:
        PrintConsole("Player: tick %d: pause\n", event.tick);
        ApplicationWillResignActive();
        break;
    case kPlayerEventResume:
        PrintConsole("Player: tick %d: resume\n", event.tick);
        ApplicationDidBecomeActive();
        break;
    case kPlayerEventLoadLevel:
        PrintConsole("Player: tick %d: load-level %s\n", event.tick, event.levelName.c_str());
        LoadLevelLikeScript(event.levelName, -1, false);
        break;
    case kPlayerEventLoadLevelIndex:
        PrintConsole("Player: tick %d: load-level-index %d\n", event.tick, event.levelIndex);
        LoadLevelLikeScript(std::string(), event.levelIndex, false);
        break;
    case kPlayerEventQuit:
        PrintConsole("Player: tick %d: quit\n", event.tick);
        RequestApplicationQuit();
        break;
    }
}

// The engine up to its first presented frame, as the application's launch does it.
void StartCorvane(const FrameDriverSettings& settings)
{
    InitializePlayerFromBundle(settings.bundlePath, settings.dataFolder);
    LoadFirstLevel();
    // The first frame runs unpresented, the second is presented.
    BeginMainDisplayFrame();
    SetMainDisplayPresentSuppressed(true);
    RunPlayerLoopFromShell();
    SetMainDisplayPresentSuppressed(false);
    Repaint();
    SetEngineStartedForDisplay(true);
}
} // namespace

int RunFrameDriver(FrameDriverSettings& settings)
{
    InstallTerminationSignalHandlers();
    g_Paused = false;
    if (settings.virtualClock)
        TimeManager::SetClock(&GetVirtualDisplayTime);

    std::string error;
    if (!StartMainDisplay(settings.display, error))
    {
        PrintConsole("Player: %s\n", error.c_str());
        return 1;
    }
    StartCorvane(settings);

    DisplayLink displayLink(settings.virtualClock ? DisplayLink::kVirtualClock : DisplayLink::kSteadyClock,
                            GetInitialDisplayLinkInterval(GetTargetFrameRateForDisplay()));
    SetShellDisplayLink(&displayLink);
    PrintConsole("Player: display link at %d frames per second (interval %d, %s clock)\n",
                 DisplayLink::kRefreshRate / displayLink.GetFrameInterval(), displayLink.GetFrameInterval(),
                 settings.virtualClock ? "virtual" : "steady");

    for (;;)
    {
        const int tick = displayLink.WaitForNextTick();
        if (IsTerminationRequested())
        {
            PrintConsole("Player: termination requested at tick %d\n", tick);
            ApplicationWillTerminate();
            return 0;
        }
        for (const PlayerEvent& event : settings.events.TakeEventsUpToTick(tick))
            DeliverEvent(event);
        RepaintDisplayLink();
        if (settings.frames > 0 && tick >= settings.frames)
        {
            PrintConsole("Player: %d ticks done\n", tick);
            ApplicationWillTerminate();
            return 0;
        }
    }
}
