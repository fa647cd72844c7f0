// The data builder end to end: description -> serialized file -> reader -> dump, for the test classes and for
// every class the builder knows; defaults, names and path IDs; and errors in descriptions.
#include <nlohmann/json.hpp>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/SerializedFile/SerializedFile.h"
#include "Tools/DataBuilder/DataBuilderJSON.h"
#include "Tools/DataBuilder/Tests/BuilderTestClasses.h"

namespace
{
// A description in the dump's own form: every field given, objects named by class and path ID.
const char* const kCanonicalDescription = R"({
  "version": "4.3.4f1\n1",
  "externals": [
    {"path": "sharedassets0.assets", "guid": "0123456789abcdef0123456789abcdef", "type": 2},
    {"path": "library/corvane default resources"}
  ],
  "objects": [
    {"class": "BuilderTestAsset", "pathID": 1, "fields": {
      "m_Name": "hero", "m_Enabled": false, "m_Tiny": -1, "m_Byte": 1, "m_Short": -2, "m_UShort": 2,
      "m_Int": -3, "m_UInt": 3, "m_Long": -4, "m_ULong": 4, "m_Float": 0.1, "m_Double": "Infinity", "m_Mode": 0,
      "m_Text": "héllo", "m_Numbers": [1, 2, 3], "m_Words": ["a", "", "x, y: \"z\" \\ w"],
      "m_Main": {"m_Label": "main", "m_Position": {"x": 1, "y": 2.5, "z": -3}, "m_Target": "BuilderTestOther#7",
                 "m_Flag": true},
      "m_Entries": [
        {"m_Label": "far", "m_Position": {"x": 0, "y": 0, "z": 0},
         "m_Target": {"file": "sharedassets0.assets", "pathID": 12}, "m_Flag": false},
        {"m_Label": "self", "m_Position": {"x": 0, "y": 0, "z": 0}, "m_Target": "BuilderTestAsset#1",
         "m_Flag": true}
      ],
      "m_Table": [{"first": "k", "second": 5}],
      "m_Pair": {"first": 9, "second": -0.5},
      "m_Sibling": "BuilderTestAsset#3",
      "m_Shared": {"file": "library/corvane default resources", "pathID": 10000},
      "m_Blob": "AAEC",
      "m_Rotation": {"x": 0, "y": 0.6, "z": 0, "w": 0.8},
      "m_Color": {"r": 1, "g": 0.5, "b": 0.25, "a": 0}
    }},
    {"class": "BuilderTestAsset", "pathID": 3, "fields": {
      "m_Name": "", "m_Enabled": true, "m_Tiny": 0, "m_Byte": 0, "m_Short": 0, "m_UShort": 0, "m_Int": 0,
      "m_UInt": 0, "m_Long": 0, "m_ULong": 0, "m_Float": 0, "m_Double": 0, "m_Mode": 1, "m_Text": "",
      "m_Numbers": [], "m_Words": [],
      "m_Main": {"m_Label": "", "m_Position": {"x": 0, "y": 0, "z": 0}, "m_Target": null, "m_Flag": false},
      "m_Entries": [], "m_Table": [], "m_Pair": {"first": 0, "second": 0}, "m_Sibling": "BuilderTestAsset#1",
      "m_Shared": null, "m_Blob": "", "m_Rotation": {"x": 0, "y": 0, "z": 0, "w": 1},
      "m_Color": {"r": 0, "g": 0, "b": 0, "a": 0}
    }},
    {"class": "BuilderTestOther", "pathID": 7, "fields": {"m_Name": "other", "m_Weight": 2}}
  ]
})";

// Compared without regard to key order (the dump's order is the classes' Transfer order).
nlohmann::json Plain(const OrderedJSON& value)
{
    // Round-tripping through text turns an ordered_json into a plain json, whose objects compare
    // equal whatever their key order.
    return nlohmann::json::parse(value.dump());
}

std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& image)
{
    // Copies an image into a std::vector so EXPECT_EQ can compare two images byte for byte.
    return std::vector<uint8_t>(image.begin(), image.end());
}

class DataBuilder : public BuilderTest
{
protected:
    bool Build(const std::string& text, dynamic_array<uint8_t>& image)
    {
        // "test.json" is the prefix every error message in
        // ErrorsNameTheDescriptionTheObjectAndTheField is expected to start with.
        return BuildSerializedFileFromText(text, "test.json", image);
    }
    OrderedJSON Dump(const dynamic_array<uint8_t>& image)
    {
        OrderedJSON description;
        // EXPECT rather than ASSERT because this helper returns a value. A failed dump does not
        // stop the test, and the first captured console line is shown as the reason.
        EXPECT_TRUE(DumpSerializedFileImage(image.data(), image.size(), "test.assets", description))
            << ConsoleCapture::First();
        return description;
    }
};
} // namespace

