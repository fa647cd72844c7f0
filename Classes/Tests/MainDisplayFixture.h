// The main display on the headless back end (llvmpipe) with the null device, the phone's screen manager and the
// first surface set-up, for the display tests; frames are cleared and presented as the shell does.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

#include "Classes/CorvaneRenderingSurface.h"
#include "Classes/MainDisplay.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Rendering/ScreenManager.h"
#include "Runtime/iPhone/ScreenManagerIPhone.h"

const int kScreenW = 96;
const int kScreenH = 64;

class MainDisplaySurface : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DisplayBackendSettings settings;
        settings.screenWidth = kScreenW;
        settings.screenHeight = kScreenH;
        std::string error;
        ASSERT_TRUE(StartMainDisplay(settings, error)) << error;
        NullGfxDevice* device = CreateNullGfxDevice();
        GLint largest = 0;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
        device->SetMaxRenderbufferSize(largest);
        ScreenManagerIPhone::Create();
        screen = static_cast<ScreenManagerIPhone*>(GetScreenManagerPtr());
        screen->SetInitialSize(kScreenW, kScreenH);
        screen->SetScreenOrientation(kLandscapeLeft);
        InitRenderingSurface();
        surface = GetMainDisplaySurface();
        ASSERT_NE(nullptr, surface);
    }
    void TearDown() override
    {
        StopMainDisplay();
        SetScreenManager(nullptr);
        DestroyGfxDevice();
    }

    // The engine's frame as the shell runs it: cleared at the start, presented by the device at the end.
    void ClearAndPresent(float r, float g, float b)
    {
        BindDefaultFramebuffer(*surface);
        glViewport(0, 0, GLsizei(surface->targetW), GLsizei(surface->targetH));
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        GetGfxDevice().PresentFrame();
    }

    const uint8_t* FramePixel(int x, int y) const
    {
        const DisplayLayer* layer = GetMainDisplayLayer();
        return &layer->GetFrameImage()[(size_t(y) * size_t(layer->GetFrameWidth()) + size_t(x)) * 4];
    }

    ScreenManagerIPhone* screen = nullptr;
    CorvaneRenderingSurface* surface = nullptr;
};

inline void ExpectPixel(const uint8_t* pixel, int r, int g, int b, const char* where)
{
    EXPECT_NEAR(r, pixel[0], 1) << where;
    EXPECT_NEAR(g, pixel[1], 1) << where;
    EXPECT_NEAR(b, pixel[2], 1) << where;
}
