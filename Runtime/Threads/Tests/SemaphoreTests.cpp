#include "Runtime/Threads/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Testing/ConsoleCapture.h"

TEST(Semaphore, StoresSignalsGivenBeforeAnyWait)
{
    Semaphore semaphore;
    EXPECT_FALSE(semaphore.TryWaitForSignal()); // created with count 0
    semaphore.Signal();
    semaphore.Signal();
    semaphore.WaitForSignal();
    EXPECT_TRUE(semaphore.TryWaitForSignal());
    EXPECT_FALSE(semaphore.TryWaitForSignal());
}

TEST(Semaphore, WakesWaitersInTheOrderTheyBeganToWait)
{
    Semaphore semaphore;
    const int kWaiters = 6;
    std::mutex orderLock;
    std::vector<int> wakeOrder;
    std::vector<std::thread> threads;

    for (int i = 0; i < kWaiters; ++i)
    {
        // Start the waiters one at a time so that their queue order is known: i began to wait before i + 1.
        threads.emplace_back([&, i] {
            semaphore.WaitForSignal();
            std::lock_guard<std::mutex> lock(orderLock);
            wakeOrder.push_back(i);
        });
        while (semaphore.GetWaitingThreadCount() != i + 1)
            std::this_thread::yield();
    }

    for (int i = 0; i < kWaiters; ++i)
    {
        semaphore.Signal();
        // Each wake is let through before the next signal, so the order seen is the queue's order.
        for (;;)
        {
            std::lock_guard<std::mutex> lock(orderLock);
            if ((int)wakeOrder.size() == i + 1)
                break;
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), wakeOrder);
}

TEST(Semaphore, TimedWaitTakesAStoredOrLaterSignalAndGivesUpAfterItsTimeout)
{
    Semaphore semaphore;
    EXPECT_FALSE(semaphore.WaitForSignal(0.0));
    EXPECT_FALSE(semaphore.WaitForSignal(-1.0));
    EXPECT_FALSE(semaphore.WaitForSignal(0.002)); // nobody signals
    EXPECT_EQ(0, semaphore.GetWaitingThreadCount());
    semaphore.Signal();
    EXPECT_TRUE(semaphore.WaitForSignal(0.0));

    // A signal given while it waits ends the wait long before its timeout.
    bool taken = false;
    std::thread waiter([&] { taken = semaphore.WaitForSignal(600.0); });
    while (semaphore.GetWaitingThreadCount() != 1)
        std::this_thread::yield();
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(taken);
    EXPECT_FALSE(semaphore.TryWaitForSignal());
}

TEST(Semaphore, ASignalEndsAWaitWhoseTimeoutIsBeyondAnyClock)
{
    // Heap-held and left to detached threads when the wait has broken the semaphore: the test then fails instead of
    // hanging.
    struct Shared
    {
        Semaphore semaphore;
        std::atomic<int> taken{-1};
        std::atomic<bool> waiting{false};
        std::atomic<bool> signalled{false};
    };
    const double timeouts[] = {1.5e9, 1.0e12, 1.0e300, std::numeric_limits<double>::infinity()};
    for (double timeout : timeouts)
    {
        Shared* shared = new Shared();
        std::thread waiter([shared, timeout] {
            shared->waiting = true;
            shared->taken = shared->semaphore.WaitForSignal(timeout) ? 1 : 0;
        });
        while (!shared->waiting.load())
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::thread signaller([shared] {
            shared->semaphore.Signal();
            shared->signalled = true;
        });
        for (int i = 0; i < 500 && (shared->taken.load() < 0 || !shared->signalled.load()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const bool ended = shared->taken.load() >= 0 && shared->signalled.load();
        EXPECT_TRUE(ended) << timeout;
        if (!ended)
        {
            waiter.detach();
            signaller.detach();
            return;
        }
        waiter.join();
        signaller.join();
        EXPECT_EQ(1, shared->taken.load()) << timeout;
        delete shared;
    }
}

TEST(Semaphore, AWaiterThatGaveUpLeavesTheQueueToTheOthers)
{
    Semaphore semaphore;
    bool first = true;
    bool second = false;
    // The first waiter gives up; the second, behind it in the queue, must get the signal that follows.
    std::thread giveUp([&] { first = semaphore.WaitForSignal(0.05); });
    while (semaphore.GetWaitingThreadCount() != 1)
        std::this_thread::yield();
    std::thread patient([&] { second = semaphore.WaitForSignal(600.0); });
    while (semaphore.GetWaitingThreadCount() != 2)
        std::this_thread::yield();
    giveUp.join();
    EXPECT_FALSE(first);
    EXPECT_EQ(1, semaphore.GetWaitingThreadCount());
    semaphore.Signal();
    patient.join();
    EXPECT_TRUE(second);
    EXPECT_EQ(0, semaphore.GetWaitingThreadCount());
}

TEST(Semaphore, CallsOnADestroyedSemaphoreAreReportedWithTheirVerb)
{
    ConsoleCapture log;
    Semaphore semaphore;
    semaphore.Destroy();
    semaphore.Signal();
    semaphore.WaitForSignal(); // must return, not hang
    std::vector<std::string> lines = ConsoleCapture::Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("Failed to post to a semaphore (errno:22)\n\n \n(Filename:  Line: 66)\n\n", lines[0]);
    EXPECT_EQ("Failed to wait on a semaphore (errno:22)\n\n \n(Filename:  Line: 56)\n\n", lines[1]);

    semaphore.Create(); // usable again
    semaphore.Signal();
    EXPECT_TRUE(semaphore.TryWaitForSignal());
}
