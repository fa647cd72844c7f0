// The time manager through the data builder: its description builds a file whose dump builds back to the same
// bytes, and the file reads back into a working time manager, damaged settings mended by the load hooks.
#include <gtest/gtest.h>

#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/SerializedFile/SerializedFile.h"
#include "Runtime/Testing/BuilderRoundTrip.h"
#include "Runtime/Time/TimeManager.h"
#include "Tools/DataBuilder/BuilderClasses.h"
#include "Tools/DataBuilder/DataBuilderJSON.h"

namespace
{
class TimeManagerBuilder : public BuilderRoundTripTest
{
protected:
    TimeManagerBuilder() : BuilderRoundTripTest("time.assets", 910000) {}

    static void SetUpTestSuite()
    {
        RegisterTimeManagerClasses();
        RegisterDataBuilderClasses();
    }

    // Builds a file of one time manager through the checked round trip and gives the dumped fields.
    dynamic_array<uint8_t> Build(const OrderedJSON& fields, OrderedJSON& dumpedFields)
    {
        return BuildAndCheck("TimeManager", fields, &dumpedFields);
    }
};
} // namespace

TEST_F(TimeManagerBuilder, DefaultsAndGivenSettingsRoundTrip)
{
    OrderedJSON defaults;
    Build(OrderedJSON::object(), defaults);
    EXPECT_EQ(0.02f, defaults["Fixed Timestep"].get<float>());
    EXPECT_EQ(1.0f / 3.0f, defaults["Maximum Allowed Timestep"].get<float>());
    EXPECT_EQ(1.0f, defaults["m_TimeScale"].get<float>());

    OrderedJSON dumped;
    dynamic_array<uint8_t> image =
        Build({{"Fixed Timestep", 0.01}, {"Maximum Allowed Timestep", 0.25}, {"m_TimeScale", 2}}, dumped);
    EXPECT_EQ(0.01f, dumped["Fixed Timestep"].get<float>());
    TimeManager* time = ReadBack<TimeManager>(image);
    ASSERT_NE(nullptr, time);
    EXPECT_EQ(0.01f, time->GetFixedDeltaTime());
    EXPECT_EQ(0.25f, time->GetMaximumDeltaTime());
    EXPECT_EQ(2.0f, time->GetTimeScale());
    EXPECT_TRUE(ConsoleCapture::Lines().empty()) << FirstMessage();
}

TEST_F(TimeManagerBuilder, DamagedSettingsAreMendedWhenRead)
{
    OrderedJSON dumped;
    dynamic_array<uint8_t> image =
        Build({{"Fixed Timestep", 0}, {"Maximum Allowed Timestep", -1}, {"m_TimeScale", 500}}, dumped);
    TimeManager* time = ReadBack<TimeManager>(image);
    ASSERT_NE(nullptr, time);
    EXPECT_EQ(0.0001f, time->GetFixedDeltaTime());
    EXPECT_EQ(0.0001f, time->GetMaximumDeltaTime());
    EXPECT_EQ(100.0f, time->GetTimeScale());
    // The after-load step derived the fixed record from the mended delta.
    time->Update();
    ASSERT_TRUE(time->AdvanceFixedStep());
    EXPECT_EQ(10000.0f, time->GetInvDeltaTime());
}
