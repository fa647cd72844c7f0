/*
 * Answers device, clock and folder queries from /proc, sysconf, clock_gettime, the environment and
 * the password database. Folder settings live in one process-wide copy guarded by a mutex: each
 * folder getter takes a whole snapshot through CurrentSettings and, when its field is empty,
 * builds a default through XdgHome, which prefers an absolute XDG variable and otherwise a
 * fallback below the user's home. The physical memory size and the start-up origin are kept in
 * atomics after their first computation, so later calls only load them.
 */
#include "Platform/Linux/SystemInfo.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace
{
std::mutex g_SettingsLock;
// Copied out whole by CurrentSettings, so no caller holds the lock while it builds a path.
ApplicationFolderSettings g_Settings; // guarded by g_SettingsLock

std::string ExecutableDirectory()
{
    char buffer[PATH_MAX];
    // readlink does not terminate its result, so one byte is kept free for the terminator; a
    // failed read gives an empty directory.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    buffer[length] = 0;
    char* slash = strrchr(buffer, '/');
    if (!slash)
        return std::string();
    // "/usr/bin/player" gives "/usr/bin"; a program directly in the root, "/player", keeps the
    // slash and gives "/".
    if (slash == buffer)
        return "/";
    *slash = 0;
    return buffer;
}

std::string MakeAbsolute(const std::string& path)
{
    // Empty stays empty so the getters still pick their default; an absolute path is kept
    // unchanged.
    if (path.empty() || path[0] == '/')
        return path;
    char buffer[PATH_MAX];
    // A failed getcwd gives an empty path, which the getters then treat as unset.
    if (!getcwd(buffer, sizeof(buffer)))
        return std::string();
    std::string result = buffer;
    if (result.empty() || result.back() != '/')
        result += '/';
    // With the current directory "/home/u", "data" becomes "/home/u/data".
    return result + path;
}

// An XDG variable counts only when it holds an absolute path; a relative one must be ignored.
std::string XdgHome(const char* variable, const char* fallbackBelowHome)
{
    const char* value = getenv(variable);
    if (value && value[0] == '/')
        return value;
    // With XDG_DATA_HOME="share" (relative) and HOME=/home/u, the result is
    // "/home/u/.local/share"; no known home gives an empty base.
    std::string home = GetUserHomeDirectory();
    if (home.empty())
        return std::string();
    if (home.back() != '/')
        home += '/';
    return home + fallbackBelowHome;
}

ApplicationFolderSettings CurrentSettings()
{
    std::lock_guard<std::mutex> lock(g_SettingsLock);
    return g_Settings;
}

std::string ApplicationName(const ApplicationFolderSettings& settings)
{
    return settings.applicationName.empty() ? std::string("Corvane") : settings.applicationName;
}

std::string UnderXdgData(const char* leaf)
{
    ApplicationFolderSettings settings = CurrentSettings();
    std::string base = XdgHome("XDG_DATA_HOME", ".local/share");
    // An empty base yields an empty folder rather than a path relative to the current directory.
    if (base.empty())
        return std::string();
    // With no XDG_DATA_HOME, HOME=/home/u, an empty name and leaf "Documents":
    // "/home/u/.local/share/Corvane/Documents".
    return base + "/" + ApplicationName(settings) + "/" + leaf;
}
} // namespace

int GetProcessorCount()
{
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 on error; that and 0 both become 1.
    return count < 1 ? 1 : (int)count;
}

int ParseMemTotalMB(const char* text)
{
    // The label may sit on any line of the text; sscanf then reads from that label.
    const char* line = text ? strstr(text, "MemTotal:") : nullptr;
    if (!line)
        return -1;
    unsigned long long kilobytes = 0;
    if (sscanf(line, "MemTotal: %llu", &kilobytes) != 1)
        return -1;
    // "MemTotal:  16318460 kB" gives 16318460 / 1024 = 15935 megabytes, rounded down.
    return (int)(kilobytes / 1024);
}

