/*
 * Tests DynamicBitset's sizing, which stores bits in 32-bit words: 40 bits take two words and 100
 * take four. Growing fills the new bits with the given value while the old bits keep theirs.
 * Shrinking keeps the low bits and clears the unused high bits of the last word. Indices at or
 * past the size are ignored by Set and read false by Test.
 */
#include "Runtime/Core/Utilities/DynamicBitset.h"

#include <gtest/gtest.h>

TEST(DynamicBitset, GrowingFillsNewBitsAndTheRestOfTheOldLastWord)
{
    DynamicBitset bits(40, false);
    EXPECT_EQ(2u, bits.WordCount());
    bits.Set(3);
    bits.Resize(100, true);
    EXPECT_EQ(4u, bits.WordCount());
    EXPECT_TRUE(bits.Test(3));
    // Bit 39 was inside the old size and was never set, so growing leaves it clear.
    EXPECT_FALSE(bits.Test(39));
    for (size_t i = 40; i < 100; ++i)
        EXPECT_TRUE(bits.Test(i)) << i;
    EXPECT_FALSE(bits.Test(100));
    // Bits past the size in the last word stay clear.
    EXPECT_EQ(0xFu, bits.Words()[3]);
}

TEST(DynamicBitset, ShrinkingKeepsLowBitsAndClearsTheTail)
{
    DynamicBitset bits(64, true);
    bits.Resize(33, false);
    EXPECT_EQ(2u, bits.WordCount());
    EXPECT_EQ(0xFFFFFFFFu, bits.Words()[0]);
    // At 33 bits only the lowest bit of the second word is in range.
    EXPECT_EQ(0x1u, bits.Words()[1]);
    bits.Resize(0);
    EXPECT_EQ(0u, bits.WordCount());
    // A size of zero leaves no words and no storage.
    EXPECT_EQ(nullptr, bits.Words());
    EXPECT_FALSE(bits.Test(0));
}

TEST(DynamicBitset, OutOfRangeIndicesAreIgnored)
{
    DynamicBitset bits(570);
    bits.Set(569);
    bits.Set(570);
    bits.Set(100000);
    EXPECT_TRUE(bits.Test(569));
    EXPECT_FALSE(bits.Test(570));
    DynamicBitset copy = bits;
    bits.ResetAll();
    EXPECT_FALSE(bits.Test(569));
    EXPECT_TRUE(copy.Test(569));
}
