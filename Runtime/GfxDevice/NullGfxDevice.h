// The null graphics device: renders nothing, is never lost, and hands presents to the platform. It stands in where no GL context is
// wanted (headless runs, tests) and counts what it was asked, for diagnostics.
#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"

class NullGfxDevice : public GfxDevice
{
  public:
    void PresentFrame() override
    {
        ++m_PresentCount;
        CallPlatformPresent();
    }
    void FinishRendering() override {}
    bool IsValidState() override { return true; }
    bool HandleInvalidState() override { return true; }
    void InvalidateState() override { ++m_InvalidateCount; }
    void ResetFrameStats() override {}
    // Fills the buffer with opaque black: there is no frame buffer to read.
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba) override;

    int GetPresentCount() const { return m_PresentCount; }
    int GetInvalidateCount() const { return m_InvalidateCount; }

  private:
    int m_PresentCount = 0;
    int m_InvalidateCount = 0;
};

// Makes a null device and installs it (SetGfxDevice).
NullGfxDevice* CreateNullGfxDevice();
