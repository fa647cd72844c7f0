// The dynamic heap's chunk table of pool address ranges. The table only compares addresses, so the pools here are
// made-up ranges that are never touched.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Allocator/PoolAddressTable.h"

namespace
{
char* At(uintptr_t address)
{
    return reinterpret_cast<char*>(address);
}

// Find as the heap uses it: the quick look first, the full one when that finds nothing.
const PoolRange* Lookup(const PoolAddressTable& table, uintptr_t address, bool& unsure)
{
    unsure = false;
    if (const PoolRange* quick = table.FindQuick(At(address)))
        return quick;
    return table.Find(At(address), unsure);
}
} // namespace

TEST(PoolAddressTable, FindsThePoolOfEveryAddressAndNoneOutside)
{
    const size_t kPool = 1 << 20;
    PoolAddressTable table(kPool);
    bool unsure = false;
    EXPECT_EQ(nullptr, Lookup(table, 0x10000000, unsure)); // empty table
    EXPECT_FALSE(unsure);

    // Pools as the system heap hands them out: unaligned, some back to back (sharing a chunk), one far away.
    std::vector<PoolRange> pools = {
        {At(0x10000020), kPool},
        {At(0x10000020 + kPool + 32), kPool},
        {At(0x10000020 + 2 * kPool + 64), kPool},
        {At(0x7f0000001230), kPool},
    };
    for (const PoolRange& pool : pools)
        ASSERT_TRUE(table.Insert(&pool));
    for (const PoolRange& pool : pools)
    {
        uintptr_t start = reinterpret_cast<uintptr_t>(pool.memory);
        struct Case
        {
            uintptr_t address;
            bool inside;
        } cases[] = {
            {start, true}, {start + kPool / 2, true}, {start + kPool - 1, true}, {start - 1, false},
            {start + kPool, false},
        };
        for (const Case& c : cases)
        {
            const PoolRange* found = Lookup(table, c.address, unsure);
            EXPECT_FALSE(unsure);
            if (c.inside)
            {
                EXPECT_EQ(&pool, found) << std::hex << c.address;
            }
            else if (found)
            {
                EXPECT_NE(&pool, found) << std::hex << c.address; // may be the neighbour, never this pool
            }
        }
    }
    EXPECT_EQ(nullptr, Lookup(table, 0x10000020 + kPool + 8, unsure)); // the gap between two pools

    table.Clear();
    EXPECT_EQ(nullptr, Lookup(table, 0x10000020, unsure));
    EXPECT_FALSE(unsure);
    ASSERT_TRUE(table.Insert(&pools[3]));
    EXPECT_EQ(&pools[3], Lookup(table, 0x7f0000001230 + 5, unsure));
    EXPECT_EQ(nullptr, Lookup(table, 0x10000020, unsure));
}

TEST(PoolAddressTable, AChunkOfMoreThanTwoPoolsSendsTheCallerToItsOwnSearch)
{
    // Pools far below the usual size (taken when the system heap is short): three fit in one 64 KB chunk.
    PoolAddressTable table(65536);
    PoolRange pools[] = {{At(0x20000000), 8192}, {At(0x20004000), 8192}, {At(0x20008000), 8192}};
    for (const PoolRange& pool : pools)
        ASSERT_TRUE(table.Insert(&pool));
    bool unsure = false;
    const PoolRange* found = Lookup(table, 0x20008010, unsure);
    // Either the right pool or an admission that the table cannot tell; never a wrong pool or a false "none".
    EXPECT_TRUE(found == &pools[2] || (found == nullptr && unsure));
    EXPECT_EQ(&pools[0], Lookup(table, 0x20000010, unsure)); // the first pool of the chunk is always known
}

TEST(PoolAddressTable, GrowsPastItsFirstSizeWithoutLosingPools)
{
    PoolAddressTable table(4096);
    std::vector<PoolRange> pools;
    pools.reserve(500);
    for (uintptr_t i = 0; i < 500; ++i)
        pools.push_back({At(0x30000000 + i * 3 * 4096 + 16), 4096});
    for (const PoolRange& pool : pools)
        ASSERT_TRUE(table.Insert(&pool));
    bool unsure = false;
    for (const PoolRange& pool : pools)
    {
        EXPECT_EQ(&pool, Lookup(table, reinterpret_cast<uintptr_t>(pool.memory) + 100, unsure));
        EXPECT_EQ(nullptr, Lookup(table, reinterpret_cast<uintptr_t>(pool.memory) + 4096 + 100, unsure));
    }
}