TEST_F(DataBuilder, BuilderFileReaderDumpGivesBackTheDescription)
{
    dynamic_array<uint8_t> image;
    // If the build fails, the first console line carries the builder's error.
    ASSERT_TRUE(Build(kCanonicalDescription, image)) << ConsoleCapture::First();
    const OrderedJSON dumped = Dump(image);
    EXPECT_EQ(Plain(OrderedJSON::parse(kCanonicalDescription)), Plain(dumped)) << DescriptionToText(dumped);
    // A build and dump that succeed print nothing to the console.
    EXPECT_TRUE(ConsoleCapture::Lines().empty());
    // The printed text reads back as the same description.
    EXPECT_EQ(Plain(dumped), Plain(OrderedJSON::parse(DescriptionToText(dumped))));

    // The file is what a data folder holds: the reader's version, the table in path-ID order.
    SerializedFile file;
    uint8_t* block = image.data();
    // Reads the built image with the engine's own SerializedFile, independently of the dump, so
    // the checks below test the file itself.
    ASSERT_TRUE(file.InitializeMemoryBlocks("test.assets", &block, image.size(), 0, 0));
    ASSERT_EQ(3u, file.GetObjectTable().size());
    // 7 is the highest path ID in the description (the BuilderTestOther); the two assets have 1
    // and 3, so the table has three entries with a gap at 2.
    EXPECT_EQ(7, file.GetHighestID());
    EXPECT_EQ(ClassID(BuilderTestOther), file.GetClassID(7));
    ASSERT_EQ(2u, file.GetExternalRefs().size());
    // The first external's "type": 2 from the description must reach the file's external table.
    EXPECT_EQ(2, file.GetExternalRefs()[0].type);

    // Building the dump again gives the same bytes.
    dynamic_array<uint8_t> again;
    // The parsed dump goes straight back to the builder. Equal bytes show that the dump carries
    // everything the build needs.
    ASSERT_TRUE(BuildSerializedFile(dumped, "dumped", again));
    EXPECT_EQ(Bytes(image), Bytes(again));
}

TEST_F(DataBuilder, EveryClassTheBuilderKnowsRoundTrips)
{
    std::vector<int> classes;
    // Collects every class derived from Object, so classes added to the program later are covered
    // without changing this test.
    Object::FindAllDerivedClasses(ClassID(Object), classes, true);
    int built = 0;
    for (int classID : classes)
    {
        const ClassRecord* record = Object::FindClassRecord(classID);
        // Skipped: classes with no record or no factory, which the builder cannot instantiate.
        if (record == nullptr || record->factory == nullptr)
            continue;
        ++built;
        const std::string name = Object::ClassIDToString(classID);
        // The smallest description is one object of the class with no fields. Every field then
        // comes from the class's defaults, and the path ID is assigned.
        OrderedJSON description = {{"objects", {{{"class", name}}}}};
        dynamic_array<uint8_t> first;
        ASSERT_TRUE(BuildSerializedFile(description, name, first)) << ConsoleCapture::First();
        const OrderedJSON dumped = Dump(first);
        ASSERT_EQ(1u, dumped["objects"].size()) << name;
        EXPECT_EQ(name, dumped["objects"][0]["class"]);
        EXPECT_TRUE(dumped["objects"][0]["fields"].is_object()) << name;

        dynamic_array<uint8_t> second;
        // Building from the dump must reproduce the first build's bytes, and dumping that must
        // give the same description again.
        ASSERT_TRUE(BuildSerializedFile(dumped, name, second)) << ConsoleCapture::First();
        EXPECT_EQ(Bytes(first), Bytes(second)) << name;
        EXPECT_EQ(Plain(dumped), Plain(Dump(second))) << name;
    }
    // No class's build or dump may log anything.
    EXPECT_TRUE(ConsoleCapture::Lines().empty()) << ConsoleCapture::Lines()[0];
    // The object core's own class, the scene graph and the test classes at least.
    EXPECT_GE(built, 5);
}

