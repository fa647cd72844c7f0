// The graphics device as the engine's frame sees it: frame begin, end and present, device-lost state and its
// recovery, cached state, frame statistics, read-back. One process-wide device, made by the shell after the engine
// without graphics has started and deleted at shut-down. The null device (NullGfxDevice.h) renders nothing and is
// always valid. Main thread only.
#pragma once

#include <cstdint>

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

  protected:
    bool m_InsideFrame = false;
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
