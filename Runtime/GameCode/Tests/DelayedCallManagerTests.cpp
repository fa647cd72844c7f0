// Delayed calls: which stage of which frame runs a call, in what order, and what cancelling, repeating, destroyed
// objects and clean-ups do. Recording tests run frames in the player loop's order and compare the run log.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/GameCode/Tests/GameCodeTestSupport.h"
#include "Runtime/GameManagers/ManagerContext.h"

namespace
{
struct Probe
{
    explicit Probe(std::string name, std::function<void(Object*)> then = nullptr)
        : label(std::move(name)), action(std::move(then))
    {
    }
    std::string label;
    std::function<void(Object*)> action;
    int runs = 0;
    int cleanups = 0;
};

void RecordCall(Object*, void* userData)
{
    Probe* probe = static_cast<Probe*>(userData);
    ++probe->runs;
    RunLog().push_back(probe->label);
    if (probe->action)
        probe->action(nullptr);
}

void OtherCall(Object* object, void* userData)
{
    RecordCall(object, userData);
}

void CountCleanup(void* userData)
{
    Probe* probe = static_cast<Probe*>(userData);
    ++probe->cleanups;
    RunLog().push_back("cleanup " + probe->label);
}

// Counts like CountCleanup, then runs the probe's action.
void ActingCleanup(void* userData)
{
    CountCleanup(userData);
    Probe* probe = static_cast<Probe*>(userData);
    if (probe->action)
        probe->action(nullptr);
}

bool LabelIs(void* userData, void* wanted)
{
    return userData != nullptr && static_cast<Probe*>(userData)->label == *static_cast<std::string*>(wanted);
}

typedef std::vector<std::string> Log;

class DelayedCallTest : public RunningFramesTest
{
protected:
    void Schedule(Probe& probe, float delay, int mask, float repeatRate = 0.0f)
    {
        calls->Schedule(RecordCall, target, delay, &probe, repeatRate, CountCleanup, mask);
    }
};
} // namespace

// Where each stage runs in a frame, and the masks the engine's callers use.
TEST_F(DelayedCallTest, StagesRunAtTheirPointsOfTheFrame)
{
    Probe fixed{"fixed"}, afterUpdate{"afterUpdate"}, frameStart{"frameStart"}, endOfFrame{"endOfFrame"};
    Schedule(fixed, 0.0f, DelayedCallManager::kRunFixedFrameRate);
    Schedule(afterUpdate, 0.0f, DelayedCallManager::kRunDynamicFrameRate);
    Schedule(frameStart, 0.0f, DelayedCallManager::kRunStartupFrame);
    Schedule(endOfFrame, 0.0f, DelayedCallManager::kEndOfFrame);
    PlayerFrame(0.02); // exactly one fixed step
    EXPECT_EQ((Log{"stage 4", "frameStart", "cleanup frameStart", "stage 1", "fixed", "cleanup fixed", "stage 2",
                   "afterUpdate", "cleanup afterUpdate", "stage 2", "stage 32", "endOfFrame", "cleanup endOfFrame"}),
              TakeLog());
    for (Probe* probe : {&fixed, &afterUpdate, &frameStart, &endOfFrame})
        EXPECT_EQ(1, probe->cleanups) << probe->label;
    EXPECT_EQ(0u, calls->GetCallCount());
}

// Delay 0 from a script's Update runs right after the Update pass; scheduled again by that delayed call, it runs
// after LateUpdate; mask 10 waits for the next frame even with delay 0.
TEST_F(DelayedCallTest, DelayZeroRunsInTheNextMatchingStage)
{
    RecordingBehaviour* script = AddBehaviour(*target, "script", 0, true, false, true);
    Probe second{"second"}, nextFrame{"nextFrame"};
    Probe first{"first", [&](Object*) { Schedule(second, 0.0f, 3); }};
    script->onUpdate = [&](RecordingBehaviour&) {
        Schedule(first, 0.0f, 3);
        Schedule(nextFrame, 0.0f, 10);
        script->onUpdate = nullptr;
    };
    PlayerFrame(0.001);
    EXPECT_EQ((Log{"stage 4", "script.Update", "stage 2", "first", "cleanup first", "script.LateUpdate", "stage 2",
                   "second", "cleanup second", "stage 32"}),
              TakeLog());
    PlayerFrame(0.001);
    EXPECT_EQ((Log{"stage 4", "script.Update", "stage 2", "nextFrame", "cleanup nextFrame", "script.LateUpdate",
                   "stage 2", "stage 32"}),
              TakeLog());
}

