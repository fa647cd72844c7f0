#include <gtest/gtest.h>

#include <set>

#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Core/Utilities/IndexFreeList.h"
#include "Runtime/Core/Logging/LogAssert.h"

TEST(GUID, TextFormWritesEachWordLowestNibbleFirst)
{
    CorvaneGUID guid = {{0x01234567u, 0, 0, 0}};
    EXPECT_EQ("76543210" + std::string(24, '0'), GUIDToString(guid));

    // Byte order: the 16 bytes are four little-endian words.
    const unsigned char bytes[16] = {0x67, 0x45, 0x23, 0x01, 0xef, 0xcd, 0xab, 0x89,
                                     0, 0, 0, 0, 0xff, 0, 0, 0x10};
    EXPECT_EQ("76543210fedcba9800000000ff000001", GUIDToString(bytes));
}

TEST(GUID, GeneratedGuidsAreDistinctAndRoundTrip)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i)
    {
        CorvaneGUID guid = GenerateGUID();
        EXPECT_TRUE(guid.IsValid());
        std::string text = GUIDToString(guid);
        EXPECT_TRUE(seen.insert(text).second);
        CorvaneGUID back;
        ASSERT_TRUE(StringToGUID(text, back));
        EXPECT_EQ(guid, back);
    }
    CorvaneGUID unchanged = {{1, 2, 3, 4}};
    EXPECT_FALSE(StringToGUID("short", unchanged));
    EXPECT_FALSE(StringToGUID(std::string(31, '0') + "z", unchanged));
    EXPECT_EQ((CorvaneGUID{{1, 2, 3, 4}}), unchanged);
}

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
    EXPECT_EQ(3u, list.Allocate());
    EXPECT_EQ(1u, list.Allocate());
    EXPECT_EQ(5u, list.Allocate());
}

TEST(IndexFreeList, DoubleFreeAndForeignIndicesAreRefused)
{
    SetConsolePrintHook([](int, const char*, va_list) { return 0; });
    IndexFreeList list;
    uint32_t a = list.Allocate();
    EXPECT_TRUE(list.Free(a));
    EXPECT_FALSE(list.Free(a)); // a second free would hand the index out twice
    EXPECT_FALSE(list.Free(0));
    EXPECT_FALSE(list.Free(99));
    SetConsolePrintHook(nullptr);
    EXPECT_EQ(a, list.Allocate());
    EXPECT_NE(a, list.Allocate());
}
