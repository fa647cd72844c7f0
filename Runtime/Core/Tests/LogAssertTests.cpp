/*
 * Tests ReportMessage and LogMessageToFile end to end: the console text forms, the mode-to-type
 * table, the main-thread and re-entry rules of the log callback, the listeners, the pre-log hook,
 * the console print hook and line splitting. The fixture starts ConsoleCapture, which the tests
 * read as the list of printed messages with their console types. It also clears the log callback
 * afterwards so that no test sees another test's callback.
 */
#include "Runtime/Core/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Testing/ConsoleCapture.h"

namespace
{
// One recorded call of the log callback.
struct CallbackCall
{
    std::string message;
    int type;
};
// Cleared in SetUp before each fixture test.
std::vector<CallbackCall> g_Callbacks;
void RecordingCallback(const std::string& message, const std::string&, int type)
{
    g_Callbacks.push_back({message, type});
}

// Logs again from inside the callback. That nested message reaches LogMessageToFile while this
// thread's guard is set, so it is dropped.
void LoggingCallback(const std::string& message, const std::string&, int type)
{
    g_Callbacks.push_back({message, type});
    ReportMessage("from inside the callback", 0, "", 1, kModeError);
}

class LogAssertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Callbacks.clear();
        // Handled by the capture: nothing reaches standard output.
        ConsoleCapture::Start();
    }
    void TearDown() override
    {
        ConsoleCapture::Stop();
        SetLogCallback(nullptr, false);
    }
};
} // namespace

TEST_F(LogAssertTest, ReportMessagePrintsTheFourLineForm)
{
    // ReportMessage always passes a stack-trace string, even an empty one, so the text gains a
    // newline and takes the multi-line form. The message, a newline, the empty trace, then "
    // \n(Filename:  Line: 311)\n\n"; the empty file name leaves two spaces.
    ReportMessage("Stale touch detected!", 0, "", 311, 0x1);
    ASSERT_EQ(1u, ConsoleCapture::Size());
    EXPECT_EQ(kConsoleError, ConsoleCapture::Messages()[0].consoleType);
    EXPECT_EQ("Stale touch detected!\n \n(Filename:  Line: 311)\n\n", ConsoleCapture::Messages()[0].text);
}

TEST_F(LogAssertTest, ErrorCodeGoesBeforeTheFileName)
{
    // In the location part, the error code comes before the file name.
    ReportMessage("Bad", 42, "File.cpp", 7, 0x1);
    ASSERT_EQ(1u, ConsoleCapture::Size());
    EXPECT_EQ("Bad\n \n(Error: 42 Filename: File.cpp Line: 7)\n\n", ConsoleCapture::Messages()[0].text);
}

TEST_F(LogAssertTest, AbsentStackTraceUsesTheOneLineForms)
{
    // With a null stack trace the one-line forms apply, unless the message itself holds a newline,
    // as in the third call.
    LogMessageToFile("one line", nullptr, nullptr, 0, "a.cpp", 3, 0x4, 0, 0);
    LogMessageToFile("coded", nullptr, nullptr, 5, "b.cpp", 9, 0x4, 0, 0);
    LogMessageToFile("two\nlines", nullptr, nullptr, 0, "c.cpp", 1, 0x4, 0, 0);
    ASSERT_EQ(3u, ConsoleCapture::Size());
    EXPECT_EQ("one line (Filename: a.cpp Line: 3)\n", ConsoleCapture::Messages()[0].text);
    EXPECT_EQ("coded (Error: 5 Filename: b.cpp Line: 9)\n", ConsoleCapture::Messages()[1].text);
    EXPECT_EQ("two\nlines \n(Filename: c.cpp Line: 1)\n\n", ConsoleCapture::Messages()[2].text);
}

TEST_F(LogAssertTest, StackTraceIsAppendedToTheConsoleText)
{
    // The exception mode prints with the log writer, and the trace follows the message after one
    // newline.
    LogMessageToFile("Boom", "", "at Foo()\nat Bar()", 0, "", 0, 0x20104, 0, 0);
    ASSERT_EQ(1u, ConsoleCapture::Size());
    EXPECT_EQ("Boom\nat Foo()\nat Bar() \n(Filename:  Line: 0)\n\n", ConsoleCapture::Messages()[0].text);
}

