// The Linux player's application run: the engine start-up sequence, the first frames, then one engine frame per
// display-link tick until a quit, the tick limit or a termination signal; between ticks the event file plays the
// part of the application's surroundings (becoming inactive and active again, scripts asking for levels or to quit).
// The main display is opened first (no X server for -window: status 1); orientation and the splash screen join
// the frame driver with the rest of the shell.
// Main thread only.
#pragma once

#include <string>

#include "Classes/PlayerEventScript.h"
#include "Platform/Linux/DisplayBackend.h"

struct FrameDriverSettings
{
    // The application folder: the built-in resources live under it, and by default the data folder.
    std::string bundlePath;
    // Empty for the bundle's "Data".
    std::string dataFolder;
    // Orderly shut-down after this many ticks; 0 for none.
    int frames = 0;
    // Time follows the ticks (one display interval each) and nothing sleeps.
    bool virtualClock = false;
    // Replayed by tick; may be empty.
    PlayerEventScript events;
    // The main display: headless or a window, the screen size, where frames are written.
    DisplayBackendSettings display;
};

// Runs the application and gives the process's exit status. A failed start-up stage and a quit requested by a
// script end the process from inside (status 1 and 0); the tick limit and a termination signal shut the engine down
// in order and return 0.
int RunFrameDriver(FrameDriverSettings& settings);
