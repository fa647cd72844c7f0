// The two heap allocators with the shared block header: DynamicHeapAllocator and CorvaneDefaultAllocator.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Allocator/CorvaneDefaultAllocator.h"
#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/Tests/CapturedMessages.h"

TEST(DynamicHeapAllocator, RequestsAreRoundedToAThirtySecondOfTheirPowerOfTwo)
{
    // Raw need = size + alignment + 3.
    struct Case
    {
        size_t size, alignment, rounded;
    } cases[] = {
        {81, 16, 100},   // 100: granularity 2, already a multiple
        {981, 16, 1008}, // 1000: granularity 16
        {13, 16, 32},    // 32: not rounded
        {14, 16, 33},    // 33: granularity 1
        {66, 4, 74},     // 73: granularity 2
        {100000, 16, 100352},
    };
    // The rounding step is the power of two at or below the need, divided by 32. For example, 981
    // bytes need 1000, which lies in [512, 1024), so the step is 16 and the result 1008. Likewise,
    // 100000 bytes need 100019, which lies in [65536, 131072), so the step is 2048 and the result
    // 49 × 2048 = 100352.
    for (const Case& c : cases)
        EXPECT_EQ(c.rounded, DynamicHeapAllocator::GetRoundedRequestSize(c.size, c.alignment)) << c.size;
}

TEST(DynamicHeapAllocator, QuarterPoolRequestsGoToTheSystemHeapAndEmptyPoolsAreFreed)
{
    // This heap uses 1 MB pools with true as the third argument. A quarter pool is 262144 bytes,
    // so 300000 bypasses the pools and is reserved at its exact size.
    DynamicHeapAllocator heap(1048576, 0, true, "test");
    EXPECT_STREQ("test", heap.GetName());

    void* large = heap.Allocate(300000, 16); // a quarter pool is 262144 bytes
    ASSERT_NE(nullptr, large);
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(1, heap.GetLargeAllocationCount());
    EXPECT_EQ(300000u, heap.GetReservedBytes());
    EXPECT_TRUE(heap.Contains(large));
    // Contains answers only for the exact address the allocator handed out.
    EXPECT_FALSE(heap.Contains(static_cast<char*>(large) + 16)); // only the block's own address

    // The first small request creates the heap's one pool, adding its full 1048576 bytes to the
    // reserve.
    void* small = heap.Allocate(100, 16);
    ASSERT_NE(nullptr, small);
    EXPECT_EQ(1, heap.GetPoolCount());
    EXPECT_EQ(300000u + 1048576u, heap.GetReservedBytes());
    EXPECT_EQ(300100u, heap.GetUsedBytes());
    // Each block carries 19 bytes of overhead on top of its size, and the large block does too.
    EXPECT_EQ(300100u + 2 * 19u, heap.GetUsedAndOverheadBytes());
    EXPECT_EQ(2u, heap.GetAllocationCount());
    EXPECT_EQ(100u, heap.GetPtrSize(small));

    // The pool emptied by this free is given back at once.
    heap.Deallocate(small);
    EXPECT_EQ(0, heap.GetPoolCount());
    heap.Deallocate(large);
    EXPECT_EQ(0, heap.GetLargeAllocationCount());
    EXPECT_EQ(0u, heap.GetReservedBytes());
    EXPECT_EQ(0u, heap.GetUsedBytes());
    // The peak keeps the highest used total, 300100, even after everything is freed.
    EXPECT_EQ(300100u, heap.GetPeakUsedBytes());
}

TEST(DynamicHeapAllocator, RequestsOfAQuarterPoolOrMoreBypassThePools)
{
    const struct
    {
        size_t size;
        bool large;
    } cases[] = {
        {100, false},
        {262143, false}, // just under a quarter of the 1 MB pool
        {262144, true},
        {300000, true},
        {5000000, true}, // larger than a whole pool
    };
    // A fresh heap per case starts every counter at zero. Here 262143 is the largest pooled size
    // and 262144 the smallest large one.
    for (const auto& c : cases)
    {
        DynamicHeapAllocator heap(1048576, 0, true, "test");
        void* block = heap.Allocate(c.size, 16);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(c.large ? 1 : 0, heap.GetLargeAllocationCount()) << c.size;
        EXPECT_EQ(c.large ? 0 : 1, heap.GetPoolCount()) << c.size;
        // A pooled block reserves its whole pool, while a large block reserves exactly its own
        // size.
        EXPECT_EQ(c.large ? c.size : 1048576u, heap.GetReservedBytes()) << c.size;
        EXPECT_TRUE(heap.Contains(block));
        heap.Deallocate(block);
        EXPECT_EQ(0u, heap.GetReservedBytes());
    }
}

