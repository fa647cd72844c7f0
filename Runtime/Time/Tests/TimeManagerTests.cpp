/*
 * Drives the time manager frame by frame on the fake clock and checks the frame algorithm: the
 * still first frame and the fixed resume step, clamping of long and tiny frames, time scale and
 * its smoothing, fixed steps that catch up without passing frame time, and what pause, level load
 * and reset do. Each test starts from a fresh manager built at clock 100, and most first call
 * StartUp so the special first two frames are behind them.
 */
#include "Runtime/Time/TimeManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Time/Tests/TimeTestSupport.h"

namespace
{
class TimeManagerTest : public GameTimeTest
{
};
} // namespace

TEST_F(TimeManagerTest, FirstFrameStandsStillAndSecondAdvancesTwentyMilliseconds)
{
    // The first-frame flag makes Update return without advancing, while the first fixed step after
    // reset runs at fixed time 0 without adding the delta.
    EXPECT_EQ(1, Frame(5.0)); // the first fixed step runs at fixed time 0
    EXPECT_EQ(0.0, time->GetCurTime());
    EXPECT_EQ(0.0, time->GetFixedTime());
    EXPECT_EQ(1, time->GetFrameCount());
    EXPECT_EQ(1, time->GetRenderFrameCount());
    time->SetTimeScale(0.5f);
    // The resume flag left by ResetTime advances exactly 0.02 x 0.5 = 0.01 whatever the 5 s of
    // real time, and it zeroes the smoothing weights; 0.01 is below fixed time 0 + 0.02, so no
    // fixed step runs.
    Frame(5.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(0.02f * 0.5f), time->GetCurTime());
    EXPECT_EQ(0.0f, time->GetFrameTime().m_SmoothingWeight);
    EXPECT_EQ(0.0f, time->GetActiveTime().m_SmoothingWeight);
    EXPECT_EQ(2, time->GetFrameCount());
}

TEST_F(TimeManagerTest, LongFrameIsClampedToTheMaximumTimestep)
{
    StartUp();
    double before = time->GetCurTime();
    // After StartUp, frame and fixed time are both 0.02; 1.0 s is over 1/3, so frame time becomes
    // about 0.3533 and steps run at 0.04 through 0.34, which is 16; float accumulation of fixed
    // time may allow a 17th.
    int steps = Frame(1.0);
    EXPECT_NEAR(1.0f / 3.0f, time->GetCurTime() - before, 1e-7);
    EXPECT_LE(steps, 17);
    EXPECT_GE(steps, 16);
    EXPECT_LE(time->GetFixedTime(), time->GetCurTime());
    EXPECT_FALSE(time->IsUsingFixedTimeStep());
}

// Whatever the lag left by earlier frames, fixed time ends every frame within one step behind frame time, and a
// frame never runs more than floor(maximum timestep x scale / fixed delta) + 1 steps: 17 with the defaults.
TEST_F(TimeManagerTest, FixedStepsCatchUpWithoutPassingFrameTime)
{
    StartUp();
    const double frames[] = {0.013, 1.0, 0.0071, 1.0, 0.019, 1.0, 0.5, 0.0301, 2.0, 0.016, 1.0};
    int most = 0;
    for (double seconds : frames)
    {
        int steps = Frame(seconds);
        most = std::max(most, steps);
        EXPECT_LE(steps, 17);
        EXPECT_LE(time->GetFixedTime(), time->GetCurTime());
        EXPECT_LT(time->GetCurTime(), time->GetFixedTime() + time->GetFixedDeltaTime() + 1e-9);
    }
    EXPECT_EQ(17, most);
}

TEST_F(TimeManagerTest, TimeScaleZeroStopsTimeAndFixedSteps)
{
    StartUp();
    time->SetTimeScale(0.0f);
    double before = time->GetCurTime();
    for (int i = 0; i < 5; ++i)
    {
        // With scale 0 every frame calls SetTime(current + 0.05 x 0), so the delta is 0,
        // SafeInverse(0) gives 1, and frame time never reaches fixed time + 0.02.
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
        // SetTime rebases the zero time each frame, so elapsed is 0.1 every frame and the advance
        // is 0.1 x 2.
        EXPECT_NEAR(0.2, time->GetCurTime() - before, 1e-6);
    }
    EXPECT_NEAR(0.2f, time->GetSmoothDeltaTime(), 1e-4f);
}

TEST_F(TimeManagerTest, ScaleOneFollowsTheRealClockAndTinyFramesStillAdvance)
{
    StartUp();
    double start = time->GetCurTime();
    double realStart = Clock();
    for (int i = 0; i < 10; ++i)
        Frame(0.016);
    // Scale 1 takes the MoveFrameTime(real) branch, which does not rebase, so game time follows
    // the clock exactly.
    EXPECT_NEAR(Clock() - realStart, time->GetCurTime() - start, 1e-9);

    double before = time->GetCurTime();
    Frame(0.000001);
    // 1e-6 is below the 1e-5 minimum, so the frame advances 1e-5 x scale; with scale 3 even a
    // zero-length frame advances 3e-5.
    EXPECT_NEAR(static_cast<double>(0.00001f), time->GetCurTime() - before, 1e-12);
    time->SetTimeScale(3.0f);
    before = time->GetCurTime();
    Frame(0.0);
    EXPECT_NEAR(static_cast<double>(0.00001f * 3.0f), time->GetCurTime() - before, 1e-12);
}

