// The player loop: one frame in its fixed order, rendering and present, the frame timing record and the target
// frame rate.
//
// Sections: hook tables; timing; PlayerLoop (the frame); PlayerRender and PresentFrame; target frame rate.
#include "Runtime/Player/PlayerLoop.h"

#include <cmath>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ScriptingHost.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameManagers/GameManager.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Loading/LoadingHooks.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Time/TimeManager.h"

// ---------------------------------------------------------------------------------------------------------------
// Hook tables
// ---------------------------------------------------------------------------------------------------------------

namespace
{
// Slots are indexed by the PlayerLoopCallbacks constants, and hooks are named entries. Any null
// entry is skipped where it is called, so a module that installs nothing drops out of the frame.
PlayerLoopCallbacks g_Callbacks;
PlayerLoopSubsystemHooks g_Hooks;
} // namespace

PlayerLoopCallbacks& GetPlayerLoopCallbacks()
{
    return g_Callbacks;
}

PlayerLoopSubsystemHooks& GetPlayerLoopSubsystemHooks()
{
    return g_Hooks;
}

// Both tables go back to their default-constructed state.
void ResetPlayerLoopHooks()
{
    g_Callbacks = PlayerLoopCallbacks();
    g_Hooks = PlayerLoopSubsystemHooks();
}

// ---------------------------------------------------------------------------------------------------------------
// Timing
// ---------------------------------------------------------------------------------------------------------------