TEST_F(DelayedCallTest, EqualDueTimesRunInSchedulingOrderAndStartCallsGoFirst)
{
    Probe a{"a"}, b{"b"}, c{"c"}, start{"start"}, later{"later"};
    Schedule(later, 0.05f, 2);
    Schedule(a, 0.0f, 2);
    Schedule(b, 0.0f, 2);
    Schedule(c, 0.0f, 2);
    // The coroutine form of Start: due at once, ahead of everything scheduled now with delay 0 or more.
    Schedule(start, -10.0f, 7);
    PlayerFrame(0.1);
    EXPECT_EQ((Log{"stage 4", "start", "cleanup start", "stage 1", "stage 1", "stage 1", "stage 1", "stage 1",
                   "stage 2", "a", "cleanup a", "b", "cleanup b", "c", "cleanup c", "later", "cleanup later",
                   "stage 2", "stage 32"}),
              TakeLog());
}

TEST_F(DelayedCallTest, DelaysFollowGameTimeAndWaitWhileTimeStands)
{
    Probe soon{"soon"};
    Schedule(soon, 0.1f, 2);
    PlayerFrame(0.05);
    EXPECT_EQ(0, soon.runs);
    time->SetTimeScale(0.0f);
    for (int i = 0; i < 3; ++i)
        PlayerFrame(0.5);
    EXPECT_EQ(0, soon.runs);
    time->SetTimeScale(1.0f);
    PlayerFrame(0.06);
    EXPECT_EQ(1, soon.runs);
}

TEST_F(DelayedCallTest, FixedStageCallsWaitForAFixedStep)
{
    Probe fixed{"fixed"};
    PlayerFrame(0.005); // fixed time is now ahead of nothing: no step in the next tiny frame either
    Schedule(fixed, 0.0f, DelayedCallManager::kRunFixedFrameRate);
    PlayerFrame(0.005);
    EXPECT_EQ(0, fixed.runs);
    EXPECT_EQ((Log{"stage 4", "stage 2", "stage 2", "stage 32", "stage 4", "stage 2", "stage 2", "stage 32"}),
              TakeLog());
    PlayerFrame(0.02);
    EXPECT_EQ(1, fixed.runs);
}

// Cancelling from inside a callback: the record that would run next does not, the walk goes on after it, and a
// callback may cancel its own repeating copy.
TEST_F(DelayedCallTest, CallbacksMayCancelAnyCall)
{
    Probe b{"b"}, c{"c"};
    Probe a{"a", [&](Object*) { calls->CancelScheduledCalls(target, RecordCall, LabelIs, &b.label); }};
    Schedule(a, 0.0f, 2);
    Schedule(b, 0.0f, 2);
    Schedule(c, 0.0f, 2);
    Probe self{"self"};
    self.action = [&](Object*) { calls->CancelScheduledCalls(target, RecordCall, LabelIs, &self.label); };
    Schedule(self, 0.0f, 2, 0.01f);
    PlayerFrame(0.001);
    EXPECT_EQ((Log{"stage 4", "stage 2", "a", "cleanup b", "cleanup a", "c", "cleanup c", "self", "cleanup self",
                   "stage 2", "stage 32"}),
              TakeLog());
    EXPECT_EQ(0, b.runs);
    EXPECT_EQ(0u, calls->GetCallCount());
}

