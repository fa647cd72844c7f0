// The flat functions through which the application shell drives the engine: process pre-initialisation, the
// start-up stages and their failure texts, the first level, one frame per display tick, pause and termination, and
// the target-frame-rate rules of the display link. Main thread only.
#pragma once

#include <string>

class DisplayLink;

// Runtime initialisation, then the command line is stored. Returns 1.
int PlayerPreInit(int argc, const char* const* argv);

// The stages of InitializePlayerFromBundle, for callers that must not end the process: null when all succeeded,
// else the failed stage's text ("engine intialization failed", ...). Later stages do not run after a failure.
// `dataFolder` empty means the bundle's "Data".
const char* RunPlayerStartupStages(const std::string& bundlePath, const std::string& dataFolder);
// The shell's start-up driver: returns only when every stage succeeded; a failed stage prints "   %s\n" with its
// text and ends the process with status 1.
void InitializePlayerFromBundle(const std::string& bundlePath, const std::string& dataFolder = std::string());
// The graphics device for the main display's context (false without one): the screen manager's size and the
// render window from the display's size, then the null device with the context's limits.
bool CreateGfxDeviceForPlatform();
// Level 0 from "mainData", blocking until it is integrated; time starts over.
void LoadFirstLevel();
// Application termination: orderly shut-down and the runtime's clean-up. The caller then ends the process.
void PlayerTerminate();

// Input the platform feeds before a frame (motion sensors, touch ageing, game controllers); nothing while paused.
void UpdateInputFromShell();
// One frame unless the engine is paused; when a script asked to quit during it, shuts down in order and ends the
// process with status 0.
void RunPlayerLoopFromShell();
// Pauses (true) or resumes the engine, then writes the preferences to disk.
void SetApplicationPaused(bool paused);

// The rate the display link is made with: the engine's target frame rate, 30 when it is 0 or negative, 60 above 60.
int GetTargetFrameRateForShell();
int ClampTargetFrameRateForShell(int targetFrameRate);
// The display-link interval for a rate given when the link is made: 60 / rate, truncated (the rate as clamped above).
int GetInitialDisplayLinkInterval(int targetFrameRate);
// The interval for a rate a script sets later: 60 / rate truncated, a rate below 1 counting as 60; at least 1.
int GetDisplayLinkIntervalForFrameRate(int rate);
// Called by the engine when a script sets the target frame rate: the running display link takes the interval of
// GetDisplayLinkIntervalForFrameRate. Nothing happens before the display link exists.
void SetDisplayLinkFrameRate(int rate);
// The display link SetDisplayLinkFrameRate adjusts; null when there is none (start-up, shut-down).
void SetShellDisplayLink(DisplayLink* displayLink);

// Prints the shell's line for each finished level load: "Player: loaded level %d \"%s\" (%s)\n" (index, loaded
// level name, data file). Installed by the start-up.
void InstallLevelLoadedReport();
