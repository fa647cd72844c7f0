// The graphics device as the engine's frame sees it: frame begin, end and present, device-lost state and its
// recovery, cached state, frame statistics, read-back. One process-wide device, made by the shell after the engine
// without graphics has started and deleted at shut-down. The null device (NullGfxDevice.h) renders nothing and is
// always valid. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/RenderSurface.h"

class GfxDevice
{
  public:
    virtual ~GfxDevice() = default;

    // Sets the inside-frame flag and prepares the frame buffer.
    virtual void BeginFrame() { m_InsideFrame = true; }
    // Clears the inside-frame flag.
    virtual void EndFrame() { m_InsideFrame = false; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    // Presents the finished frame through the platform layer.
    virtual void PresentFrame() = 0;
    // Waits until all rendering has finished.
    virtual void FinishRendering() = 0;

    // False while the device cannot render (device lost).
    virtual bool IsValidState() = 0;
    // Tries to recover an invalid device; true when rendering may go on.
    virtual bool HandleInvalidState() = 0;
    // Forgets every cached piece of device state (after a level load).
    virtual void InvalidateState() = 0;

    // Zeroes the per-frame draw statistics.
    virtual void ResetFrameStats() = 0;
    // Reads the frame buffer as 8-bit RGBA into `rgba` (width * height * 4 bytes); false when it cannot.
    virtual bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba) = 0;
    // Whether read-back images come out upside down (handed on as a vertical flip).
    virtual int GetFlipFlag() const { return 0; }

    // Surfaces made by the platform (a display's colour and depth buffers): a new record, or `existing` updated in
    // place so that cameras holding the handle see the new buffer. Destroying takes null.
    virtual RenderSurfaceHandle RegisterNativeColorSurface(RenderSurfaceHandle existing,
                                                           const NativeRenderSurfaceDesc& desc);
    virtual RenderSurfaceHandle RegisterNativeDepthSurface(RenderSurfaceHandle existing,
                                                           const NativeRenderSurfaceDesc& desc);
    virtual void DestroyRenderSurface(RenderSurfaceHandle surface);
    // Registered surfaces alive, and how many registrations (new or update) were made.
    int GetNativeSurfaceCount() const { return m_NativeSurfaceCount; }
    int GetNativeSurfaceRegistrations() const { return m_NativeSurfaceRegistrations; }

    // Render textures of non-power-of-two size.
    bool SupportsNPOTRenderTextures() const { return m_NPOTRenderTextures; }
    void SetSupportsNPOTRenderTextures(bool value) { m_NPOTRenderTextures = value; }
    // GL_MAX_RENDERBUFFER_SIZE of the context the device draws with; 0 while unknown.
    int GetMaxRenderbufferSize() const { return m_MaxRenderbufferSize; }
    void SetMaxRenderbufferSize(int size) { m_MaxRenderbufferSize = size; }

  protected:
    RenderSurfaceHandle RegisterNativeSurface(RenderSurfaceHandle existing, const NativeRenderSurfaceDesc& desc,
                                              bool colour);

    bool m_InsideFrame = false;
    bool m_NPOTRenderTextures = true;
    int m_MaxRenderbufferSize = 0;
    int m_NativeSurfaceCount = 0;
    int m_NativeSurfaceRegistrations = 0;
};

// The device, or null before one is made and after DestroyGfxDevice.
GfxDevice* GetGfxDevicePtr();
// The device; callers that may run without one use GetGfxDevicePtr or IsGfxDeviceCreated.
GfxDevice& GetGfxDevice();
bool IsGfxDeviceCreated();
// Takes ownership of the device, deleting one installed before.
void SetGfxDevice(GfxDevice* device);
// Deletes the device.
void DestroyGfxDevice();

// The platform's present of the main display, called by the device's PresentFrame; null presents nothing.
typedef void PlatformPresentFunction();
void SetPlatformPresentFunction(PlatformPresentFunction* function);
void CallPlatformPresent();
