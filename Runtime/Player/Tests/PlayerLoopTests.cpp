// The player loop: the order of every step over frames with 0, 1 and 2 fixed steps, the stopped-time slot, the
// frame timing record seen at each present, re-entry, a lost graphics device, mouse events for scripts, the text
// field's input reset and the target frame rate.
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameCode/Tests/GameCodeTestSupport.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Loading/LoadingHooks.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Testing/SceneObjects.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
// Every recorder and hook writes through here, so the order of entries in the shared player log is
// the order in which the loop made its calls; tests drain it with TakePlayerLog.
void Log(const std::string& entry)
{
    PlayerLog().push_back(entry);
}

// One instantiation per slot index gives each slot its own plain function, so the log shows which
// slot ran; LogSlot<6>, for example, writes "slot 6".
template<int Slot>
void LogSlot()
{
    Log("slot " + std::to_string(Slot));
}

// The fold over the comma operator assigns LogSlot<i> to slot i for each index in the sequence;
// SetUp passes 0 through kSlotCount - 1, so every slot logs.
template<int... Slots>
void InstallSlots(std::integer_sequence<int, Slots...>)
{
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    ((callbacks.slots[Slots] = &LogSlot<Slots>), ...);
}

// The game object the delayed calls of the test are bound to.
GameObject* g_Target = nullptr;

// The stage number travels as the user data pointer, so one callback serves every stage; the
// intptr_t round trip gives back the same integer.
void LogStage(Object*, void* userData)
{
    Log("stage " + std::to_string(int(intptr_t(userData))));
}

// A call due at once in the given stage: it shows where that stage's pass runs.
void ScheduleStage(int stage)
{
    // The stage goes both into the user data, for the log entry, and into the last argument, which
    // picks the pass that runs the call.
    GetDelayedCallManager().Schedule(&LogStage, g_Target, 0.0f, reinterpret_cast<void*>(intptr_t(stage)), 0.0f,
                                     nullptr, stage);
}

// Only Update logs, and it marks whether it was forced; a frame in ExpectedFrame opens with the
// forced form.
class RecordingSubstances : public SubstanceSystem
{
public:
    void IncrementLoadCount() override {}
    bool IsIdle() override { return true; }
    void Update(bool forced) override { Log(forced ? "procedural textures (forced)" : "procedural textures"); }
    void WaitForLoadingJobs(LoadProgress*) override {}
};

// Each entry point logs its own entry; SetPause logs different entries for pausing and for
// resuming.
class RecordingAudio : public IAudio
{
public:
    void SetPause(bool pause) override { Log(pause ? "audio pause" : "audio resume"); }
    void FixedUpdate() override { Log("audio fixed"); }
    void Update() override { Log("audio update"); }
    void UpdateVideoTextures() override { Log("video textures"); }
    void PauseVideoTextures() override { Log("pause video textures"); }
    void StopVideoTextures() override { Log("stop video textures"); }
};

// Ticks that the render block of every frame takes beyond its own clock reads.
const uint64_t kRenderTicks = 1000;

