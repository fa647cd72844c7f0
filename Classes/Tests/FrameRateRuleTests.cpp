// The display link's two frame-rate rules: the rate it is made with (unset or non-positive counts as 30, above 60
// as 60) and a rate a script sets later (below 1 counts as 60); the interval is 60 / rate truncated, at least 1.
#include <gtest/gtest.h>

#include "Classes/EngineEntryPoints.h"
#include "Platform/QuartzCore/DisplayLink.h"
#include "Runtime/Player/PlayerLoop.h"

TEST(FrameRateRules, TheRateTheDisplayLinkIsMadeWith)
{
    struct Case
    {
        int targetFrameRate;
        int shellRate;
        int interval;
    };
    const Case cases[] = {
        {-1, 30, 2},         {0, 30, 2},
        {-500, 30, 2},       {1, 1, 60},
        {7, 7, 8},           {25, 25, 2},
        {30, 30, 2},         {31, 31, 1},
        {45, 45, 1},         {60, 60, 1},
        {61, 60, 1},         {1000, 60, 1},
        {2147483647, 60, 1}, {-2147483647 - 1, 30, 2},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.shellRate, ClampTargetFrameRateForShell(c.targetFrameRate)) << c.targetFrameRate;
        EXPECT_EQ(c.interval, GetInitialDisplayLinkInterval(c.targetFrameRate)) << c.targetFrameRate;
    }
}

TEST(FrameRateRules, ARateAScriptSetsLater)
{
    struct Case
    {
        int rate;
        int interval;
    };
    // 0 and -1 set by a script mean as fast as the display goes, unlike at the display link's making.
    const Case cases[] = {
        {-1, 1}, {0, 1},  {1, 60}, {20, 3},  {25, 2},   {29, 2},         {30, 2},
        {45, 1}, {60, 1}, {61, 1}, {120, 1}, {1000, 1}, {2147483647, 1}, {-2147483647 - 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.interval, GetDisplayLinkIntervalForFrameRate(c.rate)) << c.rate;
}

TEST(FrameRateRules, SetDisplayLinkFrameRateReachesOnlyAnInstalledLink)
{
    // Before the display link exists the call does nothing.
    SetShellDisplayLink(nullptr);
    SetDisplayLinkFrameRate(20);

    DisplayLink link(DisplayLink::kVirtualClock, 2);
    SetShellDisplayLink(&link);
    SetDisplayLinkFrameRate(20);
    EXPECT_EQ(3, link.GetFrameInterval());
    SetDisplayLinkFrameRate(0);
    EXPECT_EQ(1, link.GetFrameInterval());
    // The engine's setter stores the rate and hands it on to the link.
    SetTargetFrameRate(25);
    EXPECT_EQ(25, GetTargetFrameRate());
    EXPECT_EQ(2, link.GetFrameInterval());
    // Once the link is gone (shut-down) neither reaches it.
    SetShellDisplayLink(nullptr);
    SetTargetFrameRate(60);
    SetDisplayLinkFrameRate(60);
    EXPECT_EQ(2, link.GetFrameInterval());
    SetTargetFrameRate(-1);
}
