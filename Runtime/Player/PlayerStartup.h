// Engine start-up and shut-down in stages, driven by the application shell from the main thread: runtime, engine
// without graphics (from "mainData"), engine with graphics, the first level; pause and resume; the quit sequence,
// shut-down and the runtime's clean-up. Every text of these stages is a console print, not a log entry.
// Main thread only.
#pragma once

#include <string>

enum PlayerPauseState
{
    kPlayerRunning = 0,
    kPlayerPaused = 2,
};

// Once per process, at entry: remembers the main thread, sets up its allocators, runs the static initialisers and
// registers RuntimeCleanup to run at exit. A second call does nothing.
void InitializeRuntime();
bool IsRuntimeInitialized();
// Runs the registered clean-ups in reverse order, clears the data path and cleans the main thread's allocators.
// A second call (the one at process exit) does nothing.
void RuntimeCleanup();

// The engine without graphics: persistent manager, built-in resource files, every engine class, and the five
// preloaded global managers of "mainData" in `dataFolder`. False after printing why ("No mainData file was found,
// quitting player!" creates nothing; "PlayerInitEngineNoGraphics settings: %s").
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder);
// Part of the stage above: classes registered and initialised, messages, the engine's module objects. True.
bool InitializeEngine();
// The engine services that need the graphics device (create it first: GfxDevice.h), the other global managers of
// "mainData" and the default GUI font. False after printing "PlayerInitEngineGraphics: %s".
bool PlayerInitEngineGraphics();
// Prints "Initialize engine version: ..." and starts the services that need the device. Its body runs once per
// process; always true.
bool InitializeEngineGraphics();
// Loads level 0 ("mainData" with "sharedassets0.assets") and blocks until it is integrated; then resets time.
void PlayerLoadFirstLevel();

// 0 running, 2 paused. A change pauses or resumes audio, makes the next frame advance game time by 0.02 s times the
// time scale, and sends "OnApplicationPause" (true when pausing) to every active game object. Ignored when the state
// is already the current one or before the build settings exist.
void SetEnginePauseState(int state);
// The pause state; the shell neither runs frames nor feeds input while it is not 0.
int GetPlayerPause();

// The quit request a script makes (Application.Quit) and withdraws (Application.CancelQuit): the input manager's
// quit-requested flag, which the shell reads after each frame. Without an input manager nothing is stored and the
// flag reads false.
void RequestApplicationQuit();
void CancelApplicationQuit();
bool IsApplicationQuitRequested();

// The quit sequence: sets the quit flag, sends "OnApplicationQuit", stops the loading queue. Does nothing before the
// engine has its player settings.
void HandleApplicationQuit();
// Orderly shut-down: paused, the quit sequence, loading queue deleted, preferences written, touches cleared,
// CleanupEngine, scripting runtime shut down, persistent manager deleted.
void ShutdownPlayer();
// Destroys every object and the engine services started by InitializeEngine and InitializeEngineGraphics.
void CleanupEngine();
// The object passes of CleanupEngine: scene objects (unhidden first), then everything but the managers, then the
// managers from the last slot down, then whatever is left.
void DestroyAllObjects();

// The player settings' run-in-background flag; false without player settings. Turning it on resumes the engine.
bool GetRunInBackground();
void SetRunInBackground(bool value);
