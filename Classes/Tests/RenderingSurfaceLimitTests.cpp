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

// Asks whether each of the names 1 to 4095 is a texture, framebuffer, renderbuffer or program in
// the context that is current. The counts therefore depend on which context is current when it is
// called.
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
    // Zero width and height mean the screen's own size. This plain surface is the one the baseline
    // is counted on.
    params.renderW = params.renderH = 0;
    ASSERT_TRUE(RecreateSurface(*surface, params));
    // The baseline already includes the blit program and the screen-size surface's names, so the
    // final count must come back to exactly this.
    const LiveNames before = CountLiveNames();
    const int surfacesBefore = GetGfxDevice().GetNativeSurfaceCount();

    // Seven steps that mix rendering sizes (0 meaning the screen size), colour and depth formats,
    // and the texture cache. Each step differs from the one before it, including the wrap from the
    // last step to the first, so every pass really rebuilds.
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
        // The 100 passes go through the seven steps 14 full times and then the first two, so the
        // last step applied is 1 by 1.
        const auto& step = steps[i % (sizeof(steps) / sizeof(steps[0]))];
        params.renderW = step.w;
        params.renderH = step.h;
        params.use32bitColor = step.colour32;
        params.use24bitDepth = step.depth24;
        params.useCVTextureCache = step.cache;
        // The result is not checked; only the names left at the end matter here.
        RecreateSurface(*surface, params);
        ClearAndPresent(0.0f, 1.0f, 0.0f);
    }
    // Back to the default parameters, which give the same screen-size surface the baseline was
    // counted on.
    params = RenderingSurfaceParams();
    RecreateSurface(*surface, params);
    // The count is taken with the main surface's context current.
    GLContextScope scope(surface->context);
    EXPECT_EQ(before, CountLiveNames());
    // The registered native surfaces must also be back to their count before the loop.
    EXPECT_EQ(surfacesBefore, GetGfxDevice().GetNativeSurfaceCount());
    EXPECT_TRUE(surface->framebufferComplete);
}

TEST_F(MainDisplaySurface, HundredSecondScreensLeaveNoSharedGLNameBehind)
{
    const LiveNames before = CountLiveNames();
    for (int i = 0; i < 100; ++i)
    {
        // Widths 20, 21 and 22 in turn, so successive screens do not all have the same size.
        Screen* second = ConnectScreen(20 + i % 3, 10);
        ASSERT_NE(nullptr, second);
        int width = 0, height = 0;
        // The extents query is what builds the screen's view and surface. Without it there would
        // be nothing to release.
        ASSERT_TRUE(GetDisplayExtents(second, width, height));
        // Every other one renders smaller, so that its blit program is made too.
        if (i % 2 == 0)
            SetDisplayRenderingResolution(second, 5, 5);
        // A rendering resolution applies only after a present, so on the screens that asked, the
        // second present is the first at 5 by 5.
        PresentOtherDisplays();
        PresentOtherDisplays();
        ASSERT_TRUE(DisconnectScreen(second));
    }
    // Every present and disconnect must leave the main display's context current.
    ASSERT_EQ(surface->context, GLContext::GetCurrent());
    // Textures, renderbuffers and programs live in the group the second contexts share with the main one.
    const LiveNames after = CountLiveNames();
    EXPECT_EQ(before.textures, after.textures);
    EXPECT_EQ(before.renderbuffers, after.renderbuffers);
    EXPECT_EQ(before.programs, after.programs);
    // The main display's colour and depth surfaces are all that stay registered.
    EXPECT_EQ(2, GetGfxDevice().GetNativeSurfaceCount());
}

TEST_F(MainDisplaySurface, OnePixelAndLargerThanTheScreenRenderingSizesPresentScaled)
{
    const struct
    {
        int w, h;
    } sizes[] = {{1, 1}, {kScreenW * 2, kScreenH * 3}, {kScreenW + 1, 1}, {7, kScreenH * 2 + 1}};
    // Captures console output, so any GL error printed for these sizes fails the check after the
    // loop.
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
        // Any size other than the screen's renders into a separate target, which the default
        // framebuffer name then refers to.
        EXPECT_EQ(GetDefaultFramebufferGLName(), surface->targetFB);
        ClearAndPresent(1.0f, 0.0f, 1.0f);
        // The presented frame keeps the screen's size whatever the rendering size. Its two corners
        // show the scaled image fills all of it.
        ASSERT_EQ(kScreenW, GetMainDisplayLayer()->GetFrameWidth());
        ASSERT_EQ(kScreenH, GetMainDisplayLayer()->GetFrameHeight());
        ExpectPixel(FramePixel(0, 0), 255, 0, 255, "corner");
        ExpectPixel(FramePixel(kScreenW - 1, kScreenH - 1), 255, 0, 255, "opposite corner");
    }
    EXPECT_FALSE(ConsoleCapture::Contains("OpenGLES error")) << ConsoleCapture::Joined();
}

