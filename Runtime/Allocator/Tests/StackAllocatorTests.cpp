// The per-thread temporary allocators: StackAllocator and TLSAllocator.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/Tests/CapturedMessages.h"

TEST(StackAllocator, BlocksFreedOutOfOrderArePoppedWithTheNewest)
{
    StackAllocator stack(65536, "ALLOC_TEMP_THREAD");
    EXPECT_EQ(65536u, stack.GetReservedBytes());
    void* a = stack.Allocate(16, 16);
    void* b = stack.Allocate(16, 16);
    void* c = stack.Allocate(16, 16);
    for (void* block : {a, b, c})
    {
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16);
        EXPECT_TRUE(stack.InBuffer(block));
    }
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(48u, stack.GetUsedBytes());
    EXPECT_EQ(48u + 3 * StackAllocator::GetHeaderSize(), stack.GetUsedAndOverheadBytes());

    stack.Deallocate(b);
    EXPECT_EQ(48u, stack.GetUsedBytes()); // deferred until everything newer is gone
    stack.Deallocate(c);
    EXPECT_EQ(16u, stack.GetUsedBytes()); // c and b popped together
    void* again = stack.Allocate(16, 16);
    EXPECT_EQ(b, again); // the room of b and c is used again
    stack.Deallocate(again);
    stack.Deallocate(a);
    EXPECT_EQ(0u, stack.GetUsedBytes());
    EXPECT_FALSE(stack.Contains(a));
}

TEST(StackAllocator, RequestsThatDoNotFitOverflowUntilTheOverflowBlockIsFreed)
{
    StackAllocator stack(4096, "ALLOC_TEMP_THREAD");
    void* inBuffer = stack.Allocate(1000, 16);
    void* big = stack.Allocate(5000, 16);
    ASSERT_NE(nullptr, big);
    EXPECT_FALSE(stack.InBuffer(big));
    void* small = stack.Allocate(16, 16); // would fit the buffer, but follows an overflow block
    EXPECT_FALSE(stack.InBuffer(small));
    for (void* block : {inBuffer, big, small})
        EXPECT_TRUE(stack.Contains(block));
    memset(big, 1, 5000);
    memset(small, 2, 16);

    stack.Deallocate(small);
    stack.Deallocate(big);
    EXPECT_EQ(1000u, stack.GetUsedBytes());
    void* back = stack.Allocate(16, 16);
    EXPECT_TRUE(stack.InBuffer(back)); // the chain is back in the buffer
    stack.Deallocate(back);
    stack.Deallocate(inBuffer);
    EXPECT_EQ(0u, stack.GetUsedBytes());
}

TEST(StackAllocator, ReallocationGrowsTheNewestInPlaceAndMovesOthers)
{
    StackAllocator stack(4096, "ALLOC_TEMP_THREAD");
    char* a = static_cast<char*>(stack.Allocate(100, 16));
    memset(a, 7, 100);
    EXPECT_EQ(a, stack.Reallocate(a, 2000, 16)); // the newest grows where it is
    EXPECT_EQ(2000u, stack.GetUsedBytes());
    char* b = static_cast<char*>(stack.Allocate(100, 16));
    EXPECT_EQ(a, stack.Reallocate(a, 50, 16)); // shrinking in place is always possible
    char* moved = static_cast<char*>(stack.Reallocate(a, 1000, 16)); // not the newest: moves
    ASSERT_NE(a, moved);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(7, moved[i]);

    // Overflow blocks are reallocated through the manager and stay linked in the chain.
    char* over1 = static_cast<char*>(stack.Allocate(5000, 16));
    char* over2 = static_cast<char*>(stack.Allocate(10, 16));
    memset(over1, 9, 5000);
    char* grown = static_cast<char*>(stack.Reallocate(over1, 20000, 16));
    ASSERT_NE(nullptr, grown);
    EXPECT_EQ(9, grown[4999]);
    EXPECT_TRUE(stack.Contains(grown));
    stack.Deallocate(over2);
    stack.Deallocate(grown);
    stack.Deallocate(moved);
    stack.Deallocate(b);
    EXPECT_EQ(0u, stack.GetUsedBytes());
}

TEST(TLSAllocator, EachThreadUsesItsOwnStackAndASecondInstanceIsReported)
{
    TLSAllocator<StackAllocator> tls("ALLOC_TEMP_THREAD");
    EXPECT_FALSE(tls.IsAvailableOnThisThread());
    EXPECT_EQ(nullptr, tls.Allocate(16, 16));

    void* memory = AllocateWithLabel(sizeof(StackAllocator), kMemManager, 16, "", __LINE__);
    tls.ThreadInitialize(new (memory) StackAllocator(8192, "ALLOC_TEMP_THREAD"));
    void* mine = tls.Allocate(100, 16);
    ASSERT_NE(nullptr, mine);
    EXPECT_TRUE(tls.HoldsBlock(mine));
    EXPECT_EQ(8192u, tls.GetReservedBytes());

    std::thread other([&] {
        // Another thread sees none of this thread's blocks and has no stack of its own.
        EXPECT_FALSE(tls.IsAvailableOnThisThread());
        EXPECT_FALSE(tls.Contains(mine));
        EXPECT_EQ(nullptr, tls.Reallocate(mine, 200, 16));
        void* stackMemory = AllocateWithLabel(sizeof(StackAllocator), kMemManager, 16, "", __LINE__);
        tls.ThreadInitialize(new (stackMemory) StackAllocator(4096, "ALLOC_TEMP_THREAD"));
        void* theirs = tls.Allocate(10, 16);
        EXPECT_TRUE(tls.Contains(theirs));
        EXPECT_EQ(8192u + 4096u, tls.GetReservedBytes()); // statistics add up every living thread
        tls.Deallocate(theirs);
        tls.ThreadCleanup();
    });
    other.join();
    EXPECT_EQ(8192u, tls.GetReservedBytes());

    {
        CapturedMessages messages;
        TLSAllocator<StackAllocator> second("second");
        EXPECT_TRUE(messages.Contains("Only one instance of the TLS allocator is allowed because of TLS implementation"));
        EXPECT_TRUE(second.HoldsBlock(mine)); // shares the thread's slot and still works
    }
    tls.Deallocate(mine);
    EXPECT_EQ(0u, tls.GetUsedBytes());
    tls.ThreadCleanup();
    EXPECT_FALSE(tls.IsAvailableOnThisThread());
}
