/*
 * Tests the text helpers against fixed examples, mostly edge cases: case folding limited to ASCII,
 * prefixes, truncating formatting, splitting, number parsing, hex round trips, packed version
 * numbers and yes/no words.
 */
#include "Runtime/Core/Utilities/Word.h"

#include <gtest/gtest.h>

TEST(Word, StrICmpFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(0, StrICmp("ABC", "abc"));
    EXPECT_LT(StrICmp("a", "B"), 0);
    EXPECT_GT(StrICmp("b", "A"), 0);
    EXPECT_NE(0, StrICmp("[", "{")); // no folding outside A-Z
    // Bytes above 0x7f compare as signed: they sort before ASCII.
    EXPECT_LT(StrICmp("\xC3", "a"), 0);
    // The shorter string compares below because its terminator meets 'c'.
    EXPECT_LT(StrICmp("ab", "abc"), 0);
    EXPECT_GT(StrCmp("a", "A"), 0);
    EXPECT_EQ(0, StrCmp("same", "same"));
}

TEST(Word, PrefixesLowerAndConcat)
{
    // An empty prefix compares zero characters and so always matches.
    EXPECT_TRUE(BeginsWith("anything", ""));
    EXPECT_TRUE(BeginsWith("library/a", "library/"));
    EXPECT_FALSE(BeginsWith("lib", "library"));
    EXPECT_EQ("mixed case 123", ToLower("MiXeD CaSe 123"));
    EXPECT_EQ("ab", StringConcat("a", "b"));
}

TEST(Word, FormatStringCutsAtTheBufferSize)
{
    EXPECT_EQ("7-x", FormatString("%d-%s", 7, "x"));
    std::string big(20000, 'q');
    std::string formatted = FormatString("%s", big.c_str());
    // The output is cut to the buffer size less one for the terminator.
    EXPECT_EQ(size_t(kFormatStringBufferSize - 1), formatted.size());
}

TEST(Word, SplitKeepsOnlyNonEmptyPieces)
{
    std::vector<std::string> expected = {"a", "bc", "d"};
    EXPECT_EQ(expected, Split(std::string("//a/bc//d/"), '/'));
    EXPECT_TRUE(Split(std::string(""), '/').empty());
    EXPECT_TRUE(Split(std::string("///"), '/').empty());
    // The length bounds the scan even without a terminator.
    const char raw[] = {'x', ',', 'y', 'z'};
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), Split(raw, 3, ','));
}

TEST(Word, IntegersRoundTrip)
{
    EXPECT_EQ(-42, StringToInt("-42abc"));
    EXPECT_EQ(0, StringToInt("nope"));
    // The most negative int needs eleven characters, which fit the conversion buffer.
    EXPECT_EQ("-2147483648", IntToString(INT32_MIN));
}

TEST(Word, StringToFloatTable)
{
    struct Case
    {
        const char* text;
        float value;
        int consumed;
    } cases[] = {
        {"-12.5x", -12.5f, 5}, {".5", 0.5f, 2}, {"1e3", 1.0f, 1}, {"+3.", 3.0f, 3},
        {"", 0.0f, 0},         {"abc", 0.0f, 0}, {"0.125", 0.125f, 5},
    };
    for (const Case& c : cases)
    {
        int consumed = -1;
        EXPECT_FLOAT_EQ(c.value, StringToFloat(c.text, &consumed)) << c.text;
        EXPECT_EQ(c.consumed, consumed) << c.text;
    }
}

TEST(Word, HexConversionRoundTrips)
{
    const unsigned char bytes[] = {0x00, 0x7f, 0xa5, 0xff};
    EXPECT_EQ("007fa5ff", BytesToHexString(bytes, 4));
    unsigned char back[4] = {};
    ASSERT_TRUE(HexStringToBytes("007fa5ff", 4, back));
    EXPECT_EQ(0, memcmp(bytes, back, 4));
    EXPECT_FALSE(HexStringToBytes("0g", 1, back));
    EXPECT_FALSE(HexStringToBytes("AB", 1, back)); // upper case is not the engine's form
}

TEST(Word, ParseNumericVersionTable)
{
    struct Case
    {
        const char* text;
        uint32_t packed;
    } cases[] = {
        {"4.3.4f1", 0x04348001u}, {"4.3", 0x04308000u},  {"4.3.4b12", 0x04346012u}, {"10.0.0p3", 0x10000003u},
        {"", 0u},                 {"4", 0x04008000u},    {"3.5.7a123", 0x03574123u}, {"4.3.4D2", 0x04342002u},
        {"4.3.4R", 0x04348000u},  {"garbage", 0u},       {"4.x", 0x04000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.packed, ParseNumericVersion(c.text)) << c.text;
    EXPECT_EQ(0u, ParseNumericVersion(static_cast<const char*>(nullptr)));
    // Betas order before finals because 'b' packs as kind 6 and a final as kind 8.
    EXPECT_LT(ParseNumericVersion("4.3.4b12"), ParseNumericVersion("4.3.4f1"));
    EXPECT_LT(ParseNumericVersion("4.3.4f1"), ParseNumericVersion("10.0.0f1"));
}

TEST(Word, YesNoValues)
{
    EXPECT_TRUE(YesNoToBool("yes", false));
    EXPECT_FALSE(YesNoToBool("no", true));
    // Matching is exact and case-sensitive, so anything but "yes" or "no" yields the default.
    for (const char* other : {"", "YES", "No", "true", "1", "yes "})
    {
        EXPECT_TRUE(YesNoToBool(other, true)) << other;
        EXPECT_FALSE(YesNoToBool(other, false)) << other;
    }
    EXPECT_STREQ("yes", BoolToYesNo(true));
    EXPECT_STREQ("no", BoolToYesNo(false));
}
