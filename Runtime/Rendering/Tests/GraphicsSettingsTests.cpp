// GraphicsSettings through the data builder: descriptions with and without shader references build, dump and
// build back to the same bytes and read back as the loader reads them; the shader list is typed "PPtr<Shader>".
#include <gtest/gtest.h>

#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Testing/BuilderRoundTrip.h"
#include "Tools/DataBuilder/BuilderClasses.h"

namespace
{
// Each test runs its build through the round-trip base class for a file named "mainData". The
// builder classes are registered once for the whole suite.
class GraphicsSettingsBuilder : public BuilderRoundTripTest
{
protected:
    GraphicsSettingsBuilder() : BuilderRoundTripTest("mainData", 910000) {}
    static void SetUpTestSuite() { RegisterDataBuilderClasses(); }
};
} // namespace

TEST_F(GraphicsSettingsBuilder, EmptyListRoundTripsAndReadsBack)
{
    OrderedJSON fields;
    // An empty field object is built, so the shader list comes from the builder's default, and the
    // resulting fields are handed back in `fields`.
    dynamic_array<uint8_t> image = BuildAndCheck("GraphicsSettings", OrderedJSON::object(), &fields);
    EXPECT_TRUE(fields["m_AlwaysIncludedShaders"].empty());
    // The image is read back the way the loader reads it. The empty console check then confirms
    // that neither the build nor the read printed anything.
    GraphicsSettings* settings = ReadBack<GraphicsSettings>(image);
    ASSERT_NE(nullptr, settings);
    EXPECT_TRUE(settings->m_AlwaysIncludedShaders.empty());
    EXPECT_TRUE(ConsoleCapture::Lines().empty()) << FirstMessage();
}

TEST_F(GraphicsSettingsBuilder, ShaderReferencesIntoTheBuiltinFileRoundTrip)
{
    // There are two references into the built-in resource file, with local IDs 7 and 9, and a null
    // between them. This checks that a null entry keeps its place in the list.
    const char* const description = R"({
      "externals": [{"path": "library/corvane default resources"}],
      "objects": [{"class": "GraphicsSettings", "pathID": 1, "fields": {"m_AlwaysIncludedShaders": [
        {"file": "library/corvane default resources", "pathID": 7},
        null,
        {"file": "library/corvane default resources", "pathID": 9}]}}]
    })";
    dynamic_array<uint8_t> image;
    ASSERT_TRUE(BuildSerializedFileFromText(description, "graphics.json", image)) << FirstMessage();
    OrderedJSON dumped;
    ASSERT_TRUE(DumpSerializedFileImage(image.data(), image.size(), "graphics", dumped)) << FirstMessage();
    // The dump reports each reference as an object with its pathID, and the null entry as JSON
    // null.
    const OrderedJSON& shaders = dumped["objects"][0]["fields"]["m_AlwaysIncludedShaders"];
    ASSERT_EQ(3u, shaders.size());
    EXPECT_EQ(7, shaders[0]["pathID"]);
    EXPECT_TRUE(shaders[1].is_null());
    EXPECT_EQ(9, shaders[2]["pathID"]);
    dynamic_array<uint8_t> again;
    // Building the dump again must give identical bytes, which shows the dump keeps everything the
    // image holds.
    ASSERT_TRUE(BuildSerializedFile(dumped, "graphics dump", again)) << FirstMessage();
    EXPECT_EQ(Bytes(image), Bytes(again));
}

// This is a plain test, so it registers the builder classes itself.
TEST(GraphicsSettings, ShaderListIsTypedAsShaderReferences)
{
    RegisterDataBuilderClasses();
    GraphicsSettings* settings = NewObjectFromCode<GraphicsSettings>();
    TypeTree tree;
    GenerateTypeTree(*settings, tree);
    const std::string text = TypeTreeToString(tree);
    EXPECT_NE(std::string::npos, text.find("m_AlwaysIncludedShaders")) << text;
    // "PPtr<Shader>" comes from ShaderReferenceClass's class string, because no real shader class
    // exists.
    EXPECT_NE(std::string::npos, text.find("PPtr<Shader>")) << text;
    EXPECT_EQ(ClassID(GraphicsSettings), settings->GetClassID());
    // The superclass check ties the class to GlobalGameManager, the base it is stored with in
    // "mainData".
    EXPECT_EQ(ClassID(GlobalGameManager), Object::GetSuperClassID(ClassID(GraphicsSettings)));
    DestroySingleObject(settings);
}
