// The time manager as a global game manager: its class, its context slot, its serialized settings and what the
// load hooks make of damaged settings.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Time/Tests/TimeTestSupport.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
class TimeManagerSerializationTest : public GameTimeTest
{
protected:
    // The object data of a time manager with these three settings, in their serialized order.
    static dynamic_array<uint8_t> Settings(float fixedTimestep, float maximumTimestep, float timeScale)
    {
        const float values[] = {fixedTimestep, maximumTimestep, timeScale};
        dynamic_array<uint8_t> data;
        data.resize_uninitialized(sizeof(values));
        memcpy(data.data(), values, sizeof(values));
        return data;
    }

    // Reads the data into a new manager the way "mainData" is loaded: read, consistency check, after-load.
    TimeManager* Load(const dynamic_array<uint8_t>& data)
    {
        TimeManager* loaded = NewObjectFromCode<TimeManager>();
        ReadObjectFromVector(loaded, data);
        loaded->CheckConsistency();
        loaded->AwakeAfterLoad(kAwakeLoadedFromFile);
        return loaded;
    }
};
} // namespace

TEST_F(TimeManagerSerializationTest, ClassAndContextSlot)
{
    const ClassRecord* record = Object::FindClassRecord(ClassID(TimeManager));
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(5, record->classID);
    EXPECT_EQ("TimeManager", record->className);
    EXPECT_EQ(ClassID(GlobalGameManager), record->base->classID);
    EXPECT_FALSE(record->isAbstract);
    EXPECT_EQ(ClassID(TimeManager), GetManagerContext().m_ManagerClassIDs[ManagerContext::kTimeManager]);
    EXPECT_EQ(time, GetTimeManagerPtr());
    EXPECT_EQ(time, &GetTimeManager());
    EXPECT_STREQ("TimeManager", time->GetName());

    // Created by class ID, as the manager loading does for a file that lacks it.
    Object* produced = Object::CreateObjectOfClass(ClassID(TimeManager), 0, kMemBaseObjectId, kCreateDefault);
    ASSERT_NE(nullptr, produced);
    EXPECT_EQ(ClassID(TimeManager), produced->GetClassID());
    DestroySingleObject(produced);
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    EXPECT_EQ(nullptr, GetTimeManagerPtr());
}

TEST_F(TimeManagerSerializationTest, TypeTreeNamesTheThreeSettings)
{
    TypeTree tree;
    GenerateTypeTree(*time, tree);
    EXPECT_EQ("TimeManager", tree.m_Type);
    ASSERT_EQ(3u, tree.m_Children.size());
    const char* names[] = {"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"};
    for (int i = 0; i < 3; ++i)
    {
        const TypeTree& field = *tree.m_Children[size_t(i)];
        EXPECT_EQ(names[i], field.m_Name);
        EXPECT_EQ("float", field.m_Type);
        EXPECT_EQ(4, field.m_ByteSize);
        EXPECT_EQ(0x800u, field.m_MetaFlag);
    }
    EXPECT_EQ(12, tree.m_ByteSize);
}

TEST_F(TimeManagerSerializationTest, WritesThreeFloatsAndReadsThemBack)
{
    time->SetFixedDeltaTime(0.01f);
    time->SetTimeScale(0.5f);
    dynamic_array<uint8_t> written;
    WriteObjectToVector(*time, &written);
    ASSERT_EQ(12u, written.size());
    dynamic_array<uint8_t> expected = Settings(0.01f, 1.0f / 3.0f, 0.5f);
    EXPECT_EQ(0, memcmp(expected.data(), written.data(), 12));

    TimeManager* loaded = Load(written);
    EXPECT_EQ(0.01f, loaded->GetFixedDeltaTime());
    EXPECT_EQ(1.0f / 3.0f, loaded->GetMaximumDeltaTime());
    EXPECT_EQ(0.5f, loaded->GetTimeScale());
    // The after-load step derives the fixed record from the loaded delta: steps of 0.01 from the first one on.
    loaded->Update();
    ASSERT_TRUE(loaded->AdvanceFixedStep());
    EXPECT_EQ(0.01f, loaded->GetDeltaTime());
    EXPECT_EQ(100.0f, loaded->GetInvDeltaTime());
    EXPECT_EQ(0.01f, loaded->GetSmoothDeltaTime());
}

// Settings from a damaged file are mended by the consistency check; none of them may stop time from advancing
// or make the fixed steps of a frame run without end.
TEST_F(TimeManagerSerializationTest, DamagedSettingsAreMendedOnLoad)
{
    struct Case
    {
        float fixedTimestep, maximumTimestep, timeScale;
        float expectedFixed, expectedMaximum, expectedScale;
    } cases[] = {
        {0.0f, 0.1f, 1.0f, 0.0001f, 0.1f, 1.0f},
        {NAN, NAN, NAN, 0.0001f, 0.0001f, 1.0f},
        {50.0f, 1.0f, 1.0f, 10.0f, 10.0f, 1.0f},
        {0.02f, -1.0f, -3.0f, 0.02f, 0.02f, 0.0f},
        {0.02f, 0.01f, INFINITY, 0.02f, 0.02f, 100.0f},
        {-INFINITY, 0.5f, 1e30f, 0.0001f, 0.5f, 100.0f},
    };
    for (const Case& c : cases)
    {
        TimeManager* loaded = Load(Settings(c.fixedTimestep, c.maximumTimestep, c.timeScale));
        EXPECT_EQ(c.expectedFixed, loaded->GetFixedDeltaTime()) << c.fixedTimestep;
        EXPECT_EQ(c.expectedMaximum, loaded->GetMaximumDeltaTime()) << c.maximumTimestep;
        EXPECT_EQ(c.expectedScale, loaded->GetTimeScale()) << c.timeScale;

        // A few frames with a long stall: time stays finite and the fixed steps of a frame are bounded.
        for (int frame = 0; frame < 4; ++frame)
        {
            Clock() += 1.0;
            loaded->Update();
            int steps = 0;
            while (loaded->AdvanceFixedStep() && steps <= 1000000)
                ++steps;
            EXPECT_LE(steps, 1000000);
            EXPECT_TRUE(std::isfinite(loaded->GetCurTime()));
        }
        DestroySingleObject(loaded);
    }
}