namespace
{
// Recovery attempts of one rendering before it gives up.
const int kMaxDeviceRecoveryAttempts = 16;

// Main thread only.
bool g_InsidePlayerLoop = false;
uint32_t g_PlayerFrameCount = 0;
FrameTimingTotals g_Totals = {};
// Null means the monotonic clock; SetPlayerLoopTickClock can replace it for every timed step.
PlayerLoopTickClock* g_TickClock = nullptr;
// -1 until SetTargetFrameRate stores a value. Values are stored as given, with no range check.
int g_TargetFrameRate = -1;
SetDisplayLinkFrameRateFunction* g_DisplayLinkHook = nullptr;

inline uint64_t Ticks()
{
    return g_TickClock != nullptr ? g_TickClock() : GetMonotonicTicks();
}

// Adds the ticks a step took to one total.
class TimedStep
{
public:
    explicit TimedStep(int total) : m_Total(total), m_Start(Ticks()) {}
    // The elapsed ticks go in when the scope ends. For example, a start of 1000 and an end of 1250
    // add 250 to the chosen total.
    ~TimedStep() { g_Totals.totals[m_Total] += Ticks() - m_Start; }
    TimedStep(const TimedStep&) = delete;
    TimedStep& operator=(const TimedStep&) = delete;

private:
    int m_Total;
    uint64_t m_Start;
};

inline void CallSlot(int slot)
{
    if (PlayerLoopFunction* function = g_Callbacks.slots[slot])
        function();
}

inline void CallHook(PlayerLoopFunction* function)
{
    if (function != nullptr)
        function();
}

inline void UpdateDelayedCalls(int stageMask)
{
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->Update(stageMask);
}

// Device-dependent steps run only while a device exists and can render.
inline bool IsDeviceValid()
{
    GfxDevice* device = GetGfxDevicePtr();
    return device != nullptr && device->IsValidState();
}

// Clears the re-entry flag on every way out of the frame.
class PlayerLoopScope
{
public:
    PlayerLoopScope() { g_InsidePlayerLoop = true; }
    ~PlayerLoopScope() { g_InsidePlayerLoop = false; }
    PlayerLoopScope(const PlayerLoopScope&) = delete;
    PlayerLoopScope& operator=(const PlayerLoopScope&) = delete;
};

void UpdateCursorInsideWindow(InputManager* input)
{
    if (g_Hooks.setCursorInsideWindow == nullptr || input == nullptr)
        return;
    const float x = input->GetMouseX();
    const float y = input->GetMouseY();
    const float width = g_Hooks.getScreenWidth != nullptr ? float(g_Hooks.getScreenWidth()) : 0.0f;
    const float height = g_Hooks.getScreenHeight != nullptr ? float(g_Hooks.getScreenHeight()) : 0.0f;
    // The bounds are inclusive. Without the screen-size hooks, width and height are 0, so only a
    // mouse at exactly (0, 0) counts as inside.
    g_Hooks.setCursorInsideWindow(x >= 0.0f && x <= width && y >= 0.0f && y <= height);
}

void RunFixedSteps(TimeManager* time)
{
    IAudio* audio = GetIAudio();
    uint32_t steps = 0;
    // One iteration runs per fixed step the time manager grants, possibly none. The
    // before-first-step slots run only when at least one step runs.
    while (time != nullptr && time->AdvanceFixedStep())
    {
        if (steps == 0)
        {
            CallSlot(PlayerLoopCallbacks::kPhysicsBeforeFirstFixedStep);
            CallSlot(PlayerLoopCallbacks::kPhysics2DBeforeFirstFixedStep);
        }
        if (audio != nullptr)
            audio->FixedUpdate();
        {
            TimedStep timed(FrameTimingTotals::kFixedBehaviours);
            GetFixedBehaviourManager().Update();
        }
        {
            TimedStep timed(FrameTimingTotals::kAnimation);
            CallSlot(PlayerLoopCallbacks::kAnimatorFixedFirstPass);
            CallSlot(PlayerLoopCallbacks::kLegacyAnimationUpdate);
        }
        {
            TimedStep timed(FrameTimingTotals::kPhysics);
            CallSlot(PlayerLoopCallbacks::kPhysicsFixedUpdate);
            CallSlot(PlayerLoopCallbacks::kPhysics2DFixedUpdate);
        }
        CallSlot(PlayerLoopCallbacks::kAnimatorFixedSecondPass);
        {
            TimedStep timed(FrameTimingTotals::kDelayedCalls);
            UpdateDelayedCalls(DelayedCallManager::kRunFixedFrameRate);
        }
        ++steps;
    }
    // The stored count is 0 when there is no time manager. It lasts until PresentFrame zeroes the
    // record.
    g_Totals.fixedStepCount = steps;
}

void SendMouseEventsToScripts(bool mouseUsed)
{
    BuildSettings* settings = GetBuildSettingsPtr();
    if (settings == nullptr || !settings->usesOnMouseEvents)
        return;
    // Sends nothing when the build settings do not report mouse-event use, which skips the
    // scripting call.
    GetScriptingHost().SendMouseEvents(mouseUsed ? 1 : 0, 1);
}

void UpdateNetworkManagers()
{
    const int slots[] = {ManagerContext::kNetworkManager, ManagerContext::kMasterServerInterface};
    // Each manager found in one of the two context slots gets its network update; an empty slot is
    // skipped.
    for (int slot : slots)
    {
        if (Object* manager = GetManagerPtrFromContextOfClass(slot, ClassID(GameManager)))
            static_cast<GameManager*>(manager)->NetworkUpdate();
    }
}
} // namespace

const FrameTimingTotals& GetFrameTimingTotals()
{
    return g_Totals;
}

void SetPlayerLoopTickClock(PlayerLoopTickClock* clock)
{
    g_TickClock = clock;
}

uint32_t GetPlayerFrameCount()
{
    return g_PlayerFrameCount;
}

bool IsInsidePlayerLoop()
{
    return g_InsidePlayerLoop;
}

// ---------------------------------------------------------------------------------------------------------------
// PlayerLoop
// ---------------------------------------------------------------------------------------------------------------