class PlayerLoopTest : public PlayerTest
{
protected:
    // Order matters: the player starts and runs its start-up frames before the target, slots and
    // hooks are put in place, so none of them see start-up.
    void SetUp() override
    {
        PlayerTest::SetUp();
        // Without a started player no later step means anything, so the test stops here and shows
        // the captured console.
        ASSERT_TRUE(StartPlayer()) << ConsoleCapture::Joined();
        RunStartUpFrames();

        g_Target = MakeGameObject("Loop Target");
        behaviour = NewObjectFromCode<RecordingBehaviour>();
        behaviour->label = "A";
        behaviour->wantsFixedUpdate = true;
        behaviour->wantsLateUpdate = true;
        // This call runs in the same frame as the "stage 2" entry that ExpectedFrame puts right
        // after "A.Update".
        behaviour->onUpdate = [](RecordingBehaviour&) { ScheduleStage(DelayedCallManager::kRunDynamicFrameRate); };
        g_Target->AttachComponent(*behaviour);

        // The generic slots go in first so the entry assigned next replaces only one of them.
        InstallSlots(std::make_integer_sequence<int, PlayerLoopCallbacks::kSlotCount>());
        // It logs "slot 0" like the generic entry, and it also schedules a fixed-rate call, which
        // logs as "stage 1" right after it in each fixed step.
        GetPlayerLoopCallbacks().slots[PlayerLoopCallbacks::kAnimatorFixedSecondPass] = [] {
            Log("slot 0");
            ScheduleStage(DelayedCallManager::kRunFixedFrameRate);
        };
        // The recorders are fixture members, so TearDown clears these globals before they are
        // destroyed.
        SetSubstanceSystem(&substances);
        SetIAudio(&audio);

        PlayerLoopSubsystemHooks& hooks = GetPlayerLoopSubsystemHooks();
        hooks.setCursorInsideWindow = [](bool inside) { Log(inside ? "cursor inside" : "cursor outside"); };
        hooks.getScreenWidth = [] { return 100; };
        hooks.getScreenHeight = [] { return 50; };
        hooks.updateWebStreams = [] { Log("web streams"); };
        hooks.sendBecameInvisible = [] { Log("became invisible"); };
        // The numbers the loop passes end up in the log; ExpectedFrame expects 15 frames for
        // render textures and 5 for text layouts.
        hooks.garbageCollectRenderTextures = [](int frames) { Log(FormatString("render textures gc %d", frames)); };
        hooks.garbageCollectTextLayouts = [](int frames) {
            Log(FormatString("text layouts gc %d", frames));
            // A start-up-frame call scheduled here runs at once as the "stage 4" entry that
            // follows it.
            ScheduleStage(DelayedCallManager::kRunStartupFrame);
        };
        hooks.firePendingScriptEvents = [] { Log("script events"); };
        hooks.dispatchGUIEvents = [] {
            Log("gui events");
            // The false return leads to the leading 0 in "mouse events 0 1"; the mouse test
            // returns true and expects "mouse events 1 1".
            return false;
        };
        hooks.startParticleFrameUpdate = [] {
            Log("particles start");
            // This second dynamic-rate call is the "stage 2" entry after "A.LateUpdate".
            ScheduleStage(DelayedCallManager::kRunDynamicFrameRate);
        };
        hooks.updateLegacyParticleEmitters = [] { Log("legacy emitters"); };
        hooks.finishParticleFrameUpdate = [] { Log("particles finish"); };
        hooks.refreshRendererBounds = [] { Log("renderer bounds"); };
        hooks.skinVisibleMeshes = [] { Log("skinning"); };
        hooks.deliverNativeMessages = [] { Log("native messages"); };
        hooks.renderOffscreenCameras = [] { Log("offscreen cameras"); };
        // Besides logging, it schedules an end-of-frame call, seen as "stage 32" after "gui
        // repaint", and moves the fake clock on by kRenderTicks, so the render block measures 1000
        // plus its own read.
        hooks.renderCameras = [] {
            Log("cameras");
            ScheduleStage(DelayedCallManager::kEndOfFrame);
            Ticks() += kRenderTicks;
        };
        hooks.repaintGUI = [] { Log("gui repaint"); };
        hooks.destroyIntermediateRenderers = [] { Log("intermediate renderers"); };
        hooks.applyRequestedResolution = [] { Log("apply resolution"); };
        hooks.deliverSocialCallback = [] { Log("social callback"); };

        // One frame so that the record read at the next present holds a render block of the hooked frame.
        Frame(0.0);
        // The warm-up frame's log entries and presented totals are dropped so each test starts
        // from empty records.
        TakePlayerLog();
        device->presentedTotals.clear();
    }

    void TearDown() override
    {
        // Globals go back to null before the base teardown, while the recorders they point at
        // still exist.
        SetSubstanceSystem(nullptr);
        SetIAudio(nullptr);
        g_Target = nullptr;
        PlayerTest::TearDown();
    }

