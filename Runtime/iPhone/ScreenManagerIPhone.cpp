// The phone's screen manager.
#include "Runtime/iPhone/ScreenManagerIPhone.h"

#include <algorithm>

#include "Platform/UIKit/Screen.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Rendering/RenderWindowRect.h"

// The manager is handed to SetScreenManager, which then owns it; Destroy hands it nullptr.
void ScreenManagerIPhone::Create()
{
    SetScreenManager(new ScreenManagerIPhone());
}

void ScreenManagerIPhone::Destroy()
{
    SetScreenManager(nullptr);
}

// fullScreen and refreshRate play no part. Three checks run in order (the range, then
// non-power-of-two support, then the orientation), and each refusal leaves m_Width and m_Height
// untouched.
bool ScreenManagerIPhone::SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate)
{
    (void)fullScreen;
    (void)refreshRate;
    // A script's -1 must not become a 4294967295-pixel surface, nor a size the GL cannot allocate.
    GfxDevice* device = GetGfxDevicePtr();
    // With no device, or a device that reports 0, largest is 0 and only the lower bound of 1
    // applies.
    const int largest = device != nullptr ? device->GetMaxRenderbufferSize() : 0;
    // With largest 8192, a request of 8193x480 fails the upper bound. A request of -1x-1 fails the
    // lower bound.
    if (width < 1 || height < 1 || (largest > 0 && (width > largest || height > largest)))
    {
        ErrorString(FormatString("SetResolution: %dx%d is not a rendering size (1 to %d pixels a side); the size "
                                 "stays %dx%d",
                                 width, height, largest, m_Width, m_Height));
        return false;
    }
    // Without non-power-of-two render textures, only the exact initial size passes. With an
    // initial size of 320x480, 320x480 is accepted and 160x240 is refused. The check is skipped
    // when there is no device.
    const bool initialSize = width == m_InitialWidth && height == m_InitialHeight;
    if (!initialSize && device != nullptr && !device->SupportsNPOTRenderTextures())
    {
        PrintConsole("NPOT RTs are not supported: ignoring SetResolution\n");
        return false;
    }
    // The two sides are sorted by orientation: in landscape a request of 320x480 becomes 480x320,
    // in portrait 480x320 becomes 320x480. Any other orientation, such as auto-rotation, keeps the
    // old size but still returns true.
    if (m_CurrentOrientation == kLandscapeLeft || m_CurrentOrientation == kLandscapeRight)
    {
        m_Width = std::max(width, height);
        m_Height = std::min(width, height);
    }
    else if (m_CurrentOrientation == kPortrait || m_CurrentOrientation == kPortraitUpsideDown)
    {
        m_Width = std::min(width, height);
        m_Height = std::max(width, height);
    }
    // The render window rect is reset to the stored size even when neither orientation branch
    // changed it.
    SetRenderWindowRect(Rectf(0.0f, 0.0f, float(m_Width), float(m_Height)));
    return true;
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution()
{
    ScreenResolution resolution;
    resolution.width = m_Width;
    resolution.height = m_Height;
    // The refresh rate is fixed at 60, whatever SetResolutionImmediate was given.
    resolution.refreshRate = 60;
    return resolution;
}

int ScreenManagerIPhone::GetSleepTimeout()
{
    return IsIdleTimerDisabled() ? -1 : 15;
}

void ScreenManagerIPhone::SetSleepTimeout(int timeout)
{
    SetIdleTimerDisabled(timeout == -1);
}

float ScreenManagerIPhone::GetDPI() const
{
    const Screen* screen = GetMainScreen();
    // Returns 0 when there is no main screen.
    return screen != nullptr ? screen->dpi : 0.0f;
}

void ScreenManagerIPhone::SetScreenOrientation(int orientation)
{
    // Re-setting the current orientation does nothing. Any value above kAutoRotation is also
    // ignored.
    if (orientation == m_CurrentOrientation || orientation > kAutoRotation)
        return;
    m_CurrentOrientation = orientation;
    // A pending requested side (not -1) wins over the current one, so a size requested this frame
    // is laid out for the new orientation.
    SetResolutionImmediate(m_RequestedWidth != -1 ? m_RequestedWidth : m_Width,
                           m_RequestedHeight != -1 ? m_RequestedHeight : m_Height, true, 60);
}

void ScreenManagerIPhone::SetInitialSize(int width, int height)
{
    m_Width = m_InitialWidth = width;
    m_Height = m_InitialHeight = height;
}
