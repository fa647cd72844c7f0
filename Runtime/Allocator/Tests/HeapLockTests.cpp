// The dynamic heap's recursive lock.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/Allocator/HeapLock.h"

TEST(HeapMutex, NestedLockingByTheOwnerStillExcludesEveryOtherThread)
{
    HeapMutex mutex;
    long counter = 0; // guarded by mutex only
    const int kThreads = 4;
    const int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&mutex, &counter] {
            for (int i = 0; i < kRounds; ++i)
            {
                mutex.Lock();
                mutex.Lock(); // the owner again: must not deadlock, and the outer lock must still hold after this
                ++counter;
                mutex.Unlock();
                long seen = counter;
                counter = seen + 1;
                mutex.Unlock();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(2L * kThreads * kRounds, counter);
}
