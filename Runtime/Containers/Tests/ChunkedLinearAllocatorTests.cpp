#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/ChunkedLinearAllocator.h"

TEST(ChunkedLinearAllocator, BumpsWithinTheLastBlockAndAddsBlocksWhenFull)
{
    ChunkedLinearAllocator allocator(256, kMemTerrain);
    EXPECT_EQ(0u, allocator.GetBlockCount());
    char* a = static_cast<char*>(allocator.Allocate(10, 4));
    EXPECT_EQ(1u, allocator.GetBlockCount());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a) % 16); // a block starts 16-byte aligned
    char* b = static_cast<char*>(allocator.Allocate(20, 4));
    EXPECT_EQ(a + 12, b); // padded from 10 to the next multiple of 4
    char* c = static_cast<char*>(allocator.Allocate(8, 16));
    EXPECT_EQ(a + 32, c); // b ended at 32

    // 220 more bytes do not fit the 256-byte block (40 used): a new block; the old block's tail stays unused.
    char* d = static_cast<char*>(allocator.Allocate(220, 4));
    EXPECT_EQ(2u, allocator.GetBlockCount());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(d) % 16);
    // A request larger than the block size gets a block of its own size.
    char* big = static_cast<char*>(allocator.Allocate(1000, 16));
    EXPECT_EQ(3u, allocator.GetBlockCount());
    big[999] = 1;
    // Alignments above a block's own are honoured too.
    char* wide = static_cast<char*>(allocator.Allocate(256, 64));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(wide) % 64);
    wide[255] = 1;

    allocator.Reset(false); // keeps and rewinds the first block
    EXPECT_EQ(1u, allocator.GetBlockCount());
    EXPECT_EQ(a, allocator.Allocate(10, 4));
    allocator.Reset(true);
    EXPECT_EQ(0u, allocator.GetBlockCount());
    allocator.Reset(true); // empty: nothing to do
}

TEST(ChunkedLinearAllocator, DestructionGivesEveryBlockBack)
{
    BaseAllocator* fallback = GetMemoryManager().GetFallbackAllocator();
    size_t before = fallback->GetUsedBytes();
    {
        ChunkedLinearAllocator allocator(8192, kMemTerrain);
        for (int i = 0; i < 100; ++i)
            allocator.Allocate(220, 4);
        EXPECT_EQ(3u, allocator.GetBlockCount()); // 37 of 220 bytes per 8192-byte block
        EXPECT_GT(fallback->GetUsedBytes(), before);
    }
    EXPECT_EQ(before, fallback->GetUsedBytes());
}
