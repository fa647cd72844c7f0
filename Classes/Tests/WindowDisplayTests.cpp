// The window back end, run under xvfb-run: the main display in an X11 window presents by swapping, and the
// window's pixels read from the X server show the clear colour. Without an X server it refuses with a message.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Classes/CorvaneRenderingSurface.h"
#include "Classes/DisplayManager.h"
#include "Classes/MainDisplay.h"
#include "Platform/UIKit/Screen.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Rendering/ScreenManager.h"
#include "Runtime/iPhone/ScreenManagerIPhone.h"

namespace
{
// The main display in a window of that size, with the null device and the phone's screen manager, set up.
void StartWindowDisplay(int width, int height)
{
    // The window back end connects to the X server that DISPLAY names. When the variable is unset,
    // the helper stops here with a hint instead of failing later inside StartMainDisplay.
    ASSERT_NE(nullptr, getenv("DISPLAY")) << "run under xvfb-run";
    DisplayBackendSettings settings;
    settings.kind = kDisplayBackendWindow;
    settings.screenWidth = width;
    settings.screenHeight = height;
    std::string error;
    // StartMainDisplay writes its reason for failing into error, and the assertion prints it.
    ASSERT_TRUE(StartMainDisplay(settings, error)) << error;
    CreateNullGfxDevice();
    ScreenManagerIPhone::Create();
    // The cast relies on GetScreenManagerPtr returning the manager that
    // ScreenManagerIPhone::Create has just made.
    static_cast<ScreenManagerIPhone*>(GetScreenManagerPtr())->SetInitialSize(width, height);
    InitRenderingSurface();
}
} // namespace

TEST(WindowDisplay, PresentShowsTheClearColourInTheWindow)
{
    // An ASSERT inside a void helper only returns from the helper. ASSERT_NO_FATAL_FAILURE stops
    // the test too, so it never goes on without a display.
    ASSERT_NO_FATAL_FAILURE(StartWindowDisplay(80, 48));
    CorvaneRenderingSurface* surface = GetMainDisplaySurface();
    ASSERT_NE(nullptr, surface);
    // The window's drawable is framebuffer 0 of its context.
    EXPECT_TRUE(surface->hasSystemBuffers);
    EXPECT_EQ(0u, surface->systemFB);
    EXPECT_EQ(0u, surface->targetFB);

    // Two frames are presented so that the count below shows each PresentFrame counted once, not
    // just the first.
    for (int frame = 0; frame < 2; ++frame)
    {
        BeginMainDisplayFrame();
        GetGfxDevice().PresentFrame();
    }
    DisplayLayer* layer = GetMainDisplayLayer();
    EXPECT_EQ(2, layer->GetPresentCount());
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(layer->ReadWindowImage(pixels, width, height));
    ASSERT_EQ(80, width);
    ASSERT_EQ(48, height);
    float clear[4];
    GetShellClearColor(clear);
    // These are byte offsets at 4 bytes per pixel in the 80-wide image: the first pixel at 0,
    // pixel (40, 24) at 40*4 + 24*80*4 = 7840, and the last pixel at (80*48-1)*4 = 15356.
    for (int at : {0, 40 * 4 + 24 * 80 * 4, (80 * 48 - 1) * 4})
    {
        // The clear colour is a float from 0 to 1 that is rounded to a byte, so 0.2 gives
        // int(51.5) = 51. The tolerance of 1 allows for a rounding that differs by one.
        EXPECT_NEAR(int(clear[0] * 255.0f + 0.5f), pixels[at + 0], 1) << at;
        EXPECT_NEAR(int(clear[1] * 255.0f + 0.5f), pixels[at + 1], 1) << at;
        EXPECT_NEAR(int(clear[2] * 255.0f + 0.5f), pixels[at + 2], 1) << at;
    }
    // Teardown runs in reverse of start-up, display first, so no display stays open for the tests
    // after this one.
    StopMainDisplay();
    SetScreenManager(nullptr);
    DestroyGfxDevice();
}

TEST(WindowDisplay, NoXServerIsAClearRefusal)
{
    // getenv returns null for an unset variable, and building a std::string from null is
    // undefined, hence the empty fallback.
    const std::string saved = getenv("DISPLAY") != nullptr ? getenv("DISPLAY") : "";
    // DISPLAY is pointed where the test expects no X server to answer, so StartMainDisplay must
    // fail while connecting.
    setenv("DISPLAY", ":4093", 1);
    DisplayBackendSettings settings;
    settings.kind = kDisplayBackendWindow;
    std::string error;
    EXPECT_FALSE(StartMainDisplay(settings, error));
    // The message is matched as a substring, so extra detail in error does not break the test.
    EXPECT_NE(std::string::npos, error.find("-window needs an X server")) << error;
    EXPECT_FALSE(IsDisplayBackendOpen());
    setenv("DISPLAY", saved.c_str(), 1);
}

TEST(WindowDisplay, LowerRenderingSizeIsScaledIntoTheWindowAndASecondScreenPresentsHeadless)
{
    ASSERT_NO_FATAL_FAILURE(StartWindowDisplay(64, 40));
    CorvaneRenderingSurface* surface = GetMainDisplaySurface();
    ASSERT_NE(nullptr, surface);
    // The square rendering sizes 1, 17 and 200 all differ from the 64x40 window, so each present
    // must scale the target image over the whole window.
    for (int size : {1, 17, 200})
    {
        RenderingSurfaceParams params;
        params.renderW = size;
        params.renderH = size;
        ASSERT_TRUE(RecreateSurface(*surface, params));
        EXPECT_TRUE(surface->framebufferComplete) << size;
        // A rendering size unlike the window's gives an off-screen target framebuffer rather than
        // the window's framebuffer 0.
        EXPECT_NE(0u, surface->targetFB);
        BindDefaultFramebuffer(*surface);
        glViewport(0, 0, size, size);
        glClearColor(1.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        GetGfxDevice().PresentFrame();
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        ASSERT_TRUE(GetMainDisplayLayer()->ReadWindowImage(pixels, width, height));
        // Yellow at the first and last pixel of the 64x40 window shows that the scaled image
        // covers it corner to corner.
        for (int at : {0, (64 * 40 - 1) * 4})
        {
            EXPECT_NEAR(255, pixels[at + 0], 1) << size << " at " << at;
            EXPECT_NEAR(255, pixels[at + 1], 1) << size << " at " << at;
            EXPECT_NEAR(0, pixels[at + 2], 1) << size << " at " << at;
        }
    }

    Screen* second = ConnectScreen(16, 8);
    ASSERT_NE(nullptr, second);
    int width = 0, height = 0;
    ASSERT_TRUE(GetDisplayExtents(second, width, height));
    DisplayConnection* connection = DisplayManager::Instance()->Display(second);
    ASSERT_NE(nullptr, connection);
    {
        // The scope makes the second screen's context current for the clear. The check after the
        // present shows the main display's context is current again.
        GLContextScope scope(connection->surface.context);
        BindDefaultFramebuffer(connection->surface);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    PresentOtherDisplays();
    ASSERT_EQ(1, connection->view->GetPresentCount());
    // Byte 2 of the frame image's first pixel holds the full channel from the blue clear.
    EXPECT_NEAR(255, connection->view->GetFrameImage()[2], 1);
    EXPECT_EQ(surface->context, GLContext::GetCurrent());
    EXPECT_TRUE(DisconnectScreen(second));

    StopMainDisplay();
    SetScreenManager(nullptr);
    DestroyGfxDevice();
}
