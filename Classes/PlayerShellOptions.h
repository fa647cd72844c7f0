// The Linux player's own command-line flags: where the data folder is, how many display ticks to run, whether time
// follows the display ticks instead of the wall clock, the event file to replay, and the display (headless or a
// window, the screen size, where frames are written).
#pragma once

#include <string>

struct PlayerShellOptions
{
    // -data-folder <path>: empty for "Data" in the application folder. Absolute once read.
    std::string dataFolder;
    // -frames <n>: orderly shut-down after n display ticks; 0 runs until a quit.
    int frames = 0;
    // -virtual-clock: every tick advances time by one display interval, with no sleeping.
    bool virtualClock = false;
    // -events <file>: empty for none. Absolute once read.
    std::string eventsPath;
    // -window: an X11 window instead of the headless display.
    bool window = false;
    // -screen <w>x<h>: the main screen's size in pixels.
    int screenWidth = 1136;
    int screenHeight = 640;
    // -write-frames <folder>: every presented frame as frame-%05d.png; made when missing. Absolute once read.
    std::string frameFolder;
};

// Reads the flags from the stored command line (ParseCommandLineFlags); flag names ignore letter case and unknown
// flags are left to others. False with `error` naming the flag when a value is missing, extra or malformed.
bool ReadPlayerShellOptions(PlayerShellOptions& options, std::string& error);
