// The main display's life in the player: start, first set-up, rebuilds, frame start, present.
#include "Classes/MainDisplay.h"

#include <GLES2/gl2.h>

#include "Classes/CorvaneRenderingSurface.h"
#include "Classes/DisplayManager.h"
#include "Platform/UIKit/Screen.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Rendering/ScreenManager.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/iPhone/ScreenManagerIPhone.h"

namespace
{
// Main thread only.
bool g_SurfaceSetUp = false;
// Set by SetMainViewNeedsRecreate so the next RecreateGLESSurfaceIfNeeded rebuilds even when every
// setting matches the surface; cleared by RecreateGLESSurface and StopMainDisplay.
bool g_NeedsRecreate = false;
// While true, each rebuild runs one PlayerLoop on the new framebuffer with presents suppressed.
bool g_EngineStarted = false;
// PresentMainDisplay returns without presenting while this is true.
bool g_PresentSuppressed = false;
// A dark slate blue: far from black and white, and each channel distinct.
const float kShellClearColor[4] = {0.2f, 0.3f, 0.5f, 1.0f};

// Looked up through the display manager on every call rather than kept, so no pointer is held
// across StopMainDisplay's DisplayManager::Destroy.
DisplayConnection* MainConnection()
{
    return DisplayManager::Instance()->MainDisplay();
}

// The parameters the engine asks for.
RenderingSurfaceParams EngineSurfaceParams()
{
    RenderingSurfaceParams params;
    // With no screen manager the size is 0 by 0, which RecreateGLESSurfaceIfNeeded reads as "use
    // the surface's system size".
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        params.renderW = screen->GetWidth();
        params.renderH = screen->GetHeight();
    }
    else
    {
        params.renderW = params.renderH = 0;
    }
    int antiAliasing = 0;
    if (const QualitySettings* quality = GetQualitySettingsPtr())
        antiAliasing = quality->GetCurrent().antiAliasing;
    // The quality setting is clamped to 0..4: for example -1 gives 0, 2 stays 2 and 8 gives 4.
    params.msaaSampleCount = antiAliasing < 0 ? 0 : (antiAliasing > 4 ? 4 : antiAliasing);
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // Without player settings, both 32-bit colour and 24-bit depth are requested.
    params.use32bitColor = settings == nullptr || settings->use32BitDisplayBuffer;
    params.use24bitDepth = settings == nullptr || settings->use24BitDepthBuffer;
    params.useCVTextureCache = false;
    return params;
}

// These wrappers turn ScreenManager methods into plain functions for the player loop's hook table;
// each does nothing, or returns 0, while no screen manager exists.
void CallSetCursorInsideWindow(bool inside)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetCursorInsideWindow(inside);
}

void CallSetAllowCursorLock(bool allow)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetAllowCursorLock(allow);
}

int CallGetScreenWidth()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetWidth() : 0;
}

int CallGetScreenHeight()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}

void CallApplyRequestedResolution()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->ApplyRequestedResolution();
}
} // namespace

bool StartMainDisplay(const DisplayBackendSettings& settings, std::string& error)
{
    // Stopping first means a second start tears down the previous back end, displays and flags
    // instead of stacking on them.
    StopMainDisplay();
    if (!OpenDisplayBackend(settings, error))
        return false;
    CreateMainScreen();
    DisplayManager::Initialize();
    DisplayConnection* main = MainConnection();
    main->CreateView(true, true);
    // Each failure after the back end opened calls StopMainDisplay, so a false return leaves
    // nothing half open.
    if (main->view == nullptr)
    {
        error = "the main display's view could not be made";
        StopMainDisplay();
        return false;
    }
    main->view->SetFrameFolder(settings.frameFolder);
    main->CreateContext(nullptr);
    // The context must also become current, because callers issue GL calls right after a
    // successful start.
    if (main->surface.context == nullptr || !main->surface.context->MakeCurrent())
    {
        error = "the main display has no OpenGL ES 2.0 context";
        StopMainDisplay();
        return false;
    }
    // The present hook is installed only once everything above succeeded.
    SetPlatformPresentFunction(&PresentMainDisplay);
    return true;
}

void StopMainDisplay()
{
    // The hook is cleared first, so no present reaches displays that are being destroyed.
    SetPlatformPresentFunction(nullptr);
    DisplayManager::Destroy();
    DestroyScreens();
    CloseDisplayBackend();
    // The flags are reset so that, after a later start, InitRenderingSurface has to run again
    // before rebuilds do anything.
    g_SurfaceSetUp = false;
    g_NeedsRecreate = false;
    g_EngineStarted = false;
    g_PresentSuppressed = false;
}

bool GetMainDisplayContext(GLContext*& context, int& width, int& height, int& apiVersion)
{
    // The back end is checked before the display manager is touched.
    if (!IsDisplayBackendOpen())
        return false;
    DisplayConnection* main = MainConnection();
    if (main == nullptr || main->surface.context == nullptr)
        return false;
    context = main->surface.context;
    width = main->view->GetWidth();
    height = main->view->GetHeight();
    apiVersion = context->GetAPIVersion();
    return true;
}

CorvaneRenderingSurface* GetMainDisplaySurface()
{
    if (!IsDisplayBackendOpen())
        return nullptr;
    DisplayConnection* main = MainConnection();
    return main != nullptr ? &main->surface : nullptr;
}

DisplayLayer* GetMainDisplayLayer()
{
    if (!IsDisplayBackendOpen())
        return nullptr;
    DisplayConnection* main = MainConnection();
    return main != nullptr ? main->view : nullptr;
}

