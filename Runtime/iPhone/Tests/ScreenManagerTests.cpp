// The screen manager tables: resolution by orientation, the initial size and the NPOT refusal, refused sizes, the
// pending-request rules, orientation changes, sleep timeout and the base class's answers.
#include <gtest/gtest.h>

#include "Platform/UIKit/Screen.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Rendering/RenderWindowRect.h"
#include "Runtime/Testing/ConsoleCapture.h"
#include "Runtime/iPhone/ScreenManagerIPhone.h"

namespace
{
class PhoneScreenManager : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        device = CreateNullGfxDevice();
        // 8192 is the upper bound that the refusal test probes with 8193 and 100000.
        device->SetMaxRenderbufferSize(8192);
        ScreenManagerIPhone::Create();
        screen = static_cast<ScreenManagerIPhone*>(GetScreenManagerPtr());
        // 320x480 becomes both the current and the initial size. The initial size is the only one
        // accepted once NPOT render textures are switched off.
        screen->SetInitialSize(320, 480);
    }
    void TearDown() override
    {
        ScreenManagerIPhone::Destroy();
        DestroyGfxDevice();
        // The idle timer is platform state outside the manager, so it is reset here; otherwise a
        // later test's GetSleepTimeout could start at -1.
        SetIdleTimerDisabled(false);
    }

    NullGfxDevice* device = nullptr;
    ScreenManagerIPhone* screen = nullptr;
};
} // namespace

TEST_F(PhoneScreenManager, ResolutionFollowsTheOrientation)
{
    struct Case
    {
        int orientation;
        int width, height;
    };
    const Case cases[] = {
        {kPortrait, 320, 480},
        {kPortraitUpsideDown, 320, 480},
        {kLandscapeLeft, 480, 320},
        {kLandscapeRight, 480, 320},
    };
    // Each pass first resets the size to 480x320 and then turns, so the same request is laid out
    // from a known state. Portrait orientations sort it to 320x480 and landscape keeps 480x320,
    // and the render window rect must match in both cases.
    for (const Case& c : cases)
    {
        screen->SetInitialSize(480, 320);
        screen->SetScreenOrientation(c.orientation);
        ASSERT_TRUE(screen->SetResolutionImmediate(480, 320, true, 60)) << c.orientation;
        EXPECT_EQ(c.width, screen->GetWidth()) << c.orientation;
        EXPECT_EQ(c.height, screen->GetHeight()) << c.orientation;
        const Rectf& window = GetRenderWindowRect();
        EXPECT_EQ(float(c.width), window.width);
        EXPECT_EQ(float(c.height), window.height);
    }
    // Unset and auto-rotation leave the size as it is.
    screen->SetInitialSize(100, 200);
    screen->SetScreenOrientation(kAutoRotation);
    // This returns true although nothing changes, because auto-rotation matches neither
    // orientation branch.
    EXPECT_TRUE(screen->SetResolutionImmediate(300, 400, true, 60));
    EXPECT_EQ(100, screen->GetWidth());
    EXPECT_EQ(200, screen->GetHeight());
}

TEST_F(PhoneScreenManager, WithoutNPOTRenderTexturesOnlyTheInitialSizeIsAccepted)
{
    // Switching off NPOT support makes every size but the initial 320x480 fail the second check.
    device->SetSupportsNPOTRenderTextures(false);
    ConsoleCapture capture;
    EXPECT_FALSE(screen->SetResolutionImmediate(160, 240, true, 60));
    EXPECT_EQ("NPOT RTs are not supported: ignoring SetResolution\n", ConsoleCapture::First());
    EXPECT_EQ(320, screen->GetWidth());
    EXPECT_TRUE(screen->SetResolutionImmediate(320, 480, true, 60));
    // The accepted call prints nothing, so only the refusal's line is in the console.
    EXPECT_EQ(1u, ConsoleCapture::Size());
}

TEST_F(PhoneScreenManager, SizesTheGLCannotHaveAreRefusedAndTheSizeStays)
{
    // Either side below 1 is refused, and so is either side above the 8192 set in SetUp.
    const int refused[][2] = {{0, 480}, {320, 0}, {-1, -1}, {8193, 480}, {320, 100000}};
    ConsoleCapture capture;
    for (const auto& size : refused)
    {
        EXPECT_FALSE(screen->SetResolutionImmediate(size[0], size[1], true, 60)) << size[0] << "x" << size[1];
        EXPECT_EQ(320, screen->GetWidth());
        EXPECT_EQ(480, screen->GetHeight());
    }
    // Each of the five refusals logs one error naming the bounds and the unchanged 320x480.
    EXPECT_EQ(5, ConsoleCapture::Count("is not a rendering size (1 to 8192 pixels a side); the size stays 320x480"));
    // 8192 itself is inside the range. It differs from the initial size but passes because NPOT
    // support is left on here.
    EXPECT_TRUE(screen->SetResolutionImmediate(8192, 8192, true, 60));
}

