// Managed strings to engine text and back.
#include <gtest/gtest.h>

#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Mono/TextAsset.h"

TEST(ScriptingStrings, ConversionsGiveTheSameTextOnBothPaths)
{
    // The cases sit on either side of the 256-byte boundary that the inline comments name, with
    // non-ASCII text both below and above it. Each case must come back unchanged through both the
    // std::string and the C-string overloads of ScriptingStringNew.
    const std::string cases[] = {
        "",
        "Player",
        std::string(256, 'a'), // the longest fast-path string
        std::string(257, 'b'), // through the runtime
        "caf\xC3\xA9 au lait", // one non-ASCII unit among eleven ASCII ones
        "\xE2\x82\xAC" + std::string(300, 'c'),
    };
    for (const std::string& text : cases)
    {
        MonoString* managed = ScriptingStringNew(text);
        ASSERT_NE(nullptr, managed);
        EXPECT_EQ(text, ScriptingStringToCpp(managed));
        EXPECT_EQ(text, ScriptingStringToCpp(ScriptingStringNew(text.c_str())));
    }
    // The length is counted in UTF-16 units, not bytes. The 257 single-byte 'b's give 257 units,
    // and the 13 bytes of the second string give 12 units because the two-byte C3 A9 becomes one
    // unit.
    EXPECT_EQ(257, ScriptingStringLength(ScriptingStringNew(std::string(257, 'b'))));
    EXPECT_EQ(12, ScriptingStringLength(ScriptingStringNew("caf\xC3\xA9 au lait")));
}

TEST(ScriptingStrings, NullAndInvalidTextGiveEmptyStrings)
{
    EXPECT_EQ("", ScriptingStringToCpp(nullptr));
    EXPECT_EQ(0, ScriptingStringLength(nullptr));
    // The last two bytes are not valid UTF-8, and ScriptingStringNewLength is given exactly these
    // 4 bytes. Every constructor, including one given a null C string, must still return a
    // non-null string of length 0.
    const char invalid[] = "ab\xFF\xFE";
    for (MonoString* managed : {ScriptingStringNew(invalid), ScriptingStringNew(std::string(invalid)),
                                ScriptingStringNewLength(invalid, 4), ScriptingStringNew(static_cast<const char*>(nullptr))})
    {
        ASSERT_NE(nullptr, managed);
        EXPECT_EQ(0, ScriptingStringLength(managed));
    }
    // The single UTF-16 unit 0xE9 must come back as the two UTF-8 bytes C3 A9.
    const uint16_t units[] = {'h', 0xE9, 'l', 'l', 'o'};
    EXPECT_EQ("h\xC3\xA9llo", ScriptingStringToCpp(ScriptingStringNewUTF16(units, 5)));
}

// The runtime's answers that the text check without a runtime (the data builder) reproduces.
TEST(ScriptingStrings, TextCheckOfTextAssetsAsksTheRuntime)
{
    // "\xE2\x82" is a three-byte sequence cut off after two bytes, so it is invalid. The last case
    // is valid because CanMakeScriptingString only checks the bytes before the first zero byte, so
    // the 0xFF after it is never read.
    const struct
    {
        std::string text;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"caf\xC3\xA9", true},
        {"", true},
        {"ab\xFF\x7E", false},
        {"\xE2\x82", false},
        {std::string("ok\0\xFF", 4), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.valid, CanMakeScriptingString(c.text)) << c.text;
}
