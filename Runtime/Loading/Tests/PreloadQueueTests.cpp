// The loading queue with its real thread, on operations that record what they are asked: order by priority, the
// hand-over to the main thread, blocking waits, budgets by priority, stopping with work queued, a loading thread
// that cannot be started, and the progress record.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/PreloadManagerOperation.h"
#include "Runtime/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Testing/FakeScriptingHost.h"

namespace
{
// Every perform and main-thread step, in order, from both threads.
class EventLog
{
public:
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(event);
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.clear();
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Events;
};

EventLog& Log()
{
    static EventLog log;
    return log;
}

class TestOperation : public PreloadManagerOperation
{
public:
    TestOperation(const char* name, int priority, bool hasMainThreadStep = false)
        : m_Name(name), m_HasMainThreadStep(hasMainThreadStep), m_Priority(priority)
    {
    }

    bool IsDone() override { return done.load(); }
    float GetProgress() override { return done.load() ? 1.0f : 0.0f; }
    int GetPriority() override { return m_Priority.load(); }
    void SetPriority(int priority) override { m_Priority.store(priority); }
    bool GetAllowSceneActivation() override { return allowActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { allowActivation.store(allow); }

    void Perform() override
    {
        started.store(true);
        Log().Add(m_Name);
        if (performSeconds > 0.0)
            Thread::Sleep(performSeconds);
    }
    void IntegrateMainThread() override
    {
        Log().Add(m_Name + ".integrate");
        ++integrated;
        done.store(true);
    }
    bool HasIntegrateMainThread() override { return m_HasMainThreadStep; }
    bool MustCompleteNextFrame() override { return mustComplete; }

    static int& Destroyed()
    {
        static int count = 0;
        return count;
    }

    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::atomic<bool> allowActivation{true};
    int integrated = 0;
    double performSeconds = 0.0;
    bool mustComplete = false;

protected:
    ~TestOperation() override { ++Destroyed(); }

private:
    std::string m_Name;
    bool m_HasMainThreadStep;
    std::atomic<int> m_Priority;
};

// What a completion callback saw.
struct CallbackRecord
{
    int invoked = 0;
    int cleanedUp = 0;
};

void OnComplete(Object*, void* userData)
{
    ++static_cast<CallbackRecord*>(userData)->invoked;
}

void OnCleanup(void* userData)
{
    ++static_cast<CallbackRecord*>(userData)->cleanedUp;
}

class PreloadQueueTest : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        TestOperation::Destroyed() = 0;
        Log().Clear();
        m_Waiter = NewObjectFromCode<LoadTestAsset>();
    }
    void TearDown() override
    {
        for (TestOperation* operation : m_Operations)
            operation->Release();
        m_Operations.clear();
        LoadingTest::TearDown();
    }

    // An operation the test holds one reference to (released at the end), with a completion callback.
    TestOperation* Make(const char* name, int priority, bool hasMainThreadStep = false)
    {
        TestOperation* operation = new TestOperation(name, priority, hasMainThreadStep);
        m_Records.emplace_back(new CallbackRecord());
        operation->SetCoroutineCallback(&OnComplete, m_Waiter, m_Records.back().get(), &OnCleanup);
        m_Operations.push_back(operation);
        return operation;
    }
    CallbackRecord& RecordOf(size_t index) { return *m_Records[index]; }

    // Steps (unforced) until the condition holds; false after many steps.
    template<class Condition>
    static bool StepUntil(PreloadManager& manager, Condition condition)
    {
        for (int i = 0; i < 20000; ++i)
        {
            if (condition())
                return true;
            manager.UpdatePreloadingSingleStep(false);
            Thread::Sleep(0.0005);
        }
        return condition();
    }

    Object* m_Waiter = nullptr;
    std::vector<TestOperation*> m_Operations;
    std::vector<std::unique_ptr<CallbackRecord>> m_Records;
};
} // namespace