TEST_F(PhoneScreenManager, PendingRequestsAreAppliedByTheirRules)
{
    // Both sizes: applied whole, every request cleared.
    screen->RequestSetResolution(160, 240, true, 30);
    // Nothing changes until ApplyRequestedResolution, which performs the request and resets the
    // width, full-screen and refresh-rate requests to -1.
    screen->ApplyRequestedResolution();
    EXPECT_EQ(160, screen->GetWidth());
    EXPECT_EQ(240, screen->GetHeight());
    EXPECT_EQ(-1, screen->GetRequestedWidth());
    EXPECT_EQ(-1, screen->GetRequestedFullScreen());
    EXPECT_EQ(-1, screen->GetRequestedRefreshRate());
    // A lone width stays pending.
    screen->RequestWidthOnly(200);
    screen->ApplyRequestedResolution();
    EXPECT_EQ(160, screen->GetWidth());
    EXPECT_EQ(200, screen->GetRequestedWidth());
    // Full screen only: the request is dropped either way; the size stays.
    screen->RequestFullScreen(true);
    screen->ApplyRequestedResolution();
    EXPECT_EQ(-1, screen->GetRequestedFullScreen());
    EXPECT_EQ(160, screen->GetWidth());
}

TEST_F(PhoneScreenManager, RequestResolutionPrintsAndWaitsForTheFrameEnd)
{
    ConsoleCapture capture;
    // The script-facing call records the width and a full-screen request of 1 but no refresh rate,
    // and prints the request. The size changes only on apply.
    RequestResolution(240, 160);
    EXPECT_EQ("Requesting Resolution: 240x160\n", ConsoleCapture::First());
    EXPECT_EQ(240, screen->GetRequestedWidth());
    EXPECT_EQ(1, screen->GetRequestedFullScreen());
    EXPECT_EQ(-1, screen->GetRequestedRefreshRate());
    EXPECT_EQ(320, screen->GetWidth());
    screen->ApplyRequestedResolution();
    // Portrait at start: the smaller side is the width.
    EXPECT_EQ(160, screen->GetWidth());
    EXPECT_EQ(240, screen->GetHeight());
    // A script's -1 arrives as a large unsigned number.
    capture.Clear();
    // The -1 is logged as 4294967295. On apply, the size checks refuse it, so the width stays 160.
    RequestResolution(-1, 100);
    EXPECT_EQ("Requesting Resolution: 4294967295x100\n", ConsoleCapture::First());
    screen->ApplyRequestedResolution();
    EXPECT_EQ(160, screen->GetWidth());
}

TEST_F(PhoneScreenManager, OrientationChangeSwapsTheSize)
{
    // From the initial 320x480 in portrait, turning to landscape lays the current size out as
    // 480x320.
    screen->SetScreenOrientation(kLandscapeRight);
    EXPECT_EQ(kLandscapeRight, screen->GetScreenOrientation());
    EXPECT_EQ(480, screen->GetWidth());
    EXPECT_EQ(320, screen->GetHeight());
    // Above 5: ignored.
    screen->SetScreenOrientation(6);
    EXPECT_EQ(kLandscapeRight, screen->GetScreenOrientation());
    // The phone always reports 60 Hz, whatever was requested.
    EXPECT_EQ(60, screen->GetCurrentResolution().refreshRate);
}

TEST_F(PhoneScreenManager, SleepTimeoutDrivesTheIdleTimer)
{
    EXPECT_EQ(15, screen->GetSleepTimeout());
    screen->SetSleepTimeout(-1);
    EXPECT_TRUE(IsIdleTimerDisabled());
    EXPECT_EQ(-1, screen->GetSleepTimeout());
    screen->SetSleepTimeout(15);
    EXPECT_FALSE(IsIdleTimerDisabled());
    EXPECT_EQ(15, screen->GetSleepTimeout());
    screen->SetSleepTimeout(-1);
    // Timeout 0 re-enables the timer, because only -1 disables it.
    screen->SetSleepTimeout(0);
    EXPECT_FALSE(IsIdleTimerDisabled());
}

TEST(BaseScreenManager, AnswersOfTheBaseClass)
{
    // A bare base-class manager refuses resolution changes and answers fixed defaults.
    ScreenManager base;
    EXPECT_FALSE(base.SetResolutionImmediate(320, 480, true, 60));
    // SetCurrentSize rounds to the nearest pixel: 319.5 becomes 320 and 479.4 becomes 479.
    base.SetCurrentSize(319.5f, 479.4f);
    EXPECT_EQ(320, base.GetWidth());
    EXPECT_EQ(479, base.GetHeight());
    EXPECT_EQ(0, base.GetCurrentResolution().refreshRate);
    EXPECT_EQ(0, base.GetResolutionQuery().width);
    EXPECT_EQ(-1, base.GetSleepTimeout());
    EXPECT_EQ(0.0f, base.GetDPI());
    EXPECT_EQ(kPortrait, base.GetScreenOrientation());
    EXPECT_FALSE(base.GetCursorLocked());
    base.SetCursorLocked(true);
    EXPECT_TRUE(base.GetCursorLocked());
    // Disallowing cursor lock makes GetCursorLocked return false even though the lock was set to
    // true.
    base.SetAllowCursorLock(false);
    EXPECT_FALSE(base.GetCursorLocked());
}
