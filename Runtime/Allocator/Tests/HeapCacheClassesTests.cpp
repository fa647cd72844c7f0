// Size classes of the dynamic heap's recent-free cache: a cached block handed to a request must never be smaller
// than the request needs.
#include <gtest/gtest.h>

#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/HeapCacheClasses.h"

using namespace HeapCacheClasses;

TEST(HeapCacheClasses, EveryBlockOfAClassServesEveryRequestOfIt)
{
    // For each class, the smallest request that maps to it and the smallest block that maps to it.
    size_t largestNeed[kClassCount] = {};
    size_t smallestBlock[kClassCount];
    for (size_t& size : smallestBlock)
        size = SIZE_MAX;
    for (size_t need = 0; need <= kLimit + 64; ++need)
    {
        int index = RequestClass(need);
        if (index == kNone)
        {
            EXPECT_GT(need, ClassStart(kClassCount - 1)) << need;
            continue;
        }
        ASSERT_LT(index, kClassCount) << need;
        EXPECT_GE(ClassStart(index), need) << need;
        if (index > 0)
        {
            EXPECT_LT(ClassStart(index - 1), need) << need; // the smallest class that fits
        }
        largestNeed[index] = need;
    }
    for (size_t size = 0; size <= kLimit + 64; ++size)
    {
        int index = BlockClass(size);
        if (index == kNone)
        {
            EXPECT_TRUE(size < ClassStart(0) || size >= kLimit) << size;
            continue;
        }
        ASSERT_LT(index, kClassCount) << size;
        EXPECT_LE(ClassStart(index), size) << size;
        if (smallestBlock[index] == SIZE_MAX)
            smallestBlock[index] = size;
    }
    for (int index = 0; index < kClassCount; ++index)
    {
        EXPECT_EQ(ClassStart(index), largestNeed[index]) << index;
        EXPECT_EQ(ClassStart(index), smallestBlock[index]) << index;
        EXPECT_GE(kLayout.depth[index], kMinDepth);
        EXPECT_LE(kLayout.depth[index], kMaxDepth);
    }
    EXPECT_EQ(0, kLayout.depth[kNone]);
}

TEST(HeapCacheClasses, AboveOneKilobyteAClassIsTheHeapsOwnRoundedRequest)
{
    // A fresh block for a request is taken at its class's start; from 1 KB on that must be the heap's rounding to a
    // thirty-second of the power of two, so that the cache does not change what the pools are asked for.
    for (size_t size = 1000; size < kLimit; ++size)
    {
        size_t need = size + 16 + 3;
        int index = RequestClass(need);
        if (need > kLinearLimit && index != kNone)
        {
            ASSERT_EQ(DynamicHeapAllocator::GetRoundedRequestSize(size, 16), ClassStart(index)) << size;
        }
    }
}

TEST(HeapCacheClasses, ABlockTrimmedFromAClassRequestFilesBackUnderThatClass)
{
    // The pools hand out the requested size or up to 12 bytes more (a remainder too small to split off); such a
    // block must come back to the class it was taken for, or that class would run dry.
    for (int index = 0; index < kClassCount; ++index)
        for (size_t extra = 0; extra < 16; extra += 4)
            EXPECT_EQ(index, BlockClass(ClassStart(index) + extra)) << index << " " << extra;
}