TEST_F(DataBuilder, DescriptionsNameObjectsFreelyAndLeaveOutWhatIsDefault)
{
    // "second" has no path ID and comes first, but "first" claims 1, so "second" takes 2 and
    // "other" takes 3. References use a name ("first", "other") or a bare {"pathID": n}.
    const char* const text = R"({
      "objects": [
        {"name": "second", "class": "BuilderTestAsset", "fields": {"m_Sibling": "first", "m_Int": 5,
                                                                  "m_Main": {"m_Label": "x"}}},
        {"name": "first", "class": "BuilderTestAsset", "pathID": 1,
         "fields": {"m_Sibling": {"pathID": 2}, "m_Main": {"m_Target": "other"}}},
        {"name": "other", "class": "BuilderTestOther"}
      ]
    })";
    dynamic_array<uint8_t> image;
    ASSERT_TRUE(Build(text, image)) << ConsoleCapture::First();
    const OrderedJSON dumped = Dump(image);
    const OrderedJSON& objects = dumped["objects"];
    ASSERT_EQ(3u, objects.size());
    // Objects without a path ID take the lowest free ones in description order; the file lists them by path ID.
    EXPECT_EQ(1, objects[0]["pathID"]);
    EXPECT_EQ(2, objects[1]["pathID"]);
    EXPECT_EQ(3, objects[2]["pathID"]);
    // objects[0] is "first" (ID 1). Its {"pathID": 2} and its "other" come back in the dump's
    // Class#ID form.
    EXPECT_EQ("BuilderTestAsset#2", objects[0]["fields"]["m_Sibling"]);
    EXPECT_EQ("BuilderTestOther#3", objects[0]["fields"]["m_Main"]["m_Target"]);
    // objects[1] is "second", whose reference by name to "first" became ID 1.
    EXPECT_EQ("BuilderTestAsset#1", objects[1]["fields"]["m_Sibling"]);
    EXPECT_EQ(5, objects[1]["fields"]["m_Int"]);
    // m_Main gave only m_Label, yet m_Main's other fields are present with defaults, so nested
    // objects merge over the defaults instead of replacing them.
    EXPECT_EQ("x", objects[1]["fields"]["m_Main"]["m_Label"]);
    // Left out: the class's defaults.
    EXPECT_EQ("default", objects[1]["fields"]["m_Text"]);
    EXPECT_EQ(200, objects[1]["fields"]["m_Byte"]);
    EXPECT_EQ(false, objects[1]["fields"]["m_Main"]["m_Flag"]);
    // "other" had no fields at all, so m_Weight is its initializer 1.0.
    EXPECT_EQ(1.0, objects[2]["fields"]["m_Weight"]);
}

TEST_F(DataBuilder, ErrorsNameTheDescriptionTheObjectAndTheField)
{
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"objects": [{"class": "Nothing"}]})", "test.json: objects[0]: unknown class 'Nothing'"},
        {R"({"objects": [{"class": "NamedObject"}]})",
         "test.json: objects[0]: the class 'NamedObject' is abstract or not part of this program"},
        {R"({"objects": [{"class": "MeshRenderer"}]})",
         "test.json: objects[0]: the class 'MeshRenderer' is abstract or not part of this program"},
        {R"({"objects": [{"name": "hero", "class": "BuilderTestAsset", "fields": {"m_Helth": 3}}]})",
         "test.json: object 'hero' (BuilderTestAsset): field 'm_Helth': no such field in BuilderTestAsset"},
        {R"({"objects": [{"name": "hero", "class": "BuilderTestAsset", "fields": {"m_Int": "3"}}]})",
         "test.json: object 'hero' (BuilderTestAsset): field 'm_Int': expected an integer, got a string"},
        {R"({"objects": [{"name": "hero", "class": "BuilderTestAsset", "fields": {"m_Sibling": "ghost"}}]})",
         "test.json: object 'hero' (BuilderTestAsset): field 'm_Sibling': no object is named 'ghost'"},
        {R"({"objects": [{"name": "hero", "class": "BuilderTestAsset", "fields": {"m_Sibling": {"pathID": 9}}}]})",
         "test.json: object 'hero' (BuilderTestAsset): field 'm_Sibling': no object of this file has path ID 9"},
        {R"({"objects": [{"name": "hero", "class": "BuilderTestAsset", "fields": {"m_Sibling": "o"}},
                         {"name": "o", "class": "BuilderTestOther"}]})",
         "test.json: object 'hero' (BuilderTestAsset): field 'm_Sibling': 'o' is a BuilderTestOther, not a "
         "BuilderTestAsset"},
        {R"({"objects": [{"name": "hero", "class": "BuilderTestAsset",
                          "fields": {"m_Main": {"m_Target": {"file": "x.assets", "pathID": 1}}}}]})",
         "test.json: object 'hero' (BuilderTestAsset): field 'm_Main.m_Target': the file 'x.assets' is not "
         "among the description's externals"},
        {R"({"objects": [{"name": "hero", "class": "BuilderTestAsset", "fields": {"m_Shared": 4}}]})",
         "test.json: object 'hero' (BuilderTestAsset): field 'm_Shared': a reference is null"},
        {R"({"externals": [{"path": "../outside"}]})",
         "test.json: externals[0]: '../outside' is not a name inside the data folder"},
        {R"({"externals": [{"path": "a"}, {"path": "a"}]})", "test.json: externals[1]: 'a' is listed twice"},
        {R"({"externals": [{"path": "a", "guid": "xyz"}]})",
         "test.json: externals[0]: 'guid' must be 32 hexadecimal digits"},
        {R"({"objects": [{"name": "a", "class": "BuilderTestOther"}, {"name": "a", "class": "BuilderTestOther"}]})",
         "test.json: objects[1]: two objects are named 'a'"},
        {R"({"objects": [{"class": "BuilderTestOther", "pathID": 4}, {"class": "BuilderTestOther", "pathID": 4}]})",
         "test.json: objects[1]: the path ID 4 is taken"},
        {R"({"objects": [{"class": "BuilderTestOther", "pathID": 0}]})",
         "test.json: objects[0]: 'pathID' must be an integer from 1 to 2147483647"},
        {R"({"objects": [{"class": "BuilderTestOther", "colour": 1}]})", "test.json: objects[0]: unknown key 'colour'"},
        {R"({"object": []})", "test.json: unknown key 'object'"},
        {R"({"objects": [)", "test.json: [json.exception.parse_error"},
    };
    // Each case must fail on its own terms: false, an empty image, and exactly one console line
    // containing the expected text. The match is a substring, so the parse-error case needs only
    // its prefix.
    for (const auto& c : cases)
    {
        // Clearing per case keeps the line count at one for each description rather than growing
        // over the loop.
        ConsoleCapture::Clear();
        dynamic_array<uint8_t> image;
        EXPECT_FALSE(Build(c.text, image)) << c.text;
        // A failed build leaves no partial image behind.
        EXPECT_TRUE(image.empty()) << c.text;
        ASSERT_EQ(1u, ConsoleCapture::Lines().size()) << c.text;
        EXPECT_NE(std::string::npos, ConsoleCapture::Lines()[0].find(c.message)) << ConsoleCapture::Lines()[0];
    }
}

