// The screen manager's base behaviour and the pending-request rules.
#include "Runtime/Rendering/ScreenManager.h"

#include <cstddef>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// The one instance both accessors return. It is owned here, and only SetScreenManager replaces or
// deletes it.
ScreenManager* g_ScreenManager = nullptr;
} // namespace

void ScreenManager::ApplyRequestedResolution()
{
    // A request is applied whole only when both sizes are set. All four fields then go back to -1,
    // so the full-screen step below finds -1 and does nothing. For example,
    // RequestSetResolution(800, 600, false, 60) leads to SetResolutionImmediate(800, 600, false,
    // 60) and a cleared request.
    if (m_RequestedWidth != -1 && m_RequestedHeight != -1)
    {
        SetResolutionImmediate(m_RequestedWidth, m_RequestedHeight, m_RequestedFullScreen == 1, m_RequestedRefreshRate);
        m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate = -1;
    }
    // A lone full-screen request calls SetResolutionImmediate with the current size and refresh
    // rate 0, and only when it differs from GetFullScreen(). Either way the request is cleared. A
    // lone width stays pending because the branch above needs both sizes.
    if (m_RequestedFullScreen != -1)
    {
        const bool fullScreen = m_RequestedFullScreen != 0;
        if (fullScreen != GetFullScreen())
            SetResolutionImmediate(GetWidth(), GetHeight(), fullScreen, 0);
        m_RequestedFullScreen = -1;
    }
}

// The base class changes nothing and answers false. ApplyRequestedResolution ignores the result
// and clears the request anyway.
bool ScreenManager::SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate)
{
    (void)width;
    (void)height;
    (void)fullScreen;
    (void)refreshRate;
    return false;
}

ScreenResolution ScreenManager::GetCurrentResolution()
{
    // The refresh rate stays at its default of 0.
    ScreenResolution resolution;
    resolution.width = m_Width;
    resolution.height = m_Height;
    return resolution;
}

// After the lock changes, the current show-cursor value is sent again through the virtual setter.
// In the base class that setter does nothing.
void ScreenManager::SetCursorLocked(bool locked)
{
    m_CursorLocked = locked;
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetCurrentSize(float width, float height)
{
    // Adding 0.5 before the truncating cast rounds positive sizes, so 799.6 becomes 800 and 799.4
    // becomes 799.
    m_Width = int(width + 0.5f);
    m_Height = int(height + 0.5f);
}

void ScreenManager::RequestSetResolution(int width, int height, bool fullScreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen ? 1 : 0;
    m_RequestedRefreshRate = refreshRate;
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    // Forbidding the lock also unlocks the cursor. Allowing it leaves the lock state unchanged.
    if (!allow)
        SetCursorLocked(false);
}

ScreenManager& GetScreenManager()
{
    // This dereferences without a check, so callers need an installed manager.
    return *g_ScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return g_ScreenManager;
}

void SetScreenManager(ScreenManager* manager)
{
    // Passing the stored pointer again returns early, because otherwise it would be deleted and
    // then kept. Passing null deletes the current manager.
    if (manager == g_ScreenManager)
        return;
    delete g_ScreenManager;
    g_ScreenManager = manager;
}

void RequestResolution(int width, int height)
{
    // The sizes are printed as unsigned, so a negative width prints as a large number. The line is
    // printed even when no manager exists.
    PrintConsole("Requesting Resolution: %ux%u\n", unsigned(width), unsigned(height));
    if (ScreenManager* manager = GetScreenManagerPtr())
        manager->RequestSetResolution(width, height, true, -1);
}