void InitRenderingSurface()
{
    // Without a context this returns and g_SurfaceSetUp stays false, so every later rebuild call
    // does nothing.
    DisplayConnection* main = IsDisplayBackendOpen() ? MainConnection() : nullptr;
    if (main == nullptr || main->surface.context == nullptr)
        return;
    // The context is made current before reading extensions, since those queries go to the current
    // context.
    main->surface.context->MakeCurrent();
    ReadRenderingSurfaceExtensions();
    // The flag is set before the rebuild because RecreateGLESSurface returns early without it.
    g_SurfaceSetUp = true;
    // The application delegate's render-delegate notices come with the render delegate.
    RecreateGLESSurface();
    // Once the rebuild has sized the surface, it is registered for screenshots, its default
    // framebuffer is bound and the viewport covers its target size.
    main->surface.allowScreenshot = true;
    SetScreenshotSurface(&main->surface);
    BindDefaultFramebuffer(main->surface);
    GLES_CHK(glViewport(0, 0, GLsizei(main->surface.targetW), GLsizei(main->surface.targetH)));
}

void RecreateGLESSurface()
{
    if (!g_SurfaceSetUp)
        return;
    DisplayConnection* main = MainConnection();
    if (main == nullptr)
        return;
    main->RecreateSurface(EngineSurfaceParams());
    if (g_EngineStarted)
    {
        // The new framebuffer gets one frame before presents resume, as the first frame after start does.
        BindDefaultFramebuffer(main->surface);
        // The suppression brackets exactly one PlayerLoop, so the frame drawn into the new
        // framebuffer is not presented; FinishRendering then completes that frame's work on the
        // device.
        SetMainDisplayPresentSuppressed(true);
        PlayerLoop();
        SetMainDisplayPresentSuppressed(false);
        if (GfxDevice* device = GetGfxDevicePtr())
            device->FinishRendering();
    }
    // Clearing the mark here keeps RecreateGLESSurfaceIfNeeded from rebuilding again for the same
    // request.
    g_NeedsRecreate = false;
}

void RecreateGLESSurfaceIfNeeded()
{
    if (!g_SurfaceSetUp)
        return;
    DisplayConnection* main = MainConnection();
    if (main == nullptr)
        return;
    const RenderingSurfaceParams params = EngineSurfaceParams();
    const CorvaneRenderingSurface& surface = main->surface;
    // A size of 0 (no screen manager) falls back to the system size; if the screen manager reports
    // 1136x640 and the target is already 1136x640 with the same formats, no rebuild happens.
    const unsigned wantW = params.renderW > 0 ? unsigned(params.renderW) : surface.systemW;
    const unsigned wantH = params.renderH > 0 ? unsigned(params.renderH) : surface.systemH;
    const bool differs = params.use32bitColor != surface.use32bitColor ||
                         params.use24bitDepth != surface.use24bitDepth || wantW != surface.targetW ||
                         wantH != surface.targetH ||
                         (GetRenderingSurfaceExtensions().multisample && params.msaaSampleCount != surface.msaaSamples);
    if (differs || g_NeedsRecreate)
        RecreateGLESSurface();
}

void SetMainViewNeedsRecreate()
{
    g_NeedsRecreate = true;
}

void SetEngineStartedForDisplay(bool started)
{
    g_EngineStarted = started;
}

void BeginMainDisplayFrame()
{
    CorvaneRenderingSurface* surface = GetMainDisplaySurface();
    if (surface == nullptr || surface->context == nullptr)
        return;
    surface->context->MakeCurrent();
    BindDefaultFramebuffer(*surface);
    GLES_CHK(glViewport(0, 0, GLsizei(surface->targetW), GLsizei(surface->targetH)));
    GLES_CHK(glClearColor(kShellClearColor[0], kShellClearColor[1], kShellClearColor[2], kShellClearColor[3]));
    // Depth is cleared as well as colour, so the new frame starts from an empty depth buffer.
    GLES_CHK(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

void GetShellClearColor(float rgba[4])
{
    for (int i = 0; i < 4; ++i)
        rgba[i] = kShellClearColor[i];
}

// Installed as the platform present function by StartMainDisplay; it also returns early once the
// back end is closed.
void PresentMainDisplay()
{
    if (g_PresentSuppressed || !IsDisplayBackendOpen())
        return;
    if (DisplayConnection* main = MainConnection())
        main->Present();
}

void SetMainDisplayPresentSuppressed(bool suppressed)
{
    g_PresentSuppressed = suppressed;
}

void PresentOtherDisplays()
{
    if (!IsDisplayBackendOpen())
        return;
    DisplayManager::Instance()->PresentAllButMain();
    if (CorvaneRenderingSurface* surface = GetMainDisplaySurface())
    {
        // The main context is made current again and its framebuffer rebound, so GL calls that
        // follow go to the main surface whatever the other presents left bound.
        if (surface->context != nullptr && surface->context->MakeCurrent())
            BindDefaultFramebuffer(*surface);
    }
}

// Only fills the hook table; the player loop decides when each hook runs.
void InstallScreenManagerHooks()
{
    PlayerLoopSubsystemHooks& hooks = GetPlayerLoopSubsystemHooks();
    hooks.createEngineServices = &ScreenManagerIPhone::Create;
    hooks.destroyEngineServices = &ScreenManagerIPhone::Destroy;
    hooks.setCursorInsideWindow = &CallSetCursorInsideWindow;
    hooks.setAllowCursorLock = &CallSetAllowCursorLock;
    hooks.getScreenWidth = &CallGetScreenWidth;
    hooks.getScreenHeight = &CallGetScreenHeight;
    hooks.applyRequestedResolution = &CallApplyRequestedResolution;
}
