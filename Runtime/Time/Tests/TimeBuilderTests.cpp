// The time manager through the data builder: its description builds a file whose dump builds back to the same
// bytes, and the file reads back into a working time manager, damaged settings mended by the load hooks.
#include <gtest/gtest.h>

#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/SerializedFile/SerializedFile.h"
#include "Runtime/Testing/ConsoleCapture.h"
#include "Runtime/Time/TimeManager.h"
#include "Tools/DataBuilder/BuilderClasses.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace
{
class TimeManagerBuilder : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterTimeManagerClasses();
        RegisterDataBuilderClasses();
    }
    void SetUp() override
    {
        ConsoleCapture::Start();
    }
    void TearDown() override
    {
        for (Object* object : m_Read)
            DestroySingleObject(object);
        ConsoleCapture::Stop();
    }

    static std::string FirstMessage() { return ConsoleCapture::First(); }

    // Builds a file of one time manager, checks that its dump builds back to the same bytes, and gives the dumped
    // fields.
    dynamic_array<uint8_t> Build(const OrderedJSON& fields, OrderedJSON& dumpedFields)
    {
        OrderedJSON description = {{"objects", {{{"class", "TimeManager"}, {"pathID", 1}, {"fields", fields}}}}};
        dynamic_array<uint8_t> image;
        EXPECT_TRUE(BuildSerializedFile(description, "time", image)) << FirstMessage();
        OrderedJSON dumped;
        EXPECT_TRUE(DumpSerializedFileImage(image.data(), image.size(), "time", dumped)) << FirstMessage();
        dynamic_array<uint8_t> again;
        EXPECT_TRUE(BuildSerializedFile(dumped, "time", again)) << FirstMessage();
        EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.end()), std::vector<uint8_t>(again.begin(), again.end()));
        dumpedFields = dumped["objects"][0]["fields"];
        return image;
    }

    // Reads object 1 the way "mainData" is loaded: read, consistency check, after-load.
    TimeManager* ReadBack(dynamic_array<uint8_t>& image)
    {
        SerializedFile file;
        uint8_t* block = image.data();
        EXPECT_TRUE(file.InitializeMemoryBlocks("time.assets", &block, image.size(), 0, 0));
        Object* object = nullptr;
        file.ReadObject(1, 910000 + 2 * int(m_Read.size()), false, false, object);
        if (object == nullptr || object->GetClassID() != ClassID(TimeManager))
        {
            ADD_FAILURE() << "object 1 did not read as a TimeManager";
            return nullptr;
        }
        m_Read.push_back(object);
        object->CheckConsistency();
        object->AwakeAfterLoad(kAwakeLoadedFromFile);
        return static_cast<TimeManager*>(object);
    }

    std::vector<Object*> m_Read;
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
    TimeManager* time = ReadBack(image);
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
    TimeManager* time = ReadBack(image);
    ASSERT_NE(nullptr, time);
    EXPECT_EQ(0.0001f, time->GetFixedDeltaTime());
    EXPECT_EQ(0.0001f, time->GetMaximumDeltaTime());
    EXPECT_EQ(100.0f, time->GetTimeScale());
    // The after-load step derived the fixed record from the mended delta.
    time->Update();
    ASSERT_TRUE(time->AdvanceFixedStep());
    EXPECT_EQ(10000.0f, time->GetInvDeltaTime());
}