int GetPhysicalMemoryMB()
{
    // Computed without a lock: two first callers compute the same value.
    static std::atomic<int> s_Megabytes{-1};
    int cached = s_Megabytes.load();
    // -1 marks "not yet computed"; a computed 0 is also kept.
    if (cached >= 0)
        return cached;

    int megabytes = -1;
    if (FILE* file = fopen("/proc/meminfo", "r"))
    {
        char buffer[4096];
        size_t length = fread(buffer, 1, sizeof(buffer) - 1, file);
        fclose(file);
        // At most 4095 bytes are read, then terminated for strstr and sscanf.
        buffer[length] = 0;
        megabytes = ParseMemTotalMB(buffer);
    }
    if (megabytes < 0)
    {
        long pages = sysconf(_SC_PHYS_PAGES);
        long pageSize = sysconf(_SC_PAGESIZE);
        // When /proc/meminfo gives nothing, pages times page size is shifted down by 20 bits:
        // 4,000,000 pages of 4096 bytes give 15625 megabytes.
        megabytes = (pages > 0 && pageSize > 0) ? (int)(((unsigned long long)pages * pageSize) >> 20) : 0;
    }
    s_Megabytes.store(megabytes);
    return megabytes;
}

uint64_t GetMonotonicTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds are folded into one nanosecond count.
    return (uint64_t)now.tv_sec * 1000000000ull + (uint64_t)now.tv_nsec;
}

uint64_t TicksToNanoseconds(uint64_t ticks)
{
    return ticks;
}

double GetTimeSinceStartup()
{
    static std::atomic<uint64_t> s_Origin{0};
    uint64_t now = GetMonotonicTicks();
    uint64_t origin = s_Origin.load();
    // An origin of 0 means "not set".
    if (origin == 0)
    {
        uint64_t expected = 0;
        // The first caller sets the origin; a racing second one uses the winner's.
        if (s_Origin.compare_exchange_strong(expected, now))
            return 0.0;
        // On a lost race compare_exchange_strong writes the winner's origin into expected.
        origin = expected;
    }
    // A reading not after the origin answers 0 instead of wrapping the unsigned difference.
    return now > origin ? (double)(now - origin) * 1e-9 : 0.0;
}

void SetApplicationFolderSettings(const ApplicationFolderSettings& settings)
{
    // Paths are resolved before the lock is taken; applicationName is copied unchanged.
    ApplicationFolderSettings resolved = settings;
    resolved.bundlePath = MakeAbsolute(settings.bundlePath);
    resolved.documentsPath = MakeAbsolute(settings.documentsPath);
    resolved.libraryPath = MakeAbsolute(settings.libraryPath);
    resolved.cachesPath = MakeAbsolute(settings.cachesPath);
    std::lock_guard<std::mutex> lock(g_SettingsLock);
    g_Settings = resolved;
}

ApplicationFolderSettings GetApplicationFolderSettings()
{
    return CurrentSettings();
}

std::string GetUserHomeDirectory()
{
    const char* home = getenv("HOME");
    // A relative HOME is ignored like a relative XDG variable.
    if (home && home[0] == '/')
        return home;
    passwd entry;
    passwd* found = nullptr;
    char buffer[4096];
    // The reentrant lookup fills the caller's buffer; a failed lookup, a missing entry or a
    // relative home directory gives an empty string.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::string();
}

std::string GetAppBundlePath()
{
    ApplicationFolderSettings settings = CurrentSettings();
    // A setting made at any time wins over the executable's folder.
    if (!settings.bundlePath.empty())
        return settings.bundlePath;
    // Read from /proc once, on the first call that has no setting, and kept afterwards.
    static const std::string s_ExecutableDirectory = ExecutableDirectory();
    return s_ExecutableDirectory;
}

std::string GetDocumentsPath()
{
    ApplicationFolderSettings settings = CurrentSettings();
    if (!settings.documentsPath.empty())
        return settings.documentsPath;
    return UnderXdgData("Documents");
}

std::string GetLibraryDirectory()
{
    ApplicationFolderSettings settings = CurrentSettings();
    if (!settings.libraryPath.empty())
        return settings.libraryPath;
    return UnderXdgData("Library");
}

std::string GetCachesDirectory()
{
    ApplicationFolderSettings settings = CurrentSettings();
    if (!settings.cachesPath.empty())
        return settings.cachesPath;
    std::string base = XdgHome("XDG_CACHE_HOME", ".cache");
    if (base.empty())
        return std::string();
    // Unlike the data folders, the caches folder has no leaf below the application name.
    return base + "/" + ApplicationName(settings);
}
