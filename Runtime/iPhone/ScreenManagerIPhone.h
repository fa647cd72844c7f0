// The phone's screen manager: resolution changes follow the orientation and reach the main display's surface
// through the rendering size; the sleep timeout drives the platform's idle timer. Main thread only.
#pragma once

#include "Runtime/Rendering/ScreenManager.h"

class ScreenManagerIPhone : public ScreenManager
{
  public:
    // Makes the process-wide screen manager (replacing one made before); Destroy deletes it.
    static void Create();
    static void Destroy();

    // Refuses a size below 1 or above the device's largest renderbuffer, and a size other than the initial one
    // without non-power-of-two render textures; the size is then unchanged.
    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override;
    ScreenResolution GetCurrentResolution() override;
    // -1 while the idle timer is disabled, else 15; -1 disables it, any other value enables it.
    int GetSleepTimeout() override;
    void SetSleepTimeout(int timeout) override;
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    float GetDPI() const override;
    void SetScreenOrientation(int orientation) override;

    // The main display surface's size when the graphics device was made: the current and the initial size.
    void SetInitialSize(int width, int height);
    int GetInitialWidth() const { return m_InitialWidth; }
    int GetInitialHeight() const { return m_InitialHeight; }

  private:
    int m_InitialWidth = 0;
    int m_InitialHeight = 0;
};
