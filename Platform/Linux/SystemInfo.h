// Device and system queries on Linux: processor count, physical memory, the real-time clock since start-up,
// and the application's folders (bundle, documents, library, caches).
//
// The folders come from settings (SetApplicationFolderSettings) and otherwise from defaults: the bundle is the
// folder that holds the executable, the others live under the user's XDG data and cache homes. A default is never
// taken from the current directory; a relative setting is made absolute once, when it is set.
#pragma once

#include <cstdint>
#include <string>

// Online processors, at least 1.
int GetProcessorCount();
// Total physical memory in megabytes (rounded down); kept after the first call; 0 when it cannot be read.
int GetPhysicalMemoryMB();
// Seconds since the first call (which answers 0), from the monotonic clock.
double GetTimeSinceStartup();
// Nanoseconds of the monotonic clock; its ticks already are nanoseconds.
uint64_t GetMonotonicTicks();
uint64_t TicksToNanoseconds(uint64_t ticks);

// Parses the "MemTotal:" line of a /proc/meminfo text into megabytes; -1 when there is none.
int ParseMemTotalMB(const char* meminfoText);

struct ApplicationFolderSettings
{
    // Names the folders under the XDG homes. Empty selects "Corvane".
    std::string applicationName;
    // Each empty field selects its default.
    std::string bundlePath;
    std::string documentsPath;
    std::string libraryPath;
    std::string cachesPath;
};

// Replaces the settings; relative paths in them are resolved against the current directory now.
void SetApplicationFolderSettings(const ApplicationFolderSettings& settings);
ApplicationFolderSettings GetApplicationFolderSettings();

// The folder the data folder lives in; empty when neither a setting nor the executable's location is known.
std::string GetAppBundlePath();
// Where persistent data goes: $XDG_DATA_HOME/<name>/Documents (default ~/.local/share/<name>/Documents).
std::string GetDocumentsPath();
// Application support data: $XDG_DATA_HOME/<name>/Library.
std::string GetLibraryDirectory();
// Data that may be thrown away: $XDG_CACHE_HOME/<name> (default ~/.cache/<name>).
std::string GetCachesDirectory();

// The user's home: $HOME when absolute, else the password database; empty when neither is known.
std::string GetUserHomeDirectory();