TEST(LogAssertModes, ModeTableGivesLogAndConsoleTypes)
{
    struct Case
    {
        int mode, logType, consoleType;
    } cases[] = {
        {0x1, kLogTypeError, kConsoleError},         {0x2, kLogTypeAssert, kConsoleAssert},
        {0x4, kLogTypeLog, kConsoleLog},             {0x11, kLogTypeError, kConsoleError},
        {0x44, kLogTypeError, kConsoleLog},          {0x200, kLogTypeWarning, kConsoleWarning},
        {0x804, kLogTypeError, kConsoleLog},         {0x8011, kLogTypeError, kConsoleError},
        {0x40001, kLogTypeError, kConsoleError},     {0x4100, kLogTypeError, kConsoleError},
        {0x4200, kLogTypeWarning, kConsoleWarning},  {0x4400, kLogTypeLog, kConsoleLog},
        {0x20104, kLogTypeException, kConsoleLog},   {0x20000 | 0x1, kLogTypeException, kConsoleError},
        {0x20000 | 0x200, kLogTypeException, kConsoleWarning},
    };
    // 0x44 and 0x804 show that the two types come from different bits: the callback hears an
    // error, while the console uses the log writer. With the exception bit set, the log type is
    // exception, but the console type follows the remaining bits.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.logType, LogTypeFromMode(c.mode)) << std::hex << c.mode;
        EXPECT_EQ(c.consoleType, ConsoleTypeFromMode(c.mode)) << std::hex << c.mode;
    }
}

TEST_F(LogAssertTest, CallbackGetsTheLogTypeAndConsoleTheWriterType)
{
    SetLogCallback(RecordingCallback, false);
    // The callback hears kLogTypeError, while the console prints with kConsoleLog.
    ReportMessage("cache", 0, "", 1, 0x804);
    ASSERT_EQ(1u, g_Callbacks.size());
    EXPECT_EQ("cache", g_Callbacks[0].message);
    EXPECT_EQ(kLogTypeError, g_Callbacks[0].type);
    ASSERT_EQ(1u, ConsoleCapture::Size());
    EXPECT_EQ(kConsoleLog, ConsoleCapture::Messages()[0].consoleType);
}

TEST_F(LogAssertTest, MainThreadCallbackIsSkippedOnWorkerThreads)
{
    SetLogCallback(RecordingCallback, false);
    // A callback limited to the main thread is skipped on a worker, but the console still prints.
    // With anyThread set, the worker's message is delivered.
    std::thread([] { ReportMessage("from worker", 0, "", 1, 0x1); }).join();
    EXPECT_TRUE(g_Callbacks.empty());
    ASSERT_EQ(1u, ConsoleCapture::Size());

    SetLogCallback(RecordingCallback, true);
    std::thread([] { ReportMessage("from worker", 0, "", 1, 0x1); }).join();
    EXPECT_EQ(1u, g_Callbacks.size());
}

TEST_F(LogAssertTest, MessageLoggedInsideTheCallbackIsDropped)
{
    SetLogCallback(LoggingCallback, false);
    // Only the outer message reaches the callback and the console; the nested message is lost.
    ReportMessage("outer", 0, "", 1, 0x1);
    ASSERT_EQ(1u, g_Callbacks.size());
    EXPECT_EQ("outer", g_Callbacks[0].message);
    ASSERT_EQ(1u, ConsoleCapture::Size());
    EXPECT_NE(std::string::npos, ConsoleCapture::Messages()[0].text.find("outer"));
    // The guard is released afterwards: the next message is logged normally.
    ReportMessage("next", 0, "", 1, 0x1);
    EXPECT_EQ(2u, ConsoleCapture::Size());
}

namespace
{
std::vector<std::string> g_ListenerTexts;
// Formats the message the same way the console would, prefixed with the numeric log type.
void Listener(int type, const char* format, va_list args)
{
    g_ListenerTexts.push_back(IntToString(type) + ":" + FormatStringV(format, args));
}

// Rewrites the stripped trace, the file and the line. The message it receives is read-only.
void PreLogHookRewritingFile(const std::string&, std::string& stripped, std::string&, int, std::string& file,
                             int& line, int, int)
{
    stripped = "stripped";
    file = "Rewritten.cs";
    line = 99;
}
} // namespace

