/*
 * Tests Thread through its public calls and its two pure helpers: starting, quitting and joining;
 * restarting a joined object; refused double starts and self-joins with their console text; the
 * priority and sleep-time arithmetic; and thread identity. Entry functions are free functions or
 * lambdas that get the Thread, or a context holding it, as user data. ConsoleCapture collects what
 * the error paths log. The memory hooks are global, so the test that installs them first resets
 * the counters, and it removes the hooks before it checks them.
 */
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Runtime/Testing/ConsoleCapture.h"

namespace
{
// Polls the quit flag every millisecond. It returns 7, but WaitForExit reports 0 whatever the
// entry returns.
int SpinUntilQuit(void* data)
{
    Thread* self = static_cast<Thread*>(data);
    while (!self->IsQuitSignaled())
        Thread::Sleep(0.001);
    return 7;
}

int ReturnAtOnce(void*)
{
    return 1;
}

std::atomic<int> g_InitializeCalls{0};
std::atomic<int> g_CleanupCalls{0};
std::atomic<size_t> g_TempStackSize{99};
// The initial 99 differs from the expected 0, so a thread that never called this hook would be
// noticed.
void RecordInitialize(size_t size)
{
    g_TempStackSize = size;
    ++g_InitializeCalls;
}
void RecordCleanup()
{
    ++g_CleanupCalls;
}
} // namespace

TEST(Thread, RunsUntilAskedToQuitAndIsJoinedByWaitForExit)
{
    g_InitializeCalls = 0;
    g_CleanupCalls = 0;
    SetThreadMemoryHooks(RecordInitialize, RecordCleanup);

    Thread thread;
    EXPECT_EQ(kNormalPriority, thread.GetPriority());
    EXPECT_EQ(nullptr, thread.GetName());
    // 512 KB stack and no processor hint. The Thread itself is the user data, so the entry can
    // poll its quit flag.
    ASSERT_TRUE(thread.Run(SpinUntilQuit, &thread, 512 * 1024, -1));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
    EXPECT_EQ(0, thread.WaitForExit(true));
    EXPECT_FALSE(thread.IsRunning());
    SetThreadMemoryHooks(nullptr, nullptr);

    // Every engine thread sets up and tears down its per-thread memory, with the default temporary stack.
    EXPECT_EQ(1, g_InitializeCalls.load());
    EXPECT_EQ(1, g_CleanupCalls.load());
    // RunThreadWrapper passes 0 to the initialize hook for every thread.
    EXPECT_EQ(0u, g_TempStackSize.load());

    // The object can start a new thread once the old one is joined; quit is cleared for it.
    ASSERT_TRUE(thread.Run(ReturnAtOnce, nullptr));
    // ReturnAtOnce ends by itself, so joining without a quit signal is enough.
    thread.WaitForExit(false);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, ARunningThreadCannotBeStartedTwiceAndTinyStacksAreRaised)
{
    ConsoleCapture log;
    Thread thread;
    thread.SetName("Twice");
    // A stack below the system minimum would make creation fail; it is raised instead.
    ASSERT_TRUE(thread.Run(SpinUntilQuit, &thread, 1024));
    // The second Run fails while the first thread still spins, and the message uses the name set
    // above. The first thread keeps running until WaitForExit signals quit.
    EXPECT_FALSE(thread.Run(ReturnAtOnce, nullptr));
    EXPECT_EQ(1, ConsoleCapture::Count("Thread 'Twice' is already running"));
    thread.WaitForExit(true);
}

