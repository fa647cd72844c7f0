/*
 * Tests the Linux system queries: processor count and memory against sysconf and a parsed meminfo
 * text, the startup clock, and the folder paths built from the XDG variables, the executable's
 * folder and the application folder settings. ScopedEnvironment sets or clears variables for one
 * test, and the SystemFolders fixture resets the folder settings after each test, so settings made
 * in one test do not reach the next.
 */
#include "Platform/Linux/SystemInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

namespace
{
// Sets or clears an environment variable for one test and restores it afterwards.
class ScopedEnvironment
{
public:
    // The old text is copied into m_Old because the setenv or unsetenv below may invalidate the
    // pointer getenv returned; a null value unsets the variable.
    ScopedEnvironment(const char* name, const char* value) : m_Name(name)
    {
        const char* old = getenv(name);
        m_HadValue = old != nullptr;
        if (old)
            m_Old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back the old text, or unsets the variable if it had none.
    ~ScopedEnvironment()
    {
        if (m_HadValue)
            setenv(m_Name, m_Old.c_str(), 1);
        else
            unsetenv(m_Name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals are used
    // here.
    const char* m_Name;
    std::string m_Old;
    bool m_HadValue = false;
};

class SystemFolders : public ::testing::Test
{
protected:
    // A default-constructed ApplicationFolderSettings gives the next test the default folders
    // again.
    void TearDown() override { SetApplicationFolderSettings(ApplicationFolderSettings()); }
};
} // namespace

TEST(SystemInfo, ProcessorCountAndMemoryAreSensible)
{
    EXPECT_EQ(sysconf(_SC_NPROCESSORS_ONLN), GetProcessorCount());
    EXPECT_GT(GetPhysicalMemoryMB(), 0);
    // Repeated calls answer the same.
    EXPECT_EQ(GetPhysicalMemoryMB(), GetPhysicalMemoryMB());
}

TEST(SystemInfo, MemTotalIsReadFromTheMeminfoText)
{
    // 4028808 kB / 1024 is 3934.38, cut to 3934; 2047 kB gives 1, so the division truncates.
    // MemTotal need not be the first line, and -1 means it is absent.
    EXPECT_EQ(3934, ParseMemTotalMB("MemTotal:        4028808 kB\nMemFree:  1 kB\n"));
    EXPECT_EQ(1, ParseMemTotalMB("MemFree: 5 kB\nMemTotal: 2047 kB\n"));
    EXPECT_EQ(-1, ParseMemTotalMB("MemFree: 5 kB\n"));
    EXPECT_EQ(-1, ParseMemTotalMB(""));
}

TEST(SystemInfo, TimeSinceStartupStartsAtTheFirstCallAndFollowsTheMonotonicClock)
{
    // The first call of the process answers 0 (no other test in this binary asks for the time).
    EXPECT_EQ(0.0, GetTimeSinceStartup());
    timespec pause{0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    double later = GetTimeSinceStartup();
    EXPECT_GE(later, 0.020);
    // The clock never runs backwards between two calls.
    EXPECT_GE(GetTimeSinceStartup(), later);
    // Ticks are expected to equal nanoseconds one to one.
    EXPECT_EQ(1234u, TicksToNanoseconds(1234));
}

TEST_F(SystemFolders, DefaultsLieUnderTheXdgHomesAndTheExecutablesFolder)
{
    ScopedEnvironment data("XDG_DATA_HOME", "/xdg/data");
    ScopedEnvironment cache("XDG_CACHE_HOME", "/xdg/cache");
    // The default application name is Corvane: documents and library lie under
    // XDG_DATA_HOME/Corvane, caches under XDG_CACHE_HOME/Corvane.
    EXPECT_EQ("/xdg/data/Corvane/Documents", GetDocumentsPath());
    EXPECT_EQ("/xdg/data/Corvane/Library", GetLibraryDirectory());
    EXPECT_EQ("/xdg/cache/Corvane", GetCachesDirectory());

    char exe[4096] = {};
    // readlink does not terminate the text; the zeroed buffer and the size less one keep it
    // terminated.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
    std::string exePath = exe;
    // The bundle path is the executable's folder: the text before its last slash.
    EXPECT_EQ(exePath.substr(0, exePath.rfind('/')), GetAppBundlePath());

    ApplicationFolderSettings settings;
    settings.applicationName = "Sample";
    // Changing only the application name moves every derived folder to the new name.
    SetApplicationFolderSettings(settings);
    EXPECT_EQ("/xdg/data/Sample/Documents", GetDocumentsPath());
    EXPECT_EQ("/xdg/cache/Sample", GetCachesDirectory());
}

TEST_F(SystemFolders, RelativeXdgValuesAreIgnoredInFavourOfTheHome)
{
    ScopedEnvironment home("HOME", "/home/player");
    ScopedEnvironment data("XDG_DATA_HOME", "relative/data");
    // A null value unsets XDG_CACHE_HOME, so caches fall back to HOME/.cache, just as the relative
    // XDG_DATA_HOME falls back to HOME/.local/share.
    ScopedEnvironment cache("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ("/home/player/.local/share/Corvane/Documents", GetDocumentsPath());
    EXPECT_EQ("/home/player/.cache/Corvane", GetCachesDirectory());
}

TEST_F(SystemFolders, SettingsWinAndRelativeSettingsAreResolvedWhenSet)
{
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    ApplicationFolderSettings settings;
    settings.bundlePath = "/opt/game";
    // A relative path is resolved against the current directory when the settings are set, and
    // stored resolved, as the last check shows.
    settings.documentsPath = "saves";
    settings.cachesPath = "/tmp/game-cache";
    SetApplicationFolderSettings(settings);
    EXPECT_EQ("/opt/game", GetAppBundlePath());
    EXPECT_EQ(std::string(cwd) + "/saves", GetDocumentsPath());
    EXPECT_EQ("/tmp/game-cache", GetCachesDirectory());
    EXPECT_EQ(std::string(cwd) + "/saves", GetApplicationFolderSettings().documentsPath);
}
