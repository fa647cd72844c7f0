/*
 * Tests the text form of CorvaneGUID and its generator and parser. GUIDToString writes each of the
 * four 32-bit words as eight hex digits, lowest nibble first, so 0x01234567 becomes "76543210";
 * the byte overload reads its 16 bytes as four little-endian words. Generated values must be
 * valid, distinct across a hundred draws, and parse back unchanged. Bad text must leave the target
 * untouched.
 */
#include <gtest/gtest.h>

#include <set>

#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Core/Logging/LogAssert.h"

TEST(GUID, TextFormWritesEachWordLowestNibbleFirst)
{
    CorvaneGUID guid = {{0x01234567u, 0, 0, 0}};
    EXPECT_EQ("76543210" + std::string(24, '0'), GUIDToString(guid));

    // Byte order: the 16 bytes are four little-endian words.
    const unsigned char bytes[16] = {0x67, 0x45, 0x23, 0x01, 0xef, 0xcd, 0xab, 0x89,
                                     0, 0, 0, 0, 0xff, 0, 0, 0x10};
    // The last four bytes ff 00 00 10 form the word 0x100000ff; written lowest nibble first, it
    // reads "ff000001".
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
    // Both a wrong length and a non-hex character fail.
    EXPECT_FALSE(StringToGUID("short", unchanged));
    EXPECT_FALSE(StringToGUID(std::string(31, '0') + "z", unchanged));
    EXPECT_EQ((CorvaneGUID{{1, 2, 3, 4}}), unchanged);
}
