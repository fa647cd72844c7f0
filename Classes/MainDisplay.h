// The main display as the shell and the graphics device use it: the display back end opened at launch with the main
// screen and its display connection, the first set-up of its surface and the main view's rebuilds, the clear at
// each frame start, the present at each frame end (skipped for the unpresented frames), and the screen-manager
// hooks of the player loop. Main thread only.
#pragma once

#include <string>

#include "Platform/Linux/DisplayBackend.h"

struct CorvaneRenderingSurface;

// Opens the back end, makes the main screen, the display manager and the main display's view and context. False
// with a message in `error` (no X server for -window...).
bool StartMainDisplay(const DisplayBackendSettings& settings, std::string& error);
// Deletes the displays, the screens and closes the back end.
void StopMainDisplay();

// The main display's context, its size in pixels and its API version (2); false without a context.
bool GetMainDisplayContext(GLContext*& context, int& width, int& height, int& apiVersion);
CorvaneRenderingSurface* GetMainDisplaySurface();
// The main display's layer (frame image, present count); null before StartMainDisplay.
DisplayLayer* GetMainDisplayLayer();

// The first set-up of the main surface (once, at start-up, after the graphics device exists).
void InitRenderingSurface();
// The main view's surface rebuilt from the engine's settings (screen manager size, anti-aliasing, formats); after
// the engine started, one frame runs unpresented on the new framebuffer. Only after the first set-up.
void RecreateGLESSurface();
// RecreateGLESSurface when a setting differs from the surface or the view was marked.
void RecreateGLESSurfaceIfNeeded();
void SetMainViewNeedsRecreate();
// The engine has run its first frames: surface rebuilds then run one unpresented frame.
void SetEngineStartedForDisplay(bool started);

// The frame start: the main surface's default framebuffer bound, the viewport set, cleared to the shell's colour
// (the graphics device draws nothing yet, so frames show it).
void BeginMainDisplayFrame();
// The clear colour of BeginMainDisplayFrame (RGBA, 0 to 1).
void GetShellClearColor(float rgba[4]);
// The device's present: presents the main display unless presents are suppressed (first-frame flag).
void PresentMainDisplay();
void SetMainDisplayPresentSuppressed(bool suppressed);
// The second displays presented, then the main surface's default framebuffer bound again.
void PresentOtherDisplays();

// The player loop's screen-manager hooks: the phone's screen manager made and deleted with the engine's services,
// its size, cursor flags and pending resolution requests.
void InstallScreenManagerHooks();
