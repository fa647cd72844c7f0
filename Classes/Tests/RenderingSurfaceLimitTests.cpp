// The main display's surface at the edges: rendering sizes of one pixel, larger than the screen and changed every
// frame, many rebuilds in a row (no GL name left behind), the texture-cache target, and screen notices whose hooks
// connect, disconnect or ask for a resolution again.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "Classes/DisplayManager.h"
#include "Classes/Tests/MainDisplayFixture.h"
#include "Classes/VideoTextureCache.h"
#include "Platform/UIKit/Screen.h"
#include "Runtime/Testing/ConsoleCapture.h"

namespace
{
// Live GL names of each kind among the first few thousand: what a rebuild leaks shows as a growing count.
struct LiveNames
{
    int textures = 0;
    int framebuffers = 0;
    int renderbuffers = 0;
    int programs = 0;
    bool operator==(const LiveNames& other) const
    {
        return textures == other.textures && framebuffers == other.framebuffers &&
               renderbuffers == other.renderbuffers && programs == other.programs;
    }
};

LiveNames CountLiveNames()
{
    LiveNames live;
    for (GLuint name = 1; name < 4096; ++name)
    {
        live.textures += glIsTexture(name) ? 1 : 0;
        live.framebuffers += glIsFramebuffer(name) ? 1 : 0;
        live.renderbuffers += glIsRenderbuffer(name) ? 1 : 0;
        live.programs += glIsProgram(name) ? 1 : 0;
    }
    return live;
}
} // namespace

TEST_F(MainDisplaySurface, HundredRebuildsLeaveNoGLNameBehind)
{
    // One scaled present first, so that the blit program exists before counting.
    RenderingSurfaceParams params;
    params.renderW = 48;
    params.renderH = 32;
    ASSERT_TRUE(RecreateSurface(*surface, params));
    ClearAndPresent(0.0f, 0.0f, 0.0f);
    params.renderW = params.renderH = 0;
    ASSERT_TRUE(RecreateSurface(*surface, params));
    const LiveNames before = CountLiveNames();
    const int surfacesBefore = GetGfxDevice().GetNativeSurfaceCount();

    const struct
    {
        int w, h;
        bool colour32, depth24, cache;
    } steps[] = {
        {48, 32, true, true, false}, {1, 1, false, true, false}, {200, 150, true, false, false},
        {0, 0, false, false, false}, {33, 17, true, true, true}, {0, 0, true, true, true},
        {0, 0, true, true, false},
    };
    for (int i = 0; i < 100; ++i)
    {
        const auto& step = steps[i % (sizeof(steps) / sizeof(steps[0]))];
        params.renderW = step.w;
        params.renderH = step.h;
        params.use32bitColor = step.colour32;
        params.use24bitDepth = step.depth24;
        params.useCVTextureCache = step.cache;
        RecreateSurface(*surface, params);
        ClearAndPresent(0.0f, 1.0f, 0.0f);
    }
    params = RenderingSurfaceParams();
    RecreateSurface(*surface, params);
    GLContextScope scope(surface->context);
    EXPECT_EQ(before, CountLiveNames());
    EXPECT_EQ(surfacesBefore, GetGfxDevice().GetNativeSurfaceCount());
    EXPECT_TRUE(surface->framebufferComplete);
}

TEST_F(MainDisplaySurface, OnePixelAndLargerThanTheScreenRenderingSizesPresentScaled)
{
    const struct
    {
        int w, h;
    } sizes[] = {{1, 1}, {kScreenW * 2, kScreenH * 3}, {kScreenW + 1, 1}, {7, kScreenH * 2 + 1}};
    ConsoleCapture capture;
    for (const auto& size : sizes)
    {
        RenderingSurfaceParams params;
        params.renderW = size.w;
        params.renderH = size.h;
        ASSERT_TRUE(RecreateSurface(*surface, params)) << size.w << "x" << size.h;
        EXPECT_TRUE(surface->framebufferComplete) << size.w << "x" << size.h;
        EXPECT_EQ(unsigned(size.w), surface->targetW);
        EXPECT_EQ(unsigned(size.h), surface->targetH);
        EXPECT_EQ(GetDefaultFramebufferGLName(), surface->targetFB);
        ClearAndPresent(1.0f, 0.0f, 1.0f);
        ASSERT_EQ(kScreenW, GetMainDisplayLayer()->GetFrameWidth());
        ASSERT_EQ(kScreenH, GetMainDisplayLayer()->GetFrameHeight());
        ExpectPixel(FramePixel(0, 0), 255, 0, 255, "corner");
        ExpectPixel(FramePixel(kScreenW - 1, kScreenH - 1), 255, 0, 255, "opposite corner");
    }
    EXPECT_FALSE(ConsoleCapture::Contains("OpenGLES error")) << ConsoleCapture::Joined();
}

