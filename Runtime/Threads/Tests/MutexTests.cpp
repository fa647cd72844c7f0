/*
 * Checks Mutex recursion and its lock probes as seen from another thread, the mutual exclusion of
 * Mutex and LightweightLock, and per-thread values in ThreadSpecificValue. Each probe from another
 * thread runs on a std::thread that is joined at once, so its results are read only after the
 * join.
 */
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/LightweightLock.h"
#include "Runtime/Threads/ThreadSpecificValue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(Mutex, IsRecursiveAndIsLockedProbesFromOtherThreads)
{
    Mutex mutex;
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock()); // the holder may take it again
    EXPECT_FALSE(mutex.IsLocked()); // and sees it as free: the probe succeeds for the holder

    bool otherTook = true;
    bool otherSawLocked = false;
    std::thread([&] {
        otherTook = mutex.TryLock();
        otherSawLocked = mutex.IsLocked();
    }).join();
    EXPECT_FALSE(otherTook);
    EXPECT_TRUE(otherSawLocked);

    mutex.Unlock();
    // Two unlocks match the Lock and the recursive TryLock, and only after both does another
    // thread see the mutex as free.
    mutex.Unlock();
    std::thread([&] { otherSawLocked = mutex.IsLocked(); }).join();
    EXPECT_FALSE(otherSawLocked);
}

// Counts under contention: a lost update shows that a lock let two holders in.
template <class Lock>
int CountUnderContention(int threads, int iterations)
{
    Lock lock;
    int counter = 0;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int i = 0; i < iterations; ++i)
            {
                lock.Lock();
                ++counter;
                lock.Unlock();
            }
        });
    for (std::thread& thread : pool)
        thread.join();
    return counter;
}

TEST(Mutex, ExcludesOtherThreads)
{
    // 4 threads each add 20000, so any lost update leaves the count below 80000.
    EXPECT_EQ(4 * 20000, CountUnderContention<Mutex>(4, 20000));
}

TEST(LightweightLock, ExcludesOtherThreads)
{
    EXPECT_EQ(4 * 20000, CountUnderContention<LightweightLock>(4, 20000));
}

TEST(ThreadSpecificValue, EachThreadSeesItsOwnValue)
{
    ThreadSpecificValue slot;
    ASSERT_TRUE(slot.IsValid());
    int mine = 1;
    int theirs = 2;
    EXPECT_EQ(nullptr, slot.GetValue());
    slot.SetValue(&mine);
    void* seenByOther = &mine;
    std::thread([&] {
        seenByOther = slot.GetValue();
        slot.SetValue(&theirs);
    }).join();
    // The new thread starts with null, not the creator's pointer, and its own SetValue does not
    // change what the main thread reads.
    EXPECT_EQ(nullptr, seenByOther);
    EXPECT_EQ(&mine, slot.GetValue());
}
