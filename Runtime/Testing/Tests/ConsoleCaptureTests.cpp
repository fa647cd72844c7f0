// The shared console capture: what it records, what starting and stopping do, and printing from many threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Testing/ConsoleCapture.h"

// A ConsoleCapture object records each printed line with its console type, in print order. After
// Clear, First gives an empty string. When the object leaves scope the print hook is removed, as
// the final check confirms.
TEST(ConsoleCapture, RecordsLinesWithTheirConsoleTypesUntilItEnds)
{
    {
        ConsoleCapture capture;
        PrintConsoleWarning("careful %d\n", 1);
        PrintConsoleError("broken %s\n", "thing");
        PrintConsoleWarning("careful %d\n", 2);
        const std::vector<CapturedMessage> messages = ConsoleCapture::Messages();
        ASSERT_EQ(3u, messages.size());
        EXPECT_EQ(kConsoleWarning, messages[0].consoleType);
        EXPECT_EQ(kConsoleError, messages[1].consoleType);
        EXPECT_EQ("broken thing\n", messages[1].text);
        EXPECT_EQ(2, ConsoleCapture::Count("careful"));
        EXPECT_TRUE(ConsoleCapture::Contains("broken"));
        EXPECT_FALSE(ConsoleCapture::Contains("absent"));
        EXPECT_EQ("careful 1\n", ConsoleCapture::First());
        EXPECT_EQ("careful 1\nbroken thing\ncareful 2\n", ConsoleCapture::Joined());
        ConsoleCapture::Clear();
        EXPECT_EQ(0u, ConsoleCapture::Size());
        EXPECT_EQ("", ConsoleCapture::First());
    }
    EXPECT_EQ(nullptr, GetConsolePrintHook());
}

TEST(ConsoleCapture, StartingEmptiesWhatAnEarlierCaptureRecorded)
{
    // The static Start and Stop work without an object. Stop keeps the recorded line, and
    // constructing a new capture empties it.
    ConsoleCapture::Start();
    PrintConsoleLog("left over\n");
    ConsoleCapture::Stop();
    EXPECT_EQ(1u, ConsoleCapture::Size()); // stopping keeps what was recorded
    ConsoleCapture capture;
    EXPECT_EQ(0u, ConsoleCapture::Size());
}

TEST(ConsoleCapture, EveryLinePrintedFromManyThreadsIsRecordedWhole)
{
    // 8 threads × 200 lines = 1600 lines, every one of which must be recorded. The yield loop
    // reads Size while printing goes on, until half (800) are in.
    const int kThreads = 8;
    const int kLines = 200;
    ConsoleCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                PrintConsoleLog("thread %d line %d\n", t, i);
        });
    }
    // Reading while the threads print must be safe too.
    while (ConsoleCapture::Size() < size_t(kThreads * kLines) / 2)
        std::this_thread::yield();
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(size_t(kThreads * kLines), ConsoleCapture::Size());
    for (int t = 0; t < kThreads; ++t)
    {
        const std::string last = "thread " + std::to_string(t) + " line " + std::to_string(kLines - 1) + "\n";
        // Each thread's last line, with its newline, must appear exactly once, so it was recorded
        // whole.
        EXPECT_EQ(1, ConsoleCapture::Count(last)) << t;
    }
}
