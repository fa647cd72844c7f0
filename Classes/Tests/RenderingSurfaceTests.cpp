// The main display's rendering surface on the headless back end (llvmpipe): which buffers each rendering size
// makes, the scaled present of a smaller rendering size, rebuilds that change nothing, the incomplete-framebuffer
// fallback, the GL error report, the frame that is not presented after a rebuild, and the PNG of a present.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Classes/CorvaneRenderingSurface.h"
#include "Classes/DisplayManager.h"
#include "Classes/MainDisplay.h"
#include "Classes/Tests/MainDisplayFixture.h"
#include "Platform/UIKit/Screen.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Rendering/ScreenManager.h"
#include "Runtime/Testing/ConsoleCapture.h"
#include "Runtime/iPhone/ScreenManagerIPhone.h"

TEST_F(MainDisplaySurface, ScreenSizeGivesOnlyTheSystemFramebufferAndTheDepthBuffer)
{
    // At the screen's size only the system framebuffer with its colour and depth renderbuffers
    // exists. No target and no multisample buffers are made.
    EXPECT_NE(0u, surface->systemFB);
    EXPECT_NE(0u, surface->systemColorRB);
    EXPECT_NE(0u, surface->depthRB);
    EXPECT_EQ(0u, surface->targetFB);
    EXPECT_EQ(0u, surface->targetColorRT);
    EXPECT_EQ(0u, surface->msaaFB);
    EXPECT_EQ(0u, surface->msaaColorRB);
    // This GL has no multisample extension: the count is forced to 0.
    EXPECT_EQ(0, surface->msaaSamples);
    EXPECT_EQ(unsigned(kScreenW), surface->targetW);
    // Here the default framebuffer name the engine binds is the system framebuffer.
    EXPECT_EQ(GetDefaultFramebufferGLName(), surface->systemFB);
    ASSERT_NE(nullptr, surface->corvaneColorBuffer);
    // The engine's colour buffer wraps the system renderbuffer, not a texture.
    EXPECT_EQ(surface->systemColorRB, surface->corvaneColorBuffer->glName);
    EXPECT_FALSE(surface->corvaneColorBuffer->isTexture);
    EXPECT_EQ(surface->depthRB, surface->corvaneDepthBuffer->glName);
    EXPECT_TRUE(surface->framebufferComplete);

    ClearAndPresent(0.3f, 0.6f, 0.9f);
    EXPECT_EQ(1, GetMainDisplayLayer()->GetPresentCount());
    ExpectPixel(FramePixel(0, 0), 76, 153, 229, "corner");
    ExpectPixel(FramePixel(kScreenW - 1, kScreenH - 1), 76, 153, 229, "opposite corner");
}

TEST_F(MainDisplaySurface, SmallerRenderingSizeDrawsIntoTheTargetAndPresentsItScaled)
{
    // 48 by 32 is smaller than the screen, so a separate target is made and the default
    // framebuffer name moves to it.
    ASSERT_TRUE(screen->SetResolutionImmediate(48, 32, true, 60));
    RecreateGLESSurfaceIfNeeded();
    ASSERT_NE(0u, surface->targetFB);
    ASSERT_NE(0u, surface->targetColorRT);
    EXPECT_EQ(48u, surface->targetW);
    EXPECT_EQ(32u, surface->targetH);
    EXPECT_EQ(unsigned(kScreenW), surface->systemW);
    EXPECT_EQ(GetDefaultFramebufferGLName(), surface->targetFB);
    EXPECT_TRUE(surface->corvaneColorBuffer->isTexture);
    EXPECT_EQ(surface->targetColorRT, surface->corvaneColorBuffer->glName);

    // Left half of the rendering red, right half green: at present the halves cover the halves of the screen.
    BindDefaultFramebuffer(*surface);
    // The viewport covers the whole 48 by 32 target. The scissor limits the two clears to columns
    // 0 to 23 and then 24 to 47.
    glViewport(0, 0, 48, 32);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 24, 32);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(24, 0, 24, 32);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // The present scales the target up to the screen.
    GetGfxDevice().PresentFrame();

    ASSERT_EQ(kScreenW, GetMainDisplayLayer()->GetFrameWidth());
    ExpectPixel(FramePixel(5, 10), 255, 0, 0, "left quarter");
    ExpectPixel(FramePixel(40, 60), 255, 0, 0, "left of the middle");
    ExpectPixel(FramePixel(56, 3), 0, 255, 0, "right of the middle");
    ExpectPixel(FramePixel(95, 63), 0, 255, 0, "far corner");
}

