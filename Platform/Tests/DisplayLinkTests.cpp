// The display-link stand-in: tick numbering, the frame interval, the virtual clock's time, and that the steady
// clock never fires before the refresh it is due at.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Platform/QuartzCore/DisplayLink.h"

TEST(DisplayLink, VirtualClockMovesOneIntervalPerTickWithoutSleeping)
{
    const double start = GetVirtualDisplayTime();
    DisplayLink link(DisplayLink::kVirtualClock, 2);
    EXPECT_EQ(0, link.GetTickCount());
    EXPECT_EQ(1, link.WaitForNextTick());
    EXPECT_EQ(2, link.WaitForNextTick());
    EXPECT_DOUBLE_EQ(start + 4.0 / 60.0, GetVirtualDisplayTime());
    EXPECT_EQ(4, link.GetRefreshCount());

    // A new interval counts from the next tick on.
    link.SetFrameInterval(3);
    EXPECT_EQ(3, link.WaitForNextTick());
    EXPECT_DOUBLE_EQ(start + 7.0 / 60.0, GetVirtualDisplayTime());
    EXPECT_EQ(7, link.GetRefreshCount());

    // 3600 ticks at interval 1 are exactly one minute: the clock counts refreshes, not summed fractions.
    link.SetFrameInterval(1);
    const double before = GetVirtualDisplayTime();
    for (int i = 0; i < 3600; ++i)
        link.WaitForNextTick();
    EXPECT_EQ(before + 60.0, GetVirtualDisplayTime());
}

TEST(DisplayLink, IntervalsBelowOneCountAsOne)
{
    DisplayLink link(DisplayLink::kVirtualClock, 0);
    EXPECT_EQ(1, link.GetFrameInterval());
    link.SetFrameInterval(-4);
    EXPECT_EQ(1, link.GetFrameInterval());
    EXPECT_EQ(DisplayLink::kVirtualClock, link.GetClockKind());
}

TEST(DisplayLink, SteadyClockFiresNoEarlierThanItsRefreshAndDropsMissedOnes)
{
    const auto start = std::chrono::steady_clock::now();
    DisplayLink link(DisplayLink::kSteadyClock, 2);
    const double virtualBefore = GetVirtualDisplayTime();
    link.WaitForNextTick();
    link.WaitForNextTick();
    // Two ticks at interval 2: at refresh 4 or later, never before 4/60 s.
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 4.0 / 60.0);
    EXPECT_GE(link.GetRefreshCount(), 4);
    EXPECT_EQ(0, link.GetRefreshCount() % 2);
    // A caller busy for 10 refreshes does not get the missed ticks in a burst: the next tick lies past the busy
    // time, on the link's interval grid.
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * 1000 / 60));
    const auto busyEnd = std::chrono::steady_clock::now();
    link.WaitForNextTick();
    const double refreshesAtBusyEnd = std::chrono::duration<double>(busyEnd - start).count() * 60.0;
    EXPECT_GT(double(link.GetRefreshCount()), refreshesAtBusyEnd - 1.0);
    EXPECT_EQ(0, link.GetRefreshCount() % 2);
    EXPECT_EQ(3, link.GetTickCount());
    // The steady clock leaves the virtual one alone.
    EXPECT_EQ(virtualBefore, GetVirtualDisplayTime());
}
