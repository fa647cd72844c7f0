/*
 * Tests the two-way mapping between key names and integer key codes: known names give their codes,
 * unknown names give 0, unnamed codes give an empty string, and every named code round-trips.
 */
#include "Runtime/Input/KeyNames.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/Word.h"

namespace
{
class KeyNamesTest : public ::testing::Test
{
protected:
    // Each fixture test starts from freshly built tables and empties them afterwards, so no test
    // sees another's state.
    void SetUp() override { InitializeKeyNames(); }
    void TearDown() override { CleanupKeyNames(); }
};
} // namespace

TEST_F(KeyNamesTest, NamesToCodes)
{
    struct Case
    {
        std::string name;
        int code;
    } cases[] = {
        {"joystick button 0", 330},
        {FormatString("joystick %d button %d", 1, 0), 350},
        {FormatString("joystick %d button %d", 11, 19), 569},
        {FormatString("joystick %d button %d", 12, 0), 0},
        {"a", 97},           {"A", 0},         {"left ctrl", 306}, {"mouse 1", 324},
        {"[+]", 270},        {"world 95", 255}, {"world 0", 160},  {"f15", 296},
        {"undo", 322},       {" a", 0},        {"", 0},           {"backspace", 8},
        {"0", 48},           {"/", 47},        {"[", 91},         {"z", 122},
    };
    // Matching is exact. "A" (case), " a" (leading space), the empty name and joystick 12 all give
    // 0.
    for (const Case& c : cases)
        EXPECT_EQ(c.code, StringToKey(c.name)) << "'" << c.name << "'";
}

TEST_F(KeyNamesTest, CodesToNames)
{
    EXPECT_EQ("", KeyToString(37));
    EXPECT_EQ("", KeyToString(65));
    EXPECT_EQ("", KeyToString(0));
    EXPECT_EQ("", KeyToString(-1));
    EXPECT_EQ("", KeyToString(570));
    EXPECT_EQ("down", KeyToString(274));
    EXPECT_EQ(FormatString("joystick button %d", 19), KeyToString(349));
    EXPECT_EQ("equals", KeyToString(272));
}

TEST_F(KeyNamesTest, EveryNamedCodeRoundTripsAndTheTableHasItsSize)
{
    int named = 0;
    for (int code = 0; code < kKeyCodeCount; ++code)
    {
        std::string name = KeyToString(code);
        if (name.empty())
            continue;
        ++named;
        EXPECT_EQ(code, StringToKey(name)) << name;
    }
    // The codes from 0 to kKeyCodeCount-1 must hold exactly 478 names, and the listed gaps must
    // stay unnamed.
    EXPECT_EQ(478, named);
    const int unnamed[] = {7, 10, 11, 14, 18, 20, 26, 28, 31, 90, 123, 126, 128, 159, 297, 299};
    for (int code : unnamed)
        EXPECT_EQ("", KeyToString(code)) << code;
}

// A plain TEST without the fixture, so the first lookups run on uninitialised tables. A second
// InitializeKeyNames must leave them working, and CleanupKeyNames empties them again.
TEST(KeyNames, LookupsBeforeInitialisationAndSecondInitialisation)
{
    EXPECT_EQ(0, StringToKey("a"));
    EXPECT_EQ("", KeyToString(97));
    InitializeKeyNames();
    InitializeKeyNames();
    EXPECT_EQ(97, StringToKey("a"));
    CleanupKeyNames();
    EXPECT_EQ(0, StringToKey("a"));
}
