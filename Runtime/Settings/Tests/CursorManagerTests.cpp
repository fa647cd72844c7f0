// Destroying the cursor record: with no instance, twice, and with tables of no, one and many cursors, whose nodes
// go with the instance (the allocator behind operator new counts every block back).
#include <gtest/gtest.h>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Settings/CursorManager.h"

namespace
{
// Blocks held by the allocator that serves operator new.
size_t LiveNewBlocks()
{
    const BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemNewDelete);
    return allocator != nullptr ? allocator->GetAllocationCount() : 0;
}

// Fills a fresh record's table with `count` cursors and destroys it; the blocks allocated meanwhile that are still
// held afterwards.
long BlocksLeftByRecordOf(int count)
{
    const size_t before = LiveNewBlocks();
    CursorManager& manager = CursorManager::Instance();
    // Keys in an order that builds a tree with both left and right subtrees.
    for (int i = 0; i < count; ++i)
    {
        const int key = (i * 7919) % 1009 + i * 1009;
        manager.GetCursorMap()[key] = CursorManager::Cursor{key, float(i), 1.0f};
    }
    CursorManager::DestroyInstance();
    return long(LiveNewBlocks()) - long(before);
}
} // namespace

TEST(CursorManager, DestroyingWithoutAnInstanceOnlyLeavesNone)
{
    CursorManager::DestroyInstance();
    EXPECT_FALSE(CursorManager::HasInstance());
    CursorManager::DestroyInstance();
    EXPECT_FALSE(CursorManager::HasInstance());
}

TEST(CursorManager, DestroyingFreesTheTableAndTwiceIsLikeOnce)
{
    for (int count : {0, 1, 2, 3, 100, 1000})
    {
        CursorManager& manager = CursorManager::Instance();
        ASSERT_TRUE(CursorManager::HasInstance());
        // Keys in an order that builds a tree with both left and right subtrees.
        for (int i = 0; i < count; ++i)
        {
            const int key = (i * 7919) % 1009 + i * 1009;
            manager.GetCursorMap()[key] = CursorManager::Cursor{key, float(i), 1.0f};
        }
        EXPECT_EQ(size_t(count), manager.GetCursorMap().size());
        CursorManager::DestroyInstance();
        EXPECT_FALSE(CursorManager::HasInstance()) << count;
        CursorManager::DestroyInstance();
        EXPECT_FALSE(CursorManager::HasInstance()) << count;

        // A later use makes a fresh, empty record.
        CursorManager& fresh = CursorManager::Instance();
        EXPECT_TRUE(fresh.GetCursorMap().empty());
        EXPECT_FALSE(fresh.GetChanged());
        EXPECT_EQ(0, fresh.GetCurrentCursor().textureInstanceID);
        CursorManager::Cleanup();
        EXPECT_FALSE(CursorManager::HasInstance());
    }
    ASSERT_NE(nullptr, GetMemoryManager().GetAllocator(kMemNewDelete));
    for (int count : {0, 1, 1000})
    {
        CursorManager::DestroyInstance();
        EXPECT_EQ(0, BlocksLeftByRecordOf(count)) << count;
    }
}
