/*
 * Tests the two-level segregated fit allocator through its C interface, with each test building a
 * pool in a PoolMemory buffer through tlsf_create. The tests cover the pool-size bounds and their
 * printed message, request rounding, a seeded random workload, in-place versus moving realloc, and
 * the detection of a damaged size word. tlsf_check is the consistency oracle throughout.
 * CountBlocks, passed to tlsf_walk_pool with a WalkTotals, counts used and free blocks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Allocator/Tlsf.h"

namespace
{
// Owns the bytes a test pool lives in; tlsf keeps its control structure and every block inside
// them, so the buffer must outlive each tlsf_t made from it.
struct PoolMemory
{
    explicit PoolMemory(size_t bytes) : storage(bytes + 16) {}
    void* data() { return storage.data(); }
    std::vector<unsigned char> storage;
};

// Filled by CountBlocks; usedBytes sums the usable sizes of the blocks in use.
struct WalkTotals
{
    int used = 0;
    int free = 0;
    size_t usedBytes = 0;
};

// Matches tlsf_walker: used is non-zero for a block in use, and user is the WalkTotals.
void CountBlocks(void*, size_t size, int used, void* user)
{
    WalkTotals* totals = static_cast<WalkTotals*>(user);
    if (used)
    {
        ++totals->used;
        totals->usedBytes += size;
    }
    else
        ++totals->free;
}
} // namespace

TEST(Tlsf, PoolSizesOutsideTheBoundsAreRefusedWithAMessage)
{
    PoolMemory memory(8192);
    struct Case
    {
        size_t bytes;
        bool accepted;
    } cases[] = {{3207, false}, {3208, true}, {8192, true}, {size_t(kTlsfMaxPoolSize) + 1, false}};
    for (const Case& c : cases)
    {
        // tlsf_create reports a refusal with printf, so standard output is captured to compare the
        // message.
        testing::internal::CaptureStdout();
        // The upper bound is only checked, never touched: no memory of that size is needed.
        tlsf_t tlsf = tlsf_create(memory.data(), c.bytes);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.accepted, tlsf != nullptr) << c.bytes;
        if (c.accepted)
            EXPECT_EQ("", printed);
        else
            EXPECT_EQ("tlsf_create: Pool size must be between 3208 and 1073745020 bytes.\n", printed);
    }

    // The smallest pool holds exactly one smallest block.
    tlsf_t smallest = tlsf_create(memory.data(), 3208);
    // 3208 bytes minus the 3188-byte control and the 8 bytes of end words leaves 12. malloc(12)
    // takes all of it, and malloc(1), rounded up to 12, finds nothing until that block is freed.
    void* only = tlsf_malloc(smallest, 12);
    EXPECT_NE(nullptr, only);
    EXPECT_EQ(nullptr, tlsf_malloc(smallest, 1));
    tlsf_free(smallest, only);
    EXPECT_NE(nullptr, tlsf_malloc(smallest, 12));
}

TEST(Tlsf, SizesAreRoundedToFourBytesWithATwelveByteMinimum)
{
    PoolMemory memory(65536);
    tlsf_t tlsf = tlsf_create(memory.data(), 65536);
    const size_t cases[][2] = {{1, 12}, {12, 12}, {13, 16}, {127, 128}, {1000, 1000}, {1001, 1004}};
    for (const auto& c : cases)
    {
        void* block = tlsf_malloc(tlsf, c[0]);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 4);
        // tlsf_block_size reads back the size word; in a large pool the surplus is split off, so
        // it equals the rounded request exactly.
        EXPECT_EQ(c[1], tlsf_block_size(block)) << c[0];
    }
    // A zero-byte request is refused outright rather than rounded up to 12.
    EXPECT_EQ(nullptr, tlsf_malloc(tlsf, 0));
    EXPECT_EQ(0, tlsf_check(tlsf));
}

TEST(Tlsf, RandomWorkloadKeepsContentsAndStaysConsistent)
{
    const size_t poolBytes = 1 << 20;
    PoolMemory memory(poolBytes);
    tlsf_t tlsf = tlsf_create(memory.data(), poolBytes);
    // The fixed seed gives the same sizes and actions on every run.
    std::mt19937 random(7);
    struct Live
    {
        unsigned char* block;
        size_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    for (int step = 0; step < 20000; ++step)
    {
        // 0 to 4 allocate (always when nothing is live), 5 to 7 free, and 8 to 9 reallocate.
        unsigned action = random() % 10;
        if (action < 5 || live.empty())
        {
            // One request in eight draws up to 20000 bytes and the rest up to 200, so large and
            // small blocks mix.
            size_t size = 1 + random() % (random() % 8 == 0 ? 20000 : 200);
            unsigned char* block = static_cast<unsigned char*>(tlsf_malloc(tlsf, size));
            if (!block)
                continue;
            unsigned char fill = static_cast<unsigned char>(random());
            memset(block, fill, size);
            live.push_back({block, size, fill});
        }
        else
        {
            size_t index = random() % live.size();
            Live& entry = live[index];
            // Each block must still hold its fill byte, which catches blocks handed out twice or
            // overlapping.
            for (size_t i = 0; i < entry.size; ++i)
                ASSERT_EQ(entry.fill, entry.block[i]) << "step " << step;
            if (action < 8)
            {
                tlsf_free(tlsf, entry.block);
                // Swap with the last entry and pop, since the order of live does not matter.
                live[index] = live.back();
                live.pop_back();
            }
            else
            {
                size_t size = 1 + random() % 3000;
                unsigned char* moved = static_cast<unsigned char*>(tlsf_realloc(tlsf, entry.block, size));
                if (!moved)
                    continue; // the old block is untouched
                for (size_t i = 0; i < std::min(size, entry.size); ++i)
                    ASSERT_EQ(entry.fill, moved[i]);
                memset(moved, entry.fill, size);
                entry.block = moved;
                entry.size = size;
            }
        }
        // Checked only every 2000 steps, because tlsf_check walks every list and every block.
        if (step % 2000 == 0)
        {
            ASSERT_EQ(0, tlsf_check(tlsf)) << "step " << step;
        }
    }
    for (const Live& entry : live)
        tlsf_free(tlsf, entry.block);
    EXPECT_EQ(0, tlsf_check(tlsf));
    // Everything merged back into one free block.
    WalkTotals totals;
    tlsf_walk_pool(tlsf, &CountBlocks, &totals);
    EXPECT_EQ(0, totals.used);
    EXPECT_EQ(1, totals.free);
}

TEST(Tlsf, ReallocGrowsInPlaceIntoAFreeNeighbourAndMovesOtherwise)
{
    PoolMemory memory(65536);
    tlsf_t tlsf = tlsf_create(memory.data(), 65536);
    // Three consecutive blocks from the start of the pool, so b lies between a and c.
    void* a = tlsf_malloc(tlsf, 100);
    void* b = tlsf_malloc(tlsf, 100);
    void* c = tlsf_malloc(tlsf, 100);
    memset(a, 0xAB, 100);
    tlsf_free(tlsf, b);
    // b's 100 bytes plus its 4-byte size word give 204; the request of 200 leaves 4 spare, too few
    // to split off, so a keeps all 204.
    EXPECT_TRUE(tlsf_resize_in_place(tlsf, a, 200)); // takes b's room
    // 204 is now exactly a's size, so realloc returns a unchanged.
    EXPECT_EQ(a, tlsf_realloc(tlsf, a, 204));
    EXPECT_FALSE(tlsf_resize_in_place(tlsf, a, 400)); // c is in the way
    void* moved = tlsf_realloc(tlsf, a, 400);
    EXPECT_NE(a, moved);
    EXPECT_EQ(0xAB, static_cast<unsigned char*>(moved)[99]);
    // 1 << 20 exceeds the 64 KB pool, so both the in-place resize and the malloc fail.
    EXPECT_EQ(nullptr, tlsf_realloc(tlsf, moved, 1 << 20)); // too large: the old block stays
    EXPECT_EQ(0xAB, static_cast<unsigned char*>(moved)[0]);
    WalkTotals totals;
    tlsf_walk_pool(tlsf, &CountBlocks, &totals);
    // The two used blocks are c and the moved block.
    EXPECT_EQ(2, totals.used);
    EXPECT_EQ(0, tlsf_check(tlsf));
    tlsf_free(tlsf, c);
    tlsf_free(tlsf, moved);
    EXPECT_EQ(0, tlsf_check(tlsf));
}

TEST(Tlsf, CheckCountsACorruptedSizeWord)
{
    PoolMemory memory(16384);
    tlsf_t tlsf = tlsf_create(memory.data(), 16384);
    void* a = tlsf_malloc(tlsf, 64);
    void* b = tlsf_malloc(tlsf, 64);
    tlsf_free(tlsf, a);
    ASSERT_EQ(0, tlsf_check(tlsf));
    // Clear b's "previous block is free" bit, as a stray write into a's end would.
    uint32_t word;
    // The size word sits in the 4 bytes before the payload; bit value 2 is kPrevFreeBit, which is
    // set here because a is free.
    memcpy(&word, static_cast<char*>(b) - 4, 4);
    word &= ~2u;
    memcpy(static_cast<char*>(b) - 4, &word, 4);
    // b's flag now disagrees with a being free, and the physical-chain pass counts the mismatch.
    EXPECT_GT(tlsf_check(tlsf), 0);
}
