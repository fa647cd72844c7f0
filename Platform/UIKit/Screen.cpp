// The screen list and its notices.
#include "Platform/UIKit/Screen.h"

#include <algorithm>

#include "Platform/Linux/DisplayBackend.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
std::vector<Screen*> g_Screens;
ScreenObserverFunction* g_DidConnect = nullptr;
ScreenObserverFunction* g_DidDisconnect = nullptr;
bool g_IdleTimerDisabled = false;
} // namespace

void CreateMainScreen()
{
    if (GetMainScreen() != nullptr || !IsDisplayBackendOpen())
        return;
    const DisplayBackendSettings& settings = GetDisplayBackendSettings();
    Screen* screen = new Screen();
    screen->width = settings.screenWidth;
    screen->height = settings.screenHeight;
    screen->isMain = true;
    screen->usesWindow = settings.kind == kDisplayBackendWindow;
    g_Screens.insert(g_Screens.begin(), screen);
}

void DestroyScreens()
{
    for (Screen* screen : g_Screens)
        delete screen;
    g_Screens.clear();
}

Screen* GetMainScreen()
{
    return !g_Screens.empty() && g_Screens[0]->isMain ? g_Screens[0] : nullptr;
}

const std::vector<Screen*>& GetScreens()
{
    return g_Screens;
}

void SetScreenObservers(ScreenObserverFunction* didConnect, ScreenObserverFunction* didDisconnect)
{
    g_DidConnect = didConnect;
    g_DidDisconnect = didDisconnect;
}

Screen* ConnectScreen(int width, int height)
{
    if (width <= 0 || height <= 0)
    {
        ErrorString(FormatString("ConnectScreen: %dx%d is not a screen size", width, height));
        return nullptr;
    }
    Screen* screen = new Screen();
    screen->width = width;
    screen->height = height;
    g_Screens.push_back(screen);
    if (g_DidConnect != nullptr)
        g_DidConnect(screen);
    // An observer may have disconnected it again, which deleted it.
    if (std::find(g_Screens.begin(), g_Screens.end(), screen) == g_Screens.end())
        return nullptr;
    return screen;
}

bool DisconnectScreen(Screen* screen)
{
    auto found = std::find(g_Screens.begin(), g_Screens.end(), screen);
    if (found == g_Screens.end() || screen->isMain)
        return false;
    // Out of the list before the notice: an observer that disconnects it again is refused instead of deleting it
    // twice, and the list it reads no longer has it.
    g_Screens.erase(found);
    if (g_DidDisconnect != nullptr)
        g_DidDisconnect(screen);
    delete screen;
    return true;
}

void SetIdleTimerDisabled(bool disabled)
{
    g_IdleTimerDisabled = disabled;
}

bool IsIdleTimerDisabled()
{
    return g_IdleTimerDisabled;
}
