// The screens the device has: the main screen (the display back end's screen size, scale 1) and second screens
// that tests connect and disconnect at run time, with connect and disconnect notices to one observer (the display
// manager). Also the application's idle-timer flag. Main thread only.
#pragma once

#include <vector>

struct Screen
{
    // Pixels; scale 1, so points and pixels agree.
    int width = 0;
    int height = 0;
    float scale = 1.0f;
    float dpi = 96.0f;
    bool isMain = false;
    // A second screen is always headless; the main one follows the back end.
    bool usesWindow = false;
};

// Creates the main screen from the open display back end's settings (nothing when it exists or the back end is
// closed). Called by the shell before the display manager starts.
void CreateMainScreen();
// Forgets every screen (shut-down and tests); the observer stays.
void DestroyScreens();
// The main screen, or null before CreateMainScreen.
Screen* GetMainScreen();
// Every connected screen, main screen first.
const std::vector<Screen*>& GetScreens();

typedef void ScreenObserverFunction(Screen* screen);
// The connect and disconnect notices; null stops them.
void SetScreenObservers(ScreenObserverFunction* didConnect, ScreenObserverFunction* didDisconnect);
// A second, headless screen of that size: added to the list, then the connect notice. Null for a bad size.
Screen* ConnectScreen(int width, int height);
// The disconnect notice, then the screen leaves the list and is deleted. The main screen cannot be disconnected.
bool DisconnectScreen(Screen* screen);

// The idle timer: true keeps the screen awake.
void SetIdleTimerDisabled(bool disabled);
bool IsIdleTimerDisabled();
