// AsyncOperation: shared ownership across holders and threads, and the waiting coroutine's slot.
#include <thread>
#include <vector>

#include "Runtime/Settings/AsyncOperation.h"
#include "Runtime/Settings/Tests/SettingsTestSupport.h"

namespace
{
// An operation that is always done, whose destructor counts into the caller's int so a test sees
// exactly when the last Release deletes it; the protected destructor keeps outside code from
// deleting it directly.
class TestOperation : public AsyncOperation
{
public:
    explicit TestOperation(int* deletions) : m_Deletions(deletions) {}
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }

protected:
    ~TestOperation() override { ++*m_Deletions; }

private:
    int* m_Deletions;
};

// Collects, in call order, what the coroutine callback and its cleanup did, plus the behaviour
// pointer the callback received.
struct CallRecord
{
    std::vector<std::string> calls;
    Object* behaviour = nullptr;
};

// Has the coroutine-callback shape; userData is the CallRecord given to SetCoroutineCallback.
void RecordCallback(Object* behaviour, void* userData)
{
    CallRecord* record = static_cast<CallRecord*>(userData);
    record->calls.push_back("callback");
    record->behaviour = behaviour;
}

void RecordCleanup(void* userData)
{
    static_cast<CallRecord*>(userData)->calls.push_back("cleanup");
}

class AsyncOperationTest : public SettingsTest
{
};
} // namespace

TEST_F(AsyncOperationTest, LastReleaseDeletesWhicheverHolderGivesItBack)
{
    int deletions = 0;
    TestOperation* operation = new TestOperation(&deletions);
    // A new operation starts with one retain, owned by its creator.
    EXPECT_EQ(1, operation->GetRetainCount());
    operation->Retain(); // the loading queue
    // The holder that retained last need not be the one that releases last: the count just drops
    // to 1 and nothing is deleted yet.
    operation->Release(); // the creator lets go first
    EXPECT_EQ(0, deletions);
    EXPECT_EQ(1, operation->GetRetainCount());
    operation->Release(); // the queue finishes
    EXPECT_EQ(1, deletions);
}

TEST_F(AsyncOperationTest, ConcurrentHoldersDeleteExactlyOnce)
{
    int deletions = 0;
    TestOperation* operation = new TestOperation(&deletions);
    const int kThreads = 4, kRounds = 20000;
    // One retain per thread is taken before any thread starts, so the count stays above zero
    // however the Retain/Release pairs interleave; each thread gives its own retain back at the
    // end, leaving only the creator's.
    for (int t = 0; t < kThreads; ++t)
        operation->Retain();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([operation] {
            for (int i = 0; i < kRounds; ++i)
            {
                operation->Retain();
                operation->Release();
            }
            operation->Release();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, deletions);
    // After 4 threads times 20000 balanced pairs the count must be exactly 1 again, so no update
    // was lost.
    EXPECT_EQ(1, operation->GetRetainCount());
    operation->Release();
    EXPECT_EQ(1, deletions);
}

TEST_F(AsyncOperationTest, CallbackGetsTheLiveBehaviourThenTheCleanupRunsOnce)
{
    int deletions = 0;
    TestOperation* operation = new TestOperation(&deletions);
    TestTexture2D* behaviour = NewObjectFromCode<TestTexture2D>();
    CallRecord record;
    operation->SetCoroutineCallback(&RecordCallback, behaviour, &record, &RecordCleanup);
    EXPECT_TRUE(operation->HasCoroutineCallback());
    // Invoking runs the callback with the still-live behaviour and then the cleanup, and empties
    // the slot.
    operation->InvokeCoroutineCallback();
    EXPECT_EQ((std::vector<std::string>{"callback", "cleanup"}), record.calls);
    EXPECT_EQ(behaviour, record.behaviour);
    EXPECT_FALSE(operation->HasCoroutineCallback());
    // The slot is used once: neither call does anything now.
    operation->InvokeCoroutineCallback();
    operation->CleanupCoroutineCallback();
    EXPECT_EQ(2u, record.calls.size());
    operation->Release();
}

TEST_F(AsyncOperationTest, DestroyedBehaviourGetsNoCallbackButTheCleanupRuns)
{
    int deletions = 0;
    TestOperation* operation = new TestOperation(&deletions);
    TestTexture2D* behaviour = NewObjectFromCode<TestTexture2D>();
    CallRecord record;
    operation->SetCoroutineCallback(&RecordCallback, behaviour, &record, &RecordCleanup);
    // The slot still holds the destroyed behaviour; invoking must notice it is gone, skip the
    // callback and still run the cleanup.
    DestroySingleObject(behaviour);
    operation->InvokeCoroutineCallback();
    EXPECT_EQ((std::vector<std::string>{"cleanup"}), record.calls);
    operation->Release();
}

TEST_F(AsyncOperationTest, DroppedOperationRunsOnlyTheCleanupAndANullCallbackClearsTheSlot)
{
    int deletions = 0;
    TestOperation* operation = new TestOperation(&deletions);
    TestTexture2D* behaviour = NewObjectFromCode<TestTexture2D>();
    CallRecord record;
    operation->SetCoroutineCallback(&RecordCallback, behaviour, &record, &RecordCleanup);
    // Cleaning up without invoking, as for an operation dropped before it completes, runs only the
    // cleanup.
    operation->CleanupCoroutineCallback();
    EXPECT_EQ((std::vector<std::string>{"cleanup"}), record.calls);

    record.calls.clear();
    operation->SetCoroutineCallback(&RecordCallback, behaviour, &record, &RecordCleanup);
    // A null callback over a filled slot clears it without running the replaced cleanup, so
    // record.calls stays empty through the invoke below.
    operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(operation->HasCoroutineCallback());
    operation->InvokeCoroutineCallback();
    EXPECT_TRUE(record.calls.empty());
    operation->Release();
    // Only the creator's retain was ever taken, so this single Release deletes the operation.
    EXPECT_EQ(1, deletions);
}
