// JSON in and out of single objects: value forms, range and type checks, field paths in errors, base64.
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/Object.h"
#include "Tools/DataBuilder/ObjectJSON.h"
#include "Tools/DataBuilder/Tests/BuilderTestClasses.h"

namespace
{
// No objects to name: every reference is null.
class NullNames : public JSONReferenceNames
{
public:
    // Names every reference as null, which is why m_Sibling comes out as null in the first test.
    OrderedJSON NameReference(int32_t, int32_t) override { return nullptr; }
    // Accepts only null. Any other value sets the error and returns false; the object code then
    // prefixes that error with the field path, as the 'm_Sibling' case below shows.
    bool ResolveReference(const OrderedJSON& value, const std::string&, int32_t& fileID, int32_t& pathID,
                          std::string& error) override
    {
        // The IDs are zeroed before the check, so they hold a defined value even when the
        // reference is refused.
        fileID = pathID = 0;
        if (!value.is_null())
            error = "references are not allowed here";
        return value.is_null();
    }
};

// Gives each test a fresh BuilderTestAsset: SetUp creates it after the base setup, and TearDown
// destroys it before the base teardown, so the asset only lives while the builder test environment
// is up.
class ObjectJSON : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        m_Asset = NewObjectFromCode<BuilderTestAsset>();
    }
    void TearDown() override
    {
        DestroySingleObject(m_Asset);
        BuilderTest::TearDown();
    }

    // Serializes the whole asset. A failure is reported through EXPECT and does not stop the test,
    // so callers then work with whatever the fields hold.
    OrderedJSON Fields()
    {
        OrderedJSON fields;
        std::string error;
        EXPECT_TRUE(ObjectToJSON(*m_Asset, m_Names, fields, error)) << error;
        return fields;
    }
    // Writes the given fields into m_Asset and reports the first problem through error.
    bool Set(const OrderedJSON& fields, std::string& error) { return ObjectFromJSON(*m_Asset, fields, m_Names, error); }

    BuilderTestAsset* m_Asset = nullptr;
    NullNames m_Names;
};
} // namespace

TEST_F(ObjectJSON, FieldsComeOutByTheirSerializedNamesInTransferOrder)
{
    m_Asset->SetName("hero");
    m_Asset->m_Float = 0.1f;
    // JSON has no NaN literal, so the value is expected back as the string "NaN".
    m_Asset->m_Double = std::nan("");
    m_Asset->m_Numbers = {1, -2};
    // Given as b then a, but expected out as a before b. Each entry becomes an object with "first"
    // and "second".
    m_Asset->m_Table = {{"b", 2}, {"a", 1}};
    m_Asset->m_Blob = {0, 1, 2, 255};
    m_Asset->m_Main.m_Label = "main";
    const OrderedJSON fields = Fields();

    std::vector<std::string> names;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        names.push_back(it.key());
    const std::vector<std::string> expected = {
        "m_Name",  "m_Enabled", "m_Tiny", "m_Byte",  "m_Short",   "m_UShort", "m_Int",   "m_UInt",
        "m_Long",  "m_ULong",   "m_Float", "m_Double", "m_Mode",   "m_Text",   "m_Numbers", "m_Words",
        "m_Main",  "m_Entries", "m_Table", "m_Pair",  "m_Sibling", "m_Shared", "m_Blob",  "m_Rotation",
        "m_Color"};
    EXPECT_EQ(expected, names);
    EXPECT_EQ("hero", fields["m_Name"]);
    // The shortest decimal that reads back as the same float, not the double nearest to it.
    EXPECT_EQ("0.1", fields["m_Float"].dump());
    EXPECT_EQ("NaN", fields["m_Double"]);
    // The untouched default lies above the largest signed 64-bit value (about 9.22e18), so it can
    // only be read back as unsigned.
    EXPECT_EQ(18000000000000000000ull, fields["m_ULong"].get<uint64_t>());
    EXPECT_EQ(OrderedJSON::parse(R"([{"first":"a","second":1},{"first":"b","second":2}])"), fields["m_Table"]);
    EXPECT_EQ(OrderedJSON::parse(R"({"first":0,"second":0})"), fields["m_Pair"]);
    // Four bytes are one full group of three plus one byte left over, so the output is 8
    // characters ending in two '=' pads.
    EXPECT_EQ("AAEC/w==", fields["m_Blob"]);
    EXPECT_EQ("main", fields["m_Main"]["m_Label"]);

    // The extremes of float come out as text that goes back in to the same value.
    const float extremes[] = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min()};
    // Round-trips each float extreme through its printed text.
    for (float extreme : extremes)
    {
        m_Asset->m_Float = extreme;
        const OrderedJSON out = Fields()["m_Float"];
        // The field is reset to 0 before reading back, so the equality check cannot pass on the
        // old value.
        m_Asset->m_Float = 0;
        std::string error;
        ASSERT_TRUE(Set(OrderedJSON::parse("{\"m_Float\": " + out.dump() + "}"), error)) << out.dump() << error;
        EXPECT_EQ(extreme, m_Asset->m_Float) << out.dump();
    }
    // The untouched defaults: zero for the position and one for every colour channel.
    EXPECT_EQ(OrderedJSON::parse(R"({"x":0,"y":0,"z":0})"), fields["m_Main"]["m_Position"]);
    EXPECT_TRUE(fields["m_Sibling"].is_null());
    EXPECT_EQ(OrderedJSON::parse(R"({"r":1,"g":1,"b":1,"a":1})"), fields["m_Color"]);
}