bool PlayerLoop()
{
    // A nested call logs, returns true and runs nothing. The outer frame's scope still clears the
    // flag.
    if (g_InsidePlayerLoop)
    {
        ErrorString("PlayerLoop called recursively!");
        return true;
    }
    PlayerLoopScope scope;

    GfxDevice* device = GetGfxDevicePtr();
    // A null device lets the frame go on. Only a device that is invalid and fails recovery skips
    // the whole frame and returns false.
    if (device != nullptr && !device->IsValidState() && !device->HandleInvalidState())
    {
        LogString("Skipped frame because GfxDevice is in invalid state (device lost)");
        return false;
    }

    if (SubstanceSystem* substances = GetSubstanceSystem())
        substances->Update(true);

    InputManager* input = GetInputManagerPtr();
    UpdateCursorInsideWindow(input);

    TimeManager* time = GetTimeManagerPtr();
    if (time != nullptr)
        time->Update();

    CallHook(g_Hooks.updateWebStreams);
    // Preloading can integrate a level here, which is why the manager pointers are fetched again
    // below.
    GetPreloadManager().UpdatePreloading();
    CallHook(g_Hooks.sendBecameInvisible);
    if (g_Hooks.garbageCollectRenderTextures != nullptr)
        g_Hooks.garbageCollectRenderTextures(15);
    if (g_Hooks.garbageCollectTextLayouts != nullptr)
        g_Hooks.garbageCollectTextLayouts(5);

    // A level integrated above may have replaced the managers.
    input = GetInputManagerPtr();
    time = GetTimeManagerPtr();
    if (input != nullptr)
        input->ProcessInput();

    {
        TimedStep timed(FrameTimingTotals::kDelayedCalls);
        UpdateDelayedCalls(DelayedCallManager::kRunStartupFrame);
    }

    // Stopped time means |scale| < 0.000001, which covers 0 and -0. The stopped hook runs before
    // the fixed steps.
    if (time != nullptr && std::fabs(time->GetTimeScale()) < 0.000001f)
        CallSlot(PlayerLoopCallbacks::kPhysicsTimeStopped);

    CallHook(g_Hooks.firePendingScriptEvents);

    RunFixedSteps(time);

    CallSlot(PlayerLoopCallbacks::kPhysicsAfterFixedSteps);
    CallSlot(PlayerLoopCallbacks::kPhysics2DAfterFixedSteps);

    input = GetInputManagerPtr();
    // The text-field state is taken before GUI and scripts run. If it switches on during the
    // frame, the input is reset after InputEndFrame.
    const bool textFieldInputBefore = input != nullptr && input->GetTextFieldInput();

    const bool guiUsedMouse = g_Hooks.dispatchGUIEvents != nullptr && g_Hooks.dispatchGUIEvents();
    SendMouseEventsToScripts(guiUsedMouse);

    CallSlot(PlayerLoopCallbacks::kNavMeshUpdate);

    {
        TimedStep timed(FrameTimingTotals::kBehaviours);
        GetBehaviourManager().Update();
    }
    {
        TimedStep timed(FrameTimingTotals::kDelayedCalls);
        // Dynamic-frame-rate delayed calls run twice per frame, after Update and again after
        // LateUpdate.
        UpdateDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);
    }
    {
        TimedStep timed(FrameTimingTotals::kAnimation);
        CallSlot(PlayerLoopCallbacks::kAnimatorFirstPass);
        CallSlot(PlayerLoopCallbacks::kLegacyAnimationUpdate);
        CallSlot(PlayerLoopCallbacks::kAnimatorSecondPass);
    }

    UpdateNetworkManagers();
    CallHook(g_Hooks.startParticleFrameUpdate);

    {
        TimedStep timed(FrameTimingTotals::kBehaviours);
        GetLateBehaviourManager().Update();
    }
    {
        TimedStep timed(FrameTimingTotals::kDelayedCalls);
        UpdateDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);
    }

    IAudio* audio = GetIAudio();
    if (audio != nullptr)
        audio->Update();

    CallHook(g_Hooks.updateLegacyParticleEmitters);
    // The device is checked again at each device-dependent step, since steps in between may
    // invalidate it.
    if (IsDeviceValid())
        CallSlot(PlayerLoopCallbacks::kClothUpdate);
    CallHook(g_Hooks.finishParticleFrameUpdate);
    CallHook(g_Hooks.refreshRendererBounds);
    if (IsDeviceValid())
    {
        TimedStep timed(FrameTimingTotals::kSkinning);
        CallHook(g_Hooks.skinVisibleMeshes);
    }
    CallHook(g_Hooks.deliverNativeMessages);
    GetUpdateManager().Update();
    audio = GetIAudio();
    if (audio != nullptr && IsDeviceValid())
        audio->UpdateVideoTextures();

    // The render block's time is added after the present has zeroed the record: what the platform layer reads at
    // a present is the previous frame's rendering time.
    const uint64_t renderStart = Ticks();
    PlayerRender();
    // The end-of-frame calls count into the render block only, not into the delayed-call total.
    UpdateDelayedCalls(DelayedCallManager::kEndOfFrame);
    device = GetGfxDevicePtr();
    if (device != nullptr)
        device->EndFrame();
    PresentFrame();
    // The total spans PlayerRender, end-of-frame calls, EndFrame and the present. It is added
    // after PresentFrame zeroed the record.
    g_Totals.totals[FrameTimingTotals::kRendering] += Ticks() - renderStart;

    CallHook(g_Hooks.destroyIntermediateRenderers);
    CallHook(g_Hooks.applyRequestedResolution);

    input = GetInputManagerPtr();
    if (input != nullptr)
        input->InputEndFrame();
    // The frame counter moves after InputEndFrame and before the text-field reset, once per
    // completed frame.
    ++g_PlayerFrameCount;
    if (input != nullptr && !textFieldInputBefore && input->GetTextFieldInput())
        input->ResetInput();

    GetMemoryManager().FrameMaintenance(false);
    CallHook(g_Hooks.deliverSocialCallback);
    device = GetGfxDevicePtr();
    if (device != nullptr)
        device->ResetFrameStats();
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// PlayerRender and PresentFrame
// ---------------------------------------------------------------------------------------------------------------