TEST_F(DataBuilder, DumpRefusesWhatItCannotReadBack)
{
    OrderedJSON description;
    const uint8_t garbage[40] = {0, 0, 0, 8, 0, 0, 0, 40, 0, 0, 0, 1};
    // Forty bytes that do not form a readable file. The dump must refuse them with one message
    // naming the file.
    EXPECT_FALSE(DumpSerializedFileImage(garbage, sizeof(garbage), "garbage.assets", description));
    ASSERT_EQ(1u, ConsoleCapture::Lines().size());
    EXPECT_NE(std::string::npos,
              ConsoleCapture::First().find("garbage.assets: not a serialized file this engine reads"));

    // A class that is not part of this program cannot be dumped: its object would silently go missing.
    dynamic_array<uint8_t> image;
    // Both classes are part of this program. The second record's class ID is overwritten
    // afterwards to make one that is not.
    ASSERT_TRUE(Build(R"({"objects": [{"class": "BuilderTestOther"}, {"class": "EditorExtension"}]})", image));
    // With this version string: 20 + 7 + 1 + 16 = 44, and classOffset = 44 + 20 + 16 = 80.
    const size_t tableStart = 20 + std::string("4.3.4f1").size() + 1 + 4 * 4;
    // Second record's class ID (after path ID, start, size, type ID): EditorExtension becomes MeshRenderer.
    const size_t classOffset = tableStart + 20 + 16;
    // Confirms the computed offset before writing, so a layout change fails here instead of
    // corrupting an unrelated byte. Only one byte is read and written, so both class IDs must fit
    // in it.
    ASSERT_EQ(ClassID(EditorExtension), image[classOffset]);
    image[classOffset] = ClassID(MeshRenderer);
    // Clearing leaves only the dump's message to be counted below.
    ConsoleCapture::Clear();
    // The message names path ID 2 (the second object) and class 23, the ClassID(MeshRenderer)
    // value written above.
    EXPECT_FALSE(DumpSerializedFileImage(image.data(), image.size(), "odd.assets", description));
    ASSERT_EQ(1u, ConsoleCapture::Lines().size());
    EXPECT_NE(std::string::npos, ConsoleCapture::First().find("odd.assets: the object with path ID 2 is of class 23, "
                                                              "which is not part of this program"))
        << ConsoleCapture::First();

}