TEST(DynamicHeapAllocator, BlocksAreAlignedAndKeepTheirContentsThroughReallocation)
{
    // With 64 KB pools the quarter is 16384 bytes, so the 30000-byte step leaves the pool.
    DynamicHeapAllocator heap(65536, 0, false, "test");
    for (int alignment : {4, 16, 32, 64, 128})
    {
        char* block = static_cast<char*>(heap.Allocate(50, alignment));
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % alignment) << alignment;
        memset(block, 0x5A, 50);
        // Growing past the pool's quarter moves the block out to the system heap.
        for (size_t size : {200u, 40u, 30000u, 100u})
        {
            char* moved = static_cast<char*>(heap.Reallocate(block, size, alignment));
            ASSERT_NE(nullptr, moved);
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(moved) % alignment);
            // After the shrink to 40 bytes, only 40 filled bytes remain, and bytes added by
            // growing are unspecified. At most 40 bytes are therefore checked.
            size_t kept = std::min<size_t>(size, 40);
            for (size_t i = 0; i < kept; ++i)
                ASSERT_EQ(0x5A, static_cast<unsigned char>(moved[i])) << alignment << " " << size;
            EXPECT_EQ(size, heap.GetPtrSize(moved));
            block = moved;
        }
        heap.Deallocate(block);
    }
    // Changing the alignment in place: the data moves from behind the old padding to behind the new one.
    char* block = static_cast<char*>(heap.Allocate(40, 128));
    memset(block, 0x3C, 40);
    for (int alignment : {16, 64, 4})
    {
        block = static_cast<char*>(heap.Reallocate(block, 40, alignment));
        ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(block) % alignment);
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(0x3C, static_cast<unsigned char>(block[i])) << alignment;
    }
    heap.Deallocate(block);
    // After the last free, nothing is used or counted, and CheckIntegrity checks the pool
    // structures.
    EXPECT_EQ(0u, heap.GetUsedBytes());
    EXPECT_EQ(0u, heap.GetAllocationCount());
    EXPECT_TRUE(heap.CheckIntegrity());
}

TEST(DynamicHeapAllocator, SplitThresholdSeparatesSmallAndLargePoolsAndNewPoolsComeFirst)
{
    // This heap uses 16 KB pools with a split threshold of 256. The 1000-byte blocks go to the
    // large list and the 20-byte one to the small list.
    DynamicHeapAllocator heap(16384, 256, false, "test");
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i)
        blocks.push_back(heap.Allocate(1000, 16)); // fills several large-list pools
    void* tiny = heap.Allocate(20, 16);            // goes to a pool of its own on the small list
    int pools = heap.GetPoolCount();
    EXPECT_GE(pools, 4);
    uint32_t used[32] = {};
    heap.GetUsedBlockHistogram(used, 32);
    // 1000 + 19 = 1019 bytes round to 1024 with step 16, which falls in the 2^10 bucket. The
    // 20-byte block needs 39 bytes, which falls in bucket 5 because 32 ≤ 39 < 64.
    EXPECT_EQ(40u, used[10]); // 1000 + 19 raw bytes rounded: 2^10 bucket
    EXPECT_EQ(1u, used[5]);
    uint32_t freeBlocks[32];
    heap.GetFreeBlockHistogram(freeBlocks, 32);
    uint32_t freeCount = 0;
    for (uint32_t count : freeBlocks)
        freeCount += count;
    // The leftover space in the partly filled pools shows up as at least one free block.
    EXPECT_GE(freeCount, 1u);
    EXPECT_TRUE(heap.CheckIntegrity());

    heap.Deallocate(tiny);
    // The small-list pool held only the tiny block, so freeing it drops the pool count by one.
    EXPECT_EQ(pools - 1, heap.GetPoolCount());
    for (void* block : blocks)
        heap.Deallocate(block);
    EXPECT_EQ(0, heap.GetPoolCount());
}