TEST(Thread, AThreadJoiningItselfIsReportedWithItsNameAndKeepsItsHandle)
{
    struct Context
    {
        Thread thread;
        std::atomic<bool> started{false};
    } context;
    context.thread.SetName("Loader");
    ConsoleCapture log;
    ASSERT_TRUE(context.thread.Run(
        [](void* data) {
            Context* context = static_cast<Context*>(data);
            // Wait until Run has returned, so the handle is recorded.
            while (!context->started.load())
                std::this_thread::yield();
            // The thread joins itself. Join reports this and returns without dropping the handle,
            // and WaitForExit then leaves m_Running set.
            context->thread.WaitForExit(false);
            return 0;
        },
        &context));
    context.started = true;
    // The owner can still join it: the failed self-join did not drop the handle.
    context.thread.WaitForExit(false);
    std::vector<std::string> lines = ConsoleCapture::Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("***Thread 'Loader' tried to join itself!***\n \n(Filename:  Line: 107)\n\n", lines[0]);
}

TEST(Thread, SchedulingPriorityForEachEnginePriority)
{
    struct Case
    {
        int priority, minimum, maximum, defaultPriority, expected;
    } cases[] = {
        {kLowPriority, 15, 47, 31, 15},
        {kBelowNormalPriority, 15, 47, 31, 23},
        {kNormalPriority, 15, 47, 31, 31},
        {3, 15, 47, 31, 31},
        {kHighPriority, 15, 47, 31, 47},
        {kBelowNormalPriority, 0, 0, 0, 0}, // the ordinary Linux policy has a single level
        {kBelowNormalPriority, 1, 99, 4, 2}, // integer division rounds down
    };
    // Worked case: below-normal on 15..47 with default 31 gives 15 + (31 - 15) / 2 = 23; on 1..99
    // with default 4 it gives 1 + 3 / 2 = 2.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Thread::ComputeSchedulingPriority(c.priority, c.minimum, c.maximum, c.defaultPriority))
            << "priority " << c.priority << " minimum " << c.minimum << " default " << c.defaultPriority;
}

TEST(Thread, SleepTimeIsSplitAtMicrosecondResolution)
{
    struct Case
    {
        double seconds;
        long wholeSeconds, nanoseconds;
    } cases[] = {
        {1.25, 1, 250000000},
        {0.0000005, 0, 0},
        {0.0000015, 0, 1000},
        {2.0, 2, 0},
        {0.0, 0, 0},
        {-3.5, 0, 0},
    };
    // 0.0000015 s times 1e6 is about 1.5, truncated to 1 microsecond, which is 1000 ns. Half a
    // microsecond truncates to 0.
    for (const Case& c : cases)
    {
        long wholeSeconds = -1, nanoseconds = -1;
        Thread::SplitSleepTime(c.seconds, wholeSeconds, nanoseconds);
        EXPECT_EQ(c.wholeSeconds, wholeSeconds) << c.seconds;
        EXPECT_EQ(c.nanoseconds, nanoseconds) << c.seconds;
    }
}

TEST(Thread, PriorityChangesReachTheRunningThreadWithoutErrorsUnderTheOrdinaryPolicy)
{
    ConsoleCapture log;
    Thread thread;
    thread.SetPriority(kBelowNormalPriority); // stored before start, applied at creation
    ASSERT_TRUE(thread.Run(SpinUntilQuit, &thread));
    EXPECT_EQ(kBelowNormalPriority, thread.GetPriority());
    thread.SetPriority(kNormalPriority);
    EXPECT_EQ(kNormalPriority, thread.GetPriority());
    thread.WaitForExit(true);
    // Under the ordinary policy both ends of the range are 0, so ApplyPriority finds its target
    // equal to the current value and returns before any call that could report an error.
    EXPECT_TRUE(ConsoleCapture::Lines().empty()) << ConsoleCapture::Joined();
}

TEST(Thread, CurrentThreadIdentity)
{
    ThreadID main = Thread::GetCurrentThreadID();
    EXPECT_TRUE(Thread::EqualsCurrentThreadID(main));
    // Expects the test body to run on the thread that the engine counts as main.
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
    bool otherIsSame = true;
    bool otherIsMain = true;
    std::thread([&] {
        otherIsSame = Thread::EqualsCurrentThreadID(main);
        otherIsMain = Thread::CurrentThreadIsMainThread();
    }).join();
    EXPECT_FALSE(otherIsSame);
    EXPECT_FALSE(otherIsMain);
}
