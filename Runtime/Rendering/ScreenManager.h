// The screen manager: the rendering resolution, the orientation state, pending resolution requests and the cursor
// and sleep settings that scripts and renderers query. The device class (ScreenManagerIPhone) overrides what the
// phone does differently. One instance, created by the engine's start-up. Main thread only.
#pragma once

enum ScreenOrientation
{
    kOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

enum EnabledOrientation
{
    kAutorotateToPortrait = 1,
    kAutorotateToPortraitUpsideDown = 2,
    kAutorotateToLandscapeLeft = 4,
    kAutorotateToLandscapeRight = 8,
};

struct ScreenResolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

class ScreenManager
{
  public:
    ScreenManager() = default;
    virtual ~ScreenManager() = default;

    // A pending request of both sizes is applied whole; a lone full-screen request is applied with the current
    // size; a lone width or height stays pending.
    virtual void ApplyRequestedResolution();
    virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate);
    // Answers zeros: there is no list of resolutions to pick from.
    virtual ScreenResolution GetResolutionQuery() { return ScreenResolution(); }
    virtual ScreenResolution GetCurrentResolution();
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool show) { (void)show; }
    virtual bool GetLockCursor() const { return false; }
    virtual void SetLockCursor(bool lock) { (void)lock; }
    // The cursor-inside-window flag the player loop reports: no cursor on the device.
    virtual bool GetCursorInsideWindow() const { return true; }
    virtual void SetCursorInsideWindow(bool inside) { (void)inside; }
    virtual int GetSleepTimeout() { return -1; }
    virtual void SetSleepTimeout(int timeout) { (void)timeout; }
    // Whether the window may be resized: there is no window to resize on the device.
    virtual bool GetAllowWindowChange() const { return true; }
    virtual void SetAllowWindowChange(bool allow) { (void)allow; }
    virtual bool GetCursorLocked() const { return m_CursorLocked; }
    virtual void SetCursorLocked(bool locked);
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual float GetDPI() const { return 0.0f; }
    virtual bool GetFullScreen() const { return m_FullScreen; }
    virtual int GetScreenOrientation() const { return m_CurrentOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_CurrentOrientation = orientation; }
    // Each size rounded to the nearest whole pixel.
    virtual void SetCurrentSize(float width, float height);

    // The stored request, applied by ApplyRequestedResolution at the frame end.
    void RequestSetResolution(int width, int height, bool fullScreen, int refreshRate);
    void RequestFullScreen(bool fullScreen) { m_RequestedFullScreen = fullScreen ? 1 : 0; }
    int GetRequestedWidth() const { return m_RequestedWidth; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    int GetRequestedFullScreen() const { return m_RequestedFullScreen; }
    int GetRequestedRefreshRate() const { return m_RequestedRefreshRate; }
    // A lone width or height (tests of the pending rule).
    void RequestWidthOnly(int width) { m_RequestedWidth = width; }

    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    int GetEnabledOrientations() const { return m_EnabledOrientations; }
    void SetEnabledOrientations(int mask) { m_EnabledOrientations = mask; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }
    void SetRequestedOrientation(int orientation) { m_RequestedOrientation = orientation; }

  protected:
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedFullScreen = -1;
    int m_RequestedRefreshRate = -1;
    bool m_CursorShown = true;
    bool m_AllowCursorLock = true;
    bool m_CursorLocked = false;
    bool m_FullScreen = false;
    int m_Width = 0;
    int m_Height = 0;
    int m_EnabledOrientations = 0;
    int m_CurrentOrientation = kPortrait;
    int m_RequestedOrientation = kOrientationUnknown;
};

// The instance, or null before the engine made it. Both accessors answer the same pointer.
ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();
// Takes ownership; null deletes the current one.
void SetScreenManager(ScreenManager* manager);

// A script's resolution request for the main display: prints "Requesting Resolution: %ux%u\n" and stores it
// (full screen, refresh rate -1). Nothing without a screen manager.
void RequestResolution(int width, int height);