    // The whole frame as the loop must run it with every hook filled.
    static std::vector<std::string> ExpectedFrame(int fixedSteps, bool timeStopped)
    {
        // Entries that come before any fixed step in every frame.
        std::vector<std::string> frame = {"procedural textures (forced)",
                                          "cursor inside",
                                          "web streams",
                                          "became invisible",
                                          "render textures gc 15",
                                          "text layouts gc 5",
                                          "stage 4"};
        // Only a frame whose time counts as stopped runs slot 6; the time-scale test finds where
        // that begins.
        if (timeStopped)
            frame.push_back("slot 6");
        frame.push_back("script events");
        for (int step = 0; step < fixedSteps; ++step)
        {
            // Slots 8 and 11 run once, ahead of the first fixed step only, not before every step.
            if (step == 0)
                frame.insert(frame.end(), {"slot 8", "slot 11"});
            // Entries of a single fixed step; "stage 1" is the fixed-rate call scheduled by the
            // slot 0 entry of that step.
            frame.insert(frame.end(), {"audio fixed", "A.FixedUpdate", "slot 3", "slot 14", "slot 4", "slot 10",
                                       "slot 0", "stage 1"});
        }
        // Entries after the fixed steps, through rendering, present and the frame statistics
        // reset.
        frame.insert(frame.end(),
                     {"slot 5",       "slot 9",           "gui events",        "mouse events 0 1",
                      "slot 12",      "A.Update",         "stage 2",           "slot 2",
                      "slot 14",      "slot 1",           "particles start",   "A.LateUpdate",
                      "stage 2",      "audio update",     "legacy emitters",   "slot 7",
                      "particles finish", "renderer bounds", "skinning",       "native messages",
                      "video textures", "BeginFrame",     "offscreen cameras", "cameras",
                      "gui repaint",  "stage 32",         "EndFrame",          "PresentFrame",
                      "intermediate renderers", "apply resolution", "social callback", "ResetFrameStats"});
        return frame;
    }

    RecordingBehaviour* behaviour = nullptr;
    RecordingSubstances substances;
    RecordingAudio audio;
};
} // namespace

TEST_F(PlayerLoopTest, StepsRunInOrderWithZeroOneAndTwoFixedSteps)
{
    struct FrameCase
    {
        double seconds;
        int fixedSteps;
    };
    // After the start-up frames fixed time stands at 0.02 s and frame time just below it; fixed steps are 0.02 s.
    const FrameCase frames[] = {{0.005, 0}, {0.02, 1}, {0.04, 2}, {0.005, 0}};
    // Read as advances, frame time moves to just under 0.025, 0.045, 0.085 and 0.09 s, crossing
    // fixed boundaries at none, 0.04, 0.06 and 0.08, then 0.08 again: 0, 1, 2 and 0 steps.
    for (const FrameCase& frame : frames)
    {
        SCOPED_TRACE(frame.fixedSteps);
        EXPECT_TRUE(Frame(frame.seconds));
        EXPECT_EQ(ExpectedFrame(frame.fixedSteps, false), TakePlayerLog());
        ASSERT_FALSE(device->presentedTotals.empty());
        // The element at index kTotalCount of a presented record carries the frame's fixed step
        // count.
        EXPECT_EQ(uint64_t(frame.fixedSteps), device->presentedTotals.back()[FrameTimingTotals::kTotalCount]);
    }
}

TEST_F(PlayerLoopTest, TimingTotalsAtThePresentDescribeThisFrameExceptRendering)
{
    const int steps[] = {0, 1, 2};
    const double seconds[] = {0.005, 0.02, 0.04};
    // Each frame presents once, so record i belongs to frame i.
    for (int i = 0; i < 3; ++i)
        Frame(seconds[i]);
    ASSERT_EQ(3u, device->presentedTotals.size());
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(steps[i]);
        const std::vector<uint64_t>& totals = device->presentedTotals[size_t(i)];
        const uint64_t n = uint64_t(steps[i]);
        // Every timed block reads the fake clock twice and so counts 1.
        EXPECT_EQ(n, totals[FrameTimingTotals::kFixedBehaviours]);
        EXPECT_EQ(n, totals[FrameTimingTotals::kPhysics]);
        EXPECT_EQ(2u, totals[FrameTimingTotals::kBehaviours]);
        // Three delayed-call passes per frame, plus one for each fixed step, are timed before the
        // present.
        EXPECT_EQ(3u + n, totals[FrameTimingTotals::kDelayedCalls]);
        EXPECT_EQ(1u, totals[FrameTimingTotals::kSkinning]);
        // One animation block per fixed step and one per frame.
        EXPECT_EQ(n + 1, totals[FrameTimingTotals::kAnimation]);
        // The previous frame's render block: its own read plus the cameras' time.
        EXPECT_EQ(kRenderTicks + 1, totals[FrameTimingTotals::kRendering]);
        // As in the previous test, this element holds the fixed step count rather than a time.
        EXPECT_EQ(n, totals[FrameTimingTotals::kTotalCount]);
    }
    // After the frame only the render block of the frame just presented is left.
    const FrameTimingTotals& after = GetFrameTimingTotals();
    // The end-of-frame reset keeps only the render block, which was timed after the present and is
    // read at the next one.
    EXPECT_EQ(kRenderTicks + 1, after.totals[FrameTimingTotals::kRendering]);
    EXPECT_EQ(0u, after.totals[FrameTimingTotals::kBehaviours]);
    EXPECT_EQ(0u, after.fixedStepCount);
}