TEST_F(PreloadQueueTest, HigherPriorityIsPerformedFirstAndEqualPrioritiesInArrivalOrder)
{
    PreloadManager manager;
    manager.AddToQueue(Make("a", 0));
    manager.AddToQueue(Make("b", 3));
    manager.AddToQueue(Make("c", 0));
    manager.AddToQueue(Make("d", 3));
    manager.AddToQueue(Make("e", -1));
    EXPECT_EQ(2, m_Operations[0]->GetRetainCount()); // the creator's and the queue's
    EXPECT_TRUE(manager.IsLoadingOrQueued());

    manager.WaitForAllOperations();
    EXPECT_EQ((std::vector<std::string>{"b", "d", "a", "c", "e"}), Log().Events());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    // Finished operations are released, after their callbacks, by the next step.
    manager.UpdatePreloadingSingleStep(false);
    for (size_t i = 0; i < m_Operations.size(); ++i)
    {
        EXPECT_EQ(1, RecordOf(i).invoked) << i;
        EXPECT_EQ(1, RecordOf(i).cleanedUp) << i;
        EXPECT_EQ(1, m_Operations[i]->GetRetainCount()) << i;
    }
    EXPECT_TRUE(ConsoleCapture::Messages().empty()) << ConsoleCapture::First();
}

TEST_F(PreloadQueueTest, AnOperationWaitingForItsMainThreadStepKeepsTheQueueBusy)
{
    PreloadManager manager;
    TestOperation* level = Make("level", 0, true);
    level->allowActivation = false;
    manager.AddToQueue(level);
    ASSERT_TRUE(StepUntil(manager, [&] { return manager.IsOperationWaitingForIntegration(); }));

    // Held back: ordinary frames leave it waiting, and the queue reports it as loading.
    for (int i = 0; i < 5; ++i)
    {
        manager.UpdatePreloading();
        EXPECT_TRUE(manager.IsLoadingOrQueued());
    }
    EXPECT_EQ(0, level->integrated);
    EXPECT_FALSE(level->IsDone());

    level->SetAllowSceneActivation(true);
    manager.UpdatePreloading();
    EXPECT_EQ(1, level->integrated);
    EXPECT_TRUE(level->IsDone());
    ASSERT_TRUE(StepUntil(manager, [&] { return !manager.IsLoadingOrQueued() && RecordOf(0).invoked == 1; }));
    EXPECT_EQ(1, level->GetRetainCount());
    EXPECT_EQ((std::vector<std::string>{"level", "level.integrate"}), Log().Events());
}

TEST_F(PreloadQueueTest, BlockingWaitsIntegrateOperationsWhoseActivationIsOff)
{
    PreloadManager manager;
    // Through the wait itself, and through a frame that finds an operation that must complete.
    TestOperation* first = Make("first", 0, true);
    first->allowActivation = false;
    manager.AddToQueue(first);
    manager.WaitForAllOperations();
    EXPECT_EQ(1, first->integrated);

    TestOperation* second = Make("second", 0, true);
    second->allowActivation = false;
    second->mustComplete = true;
    manager.AddToQueue(second);
    manager.UpdatePreloading();
    EXPECT_EQ(1, second->integrated);
    EXPECT_TRUE(second->IsDone());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    EXPECT_TRUE(ConsoleCapture::Messages().empty()) << ConsoleCapture::First();
}

TEST_F(PreloadQueueTest, IntegrationBudgetFollowsThePriorityOnlyWhileTheLoadingThreadRuns)
{
    const int table[][2] = {{0, 2}, {1, 4}, {2, 10}, {4, 50}, {3, 4}, {-1, 4}, {7, 4}};
    for (const auto& row : table)
        EXPECT_EQ(row[1], PreloadManager::IntegrationBudgetForPriority(row[0])) << row[0];

    ScopedFakeScriptingHost host;
    PreloadManager manager;
    EXPECT_STREQ("CorvanePreload", manager.GetThreadName());
    EXPECT_EQ(2, manager.GetThreadPriority());
    EXPECT_EQ(10, manager.GetIntegrationBudgetMilliseconds());
    // Before the loading thread has ever run a priority changes nothing, not even for its later start.
    manager.SetThreadPriority(4);
    EXPECT_EQ(2, manager.GetThreadPriority());
    EXPECT_EQ(10, manager.GetIntegrationBudgetMilliseconds());

    manager.AddToQueue(Make("start", 0));
    manager.WaitForAllOperations();
    ASSERT_TRUE(manager.IsLoadingThreadRunning());
    EXPECT_EQ(2, manager.GetThreadPriority());
    for (const auto& row : table)
    {
        manager.SetThreadPriority(row[0]);
        EXPECT_EQ(row[0], manager.GetThreadPriority());
        EXPECT_EQ(row[1], manager.GetIntegrationBudgetMilliseconds()) << row[0];
    }
    manager.SetThreadPriority(4);
    manager.Stop();
    EXPECT_FALSE(manager.IsLoadingThreadRunning());
    manager.SetThreadPriority(0);
    EXPECT_EQ(50, manager.GetIntegrationBudgetMilliseconds());
    // The loading thread attached itself to the scripting runtime and detached at its end.
    EXPECT_EQ(1, host->attachCount);
    EXPECT_EQ(1, host->detachCount);
    EXPECT_TRUE(ConsoleCapture::Messages().empty()) << ConsoleCapture::First();
}

