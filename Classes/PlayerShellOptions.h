// The Linux player's own command-line flags: where the data folder is, how many display ticks to run, whether time
// follows the display ticks instead of the wall clock, and the event file to replay.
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
};

// Reads the flags from the stored command line (ParseCommandLineFlags); flag names ignore letter case and unknown
// flags are left to others. False with `error` naming the flag when a value is missing, extra or malformed.
bool ReadPlayerShellOptions(PlayerShellOptions& options, std::string& error);