TEST_F(MainDisplaySurface, RenderingSizeChangedEveryFrameStillPresentsEachFrame)
{
    SetEngineStartedForDisplay(false);
    ConsoleCapture capture;
    for (int frame = 0; frame < 20; ++frame)
    {
        const int w = frame % 2 == 0 ? kScreenW - frame : 5 + frame;
        ASSERT_TRUE(screen->SetResolutionImmediate(w, kScreenH, true, 60));
        RecreateGLESSurfaceIfNeeded();
        const float shade = float(frame % 4) / 3.0f;
        ClearAndPresent(shade, 1.0f - shade, 0.0f);
        ExpectPixel(FramePixel(kScreenW / 2, kScreenH / 2), int(shade * 255.0f + 0.5f),
                    int((1.0f - shade) * 255.0f + 0.5f), 0, "middle");
    }
    EXPECT_EQ(20, GetMainDisplayLayer()->GetPresentCount());
    EXPECT_FALSE(ConsoleCapture::Contains("OpenGLES error")) << ConsoleCapture::Joined();
}

TEST_F(MainDisplaySurface, TextureCacheTargetIsDrawnIntoAndPresented)
{
    ConsoleCapture capture;
    const struct
    {
        int w, h;
    } sizes[] = {{0, 0}, {48, 32}, {kScreenW * 2, kScreenH}};
    for (const auto& size : sizes)
    {
        RenderingSurfaceParams params;
        params.renderW = size.w;
        params.renderH = size.h;
        params.useCVTextureCache = true;
        ASSERT_TRUE(RecreateSurface(*surface, params)) << size.w << "x" << size.h;
        // Even at the screen's own size the frame goes through the cache's texture.
        ASSERT_NE(nullptr, surface->cvTextureCache);
        ASSERT_NE(nullptr, surface->cvTextureCacheTexture);
        ASSERT_NE(nullptr, surface->cvPixelBuffer);
        EXPECT_EQ(GetCacheTextureName(surface->cvTextureCacheTexture), surface->targetColorRT);
        EXPECT_EQ(int(surface->targetW), surface->cvPixelBuffer->width);
        EXPECT_EQ(int(surface->targetH), surface->cvPixelBuffer->height);
        EXPECT_TRUE(surface->framebufferComplete) << size.w << "x" << size.h;
        EXPECT_EQ(GetDefaultFramebufferGLName(), surface->targetFB);
        EXPECT_TRUE(surface->corvaneColorBuffer->isTexture);
        ClearAndPresent(0.0f, 1.0f, 1.0f);
        ExpectPixel(FramePixel(0, 0), 0, 255, 255, "corner");
        ExpectPixel(FramePixel(kScreenW - 1, kScreenH - 1), 0, 255, 255, "opposite corner");
    }
    // Leaving the cache gives its texture back to it: the plain target of the screen's size is no target at all.
    RenderingSurfaceParams params;
    ASSERT_TRUE(RecreateSurface(*surface, params));
    EXPECT_EQ(nullptr, surface->cvTextureCache);
    EXPECT_EQ(nullptr, surface->cvTextureCacheTexture);
    EXPECT_EQ(nullptr, surface->cvPixelBuffer);
    EXPECT_EQ(0u, surface->targetFB);
    EXPECT_FALSE(ConsoleCapture::Contains("OpenGLES error")) << ConsoleCapture::Joined();
}
