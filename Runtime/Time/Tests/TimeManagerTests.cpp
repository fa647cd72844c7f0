#include "Runtime/Time/TimeManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
double g_Now = 100.0;
double FakeClock()
{
    return g_Now;
}

class TimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Now = 100.0;
        TimeManager::SetClock(FakeClock);
        time = new TimeManager();
    }
    void TearDown() override
    {
        delete time;
        TimeManager::SetClock(nullptr);
    }

    // One frame: the clock moves on by realSeconds, the frame updates, then the fixed steps run.
    int Frame(double realSeconds)
    {
        g_Now += realSeconds;
        time->Update();
        int steps = 0;
        while (time->AdvanceFixedStep())
            ++steps;
        return steps;
    }

    // Past the first frame (no advance) and the second (fixed 0.02 x scale).
    void StartUp()
    {
        Frame(0.0);
        Frame(0.0);
    }

    TimeManager* time = nullptr;
};
} // namespace

TEST_F(TimeManagerTest, FirstFrameStandsStillAndSecondAdvancesTwentyMilliseconds)
{
    EXPECT_EQ(1, Frame(5.0)); // the first fixed step runs at fixed time 0
    EXPECT_EQ(0.0, time->GetCurTime());
    EXPECT_EQ(0.0, time->GetFixedTime());
    EXPECT_EQ(1, time->GetFrameCount());
    time->SetTimeScale(0.5f);
    Frame(5.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(0.02f * 0.5f), time->GetCurTime());
    EXPECT_EQ(0.0f, time->GetFrameTime().m_SmoothingWeight);
}

TEST_F(TimeManagerTest, LongFrameIsClampedToTheMaximumTimestep)
{
    StartUp();
    double before = time->GetCurTime();
    int steps = Frame(1.0);
    EXPECT_NEAR(1.0f / 3.0f, time->GetCurTime() - before, 1e-7);
    EXPECT_LE(steps, 17);
    EXPECT_GE(steps, 16);
    EXPECT_LE(time->GetFixedTime(), time->GetCurTime());
    EXPECT_FALSE(time->IsUsingFixedTimeStep());
}

TEST_F(TimeManagerTest, TimeScaleZeroStopsTimeAndFixedSteps)
{
    StartUp();
    time->SetTimeScale(0.0f);
    double before = time->GetCurTime();
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(0, Frame(0.05));
        EXPECT_EQ(0.0f, time->GetDeltaTime());
        EXPECT_EQ(1.0f, time->GetInvDeltaTime());
    }
    EXPECT_EQ(before, time->GetCurTime());
}

TEST_F(TimeManagerTest, TimeScaleTwoDoublesAdvanceAndSmoothsTowardsIt)
{
    StartUp();
    time->SetTimeScale(2.0f);
    for (int i = 0; i < 40; ++i)
    {
        double before = time->GetCurTime();
        Frame(0.1);
        EXPECT_NEAR(0.2, time->GetCurTime() - before, 1e-6);
    }
    EXPECT_NEAR(0.2f, time->GetSmoothDeltaTime(), 1e-4f);
}

TEST_F(TimeManagerTest, ScaleOneFollowsTheRealClockAndTinyFramesStillAdvance)
{
    StartUp();
    double start = time->GetCurTime();
    double realStart = g_Now;
    for (int i = 0; i < 10; ++i)
        Frame(0.016);
    EXPECT_NEAR(g_Now - realStart, time->GetCurTime() - start, 1e-9);

    double before = time->GetCurTime();
    Frame(0.000001);
    EXPECT_NEAR(static_cast<double>(0.00001f), time->GetCurTime() - before, 1e-12);
}

TEST_F(TimeManagerTest, ResumeAfterPauseAdvancesAFixedAmount)
{
    StartUp();
    Frame(0.1);
    double before = time->GetCurTime();
    time->SetResumeFlag();
    Frame(30.0); // a long pause
    EXPECT_NEAR(0.02, time->GetCurTime() - before, 1e-7);
}

TEST_F(TimeManagerTest, FixedStepsAdvanceInExactStepsAndSwitchTheActiveRecord)
{
    StartUp();
    std::vector<double> fixedTimes;
    g_Now += 0.1;
    time->Update();
    while (time->AdvanceFixedStep())
    {
        EXPECT_TRUE(time->IsUsingFixedTimeStep());
        EXPECT_EQ(time->GetFixedTime(), time->GetCurTime());
        EXPECT_FLOAT_EQ(0.02f, time->GetDeltaTime());
        fixedTimes.push_back(time->GetFixedTime());
    }
    ASSERT_GE(fixedTimes.size(), 5u);
    for (size_t i = 1; i < fixedTimes.size(); ++i)
        EXPECT_NEAR(0.02, fixedTimes[i] - fixedTimes[i - 1], 1e-7);
    EXPECT_FALSE(time->IsUsingFixedTimeStep());
    EXPECT_EQ(time->GetFrameTime().m_CurFrameTime, time->GetCurTime());
}

TEST(TimeManagerSettings, TimeScaleRangeAndFixedDeltaClamps)
{
    std::vector<std::string> errors;
    static std::vector<std::string>* sink;
    sink = &errors;
    SetConsolePrintHook([](int, const char* format, va_list args) {
        sink->push_back(FormatStringV(format, args));
        return 0;
    });
    TimeManager time;
    time.SetTimeScale(100.0f);
    EXPECT_EQ(100.0f, time.GetTimeScale());
    for (float bad : {100.5f, -0.1f, NAN})
    {
        time.SetTimeScale(bad);
        EXPECT_EQ(100.0f, time.GetTimeScale());
    }
    ASSERT_EQ(3u, errors.size());
    EXPECT_EQ(0u, errors[0].find("Time.timeScale is out of range. Needs to be between 0 and 100."));
    SetConsolePrintHook(nullptr);

    time.SetFixedDeltaTime(0.0f);
    EXPECT_EQ(0.0001f, time.GetFixedDeltaTime());
    time.SetFixedDeltaTime(20.0f);
    EXPECT_EQ(10.0f, time.GetFixedDeltaTime());
    EXPECT_EQ(10.0f, time.GetMaximumDeltaTime());
    EXPECT_EQ(1.0f, SafeInverse(0.0f));
    EXPECT_EQ(4.0f, SafeInverse(0.25f));
}

TEST_F(TimeManagerTest, LevelLoadRestartsTheFrameSequence)
{
    StartUp();
    Frame(0.5);
    double atLoad = time->GetCurTime();
    time->NotifyLevelLoaded();
    Frame(0.3); // no advance
    EXPECT_EQ(atLoad, time->GetCurTime());
    EXPECT_NEAR(0.0, time->GetTimeSinceLevelLoad(), 1e-12);
    Frame(0.3); // resume step
    EXPECT_NEAR(0.02, time->GetTimeSinceLevelLoad(), 1e-7);
}