TEST(DynamicHeapAllocator, ReusedBlocksKeepContentsApartAndEveryPoolIsGivenBack)
{
    // Freed blocks are reused across size classes, pools and both lists; sizes reach past the recent-free cache.
    const struct
    {
        uint32_t poolSize;
        size_t splitThreshold;
    } configs[] = {
        {32768, 200},   // two lists: the cache must not hand a block of one list to the other
        {1048576, 0},   // one list, the allocator's usual shape
        {3500, 0},      // pools smaller than the address table's chunks, which then hold several pools
    };
    for (const auto& config : configs)
    {
        SCOPED_TRACE(config.poolSize);
        DynamicHeapAllocator heap(config.poolSize, config.splitThreshold, false, "test");
        // A fixed seed makes every run draw the same sequence.
        std::mt19937 random(11);
        struct Live
        {
            unsigned char* block;
            size_t size;
            unsigned char fill;
        };
        std::vector<Live> live;
        size_t usedBytes = 0;
        for (int step = 0; step < 20000; ++step)
        {
            if (live.empty() || random() % 2)
            {
                // One request in ten draws up to 12000 bytes. That is past the quarter of the 32
                // KB pools (8192) and of the 3500-byte pools (875), so large blocks mix with
                // pooled ones.
                size_t size = 1 + random() % (random() % 10 == 0 ? 12000 : 300);
                // The alignment is 16, 32 or 64.
                int alignment = 16 << (random() % 3);
                unsigned char* block = static_cast<unsigned char*>(heap.Allocate(size, alignment));
                ASSERT_NE(nullptr, block);
                ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(block) % alignment);
                ASSERT_EQ(size, heap.GetPtrSize(block));
                unsigned char fill = static_cast<unsigned char>(random());
                // Each block gets its own fill byte, which is checked in full before the block is
                // freed, so any overlap between live blocks shows up.
                memset(block, fill, size);
                live.push_back({block, size, fill});
                usedBytes += size;
            }
            else
            {
                size_t index = random() % live.size();
                for (size_t i = 0; i < live[index].size; ++i)
                    ASSERT_EQ(live[index].fill, live[index].block[i]) << "step " << step;
                ASSERT_TRUE(heap.Contains(live[index].block));
                heap.Deallocate(live[index].block);
                usedBytes -= live[index].size;
                // Removal swaps the entry with the last one and pops it, since the order of live
                // blocks does not matter.
                live[index] = live.back();
                live.pop_back();
            }
            // Checked at every step: the used bytes and the block count must follow each call
            // exactly.
            ASSERT_EQ(usedBytes, heap.GetUsedBytes());
            ASSERT_EQ(live.size(), heap.GetAllocationCount());
        }
        // Each live block adds 19 bytes of overhead, whatever its alignment.
        EXPECT_EQ(usedBytes + 19 * live.size(), heap.GetUsedAndOverheadBytes());
        EXPECT_TRUE(heap.CheckIntegrity());
        for (const Live& entry : live)
            heap.Deallocate(entry.block);
        // Once every block is freed, every pool and every large block must have been given back.
        EXPECT_EQ(0, heap.GetPoolCount());
        EXPECT_EQ(0, heap.GetLargeAllocationCount());
        EXPECT_EQ(0u, heap.GetUsedBytes());
        EXPECT_EQ(0u, heap.GetReservedBytes());
    }
}

TEST(DynamicHeapAllocator, APoolIsFreedWithItsLastLiveBlockWhileItsOtherBlocksWaitForReuse)
{
    DynamicHeapAllocator heap(65536, 0, false, "test");
    std::vector<void*> blocks;
    // Twenty blocks of 40 to 610 bytes fit in one 64 KB pool.
    for (int i = 0; i < 20; ++i)
        blocks.push_back(heap.Allocate(40 + 30 * i, 16));
    EXPECT_EQ(1, heap.GetPoolCount());
    for (void* block : blocks)
        heap.Deallocate(block); // all but the last are kept for reuse
    // Freeing the last live block gives the pool back, even though the earlier freed blocks were
    // kept for reuse.
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(0u, heap.GetReservedBytes());
    // A new pool starts empty: nothing of the old one is handed out again.
    void* block = heap.Allocate(40, 16);
    EXPECT_EQ(1, heap.GetPoolCount());
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(block);
}