TEST_F(TimeManagerTest, ResumeAfterPauseAdvancesAFixedAmount)
{
    StartUp();
    Frame(0.1);
    double before = time->GetCurTime();
    time->SetResumeFlag();
    Frame(30.0); // a long pause
    // The resume branch ignores the 30 s and rebases the zero time, so the next frame's 0.05 is
    // measured from the resumed frame.
    EXPECT_NEAR(0.02, time->GetCurTime() - before, 1e-7);
    // Real time continues from the resumed game time, not from before the pause.
    before = time->GetCurTime();
    Frame(0.05);
    EXPECT_NEAR(0.05, time->GetCurTime() - before, 1e-7);
}

TEST_F(TimeManagerTest, FixedStepsAdvanceInExactStepsAndSwitchTheActiveRecord)
{
    StartUp();
    std::vector<double> fixedTimes;
    // Frame time moves from 0.02 to 0.12, so fixed steps run at 0.04, 0.06, 0.08, 0.10 and 0.12;
    // during each one the active record is the fixed record.
    Clock() += 0.1;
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

TEST_F(TimeManagerTest, TimeScaleRangeAndFixedDeltaClamps)
{
    time->SetTimeScale(100.0f);
    EXPECT_EQ(100.0f, time->GetTimeScale());
    for (float bad : {100.5f, -0.1f, NAN})
    {
        time->SetTimeScale(bad);
        EXPECT_EQ(100.0f, time->GetTimeScale());
    }
    // NaN fails both range comparisons, so it is rejected like 100.5 and -0.1, and each rejection
    // logs once.
    ASSERT_EQ(3u, ConsoleCapture::Messages().size());
    EXPECT_EQ(3, ConsoleCapture::Count("Time.timeScale is out of range. Needs to be between 0 and 100."));

    // 20 clamps to 10 and raises the maximum timestep to 10; the later 0.5 leaves it at 10 because
    // the maximum is only ever raised.
    struct Case
    {
        float requested, fixedDelta, maximumTimestep;
    } cases[] = {{0.0f, 0.0001f, 1.0f / 3.0f}, {NAN, 0.0001f, 1.0f / 3.0f}, {0.05f, 0.05f, 1.0f / 3.0f},
                 {20.0f, 10.0f, 10.0f}, {0.5f, 0.5f, 10.0f}};
    for (const Case& c : cases)
    {
        time->SetFixedDeltaTime(c.requested);
        EXPECT_EQ(c.fixedDelta, time->GetFixedDeltaTime()) << c.requested;
        EXPECT_EQ(c.maximumTimestep, time->GetMaximumDeltaTime()) << c.requested;
    }
    EXPECT_EQ(1.0f, SafeInverse(0.0f));
    // 0.00001 is not above the threshold, so the result is 1.
    EXPECT_EQ(1.0f, SafeInverse(0.00001f));
    EXPECT_EQ(4.0f, SafeInverse(0.25f));
}

TEST_F(TimeManagerTest, LevelLoadRestartsTheFrameSequence)
{
    StartUp();
    Frame(0.5);
    double atLoad = time->GetCurTime();
    time->NotifyLevelLoaded();
    // NotifyLevelLoaded sets the first-frame and resume flags, so this frame stands still and the
    // next one advances 0.02.
    Frame(0.3); // no advance
    EXPECT_EQ(atLoad, time->GetCurTime());
    EXPECT_NEAR(0.0, time->GetTimeSinceLevelLoad(), 1e-12);
    Frame(0.3); // resume step
    EXPECT_NEAR(0.02, time->GetTimeSinceLevelLoad(), 1e-7);
}

TEST_F(TimeManagerTest, ResetRestartsFramesFixedStepsAndRealTime)
{
    StartUp();
    Frame(0.5);
    Clock() += 2.0;
    // The real zero time was set at construction, at clock 100; the clock now reads 102.5.
    EXPECT_NEAR(2.5, time->GetRealtimeSinceStartup(), 1e-9);
    time->ResetTime();
    EXPECT_EQ(0.0, time->GetRealtimeSinceStartup());
    EXPECT_EQ(0, time->GetFrameCount());
    EXPECT_EQ(0.0, time->GetCurTime());
    EXPECT_EQ(0.02f, time->GetDeltaTime());
    EXPECT_EQ(50.0f, time->GetInvDeltaTime());
    // ResetTime restores the first-fixed-step flag, so one step runs at fixed time 0.
    EXPECT_EQ(1, Frame(1.0));
    EXPECT_EQ(0.0, time->GetFixedTime());
}