TEST_F(DelayedCallTest, RepeatingCallThatFellBehindCatchesUpOnePassAtATime)
{
    Probe repeat{"repeat"};
    Schedule(repeat, 0.1f, 2, 0.1f);
    PlayerFrame(0.05);
    PlayerFrame(0.3333); // 0.3833 s since scheduling: due at 0.1, behind by about 0.28 s
    // One run per after-Update pass: twice this frame, then once per pass until the due time passes now.
    EXPECT_EQ(2, repeat.runs);
    PlayerFrame(0.001);
    EXPECT_EQ(3, repeat.runs);
    PlayerFrame(0.001);
    EXPECT_EQ(3, repeat.runs);
    EXPECT_EQ(0, repeat.cleanups);
    EXPECT_EQ(1u, calls->GetCallCount());

    // When the record after it is due no later than the copy, the copy lands behind that record and the same
    // pass reaches it again.
    calls->ClearAll();
    EXPECT_EQ(1, repeat.cleanups);
    TakeLog();
    Probe twice{"twice"}, marker{"marker"};
    Schedule(twice, 0.001f, 2, 0.001f);
    Schedule(marker, 0.0015f, 2);
    PlayerFrame(0.05);
    EXPECT_EQ((Log{"stage 4", "stage 1", "stage 1", "stage 2", "twice", "marker", "cleanup marker", "twice",
                   "stage 2", "twice", "stage 32"}),
              TakeLog());
    calls->ClearAll();
}

TEST_F(DelayedCallTest, WebRequestWaitRunsOnceInEveryLaterFrame)
{
    Probe poll{"poll"};
    Schedule(poll, 0.0f, 10, -1.0f);
    // The rest of the frame of scheduling: nothing.
    calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(0, poll.runs);
    for (int frame = 1; frame <= 5; ++frame)
    {
        TakeLog();
        PlayerFrame(0.001);
        EXPECT_EQ(frame, poll.runs);
        EXPECT_EQ((Log{"stage 4", "stage 2", "poll", "stage 2", "stage 32"}), TakeLog());
    }
    calls->CancelCallbacks(target, OtherCall, RecordCall);
    EXPECT_EQ(1, poll.cleanups);
    EXPECT_EQ(0u, calls->GetCallCount());
}

TEST_F(DelayedCallTest, CallOfADestroyedObjectNeverRunsButIsCleanedUp)
{
    GameObject* doomed = MakeGameObject("doomed");
    Probe probe{"probe"};
    calls->Schedule(RecordCall, doomed, 0.05f, &probe, 0.0f, CountCleanup, 3);
    DestroySingleObject(doomed);
    PlayerFrame(0.01);
    EXPECT_EQ(1u, calls->GetCallCount()); // not due yet: nothing looks at it
    PlayerFrame(0.1);
    EXPECT_EQ(0, probe.runs);
    EXPECT_EQ(1, probe.cleanups);
    EXPECT_EQ(0u, calls->GetCallCount());
}

TEST_F(DelayedCallTest, LevelLoadedStageRunsNothingButCountsAPass)
{
    Probe probe{"probe"};
    Schedule(probe, 0.0f, 0x3F & ~DelayedCallManager::kAfterLoadingCompleted);
    const uint32_t before = calls->GetPassCounter();
    calls->Update(DelayedCallManager::kAfterLoadingCompleted);
    EXPECT_EQ(before + 1, calls->GetPassCounter());
    EXPECT_EQ(0, probe.runs);
    calls->ClearAll();
}

