// PreloadData through the data builder: a description builds, dumps and builds back to the same bytes, and reads
// back as the loader reads it.
#include <gtest/gtest.h>

#include "Runtime/Loading/PreloadData.h"
#include "Runtime/Testing/BuilderRoundTrip.h"
#include "Tools/DataBuilder/BuilderClasses.h"

namespace
{
class PreloadDataBuilder : public BuilderRoundTripTest
{
protected:
    PreloadDataBuilder() : BuilderRoundTripTest("sharedassets0.assets", 900000) {}
    static void SetUpTestSuite() { RegisterDataBuilderClasses(); }
};
} // namespace

TEST_F(PreloadDataBuilder, DescriptionsRoundTripAndReadBack)
{
    OrderedJSON fields;
    dynamic_array<uint8_t> image =
        BuildAndCheck("PreloadData", {{"m_Name", "level assets"}, {"m_Assets", {{{"pathID", 1}}, nullptr}}}, &fields);
    EXPECT_EQ("level assets", fields["m_Name"]);
    ASSERT_EQ(2u, fields["m_Assets"].size());
    EXPECT_TRUE(fields["m_Assets"][1].is_null());

    PreloadData* data = ReadBack<PreloadData>(image);
    ASSERT_NE(nullptr, data);
    EXPECT_STREQ("level assets", data->GetName());
    EXPECT_EQ(2u, data->m_Assets.size());
    EXPECT_EQ(0, data->m_Assets[1].GetInstanceID());

    OrderedJSON empty;
    BuildAndCheck("PreloadData", OrderedJSON::object(), &empty);
    EXPECT_TRUE(empty["m_Assets"].empty());
    EXPECT_TRUE(ConsoleCapture::Lines().empty()) << FirstMessage();
}