TEST_F(MainDisplaySurface, RebuildWithUnchangedParametersKeepsEveryName)
{
    ASSERT_TRUE(screen->SetResolutionImmediate(48, 32, true, 60));
    RecreateGLESSurfaceIfNeeded();
    // A copy of the surface, so the names can be compared after the rebuild.
    const CorvaneRenderingSurface before = *surface;
    const int registrations = GetGfxDevice().GetNativeSurfaceRegistrations();
    RenderingSurfaceParams params;
    params.renderW = 48;
    params.renderH = 32;
    // The same size as already applied, so the rebuild returns false and must change no name and
    // no registration.
    EXPECT_FALSE(RecreateSurface(*surface, params));
    EXPECT_EQ(before.systemFB, surface->systemFB);
    EXPECT_EQ(before.systemColorRB, surface->systemColorRB);
    EXPECT_EQ(before.targetFB, surface->targetFB);
    EXPECT_EQ(before.targetColorRT, surface->targetColorRT);
    EXPECT_EQ(before.depthRB, surface->depthRB);
    EXPECT_EQ(registrations, GetGfxDevice().GetNativeSurfaceRegistrations());
    // The colour format alone: the depth buffer hanging on the rebuilt framebuffer is made again with it.
    params.renderW = params.renderH = 0;
    // First back to the screen size, so that the next call changes only the colour format.
    ASSERT_TRUE(RecreateSurface(*surface, params));
    params.use32bitColor = false;
    ASSERT_TRUE(RecreateSurface(*surface, params));
    // The depth buffer must be made again, and it must be the one attached to the rebuilt
    // framebuffer, which the attachment query reads.
    EXPECT_NE(0u, surface->depthRB);
    BindDefaultFramebuffer(*surface);
    GLint attached = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &attached);
    EXPECT_EQ(GLint(surface->depthRB), attached);
    EXPECT_TRUE(surface->framebufferComplete);
}

TEST_F(MainDisplaySurface, IncompleteTargetIsReportedOnceAndRenderingFallsBackToTheScreen)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    RenderingSurfaceParams params;
    // Twice the largest texture side cannot be a texture, so the target cannot be complete.
    params.renderW = largest * 2;
    params.renderH = 16;
    ConsoleCapture capture;
    RecreateSurface(*surface, params);
    EXPECT_EQ(1, ConsoleCapture::Count("Rendering surface: the framebuffer is incomplete"));
    EXPECT_FALSE(surface->framebufferComplete);
    // The fallback has no target, uses the screen's width and height and the system colour
    // renderbuffer, and gets a depth buffer of the screen's width.
    EXPECT_EQ(0u, surface->targetFB);
    EXPECT_EQ(unsigned(kScreenW), surface->targetW);
    EXPECT_EQ(unsigned(kScreenH), surface->targetH);
    EXPECT_EQ(surface->systemColorRB, surface->corvaneColorBuffer->glName);
    EXPECT_EQ(kScreenW, surface->corvaneDepthBuffer->width);
    BindDefaultFramebuffer(*surface);
    // The framebuffer rendering falls back to is itself complete.
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));
    // Asking again is not reported again; the frames still present.
    RecreateSurface(*surface, params);
    EXPECT_EQ(1, ConsoleCapture::Count("Rendering surface: the framebuffer is incomplete"));
    ClearAndPresent(0.0f, 0.0f, 1.0f);
    ExpectPixel(FramePixel(1, 1), 0, 0, 255, "after the fallback");
    // A sound size succeeds and clears the fault.
    params.renderW = 48;
    params.renderH = 32;
    RecreateSurface(*surface, params);
    EXPECT_TRUE(surface->framebufferComplete);
    EXPECT_NE(0u, surface->targetFB);
}

TEST_F(MainDisplaySurface, GLErrorIsPrintedWithFileAndLineAndDrawingGoesOn)
{
    ConsoleCapture capture;
    // glEnable does not accept this enum, so the GL records GL_INVALID_ENUM, whose value 0x0500
    // the message prints.
    glEnable(0x1234);
    // __LINE__ plus one is the line of the CheckGLESError call, the same number the message must
    // carry.
    const int line = __LINE__ + 1;
    CheckGLESError("RenderingSurfaceTests.cpp", line);
    char expected[128];
    snprintf(expected, sizeof(expected), "OpenGLES error 0x0500 in RenderingSurfaceTests.cpp:%i\n", line);
    EXPECT_TRUE(ConsoleCapture::Contains(expected)) << ConsoleCapture::Joined();
    // The error is only reported: clearing and presenting still work after it.
    ClearAndPresent(1.0f, 1.0f, 0.0f);
    ExpectPixel(FramePixel(3, 3), 255, 255, 0, "after the error");
}