TEST_F(PreloadQueueTest, StopDropsQueuedOperationsWithOnlyTheirCleanUp)
{
    // The loading thread never ran.
    {
        PreloadManager manager;
        manager.AddToQueue(Make("a", 0));
        manager.AddToQueue(Make("b", 0));
        manager.Stop();
        EXPECT_FALSE(manager.IsLoadingOrQueued());
    }
    // The loading thread is busy with a third: that one finishes (its main-thread step forced through), the two
    // queued behind it are dropped.
    {
        PreloadManager manager;
        TestOperation* busy = Make("busy", 5, true);
        busy->allowActivation = false;
        busy->performSeconds = 0.02;
        manager.AddToQueue(busy);
        manager.AddToQueue(Make("c", 0));
        manager.AddToQueue(Make("d", 0));
        ASSERT_TRUE(StepUntil(manager, [&] { return busy->started.load(); }));
        manager.Stop();
        EXPECT_EQ(0, manager.GetQueuedCount());
        EXPECT_EQ(0, manager.GetFinishedCount());
        EXPECT_EQ(1, busy->integrated);
        EXPECT_EQ(1, RecordOf(2).invoked);

        // A stopped manager starts a new loading thread for the next operation.
        manager.AddToQueue(Make("again", 0));
        manager.WaitForAllOperations();
        manager.UpdatePreloadingSingleStep(false);
        EXPECT_EQ(1, RecordOf(5).invoked);
    }
    for (size_t i : {size_t(0), size_t(1), size_t(3), size_t(4)})
    {
        EXPECT_EQ(0, RecordOf(i).invoked) << i;
        EXPECT_EQ(1, RecordOf(i).cleanedUp) << i;
    }
    for (size_t i = 0; i < m_Operations.size(); ++i)
        EXPECT_EQ(1, m_Operations[i]->GetRetainCount()) << i;
    EXPECT_EQ((std::vector<std::string>{"busy", "busy.integrate", "again"}), Log().Events());
    // Only the test's references are left: releasing them frees every operation.
    const int before = TestOperation::Destroyed();
    for (TestOperation* operation : m_Operations)
        operation->Release();
    m_Operations.clear();
    EXPECT_EQ(before + 6, TestOperation::Destroyed());
}

TEST_F(PreloadQueueTest, ALoadingThreadThatCannotStartDropsTheQueueInsteadOfHanging)
{
    // No stack of this size can be had, so the thread cannot be created.
    PreloadManager manager(size_t(1) << 62);
    manager.AddToQueue(Make("a", 0));
    manager.AddToQueue(Make("b", 0));
    manager.WaitForAllOperations();
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    EXPECT_FALSE(manager.IsLoadingThreadRunning());
    EXPECT_EQ(1, ConsoleCapture::Count("Failed to create thread 'CorvanePreload'"));
    EXPECT_EQ(1, ConsoleCapture::Count("The loading thread 'CorvanePreload' could not be started; 2 queued loading "
                                       "operation(s) dropped"));
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(0, RecordOf(i).invoked) << i;
        EXPECT_EQ(1, RecordOf(i).cleanedUp) << i;
        EXPECT_EQ(1, m_Operations[i]->GetRetainCount()) << i;
        EXPECT_FALSE(m_Operations[i]->IsDone()) << i;
    }
    EXPECT_TRUE(Log().Events().empty());

    // Each later attempt fails the same way and ends too.
    manager.AddToQueue(Make("c", 0));
    manager.UpdatePreloading();
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    EXPECT_EQ(1, RecordOf(2).cleanedUp);
    EXPECT_EQ(2, ConsoleCapture::Count("could not be started"));
}

