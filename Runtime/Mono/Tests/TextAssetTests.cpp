// Text assets without a running runtime (as in the data builder): the text check of SetScript, and the serialized
// form through the data builder, zero bytes included.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Testing/BuilderRoundTrip.h"
#include "Tools/DataBuilder/BuilderClasses.h"

namespace
{
class TextAssetBuilder : public BuilderRoundTripTest
{
  protected:
    TextAssetBuilder() : BuilderRoundTripTest("sharedassets1.assets", 920000) {}
    static void SetUpTestSuite() { RegisterDataBuilderClasses(); }
};

struct SetScriptCase
{
    std::string text;
    bool binary;
    std::string stored;
};
} // namespace

TEST_F(TextAssetBuilder, SetScriptKeepsValidTextAndTheASCIIPartOfInvalidText)
{
    const SetScriptCase cases[] = {
        {"plain text\n", false, "plain text\n"},
        {"caf\xC3\xA9", false, "caf\xC3\xA9"},
        {"", false, ""},
        {"ab\xFF\x7E\x7F"
         "c\xC3",
         false,
         "ab\x7E"
         "c"}, // bytes from 0x7F up dropped, in order
        {"ab\xFF\x7E\x7F"
         "c\xC3",
         true,
         "ab\xFF\x7E\x7F"
         "c\xC3"},                                                       // bytes kept as they are
        {"\xE2\x82", false, ""},                                         // a sequence cut off by the end
        {std::string("ok\0\xFF", 4), false, std::string("ok\0\xFF", 4)}, // the check stops at the zero byte
    };
    for (const SetScriptCase& c : cases)
    {
        TextAsset* asset = NewObjectFromCode<TextAsset>();
        EXPECT_TRUE(asset->SetScript(c.text, c.binary));
        EXPECT_EQ(c.stored, asset->GetScript()) << c.text;
        if (!c.binary)
        {
            EXPECT_TRUE(asset->SetScript(c.text));
            EXPECT_EQ(c.stored, asset->GetScript()) << c.text;
        }
        asset->SetScriptDontDirty(c.text);
        EXPECT_EQ(c.text, asset->GetScript());
        EXPECT_EQ("", asset->GetScriptClassName());
        DestroySingleObject(asset);
    }
}

TEST_F(TextAssetBuilder, DescriptionsRoundTripAndReadBackWithZeroBytes)
{
    const std::string script("line one\n\0\0tail", 15);
    OrderedJSON fields;
    dynamic_array<uint8_t> image = BuildAndCheck(
        "TextAsset", {{"m_Name", "notes"}, {"m_Script", script}, {"m_PathName", "Assets/notes.txt"}}, &fields);
    ASSERT_EQ(3u, fields.size());
    auto order = fields.begin();
    EXPECT_EQ("m_Name", order.key());
    EXPECT_EQ("m_Script", (++order).key()); // the script comes before the path name
    EXPECT_EQ("m_PathName", (++order).key());
    EXPECT_EQ(script, fields["m_Script"].get<std::string>());

    TextAsset* asset = ReadBack<TextAsset>(image);
    ASSERT_NE(nullptr, asset);
    EXPECT_STREQ("notes", asset->GetName());
    EXPECT_EQ(15u, asset->GetScript().size());
    EXPECT_EQ(script, asset->GetScript());
    EXPECT_EQ("Assets/notes.txt", asset->GetPathName());

    OrderedJSON empty;
    BuildAndCheck("TextAsset", OrderedJSON::object(), &empty);
    EXPECT_EQ("", empty["m_Script"].get<std::string>());
    EXPECT_EQ("", empty["m_PathName"].get<std::string>());
    EXPECT_TRUE(ConsoleCapture::Lines().empty()) << FirstMessage();
}