TEST_F(PlayerLoopTest, StoppedTimeSlotRunsOnlyBelowTheThreshold)
{
    struct ScaleCase
    {
        float scale;
        bool slotRuns;
    };
    // Zero and 0.0000005 count as stopped, 0.000002 and 1 do not, so the threshold lies between
    // 0.0000005 and 0.000002.
    const ScaleCase cases[] = {{0.0f, true}, {0.0000005f, true}, {0.000002f, false}, {1.0f, false}};
    for (const ScaleCase& c : cases)
    {
        SCOPED_TRACE(c.scale);
        GetTimeManager().SetTimeScale(c.scale);
        Frame(0.02);
        const std::vector<std::string> log = TakePlayerLog();
        EXPECT_EQ(c.slotRuns, std::find(log.begin(), log.end(), "slot 6") != log.end());
        // In none of these cases does slot 13 run.
        EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), "slot 13"));
    }
}

TEST_F(PlayerLoopTest, RecursiveCallIsRefusedAndTheFrameGoesOn)
{
    const uint32_t framesBefore = GetPlayerFrameCount();
    bool innerResult = false;
    behaviour->onUpdate = [&innerResult](RecordingBehaviour&) {
        ScheduleStage(DelayedCallManager::kRunDynamicFrameRate);
        // The nested call comes back true, but it runs no frame; it only leaves the warning
        // counted below.
        innerResult = PlayerLoop();
    };
    ConsoleCapture::Clear();
    EXPECT_TRUE(Frame(0.02));
    EXPECT_TRUE(innerResult);
    EXPECT_EQ(1, ConsoleCapture::Count("PlayerLoop called recursively!"));
    // The outer frame still logs exactly one whole frame with one fixed step, and the frame count
    // goes up by one.
    EXPECT_EQ(ExpectedFrame(1, false), TakePlayerLog());
    EXPECT_EQ(framesBefore + 1, GetPlayerFrameCount());
    EXPECT_FALSE(IsInsidePlayerLoop());
}

TEST_F(PlayerLoopTest, LostDeviceSkipsTheFrameWithoutAdvancingTime)
{
    const int timeFrames = GetTimeManager().GetFrameCount();
    const double gameTime = GetTimeManager().GetCurTime();
    device->valid = false;
    ConsoleCapture::Clear();
    // The skipped frame returns false, logs nothing and leaves the frame count and game time as
    // they were.
    EXPECT_FALSE(Frame(0.02));
    EXPECT_TRUE(ConsoleCapture::Contains("Skipped frame because GfxDevice is in invalid state (device lost)"));
    EXPECT_TRUE(TakePlayerLog().empty());
    EXPECT_EQ(timeFrames, GetTimeManager().GetFrameCount());
    EXPECT_EQ(gameTime, GetTimeManager().GetCurTime());
    EXPECT_FALSE(IsInsidePlayerLoop());

    // A device that recovers runs the whole frame, which catches up with the time of the skipped one.
    device->recovers = true;
    EXPECT_TRUE(Frame(0.02));
    // Two fixed steps: the 0.04 s of both frames reach the time at once.
    EXPECT_EQ(ExpectedFrame(2, false), TakePlayerLog());
}