bool PlayerRender()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return false;
    // A device that claims to have recovered but stays invalid would keep the main thread here for ever: after a
    // bounded number of attempts the frame is not rendered, as for a failed recovery.
    for (int attempt = 0;; ++attempt)
    {
        // BeginFrame is called only when no frame is open, so repeated attempts do not nest
        // frames.
        if (!device->IsInsideFrame())
            device->BeginFrame();
        if (device->IsValidState())
            break;
        if (attempt >= kMaxDeviceRecoveryAttempts || !device->HandleInvalidState())
        {
            LogString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
            return false;
        }
    }
    CallHook(g_Hooks.renderOffscreenCameras);
    CallHook(g_Hooks.renderCameras);
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    CallHook(g_Hooks.repaintGUI);
    return true;
}

void PresentFrame()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->PresentFrame();
    // The whole record is zeroed, including fixedStepCount, so readers between presents see the
    // totals of the frame in progress.
    g_Totals = FrameTimingTotals();
}

// ---------------------------------------------------------------------------------------------------------------
// Target frame rate
// ---------------------------------------------------------------------------------------------------------------

int GetTargetFrameRate()
{
    return g_TargetFrameRate;
}

int GetTargetFrameRateForDisplay()
{
    // Returns the same stored value as GetTargetFrameRate.
    return g_TargetFrameRate;
}

void SetTargetFrameRate(int rate)
{
    g_TargetFrameRate = rate;
    // The hook is told about every change, including -1.
    if (g_DisplayLinkHook != nullptr)
        g_DisplayLinkHook(rate);
}

void SetDisplayLinkFrameRateHook(SetDisplayLinkFrameRateFunction* function)
{
    g_DisplayLinkHook = function;
}
