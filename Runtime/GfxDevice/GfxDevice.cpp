// The process-wide graphics device and the null device.
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstddef>

#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace
{
// Owns the installed device; SetGfxDevice deletes it when another is installed.
GfxDevice* g_Device = nullptr;
// Null until the platform sets one; CallPlatformPresent then does nothing.
PlatformPresentFunction* g_PlatformPresent = nullptr;
unsigned g_DefaultFramebuffer = 0;
} // namespace

GfxDevice* GetGfxDevicePtr()
{
    return g_Device;
}

GfxDevice& GetGfxDevice()
{
    // Dereferences without a check, so a device must already be installed.
    return *g_Device;
}

bool IsGfxDeviceCreated()
{
    return g_Device != nullptr;
}

void SetGfxDevice(GfxDevice* device)
{
    // Reinstalling the same pointer returns here, so the device being kept is never deleted.
    if (device == g_Device)
        return;
    delete g_Device;
    g_Device = device;
}

void DestroyGfxDevice()
{
    // Deletes the device and leaves null, after which GetGfxDevicePtr returns null.
    SetGfxDevice(nullptr);
}

bool NullGfxDevice::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba)
{
    (void)left;
    (void)bottom;
    // A null buffer or a non-positive size returns false without writing anything. Left and bottom
    // are unused because every pixel gets the same value.
    if (rgba == nullptr || width <= 0 || height <= 0)
        return false;
    // The product is taken in size_t so large sizes do not overflow int. For example, 4096 x 4096
    // gives 16777216 pixels, whose byte offsets reach 67108860.
    const size_t pixels = size_t(width) * size_t(height);
    for (size_t i = 0; i < pixels; ++i)
    {
        // Each pixel takes four bytes in R, G, B, A order; pixel 2 writes bytes 8 to 11 as 0, 0,
        // 0, 255.
        rgba[i * 4 + 0] = 0;
        rgba[i * 4 + 1] = 0;
        rgba[i * 4 + 2] = 0;
        rgba[i * 4 + 3] = 255;
    }
    return true;
}

NullGfxDevice* CreateNullGfxDevice()
{
    NullGfxDevice* device = new NullGfxDevice();
    // Any earlier device is deleted here, and the global, not the caller, owns the returned
    // pointer.
    SetGfxDevice(device);
    return device;
}

void SetPlatformPresentFunction(PlatformPresentFunction* function)
{
    g_PlatformPresent = function;
}

void CallPlatformPresent()
{
    if (g_PlatformPresent != nullptr)
        g_PlatformPresent();
}

void SetDefaultFramebufferGLName(unsigned framebuffer)
{
    g_DefaultFramebuffer = framebuffer;
}

unsigned GetDefaultFramebufferGLName()
{
    return g_DefaultFramebuffer;
}

RenderSurfaceHandle GfxDevice::RegisterNativeSurface(RenderSurfaceHandle existing, const NativeRenderSurfaceDesc& desc,
                                                     bool colour)
{
    RenderSurfaceHandle surface = existing;
    // A null existing handle makes a new record and counts it as alive. Otherwise the record is
    // updated in place, so handles held elsewhere see the new buffer.
    if (surface == nullptr)
    {
        surface = new RenderSurfaceBase();
        ++m_NativeSurfaceCount;
    }
    surface->glName = desc.glName;
    surface->width = desc.width;
    surface->height = desc.height;
    surface->colour = colour;
    surface->isTexture = desc.isTexture;
    surface->highPrecision = desc.highPrecision;
    // Counts every call, new or update: one new registration plus one update gives 1 alive and 2
    // registrations.
    ++m_NativeSurfaceRegistrations;
    return surface;
}

RenderSurfaceHandle GfxDevice::RegisterNativeColorSurface(RenderSurfaceHandle existing,
                                                          const NativeRenderSurfaceDesc& desc)
{
    return RegisterNativeSurface(existing, desc, true);
}

RenderSurfaceHandle GfxDevice::RegisterNativeDepthSurface(RenderSurfaceHandle existing,
                                                          const NativeRenderSurfaceDesc& desc)
{
    return RegisterNativeSurface(existing, desc, false);
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle surface)
{
    // Null is ignored and leaves the alive count unchanged.
    if (surface == nullptr)
        return;
    delete surface;
    // Balances the increment made when RegisterNativeSurface created the record.
    --m_NativeSurfaceCount;
}