TEST_F(PlayerLoopTest, DeviceLostBeforeRenderingSkipsOnlyTheRendering)
{
    GetPlayerLoopSubsystemHooks().deliverNativeMessages = [] {
        Log("native messages");
        // The device goes invalid after skinning and before video textures and rendering, through
        // the global device pointer.
        static_cast<RecordingGfxDevice*>(GetGfxDevicePtr())->valid = false;
    };
    ConsoleCapture::Clear();
    EXPECT_TRUE(Frame(0.02));
    EXPECT_TRUE(ConsoleCapture::Contains("Skipped rendering frame because GfxDevice is in invalid state (device lost)"));
    std::vector<std::string> expected = ExpectedFrame(1, false);
    // Video textures wait for a valid device; rendering stops after the frame is begun; the rest of the frame runs.
    expected.erase(std::find(expected.begin(), expected.end(), "video textures"));
    const auto cameras = std::find(expected.begin(), expected.end(), "offscreen cameras");
    // Three entries from "offscreen cameras" on: the offscreen cameras, the cameras and the GUI
    // repaint; "BeginFrame" stays.
    expected.erase(cameras, cameras + 3);
    expected.erase(std::find(expected.begin(), expected.end(), "stage 32"));
    EXPECT_EQ(expected, TakePlayerLog());
}

TEST_F(PlayerLoopTest, DeviceThatNeverRecoversDoesNotHoldTheFrame)
{
    // It answers that it recovered but stays invalid.
    class StubbornDevice : public RecordingGfxDevice
    {
    public:
        bool HandleInvalidState() override
        {
            ++recoveryAttempts;
            return true;
        }
    };
    // The fixture's device pointer is redirected too, so the checks that follow use the stubborn
    // device.
    StubbornDevice* stubborn = new StubbornDevice();
    stubborn->valid = false;
    SetGfxDevice(stubborn);
    device = stubborn;
    EXPECT_TRUE(Frame(0.02));
    EXPECT_TRUE(ConsoleCapture::Contains("Skipped rendering frame because GfxDevice is in invalid state (device lost)"));
    // A bound under 100 shows that the loop stops asking for recovery instead of spinning in the
    // frame.
    EXPECT_LT(stubborn->recoveryAttempts, 100);
    const std::vector<std::string> log = TakePlayerLog();
    // Skinning and cameras are skipped, but the present still runs.
    EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), "cameras"));
    EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), "skinning"));
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "PresentFrame"));
}

TEST_F(PlayerLoopTest, MouseEventsReachScriptsOnlyWhenTheBuildUsesThem)
{
    // This replacement returns true and logs nothing.
    GetPlayerLoopSubsystemHooks().dispatchGUIEvents = [] { return true; };
    Frame(0.02);
    std::vector<std::string> log = TakePlayerLog();
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "mouse events 1 1"));

    // With the build setting off, no mouse entry is logged at all, not even with a zero.
    GetBuildSettings().usesOnMouseEvents = false;
    Frame(0.02);
    log = TakePlayerLog();
    for (const std::string& entry : log)
        EXPECT_EQ(std::string::npos, entry.find("mouse events")) << entry;
}

TEST_F(PlayerLoopTest, TextFieldTakingTheKeyboardResetsInputAtTheEndOfTheFrame)
{
    const int key = 97;
    InputManager& input = GetInputManager();
    // The text field takes the keyboard during the GUI repaint, after the frame has begun.
    GetPlayerLoopSubsystemHooks().repaintGUI = [] { GetInputManager().SetTextFieldInput(true); };

    input.SetKeyState(key, true);
    Frame(0.02);
    // The key set before the frame is cleared at its end because the field took the keyboard
    // within that frame.
    EXPECT_FALSE(input.GetKey(key)) << "the text field took the keyboard in this frame";

    // It had the keyboard when the frame began: typing goes on moving input.
    input.SetKeyState(key, true);
    Frame(0.02);
    EXPECT_TRUE(input.GetKey(key));
}

TEST_F(PlayerLoopTest, TargetFrameRateIsStoredAndHandedToTheDisplayLink)
{
    // A lambda without captures can stand where a plain function is expected, so the rates go to a
    // static instead of a capture.
    static std::vector<int> rates;
    rates.clear();
    // Before any call the target rate is -1.
    EXPECT_EQ(-1, GetTargetFrameRate());
    SetTargetFrameRate(45); // no display link yet: only stored
    EXPECT_EQ(45, GetTargetFrameRateForDisplay());
    SetDisplayLinkFrameRateHook([](int rate) { rates.push_back(rate); });
    SetTargetFrameRate(0);
    SetTargetFrameRate(120);
    EXPECT_EQ(120, GetTargetFrameRate());
    // Every later rate reaches the hook, 0 included.
    EXPECT_EQ((std::vector<int>{0, 120}), rates);
    // The default of -1 comes back for the tests that follow.
    SetTargetFrameRate(-1);
}
