#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/MemoryPool.h"
#include "Runtime/Testing/ConsoleCapture.h"

TEST(MemoryPool, BlockSizesAndBubbleCapacity)
{
    const struct
    {
        int blockSize, bubbleSize, expectedBlock, expectedPerBubble;
    } cases[] = {
        {2, 100, int(sizeof(void*)), 100 / int(sizeof(void*))}, // blocks hold at least the free-list link
        {12, 100, 12, 8}, // integer division: 4 bytes of the bubble stay unused
        {20, 32768, 20, 1638},
        {64, 16, 64, 1}, // a bubble smaller than a block still holds one
    };
    for (const auto& c : cases)
    {
        MemoryPool pool(false, "test", c.blockSize, c.bubbleSize, kMemPoolAlloc);
        EXPECT_EQ(c.expectedBlock, pool.GetBlockSize());
        EXPECT_EQ(c.expectedPerBubble, pool.GetBlocksPerBubble()) << c.blockSize << "/" << c.bubbleSize;

        // Exactly one bubble's worth of distinct blocks, then a second bubble.
        std::set<char*> blocks;
        for (int i = 0; i < c.expectedPerBubble; ++i)
            blocks.insert(static_cast<char*>(pool.Allocate()));
        EXPECT_EQ(size_t(c.expectedPerBubble), blocks.size());
        EXPECT_EQ(1u, pool.GetBubbleCount());
        char* first = *blocks.begin();
        char* last = *blocks.rbegin();
        EXPECT_EQ(c.expectedBlock * (c.expectedPerBubble - 1), last - first); // packed, within the bubble
        pool.Allocate();
        EXPECT_EQ(2u, pool.GetBubbleCount());
    }
}

TEST(MemoryPool, FreedBlocksComeBackLastInFirstOut)
{
    MemoryPool pool("test", 12, 100, kMemPoolAlloc);
    void* a = pool.Allocate(12);
    void* b = pool.Allocate(8);
    void* c = pool.Allocate();
    EXPECT_EQ(static_cast<char*>(a) + 12, b); // a fresh bubble is handed out front to back
    pool.Deallocate(a);
    pool.Deallocate(c);
    pool.Deallocate(nullptr);
    EXPECT_EQ(c, pool.Allocate());
    EXPECT_EQ(a, pool.Allocate());

    // A new bubble chains on to what was free before it.
    std::vector<void*> rest;
    for (int i = 0; i < 5; ++i)
        rest.push_back(pool.Allocate()); // the remaining 5 blocks of the first bubble
    pool.Deallocate(b);
    for (int i = 0; i < 8; ++i)
        pool.Allocate(); // b first, then 7 of the second bubble
    EXPECT_EQ(2u, pool.GetBubbleCount());
}

TEST(MemoryPool, OversizedRequestsAreRefusedWithAMessage)
{
    MemoryPool pool("test", 16, 1024, kMemPoolAlloc);
    ConsoleCapture messages;
    EXPECT_EQ(nullptr, pool.Allocate(17));
    EXPECT_TRUE(messages.Contains("requested larger amount than block size! requested: 17, blocksize: 16"));
    EXPECT_EQ(0u, pool.GetBubbleCount());
}

TEST(MemoryPool, BubblesAreTakenAndGivenBackUnderThePoolsLabel)
{
    BaseAllocator* fallback = GetMemoryManager().GetFallbackAllocator();
    size_t before = fallback->GetUsedBytes();
    {
        MemoryPool pool("test", 32, 4096, kMemPoolAlloc);
        pool.Allocate();
        EXPECT_GE(fallback->GetUsedBytes(), before + 4096); // the process's manager is still on its fallback heap
    }
    EXPECT_EQ(before, fallback->GetUsedBytes());
}

TEST(MemoryPool, SharedPoolIsMadeOnceAndRegistered)
{
    size_t registered = GetRegisteredMemoryPoolCount();
    MemoryPool& shared = GetMemoryPoolAllocator();
    EXPECT_EQ(&shared, &GetMemoryPoolAllocator());
    EXPECT_EQ(20, shared.GetBlockSize());
    EXPECT_EQ(32768 / 20, shared.GetBlocksPerBubble());
    EXPECT_GE(GetRegisteredMemoryPoolCount(), registered);
    EXPECT_GE(GetRegisteredMemoryPoolCount(), 1u);
    void* block = shared.Allocate();
    EXPECT_NE(nullptr, block);
    shared.Deallocate(block);
}
