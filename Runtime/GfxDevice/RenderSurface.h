// The device's records of render surfaces made outside it: the colour and depth buffers of a display's rendering
// surface, registered by their GL names so that cameras can render into them, and the framebuffer the device binds
// whenever it returns to the back buffer. Main thread only.
#pragma once

struct RenderSurfaceBase
{
    // The GL texture or renderbuffer name.
    unsigned glName = 0;
    int width = 0;
    int height = 0;
    bool colour = true;
    // The colour buffer is a texture (else a renderbuffer).
    bool isTexture = false;
    // 32-bit colour, or 24-bit depth.
    bool highPrecision = false;
};
typedef RenderSurfaceBase* RenderSurfaceHandle;

// What a display surface registers.
struct NativeRenderSurfaceDesc
{
    unsigned glName = 0;
    int width = 0;
    int height = 0;
    bool isTexture = false;
    bool highPrecision = false;
};

// The engine default framebuffer: bound by the device when it returns to the back buffer; set by the platform
// whenever it binds a display surface's framebuffer.
void SetDefaultFramebufferGLName(unsigned framebuffer);
unsigned GetDefaultFramebufferGLName();