TEST_F(ObjectJSON, ValuesGoInExactlyAndComeOutAgain)
{
    // Each integer sits at the edge of its type, for example -9223372036854775808 and
    // 18446744073709551615 as the 64-bit minimum and maximum. Infinity travels as a string, and
    // m_Main gives only one of its subfields.
    const OrderedJSON given = OrderedJSON::parse(R"({
        "m_Tiny": -128, "m_Byte": 255, "m_Short": 32767, "m_UShort": 0, "m_Int": -2147483648,
        "m_UInt": 4294967295, "m_Long": -9223372036854775808, "m_ULong": 18446744073709551615,
        "m_Float": "-Infinity", "m_Double": 1e300, "m_Mode": 0, "m_Text": "naïve ✓",
        "m_Words": ["", "two"], "m_Blob": "",
        "m_Entries": [{"m_Label": "e", "m_Position": {"x": 1.5, "y": -2, "z": 3}, "m_Target": null, "m_Flag": true}],
        "m_Main": {"m_Flag": true}
    })");
    std::string error;
    ASSERT_TRUE(Set(given, error)) << error;
    EXPECT_EQ(-128, m_Asset->m_Tiny);
    EXPECT_EQ(-2147483648ll, m_Asset->m_Int);
    EXPECT_EQ(18446744073709551615ull, m_Asset->m_ULong);
    EXPECT_TRUE(std::isinf(m_Asset->m_Float) && m_Asset->m_Float < 0);
    // The enum is written and read as its plain number, with 0 here matching kBuilderTestModeOff.
    EXPECT_EQ(kBuilderTestModeOff, m_Asset->m_Mode);
    EXPECT_EQ("naïve ✓", m_Asset->m_Text);
    ASSERT_EQ(1u, m_Asset->m_Entries.size());
    EXPECT_EQ(-2.0f, m_Asset->m_Entries[0].m_Position.y);
    EXPECT_TRUE(m_Asset->m_Main.m_Flag);
    // Fields not given keep their values.
    EXPECT_EQ("", m_Asset->m_Main.m_Label);

    const OrderedJSON out = Fields();
    for (auto it = given.begin(); it != given.end(); ++it)
    {
        // m_Main is skipped because the output holds all of its subfields, not just the single one
        // given.
        if (it.key() == "m_Main")
            continue;
        EXPECT_EQ(it.value(), out[it.key()]) << it.key();
    }
}