TEST_F(LogAssertTest, ListenersGetTheShortFormats)
{
    g_ListenerTexts.clear();
    RegisterLogListener(Listener);
    // The warning arrives with type 2 and the error with type 0 plus "(Error: 7)". After the
    // release, no listener is called.
    ReportMessage("plain", 0, "", 1, 0x200);
    ReportMessage("coded", 7, "", 1, 0x1);
    ReleaseLogListeners();
    ReportMessage("after release", 0, "", 1, 0x1);
    ASSERT_EQ(2u, g_ListenerTexts.size());
    EXPECT_EQ("2:plain\n\n", g_ListenerTexts[0]);
    EXPECT_EQ("0:coded (Error: 7)\n\n", g_ListenerTexts[1]);
}

TEST_F(LogAssertTest, PreLogHookRewritesFileAndLine)
{
    SetPreLogHook(PreLogHookRewritingFile);
    ReportMessage("hooked", 0, "Original.cpp", 1, 0x4);
    SetPreLogHook(nullptr);
    ASSERT_EQ(1u, ConsoleCapture::Size());
    // The rewritten file and line replace the caller's in the console text.
    EXPECT_EQ("hooked\n \n(Filename: Rewritten.cs Line: 99)\n\n", ConsoleCapture::Messages()[0].text);
}

TEST_F(LogAssertTest, HookReturningOneAlsoPrintsToStandardOutput)
{
    static int hookCalls;
    hookCalls = 0;
    // Returning 1 tells PrintConsoleV to print to stdout as well. The counter is static because a
    // lambda that converts to a plain function pointer cannot capture.
    SetConsolePrintHook([](int, const char*, va_list) {
        ++hookCalls;
        return 1;
    });
    testing::internal::CaptureStdout();
    PrintConsole("%s=%d\n", "value", 3);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(1, hookCalls);
    EXPECT_EQ("value=3\n", out);
}

TEST_F(LogAssertTest, PrintConsoleLinesSplitsLongLinesAndSkipsEmptyOnes)
{
    std::string longLine(3000, 'x');
    // 3000 characters at the default 1023 split into 1023, 1023 and 954, and each piece gains a
    // newline.
    PrintConsoleLines(longLine.c_str(), -1);
    ASSERT_EQ(3u, ConsoleCapture::Size());
    EXPECT_EQ(1024u, ConsoleCapture::Messages()[0].text.size()); // 1023 characters and the newline
    EXPECT_EQ(1024u, ConsoleCapture::Messages()[1].text.size());
    EXPECT_EQ(955u, ConsoleCapture::Messages()[2].text.size());
    EXPECT_EQ(kConsolePlain, ConsoleCapture::Messages()[0].consoleType);

    ConsoleCapture::Clear();
    // Leading breaks, "\r\n" pairs and the empty line between A and B are all skipped.
    PrintConsoleLines("\n\nA\r\n\r\nB", -1);
    ASSERT_EQ(2u, ConsoleCapture::Size());
    EXPECT_EQ("A\n", ConsoleCapture::Messages()[0].text);
    EXPECT_EQ("B\n", ConsoleCapture::Messages()[1].text);

    ConsoleCapture::Clear();
    // Pieces that are cut keep no break, and the text after a cut continues on the next piece.
    PrintConsoleLines("abcdefg\nhi", 3);
    std::vector<std::string> expected = {"abc\n", "def\n", "g\n", "hi\n"};
    ASSERT_EQ(expected.size(), ConsoleCapture::Size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], ConsoleCapture::Messages()[i].text);
}

TEST_F(LogAssertTest, OverLongMessageIsPrintedWhole)
{
    // With no hook, the text goes straight to stdout through vfprintf, whatever its length.
    SetConsolePrintHook(nullptr);
    std::string huge(100000, 'm');
    testing::internal::CaptureStdout();
    ReportMessage(huge.c_str(), 0, "", 1, 0x1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(huge + "\n \n(Filename:  Line: 1)\n\n", out);
}

TEST(LogAssertReload, ReloadHookDefaultsToIdentity)
{
    // With no hook, the value comes back unchanged.
    EXPECT_EQ(17, CallReloadHook(17));
    SetReloadHook([](int v) { return v * 2; });
    EXPECT_EQ(34, CallReloadHook(17));
    // Cleared so that the global hook does not carry into later tests.
    SetReloadHook(nullptr);
}