TEST_F(MainDisplaySurface, RenderingSizeChangedEveryFrameStillPresentsEachFrame)
{
    // The rebuild test elsewhere in this document shows that a started engine runs one unpresented
    // frame after a rebuild. With it off, each pass here presents once, which the final count of
    // 20 relies on.
    SetEngineStartedForDisplay(false);
    ConsoleCapture capture;
    for (int frame = 0; frame < 20; ++frame)
    {
        // Even frames narrow from the screen width: frame 0 is the screen size itself and frame 2
        // is two pixels narrower. Odd frames are 5 + frame wide, so frame 1 is 6 wide. The width
        // changes on every pass.
        const int w = frame % 2 == 0 ? kScreenW - frame : 5 + frame;
        ASSERT_TRUE(screen->SetResolutionImmediate(w, kScreenH, true, 60));
        RecreateGLESSurfaceIfNeeded();
        // The shade cycles 0, 1/3, 2/3, 1. For frame 1 the expected red is 85 and green 170 after
        // rounding.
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
        // With the cache on, the colour target is the cache's texture, backed by a pixel buffer of
        // the target's size.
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
    // Default parameters: screen size and no cache.
    ASSERT_TRUE(RecreateSurface(*surface, params));
    EXPECT_EQ(nullptr, surface->cvTextureCache);
    EXPECT_EQ(nullptr, surface->cvTextureCacheTexture);
    EXPECT_EQ(nullptr, surface->cvPixelBuffer);
    EXPECT_EQ(0u, surface->targetFB);
    EXPECT_FALSE(ConsoleCapture::Contains("OpenGLES error")) << ConsoleCapture::Joined();
}

namespace
{
// What the hooks of the screen notices do again from inside a notice.
Screen* g_ScreenToDisconnect = nullptr;
// Holds the screen a hook connected, so the test can check it and disconnect it.
Screen* g_ScreenConnectedByHook = nullptr;
// Notice counts. They are reset in SetUp because these globals outlive each test.
int g_ListUpdates = 0;
int g_CameraReleases = 0;

// Counts the list notice and, when a screen has been named, disconnects it again from inside the
// notice.
void DisconnectAgainOnListUpdate()
{
    ++g_ListUpdates;
    if (g_ScreenToDisconnect != nullptr)
        DisconnectScreen(g_ScreenToDisconnect);
}

// Counts the release and connects a 24 by 24 screen only on the first release, so the global holds
// that one screen.
void ConnectAnotherOnCameraRelease(RenderSurfaceHandle colour, RenderSurfaceHandle depth)
{
    (void)colour;
    (void)depth;
    ++g_CameraReleases;
    if (g_ScreenConnectedByHook == nullptr)
        g_ScreenConnectedByHook = ConnectScreen(24, 24);
}

// Counts the release and, when a screen has been named, disconnects it again while its own release
// is running.
void DisconnectAgainOnCameraRelease(RenderSurfaceHandle colour, RenderSurfaceHandle depth)
{
    (void)colour;
    (void)depth;
    ++g_CameraReleases;
    if (g_ScreenToDisconnect != nullptr)
        DisconnectScreen(g_ScreenToDisconnect);
}

void CountListUpdate()
{
    ++g_ListUpdates;
}

class ScreenNoticeHooks : public MainDisplaySurface
{
  protected:
    void SetUp() override
    {
        MainDisplaySurface::SetUp();
        // Cleared so that a screen or count from an earlier test cannot carry over.
        g_ScreenToDisconnect = g_ScreenConnectedByHook = nullptr;
        g_ListUpdates = g_CameraReleases = 0;
    }
    void TearDown() override
    {
        // Hooks are cleared before the base teardown, so the teardown's own screen changes run
        // without them.
        SetDisplayManagerHooks(DisplayManagerHooks());
        MainDisplaySurface::TearDown();
    }
    // Either hook may be null; the remaining fields of the hooks keep their defaults.
    static void InstallHooks(void (*listUpdate)(), void (*cameraRelease)(RenderSurfaceHandle, RenderSurfaceHandle))
    {
        DisplayManagerHooks hooks;
        hooks.updateDisplayListForScripts = listUpdate;
        hooks.releaseCameraTargetsOfSurface = cameraRelease;
        SetDisplayManagerHooks(hooks);
    }
    // A second screen with its surface made (as a script's first query does).
    Screen* ConnectWithSurface(int width, int height)
    {
        Screen* screen = ConnectScreen(width, height);
        int w = 0, h = 0;
        // The extents query builds the view and surface, which the disconnect then has to release.
        EXPECT_TRUE(GetDisplayExtents(screen, w, h));
        return screen;
    }
};
} // namespace

TEST_F(ScreenNoticeHooks, DisplayListHookDisconnectingTheSameScreenAgainIsRefusedOnce)
{
    Screen* second = ConnectWithSurface(40, 30);
    InstallHooks(&DisconnectAgainOnListUpdate, nullptr);
    g_ScreenToDisconnect = second;
    // The outer disconnect sends one list notice. The hook's second disconnect of the same screen
    // adds no notice, and the display count drops only once, to the main display alone.
    EXPECT_TRUE(DisconnectScreen(second));
    EXPECT_EQ(1, g_ListUpdates);
    EXPECT_EQ(1, DisplayManager::Instance()->DisplayCount());
    EXPECT_EQ(1u, GetScreens().size());
}

TEST_F(ScreenNoticeHooks, CameraHookConnectingAnotherScreenKeepsTheDisplayList)
{
    Screen* second = ConnectWithSurface(40, 30);
    // The hook connects a new screen while the second screen's camera targets are being released.
    InstallHooks(&CountListUpdate, &ConnectAnotherOnCameraRelease);
    EXPECT_TRUE(DisconnectScreen(second));
    EXPECT_EQ(1, g_CameraReleases);
    ASSERT_NE(nullptr, g_ScreenConnectedByHook);
    DisplayManager* manager = DisplayManager::Instance();
    // The main display plus the screen made by the hook. The disconnected screen must be gone, and
    // the main display must still be found by its screen.
    EXPECT_EQ(2, manager->DisplayCount());
    EXPECT_TRUE(IsDisplayAvailable(g_ScreenConnectedByHook));
    EXPECT_FALSE(IsDisplayAvailable(second));
    EXPECT_EQ(manager->Display(GetMainScreen()), manager->MainDisplay());
    EXPECT_TRUE(DisconnectScreen(g_ScreenConnectedByHook));
    EXPECT_EQ(1, manager->DisplayCount());
}

TEST_F(ScreenNoticeHooks, CameraHookDisconnectingTheSameScreenAgainReleasesOnce)
{
    Screen* second = ConnectWithSurface(40, 30);
    InstallHooks(&CountListUpdate, &DisconnectAgainOnCameraRelease);
    g_ScreenToDisconnect = second;
    // The nested disconnect of a screen that is already being disconnected must not release its
    // cameras or update the list a second time.
    EXPECT_TRUE(DisconnectScreen(second));
    EXPECT_EQ(1, g_CameraReleases);
    EXPECT_EQ(1, g_ListUpdates);
    EXPECT_EQ(1, DisplayManager::Instance()->DisplayCount());
}

TEST_F(ScreenNoticeHooks, DisplayListHookAskingForAResolutionAppliesAfterThePresent)
{
    Screen* second = ConnectWithSurface(40, 30);
    struct Ask
    {
        // Each list notice asks for 10 by 10 on every screen but the main one, including a screen
        // just connected.
        static void OnUpdate()
        {
            ++g_ListUpdates;
            for (Screen* screen : GetScreens())
                if (!screen->isMain)
                    SetDisplayRenderingResolution(screen, 10, 10);
        }
    };
    InstallHooks(&Ask::OnUpdate, nullptr);
    // Connecting the third screen fires the notice inside ConnectScreen, so the request for it is
    // made before ConnectScreen returns.
    Screen* third = ConnectScreen(20, 20);
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(3, DisplayManager::Instance()->DisplayCount());
    // Both requests take effect only through this present.
    PresentOtherDisplays();
    DisplayManager* manager = DisplayManager::Instance();
    EXPECT_EQ(10u, manager->Display(second)->surface.targetW);
    EXPECT_EQ(10u, manager->Display(third)->surface.targetW);
    EXPECT_EQ(surface->context, GLContext::GetCurrent());
    // After presenting, the main context is current again with its own framebuffer as the default.
    EXPECT_EQ(GetDefaultFramebufferGLName(), surface->systemFB);
}

TEST_F(ScreenNoticeHooks, ScreenDisconnectedByItsOwnConnectNoticeIsNotHandedBack)
{
    struct DisconnectNewest
    {
        static void OnUpdate()
        {
            // Disconnects the last screen in the list whenever there is more than the main one.
            ++g_ListUpdates;
            if (GetScreens().size() > 1)
                DisconnectScreen(GetScreens().back());
        }
    };
    InstallHooks(&DisconnectNewest::OnUpdate, nullptr);
    // The connect's own notice disconnects the new screen, so ConnectScreen returns null. The
    // nested disconnect sends the second notice.
    EXPECT_EQ(nullptr, ConnectScreen(40, 30));
    EXPECT_EQ(2, g_ListUpdates);
    EXPECT_EQ(1, DisplayManager::Instance()->DisplayCount());
    EXPECT_EQ(1u, GetScreens().size());
}

TEST_F(MainDisplaySurface, ResolutionAskedForDuringThePresentAppliesAfterIt)
{
    // A static local, because the local struct's static functions cannot capture a local variable.
    static int captures;
    struct Hooks
    {
        // Always true, so the capture runs during the present below.
        static bool Requested() { return true; }
        static void Capture()
        {
            ++captures;
            SetDisplayRenderingResolution(GetMainScreen(), 48, 32);
        }
    };
    captures = 0;
    ScreenshotHooks hooks;
    hooks.isScreenshotRequested = &Hooks::Requested;
    hooks.capturePendingScreenshot = &Hooks::Capture;
    SetScreenshotHooks(hooks);
    // Renders at 24 by 24 wide by 16 high, so the pending request differs from the size in use.
    ASSERT_TRUE(screen->SetResolutionImmediate(24, 16, true, 60));
    RecreateGLESSurfaceIfNeeded();
    ConsoleCapture capture;
    ClearAndPresent(1.0f, 0.0f, 0.0f);
    SetScreenshotHooks(ScreenshotHooks());
    EXPECT_EQ(1, captures);
    // The request is logged as soon as it is made.
    EXPECT_TRUE(ConsoleCapture::Contains("Requesting Resolution: 48x32"));
    ExpectPixel(FramePixel(kScreenW - 1, kScreenH - 1), 255, 0, 0, "the frame presented around the request");
    // The rendering width stays 24 until the request is applied and the surface recreated.
    EXPECT_EQ(24u, surface->targetW);
    // Applying the request and then recreating brings the surface to 48 by 32.
    screen->ApplyRequestedResolution();
    RecreateGLESSurfaceIfNeeded();
    EXPECT_EQ(48u, surface->targetW);
    EXPECT_EQ(32u, surface->targetH);
    EXPECT_FALSE(ConsoleCapture::Contains("OpenGLES error")) << ConsoleCapture::Joined();
}

TEST_F(ScreenNoticeHooks, ScreenAboveTheRenderbufferLimitIsNeverPresentedWhateverItsRenderingSize)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    ConsoleCapture capture;
    // One pixel wider than the largest renderbuffer the GL allows, so this screen's own
    // framebuffer can never be complete.
    Screen* second = ConnectWithSurface(largest + 1, 4);
    DisplayConnection* connection = DisplayManager::Instance()->Display(second);
    ASSERT_NE(nullptr, connection);
    EXPECT_FALSE(connection->surface.systemFramebufferComplete);
    // Presenting with an incomplete screen framebuffer must be skipped.
    PresentOtherDisplays();
    // A rendering size the GL can have makes a sound target, but the screen's own framebuffer stays unusable: the
    // frames are still not presented, and nothing is drawn into that framebuffer.
    SetDisplayRenderingResolution(second, 4, 4);
    PresentOtherDisplays();
    EXPECT_NE(0u, connection->surface.targetFB);
    EXPECT_FALSE(connection->surface.systemFramebufferComplete);
    // Messages from the resize are dropped, so only what the next two presents print is counted.
    capture.Clear();
    PresentOtherDisplays();
    PresentOtherDisplays();
    // None of the four presents reached the view.
    EXPECT_EQ(0, connection->view->GetPresentCount());
    EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();
    EXPECT_EQ(surface->context, GLContext::GetCurrent());
    EXPECT_TRUE(DisconnectScreen(second));
}