TEST(DynamicHeapAllocator, ALockedHeapKeepsBlocksAndCountersApartAcrossThreads)
{
    // This heap has true as its third argument, and four threads share it.
    DynamicHeapAllocator heap(65536, 0, true, "test");
    const int kThreads = 4;
    std::vector<std::thread> threads;
    std::atomic<int> damaged(0);
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&heap, &damaged, t] {
            // Each thread uses its own seed t, so its sequence is fixed.
            std::mt19937 random(t);
            std::vector<std::pair<unsigned char*, size_t>> live;
            for (int step = 0; step < 4000; ++step)
            {
                // At most 64 blocks per thread are live at a time.
                if (live.size() < 64 && (live.empty() || random() % 2))
                {
                    size_t size = 1 + random() % 2000;
                    unsigned char* block = static_cast<unsigned char*>(heap.Allocate(size, 16));
                    // Each thread fills its blocks with t + 1, so a byte written by another thread
                    // into a live block counts as damage.
                    memset(block, t + 1, size);
                    live.push_back({block, size});
                }
                else
                {
                    size_t index = random() % live.size();
                    for (size_t i = 0; i < live[index].second; ++i)
                        if (live[index].first[i] != t + 1)
                        {
                            ++damaged;
                            break;
                        }
                    heap.Deallocate(live[index].first);
                    live[index] = live.back();
                    live.pop_back();
                }
            }
            for (auto& entry : live)
                heap.Deallocate(entry.first);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, damaged.load());
    // Once all threads have ended, every counter of the heap is back to zero.
    EXPECT_EQ(0u, heap.GetUsedBytes());
    EXPECT_EQ(0u, heap.GetAllocationCount());
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(0u, heap.GetReservedBytes());
}

TEST(DynamicHeapAllocator, APoolTooSmallForTheRequestThatMadeItIsGivenBackAtOnce)
{
    // 4 KB pools keep about 900 bytes after their control structure, less than a request just under a quarter pool.
    DynamicHeapAllocator heap(4096, 0, false, "test");
    std::vector<void*> blocks;
    for (int i = 0; i < 10; ++i)
    {
        // Each 1000-byte request is under the 1024-byte quarter but needs 1019 bytes, more than a
        // fresh pool keeps. The pool is therefore given back, and the block becomes a large
        // allocation of exactly 1000 bytes.
        blocks.push_back(heap.Allocate(1000, 16));
        ASSERT_NE(nullptr, blocks.back());
    }
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(10, heap.GetLargeAllocationCount());
    EXPECT_EQ(10000u, heap.GetReservedBytes());
    for (void* block : blocks)
        heap.Deallocate(block);
    EXPECT_EQ(0u, heap.GetReservedBytes());
}

TEST(DynamicHeapAllocator, TryDeallocateFreesOnlyItsOwnBlocks)
{
    DynamicHeapAllocator heap(65536, 0, true, "test");
    CorvaneDefaultAllocator other("other");
    // 40000 bytes is past the 16384-byte quarter of a 64 KB pool.
    void* large = heap.Allocate(40000, 16); // a quarter pool or more while no pool exists: the large list
    void* mine = heap.Allocate(64, 16);
    ASSERT_EQ(1, heap.GetLargeAllocationCount());
    void* foreign = other.Allocate(64, 16);
    CapturedMessages messages;
    // Foreign, interior and null pointers are all refused without logging anything.
    EXPECT_FALSE(heap.TryDeallocate(foreign));
    EXPECT_FALSE(heap.TryDeallocate(static_cast<char*>(large) + 16)); // inside a large block, not one
    EXPECT_FALSE(heap.TryDeallocate(nullptr));
    EXPECT_TRUE(messages.lines().empty());
    // 40000 + 64: the refused calls freed nothing.
    EXPECT_EQ(40064u, heap.GetUsedBytes());
    EXPECT_TRUE(heap.TryDeallocate(mine));
    EXPECT_TRUE(heap.TryDeallocate(large));
    EXPECT_EQ(0u, heap.GetUsedBytes());
    EXPECT_EQ(0u, heap.GetReservedBytes());
    EXPECT_TRUE(other.Contains(foreign));
    other.Deallocate(foreign);
}

TEST(DynamicHeapAllocator, FreeingABlockItDoesNotHoldIsLoggedAndLeavesTheCountersAlone)
{
    DynamicHeapAllocator heap(65536, 0, true, "test");
    CorvaneDefaultAllocator other("other");
    void* mine = heap.Allocate(64, 16);
    void* foreign = other.Allocate(64, 16); // same header format, memory of another heap
    EXPECT_FALSE(heap.Contains(foreign));
    CapturedMessages messages;
    // Unlike TryDeallocate, Deallocate logs a foreign pointer, and the counters stay as they were.
    heap.Deallocate(foreign);
    EXPECT_TRUE(messages.Contains("Could not find reallocpointer in LargeAllocationlist"));
    EXPECT_EQ(64u, heap.GetUsedBytes());
    EXPECT_EQ(1u, heap.GetAllocationCount());
    EXPECT_TRUE(other.Contains(foreign)); // untouched
    other.Deallocate(foreign);
    heap.Deallocate(mine);
}

