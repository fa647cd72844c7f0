// A display's rendering surface: its GL context, the system framebuffer whose colour is the layer's drawable, and
// the target (lower rendering size or video texture cache), multisample and depth buffers built around it; the
// rebuild from surface parameters, the framebuffer the engine draws into, and the present steps before the layer
// shows the frame. Every GL call is followed by CheckGLESError. Main thread only.
#pragma once

#include "Runtime/GfxDevice/RenderSurface.h"

class DisplayLayer;
class GLContext;
struct VideoTextureCache;
struct VideoCacheTexture;
struct VideoPixelBuffer;

// Prints "OpenGLES error 0x%04X in %s:%i\n" when glGetError reports one; drawing goes on.
void CheckGLESError(const char* file, int line);
#define GLES_CHK(call)                                                                                                 \
    do                                                                                                                 \
    {                                                                                                                  \
        call;                                                                                                          \
        CheckGLESError(__FILE__, __LINE__);                                                                            \
    } while (0)

struct RenderingSurfaceParams
{
    // 0 or 1: none.
    int msaaSampleCount = 0;
    // 0 or less: the display's own size.
    int renderW = 0;
    int renderH = 0;
    bool use32bitColor = true;
    bool use24bitDepth = true;
    bool useCVTextureCache = false;
};

struct CorvaneRenderingSurface
{
    DisplayLayer* layer = nullptr;
    GLContext* context = nullptr;
    VideoTextureCache* cvTextureCache = nullptr;
    VideoCacheTexture* cvTextureCacheTexture = nullptr;
    VideoPixelBuffer* cvPixelBuffer = nullptr;
    RenderSurfaceHandle corvaneColorBuffer = nullptr;
    RenderSurfaceHandle corvaneDepthBuffer = nullptr;
    unsigned systemFB = 0;
    unsigned systemColorRB = 0;
    unsigned targetFB = 0;
    unsigned targetColorRT = 0;
    unsigned msaaFB = 0;
    unsigned msaaColorRB = 0;
    unsigned depthRB = 0;
    unsigned systemW = 0;
    unsigned systemH = 0;
    unsigned targetW = 0;
    unsigned targetH = 0;
    unsigned colorFormat = 0;
    unsigned depthFormat = 0;
    int msaaSamples = 0;
    bool use32bitColor = false;
    bool use24bitDepth = false;
    bool allowScreenshot = false;
    bool useCVTextureCache = false;

    // Ours. The system buffers exist (a window's system framebuffer is 0, so the name cannot tell).
    bool hasSystemBuffers = false;
    // The framebuffer the engine draws into was complete after the last rebuild. An incomplete one is reported
    // once per rebuild and never presented.
    bool framebufferComplete = true;
    // The system framebuffer was complete at the last check (nothing is presented otherwise).
    bool systemFramebufferComplete = true;
    // The shell's textured-quad program of the scaling blit, made on the first blit.
    unsigned blitProgram = 0;
};

// The extension flags the surfaces follow, read from the current context by ReadRenderingSurfaceExtensions (the
// main surface's first set-up). Tests may set them to reach the paths this GL lacks.
struct RenderingSurfaceExtensions
{
    bool discardFramebuffer = false;
    bool multisample = false;
    bool packedDepthStencil = false;
};
void ReadRenderingSurfaceExtensions();
RenderingSurfaceExtensions& GetRenderingSurfaceExtensions();

// Makes the surface's context on the layer (sharing `share` when given); nothing when it has one.
bool CreateSurfaceContext(CorvaneRenderingSurface& surface, DisplayLayer* layer, GLContext* share);
// Rebuilds what the parameters change; true when anything was rebuilt. The surface needs a context.
bool RecreateSurface(CorvaneRenderingSurface& surface, const RenderingSurfaceParams& params);
// Deletes every buffer, the render-surface records and the context.
void DestroySurface(CorvaneRenderingSurface& surface);

// The multisample framebuffer, else the target, else the system framebuffer: bound, and remembered as the engine
// default framebuffer.
void BindDefaultFramebuffer(CorvaneRenderingSurface& surface);
unsigned GetDefaultFramebufferOf(const CorvaneRenderingSurface& surface);
// Resolve, screenshot, scaling blit and discard; the layer's present follows (the display's job). `mainContext`
// is the main display's context.
void PresentSurface(CorvaneRenderingSurface& surface, GLContext* mainContext);
// The target texture drawn over the whole system framebuffer (bound by the caller) with the shell's own textured
// quad; the render window rectangle is kept.
void BlitToLowerResolution(unsigned targetTexture, unsigned renderW, unsigned renderH, unsigned systemW,
                           unsigned systemH);

// The surface a pending screenshot is taken from (the main one once set up); null for none.
void SetScreenshotSurface(CorvaneRenderingSurface* surface);
// The screenshot subsystem's capture: called with the surface's framebuffer bound when a
// screenshot is pending. Null: no screenshots.
struct ScreenshotHooks
{
    bool (*isScreenshotRequested)() = nullptr;
    void (*capturePendingScreenshot)() = nullptr;
};
void SetScreenshotHooks(const ScreenshotHooks& hooks);