TEST_F(DelayedCallTest, CancellingLookupsAndClearAllRunCleanupsOnlyWithUserData)
{
    Probe a{"a"}, b{"b"}, c{"c"};
    GameObject* other = MakeGameObject("other");
    Schedule(a, 1.0f, 3);
    Schedule(b, 2.0f, 3);
    calls->Schedule(OtherCall, target, 1.0f, &c, 0.0f, CountCleanup, 3);
    calls->Schedule(RecordCall, other, 1.0f, &c, 0.0f, CountCleanup, 3);
    // Without user data or without a clean-up function no clean-up runs.
    calls->Schedule(RecordCall, target, 1.0f, nullptr, 0.0f, CountCleanup, 3);
    calls->Schedule(RecordCall, target, 1.0f, &c, 0.0f, nullptr, 3);

    std::string wanted = "b";
    EXPECT_TRUE(calls->HasDelayedCall(target, RecordCall, LabelIs, &wanted));
    EXPECT_TRUE(calls->HasDelayedCall(other, RecordCall, nullptr, nullptr));
    EXPECT_FALSE(calls->HasDelayedCall(other, OtherCall, nullptr, nullptr));
    calls->CancelScheduledCalls(target, RecordCall, LabelIs, &wanted);
    EXPECT_EQ(1, b.cleanups);
    EXPECT_FALSE(calls->HasDelayedCall(target, RecordCall, LabelIs, &wanted));
    EXPECT_EQ(5u, calls->GetCallCount());

    calls->CancelCallbacks(other, RecordCall, OtherCall);
    EXPECT_EQ(1, c.cleanups);
    EXPECT_EQ(4u, calls->GetCallCount());

    calls->ClearAll();
    EXPECT_EQ(1, a.cleanups);
    EXPECT_EQ(2, c.cleanups); // OtherCall's record; the record without clean-up function ran none
    EXPECT_EQ(0u, calls->GetCallCount());

    // Destroying the manager clears what is left.
    Schedule(a, 1.0f, 3);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
    DestroySingleObject(calls);
    calls = nullptr;
    EXPECT_EQ(2, a.cleanups);
}

// A clean-up run by a cancel may cancel more calls, the walk's next record included: both cancelling walks go on
// from positions that stay valid.
TEST_F(DelayedCallTest, CleanupsMayCancelMoreCallsWhileACancelWalks)
{
    Probe b{"b"}, c{"c"};
    Probe a{"a", [&](Object*) { calls->CancelCallbacks(target, RecordCall, OtherCall); }};
    // Equal due times: the walk meets a, then b, then c.
    calls->Schedule(RecordCall, target, 1.0f, &a, 0.0f, ActingCleanup, 3);
    Schedule(b, 1.0f, 3);
    calls->Schedule(OtherCall, target, 1.0f, &c, 0.0f, CountCleanup, 3);
    calls->CancelScheduledCalls(target, RecordCall, LabelIs, &a.label);
    EXPECT_EQ(1, a.cleanups);
    EXPECT_EQ(1, b.cleanups);
    EXPECT_EQ(1, c.cleanups);
    EXPECT_EQ(0u, calls->GetCallCount());
    EXPECT_EQ((Log{"cleanup a", "cleanup b", "cleanup c"}), TakeLog());
}

TEST_F(DelayedCallTest, ClassesAndContextSlot)
{
    struct Case
    {
        int classID;
        const char* name;
        int baseClassID;
        bool isAbstract;
    } cases[] = {{98, "DelayedCallManager", ClassID(GlobalGameManager), false},
                 {8, "Behaviour", ClassID(Component), true}};
    for (const Case& c : cases)
    {
        const ClassRecord* record = Object::FindClassRecord(c.classID);
        ASSERT_NE(nullptr, record) << c.name;
        EXPECT_EQ(c.name, record->className);
        EXPECT_EQ(c.baseClassID, record->base->classID) << c.name;
        EXPECT_EQ(c.isAbstract, record->isAbstract) << c.name;
    }
    EXPECT_EQ(ClassID(DelayedCallManager),
              GetManagerContext().m_ManagerClassIDs[ManagerContext::kDelayedCallManager]);
    EXPECT_EQ(calls, GetDelayedCallManagerPtr());
    EXPECT_EQ(calls, &GetDelayedCallManager());
    EXPECT_STREQ("DelayedCallManager", calls->GetName());
}