TEST_F(ObjectJSON, TextThatIsNotUTF8TravelsAsBase64)
{
    // Contains bytes that are not valid UTF-8 and an embedded NUL, so the length is passed
    // explicitly to keep all four bytes.
    m_Asset->m_Text = std::string("\xff\xfe\x00z", 4);
    const OrderedJSON fields = Fields();
    EXPECT_EQ(OrderedJSON::parse(R"({"base64":"//4Aeg=="})"), fields["m_Text"]);
    m_Asset->m_Text.clear();
    std::string error;
    // Passing the {"base64": ...} object back in decodes it to the original bytes.
    ASSERT_TRUE(Set(OrderedJSON{{"m_Text", fields["m_Text"]}}, error)) << error;
    EXPECT_EQ(std::string("\xff\xfe\x00z", 4), m_Asset->m_Text);
}

TEST_F(ObjectJSON, WrongValuesAreRefusedWithTheFieldPathAndChangeNothing)
{
    // Each bad input is paired with its exact error. Paths join subfields with '.' and array
    // indices with [n].
    const struct
    {
        const char* fields;
        const char* error;
    } cases[] = {
        {R"({"m_Tiny": 128})", "field 'm_Tiny': the value does not fit a field of type SInt8"},
        {R"({"m_Byte": -1})", "field 'm_Byte': the value does not fit a field of type UInt8"},
        {R"({"m_UShort": 65536})", "field 'm_UShort': the value does not fit a field of type UInt16"},
        {R"({"m_UInt": -1})", "field 'm_UInt': the value does not fit a field of type unsigned int"},
        {R"({"m_Int": 2147483648})", "field 'm_Int': the value does not fit a field of type int"},
        {R"({"m_Long": 9223372036854775808})", "field 'm_Long': the value does not fit a field of type SInt64"},
        {R"({"m_Float": 1e39})", "field 'm_Float': the value does not fit a field of type float"},
        {R"({"m_Int": 1.5})", "field 'm_Int': expected an integer, got a fractional number"},
        {R"({"m_Enabled": 1})", "field 'm_Enabled': expected true or false, got a number"},
        {R"({"m_Float": "fast"})", "field 'm_Float': expected a number, got a string"},
        {R"({"m_Text": 5})", "field 'm_Text': expected a string or {\"base64\": ...}, got a number"},
        {R"({"m_Numbers": {"0": 1}})", "field 'm_Numbers': expected an array, got an object"},
        {R"({"m_Numbers": [1, "2"]})", "field 'm_Numbers[1]': expected an integer, got a string"},
        {R"({"m_Blob": "not base64!"})", "field 'm_Blob': expected a base64 string, got a string"},
        {R"({"m_Main": 3})", "field 'm_Main': expected an object of fields, got a number"},
        {R"({"m_Nope": 3})", "field 'm_Nope': no such field in BuilderTestAsset"},
        {R"({"m_Main": {"m_Nope": 3}})", "field 'm_Main.m_Nope': no such field in BuilderTestEntry"},
        {R"({"m_Entries": [{"m_Label": "e"}]})", "field 'm_Entries[0].m_Position': missing"},
        {R"({"m_Table": [{"first": "k"}]})", "field 'm_Table[0].second': missing"},
        {R"({"m_Sibling": "someone"})", "field 'm_Sibling': references are not allowed here"},
        {R"([1])", "expected an object of fields, got an array"},
    };
    // m_Int is a sentinel, and m_Text is checked against "default", the value it has before any
    // write here. Together they show that a refused input leaves the object unchanged rather than
    // half written.
    m_Asset->m_Int = 77;
    // Every case includes a field whose value is refused. Any earlier valid fields must not be
    // applied, so a failure is all or nothing.
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(Set(OrderedJSON::parse(c.fields), error)) << c.fields;
        EXPECT_EQ(c.error, error) << c.fields;
        EXPECT_EQ(77, m_Asset->m_Int) << c.fields;
        EXPECT_EQ("default", m_Asset->m_Text) << c.fields;
    }
}

// Checks every length from 0 to 6 bytes, which hits leftover counts 0, 1 and 2 twice each.
TEST(Base64, EncodesEveryTailLengthAndRefusesDamagedText)
{
    const std::vector<uint8_t> bytes = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x7f};
    // A leftover of 1 byte gives two '=' pads, a leftover of 2 gives one, and a full group of
    // three gives none.
    const char* const expected[] = {"", "3g==", "3q0=", "3q2+", "3q2+7w==", "3q2+7wA=", "3q2+7wB/"};
    for (size_t length = 0; length <= bytes.size(); ++length)
    {
        const std::string text = EncodeBase64(bytes.data(), length);
        EXPECT_EQ(expected[length], text);
        std::vector<uint8_t> back;
        ASSERT_TRUE(DecodeBase64(text, back)) << text;
        // The length is cast to a signed type so it can be used in iterator arithmetic.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)), back);
    }
    std::vector<uint8_t> out;
    // Covers a short padded group, data after a pad, a leading pad, a character outside the
    // alphabet, too many pads and padding in the middle of the text.
    for (const char* bad : {"3g=", "3g=a", "=3q0", "3q!+", "3===", "3q2+3g==3q2+"})
        EXPECT_FALSE(DecodeBase64(bad, out)) << bad;
}