TEST_F(MainDisplaySurface, OneFrameAfterARebuildIsNotPresented)
{
    // With the engine marked started, a rebuild runs one player frame, and that frame must not be
    // presented.
    SetEngineStartedForDisplay(true);
    const uint32_t framesBefore = GetPlayerFrameCount();
    ASSERT_TRUE(screen->SetResolutionImmediate(48, 32, true, 60));
    RecreateGLESSurfaceIfNeeded();
    // Exactly one frame ran during the rebuild, and nothing was presented.
    EXPECT_EQ(framesBefore + 1, GetPlayerFrameCount());
    EXPECT_EQ(0, GetMainDisplayLayer()->GetPresentCount());
    EXPECT_EQ(GetDefaultFramebufferGLName(), surface->targetFB);
    // Normal frames present again.
    ClearAndPresent(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(1, GetMainDisplayLayer()->GetPresentCount());
}

TEST_F(MainDisplaySurface, WrittenFrameHoldsTheClearColour)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("corvane-frames-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The folder is set only around the one present, then reset to the empty string.
    GetMainDisplayLayer()->SetFrameFolder(folder.string());
    ClearAndPresent(0.3f, 0.6f, 0.9f);
    GetMainDisplayLayer()->SetFrameFolder(std::string());
    // The first frame written is numbered 00000.
    const std::filesystem::path png = folder / "frame-00000.png";
    ASSERT_TRUE(std::filesystem::exists(png));
    // An independent reader: Python's zlib and struct decode the file and compare every pixel.
    const std::string script = std::string(CORVANE_SOURCE_DIR) + "/Classes/Tests/check_png.py";
    // The script receives the file, the expected width and height, and the RGBA every pixel must
    // hold. An exit status of 0 counts as a match.
    const std::string command = "python3 " + script + " " + png.string() + " " + std::to_string(kScreenW) + " " +
                                std::to_string(kScreenH) + " 76 153 229 255";
    EXPECT_EQ(0, std::system(command.c_str()));
    std::filesystem::remove_all(folder);
}

namespace
{
// Counters for the hooks below. They are namespace globals so that plain function pointers can
// reach them.
int g_DisplayListUpdates = 0;
int g_CameraReleases = 0;
void CountDisplayListUpdate()
{
    ++g_DisplayListUpdates;
}
// Counts only releases that pass both a colour and a depth handle.
void CountCameraRelease(RenderSurfaceHandle colour, RenderSurfaceHandle depth)
{
    if (colour != nullptr && depth != nullptr)
        ++g_CameraReleases;
}
} // namespace

TEST_F(MainDisplaySurface, SecondScreenConnectsGetsASurfaceWhenQueriedAndDisconnects)
{
    DisplayManagerHooks hooks;
    hooks.updateDisplayListForScripts = &CountDisplayListUpdate;
    hooks.releaseCameraTargetsOfSurface = &CountCameraRelease;
    SetDisplayManagerHooks(hooks);
    // Reset here because these globals keep their values between tests.
    g_DisplayListUpdates = g_CameraReleases = 0;

    DisplayManager* manager = DisplayManager::Instance();
    EXPECT_EQ(1, manager->DisplayCount());
    Screen* second = ConnectScreen(40, 30);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(2, manager->DisplayCount());
    // Connecting notifies scripts once.
    EXPECT_EQ(1, g_DisplayListUpdates);
    EXPECT_TRUE(IsDisplayAvailable(second));
    DisplayConnection* connection = manager->Display(second);
    ASSERT_NE(nullptr, connection);
    // No view or surface until a script asks.
    EXPECT_EQ(nullptr, connection->view);
    EXPECT_EQ(nullptr, connection->surface.context);

    int width = 0, height = 0;
    ASSERT_TRUE(GetDisplayExtents(second, width, height));
    EXPECT_EQ(40, width);
    EXPECT_EQ(30, height);
    // The query built the surface, so its system framebuffer now exists.
    EXPECT_NE(0u, connection->surface.systemFB);
    // The main display's context is current again, with its framebuffer bound.
    EXPECT_EQ(surface->context, GLContext::GetCurrent());
    EXPECT_EQ(GetDefaultFramebufferGLName(), surface->systemFB);

    // A rendering resolution on the second display applies after its next present.
    SetDisplayRenderingResolution(second, 20, 15);
    // The request only marks the surface for a rebuild; the size changes after the next present.
    EXPECT_TRUE(connection->needRecreateSurface);
    {
        // Makes the second display's context current for the magenta clear.
        GLContextScope scope(connection->surface.context);
        BindDefaultFramebuffer(connection->surface);
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    PresentOtherDisplays();
    // Only the second display presented; the main one did not.
    EXPECT_EQ(0, GetMainDisplayLayer()->GetPresentCount());
    EXPECT_EQ(1, connection->view->GetPresentCount());
    ExpectPixel(connection->view->GetFrameImage().data(), 255, 0, 255, "second display");
    EXPECT_FALSE(connection->needRecreateSurface);
    // After the present the 20 by 15 request has been applied and a target exists.
    EXPECT_EQ(20u, connection->surface.targetW);
    EXPECT_NE(0u, connection->surface.targetFB);
    EXPECT_EQ(surface->context, GLContext::GetCurrent());

    EXPECT_TRUE(DisconnectScreen(second));
    EXPECT_EQ(1, manager->DisplayCount());
    // The disconnect sends the second list notice and releases the camera targets with both
    // handles set.
    EXPECT_EQ(2, g_DisplayListUpdates);
    EXPECT_EQ(1, g_CameraReleases);
    EXPECT_FALSE(IsDisplayAvailable(second));
    // The main screen cannot be disconnected.
    EXPECT_FALSE(DisconnectScreen(GetMainScreen()));
    SetDisplayManagerHooks(DisplayManagerHooks());
}
