/*
 * Checks that the system-log print hook sends each console line once to the system-log sink and
 * once to standard output, and that InstallSystemLogHookIfNeeded installs the hook only when
 * standard output is not seekable. A recording sink collects what reaches the system log.
 */
#include "Platform/Linux/SystemLog.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Global, so the test clears it before use.
std::vector<std::pair<int, std::string>> g_SystemLog;
void RecordingSink(int priority, const char* text)
{
    g_SystemLog.emplace_back(priority, text);
}
} // namespace

TEST(SystemLog, EachLineGoesOnceToTheSystemLogAndOnceToStandardOutput)
{
    g_SystemLog.clear();
    SetSystemLogSink(RecordingSink);
    SetConsolePrintHook(SystemLogPrintHook);
    testing::internal::CaptureStdout();
    // The message is followed by a line holding one space and a trailer with the empty file name
    // and the line number.
    ReportMessage("Stale touch detected!", 0, "", 311, 0x1);
    PrintConsole("plain %d\n", 5);
    std::string out = testing::internal::GetCapturedStdout();
    // Hook and sink are removed so later tests' output is not forwarded to the recorder.
    SetConsolePrintHook(nullptr);
    SetSystemLogSink(nullptr);

    const std::string first = "Stale touch detected!\n \n(Filename:  Line: 311)\n\n";
    ASSERT_EQ(2u, g_SystemLog.size());
    EXPECT_EQ(first, g_SystemLog[0].second);
    EXPECT_EQ("plain 5\n", g_SystemLog[1].second);
    EXPECT_EQ(first + "plain 5\n", out);
}

TEST(SystemLog, HookIsOnlyInstalledWhenStandardOutputIsNotSeekable)
{
    // Redirect standard output to a regular file: it is seekable, so no hook.
    fflush(stdout);
    // stdout is flushed before each switch so buffered text lands in the right place; the saved
    // descriptor restores the real output afterwards.
    int saved = dup(fileno(stdout));
    FILE* file = tmpfile();
    ASSERT_NE(nullptr, file);
    dup2(fileno(file), fileno(stdout));
    bool installed = InstallSystemLogHookIfNeeded();
    fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    fclose(file);
    EXPECT_FALSE(installed);
    EXPECT_EQ(nullptr, GetConsolePrintHook());

    // A pipe is not seekable.
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    fflush(stdout);
    saved = dup(fileno(stdout));
    dup2(fds[1], fileno(stdout));
    installed = InstallSystemLogHookIfNeeded();
    fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    close(fds[0]);
    close(fds[1]);
    EXPECT_TRUE(installed);
    EXPECT_EQ(&SystemLogPrintHook, GetConsolePrintHook());
    SetConsolePrintHook(nullptr);
}