TEST(DynamicHeapAllocator, ASecondFreeOfABlockIsRefusedAndTheBlockIsNotHandedOutTwice)
{
    DynamicHeapAllocator heap(65536, 0, false, "test");
    // The kept block holds the pool open, so the freed block's memory stays in the heap for the
    // second free.
    void* keep = heap.Allocate(64, 16); // keeps the pool alive
    void* block = heap.Allocate(64, 16);
    heap.Deallocate(block);
    CapturedMessages messages;
    heap.Deallocate(block);
    EXPECT_TRUE(messages.Contains("freed twice"));
    // The two new blocks must differ, which shows the second free did not queue the block twice.
    void* first = heap.Allocate(64, 16);
    void* second = heap.Allocate(64, 16);
    EXPECT_NE(first, second);
    // keep, first and second together make 3 × 64 bytes.
    EXPECT_EQ(192u, heap.GetUsedBytes());
    EXPECT_EQ(3u, heap.GetAllocationCount());
    heap.Deallocate(first);
    heap.Deallocate(second);
    heap.Deallocate(keep);
    EXPECT_EQ(0, heap.GetPoolCount());
}

TEST(CorvaneDefaultAllocator, AddressMapRecordsExactlyTheLiveBlocks)
{
    CorvaneDefaultAllocator heap("ALLOC_DEFAULT");
    std::mt19937 random(3);
    std::vector<char*> blocks;
    for (int i = 0; i < 2000; ++i)
    {
        // 2000 blocks of 1 to 300 bytes, each 16-byte aligned.
        char* block = static_cast<char*>(heap.Allocate(1 + random() % 300, 16));
        ASSERT_NE(nullptr, block);
        ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16);
        blocks.push_back(block);
    }
    for (char* block : blocks)
    {
        EXPECT_TRUE(heap.Contains(block));
        EXPECT_FALSE(heap.Contains(block + 16)); // inside a live block, not a block
    }
    for (size_t i = 0; i < blocks.size(); i += 2)
        heap.Deallocate(blocks[i]);
    // After the even indexes are freed, only the odd ones are still found.
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(i % 2 == 1, heap.Contains(blocks[i])) << i;
    int x = 0;
    // A stack address and null are never found.
    EXPECT_FALSE(heap.Contains(&x));
    EXPECT_FALSE(heap.Contains(nullptr));
    for (size_t i = 1; i < blocks.size(); i += 2)
        heap.Deallocate(blocks[i]);
    // Every map table is freed with the last block beneath it.
    EXPECT_EQ(0u, heap.GetUsedAndOverheadBytes());
    EXPECT_EQ(0u, heap.GetReservedBytes());
}

TEST(CorvaneDefaultAllocator, AccountingAndReallocation)
{
    CorvaneDefaultAllocator heap("ALLOC_DEFAULT");
    char* block = static_cast<char*>(heap.Allocate(100, 16));
    EXPECT_EQ(100u, heap.GetUsedBytes());
    // The reserve is the block plus its 19 bytes of header: 119.
    EXPECT_EQ(119u, heap.GetReservedBytes());
    // The used-and-overhead total also counts the address map's tables, so it is above 119.
    EXPECT_GT(heap.GetUsedAndOverheadBytes(), 119u); // plus the map tables
    for (int i = 0; i < 100; ++i)
        block[i] = char(i);
    // The block grows to 5000 bytes, then is re-aligned to 64 and back to 16. Its first 100 bytes
    // must follow it each time.
    for (int alignment : {16, 64, 16})
    {
        char* moved = static_cast<char*>(heap.Reallocate(block, 5000, alignment));
        ASSERT_NE(nullptr, moved);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(moved) % alignment);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(char(i), moved[i]);
        if (moved != block)
        {
            // A moved-from address is dropped from the address map.
            EXPECT_FALSE(heap.Contains(block));
        }
        EXPECT_TRUE(heap.Contains(moved));
        block = moved;
    }
    EXPECT_EQ(5000u, heap.GetUsedBytes());
    // The peak is 5000, so a move is never counted as two live blocks.
    EXPECT_EQ(5000u, heap.GetPeakUsedBytes());
    EXPECT_EQ(1u, heap.GetAllocationCount());
    EXPECT_EQ(5000u, heap.GetPtrSize(block));
    heap.Deallocate(block);
    EXPECT_EQ(0u, heap.GetUsedBytes());
    EXPECT_EQ(0u, heap.GetAllocationCount());
}