namespace
{
// An operation whose main-thread step then runs a test action.
class HookedOperation : public TestOperation
{
public:
    HookedOperation(const char* name, std::function<void()> hook) : TestOperation(name, 0, true), m_Hook(hook) {}
    void IntegrateMainThread() override
    {
        TestOperation::IntegrateMainThread();
        m_Hook();
    }

private:
    std::function<void()> m_Hook;
};

// Ends the process when the scope is not left in time: a main thread that waits for itself cannot be failed any
// other way.
class HangWatchdog
{
public:
    explicit HangWatchdog(const char* what) : m_Thread([this, what] {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (!m_Done.wait_for(lock, std::chrono::seconds(20), [this] { return m_Left; }))
        {
            std::fprintf(stderr, "%s hangs\n", what);
            std::abort();
        }
    })
    {
    }
    ~HangWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Left = true;
        }
        m_Done.notify_one();
        m_Thread.join();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    bool m_Left = false;
    std::thread m_Thread;
};
} // namespace

TEST_F(PreloadQueueTest, WaitingForOrStoppingTheQueueFromAMainThreadStepIsRefusedInsteadOfHanging)
{
    // A level's integration step (its scripts) asks for a blocking wait, a stop or the end of the queue: the loading
    // thread waits for that very step, so none of them could ever end.
    HangWatchdog watchdog("A blocking call from a main-thread step");
    HookedOperation* operation = new HookedOperation("level", [] {
        GetPreloadManager().WaitForAllOperations();
        StopPreloadManager();
        DeletePreloadManager();
    });
    m_Operations.push_back(operation);
    GetPreloadManager().AddToQueue(operation);
    GetPreloadManager().WaitForAllOperations();

    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(1, operation->integrated);
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    ASSERT_EQ(&GetPreloadManager(), GetPreloadManagerPtr());
    EXPECT_TRUE(GetPreloadManager().IsLoadingThreadRunning());
    EXPECT_EQ(1, ConsoleCapture::Count("Waiting for all loading operations from within the main-thread step of one "
                                       "of them would never end; the wait is skipped"));
    EXPECT_EQ(2, ConsoleCapture::Count("The loading queue cannot be stopped from within the main-thread step of "
                                       "one of its operations; it keeps running"));
    EXPECT_EQ(3u, ConsoleCapture::Messages().size());

    // Outside the step both work again.
    GetPreloadManager().AddToQueue(Make("next", 0, true));
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(m_Operations.back()->IsDone());
    DeletePreloadManager();
    EXPECT_EQ(nullptr, GetPreloadManagerPtr());
    EXPECT_EQ(1, RecordOf(0).invoked);
    EXPECT_EQ(3u, ConsoleCapture::Messages().size());
}

TEST(LoadProgress, ReportsTheShareOfItemsDoneAndOneForNoItems)
{
    struct Case
    {
        float scale;
        float total;
        int done;
        float expected;
    };
    const Case cases[] = {
        {0.9f, 0.0f, 1, 1.0f}, {1.0f, 0.0f, 3, 1.0f}, {0.9f, 4.0f, 1, 0.225f},
        {0.9f, 4.0f, 4, 0.9f}, {0.9f, 4.0f, 7, 0.9f}, // never beyond the total
    };
    for (const Case& c : cases)
    {
        float progress = -1.0f;
        LoadProgress record(&progress, c.scale, c.total);
        for (int i = 0; i < c.done; ++i)
            record.ItemCompleted();
        EXPECT_FLOAT_EQ(c.expected, progress) << c.total << " " << c.done;
        EXPECT_LE(record.itemsCompleted, c.total);
    }
}
