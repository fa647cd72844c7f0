/*
 * Checks how IndexFreeList hands out indices: fresh ones count up from 1, and freed ones come back
 * most recent first. A double free is refused, and so are 0 and 99, which were never handed out;
 * these refusals write a console message and leave the list usable.
 */
#include <gtest/gtest.h>

#include "Runtime/Containers/IndexFreeList.h"
#include "Runtime/Testing/ConsoleCapture.h"

TEST(IndexFreeList, ReusesTheMostRecentlyFreedIndex)
{
    IndexFreeList list;
    EXPECT_EQ(1u, list.Allocate());
    EXPECT_EQ(2u, list.Allocate());
    EXPECT_EQ(3u, list.Allocate());
    EXPECT_TRUE(list.Free(2));
    EXPECT_EQ(2u, list.Allocate());
    EXPECT_EQ(4u, list.Allocate());
    EXPECT_TRUE(list.Free(1));
    EXPECT_TRUE(list.Free(3));
    // 3 was freed after 1, so 3 comes back first; only then does the next fresh index, 5, follow.
    EXPECT_EQ(3u, list.Allocate());
    EXPECT_EQ(1u, list.Allocate());
    EXPECT_EQ(5u, list.Allocate());
}

TEST(IndexFreeList, DoubleFreeAndForeignIndicesAreRefused)
{
    ConsoleCapture messages;
    IndexFreeList list;
    uint32_t a = list.Allocate();
    EXPECT_TRUE(list.Free(a));
    EXPECT_FALSE(list.Free(a)); // a second free would hand the index out twice
    EXPECT_FALSE(list.Free(0));
    EXPECT_FALSE(list.Free(99));
    EXPECT_TRUE(messages.Contains("IndexFreeList: freeing an index that is not in use"));
    EXPECT_EQ(a, list.Allocate());
    EXPECT_NE(a, list.Allocate());
}
