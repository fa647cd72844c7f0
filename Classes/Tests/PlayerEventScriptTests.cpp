// The Linux player's event file: what each line means, the order events are handed out in, and the refusal of a
// file with a bad line (with its line number, leaving the script as it was).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Classes/PlayerEventScript.h"

namespace
{
// Passes the text with its explicit size, so a string holding a NUL byte reaches the parser whole.
// The fixed name events.txt is the prefix every expected message starts with.
bool Parse(PlayerEventScript& script, const std::string& text, std::string& error)
{
    return script.Parse(text.data(), text.size(), "events.txt", error);
}
} // namespace

TEST(PlayerEventScript, EveryEventKindWithItsArgument)
{
    PlayerEventScript script;
    std::string error;
    // Comment lines, indented or not, and blank lines make no event but still count toward line
    // numbers. Blanks and tabs around the tick and the event word are dropped, and the last line
    // needs no newline.
    ASSERT_TRUE(Parse(script,
                      "# the default run\n"
                      "\n"
                      "15 pause\n"
                      "  30\tresume   \n"
                      "45 load-level Arena\n"
                      "46 load-level   Boss Room  \n"
                      "60 load-level-index 0\n"
                      "   # indented comment\n"
                      "75 quit",
                      error))
        << error;
    EXPECT_EQ("", error);
    const std::vector<PlayerEvent>& events = script.GetEvents();
    ASSERT_EQ(6u, events.size());
    EXPECT_EQ(kPlayerEventPause, events[0].kind);
    EXPECT_EQ(15, events[0].tick);
    EXPECT_EQ(3, events[0].line);
    EXPECT_EQ(kPlayerEventResume, events[1].kind);
    EXPECT_EQ(30, events[1].tick);
    EXPECT_EQ(kPlayerEventLoadLevel, events[2].kind);
    EXPECT_EQ("Arena", events[2].levelName);
    // Blanks inside a name stay; those around it go.
    EXPECT_EQ("Boss Room", events[3].levelName);
    EXPECT_EQ(kPlayerEventLoadLevelIndex, events[4].kind);
    // Index 0 is accepted: a level index runs from 0, while a tick must be at least 1.
    EXPECT_EQ(0, events[4].levelIndex);
    EXPECT_EQ(kPlayerEventQuit, events[5].kind);
    EXPECT_EQ(75, events[5].tick);
    EXPECT_EQ(9, events[5].line);
}

TEST(PlayerEventScript, WindowsLineEndsAndEmptyFilesAreAccepted)
{
    PlayerEventScript script;
    std::string error;
    // Each CRLF ending loses its carriage return, so the name is exactly Title with nothing after
    // it.
    ASSERT_TRUE(Parse(script, "1 load-level Title\r\n2 quit\r\n", error)) << error;
    ASSERT_EQ(2u, script.GetEvents().size());
    EXPECT_EQ("Title", script.GetEvents()[0].levelName);
    // A successful parse replaces what the same script held before, so the two events from the
    // first text are gone after this empty one.
    ASSERT_TRUE(Parse(script, "", error));
    EXPECT_TRUE(script.GetEvents().empty());
    ASSERT_TRUE(Parse(script, "# nothing happens\n\n", error));
    EXPECT_TRUE(script.GetEvents().empty());
}

TEST(PlayerEventScript, EventsAreHandedOutByTickInFileOrderWithinATick)
{
    PlayerEventScript script;
    std::string error;
    // The ticks in file order are 20, 5, 5, 1, 5. The tick-1 pause must come out first, and the
    // three tick-5 events must come out as A, B, resume, which is their order in the file.
    ASSERT_TRUE(Parse(script, "20 quit\n5 load-level A\n5 load-level B\n1 pause\n5 resume\n", error)) << error;
    // Tick 0 is below every valid tick, so nothing is due yet.
    EXPECT_TRUE(script.TakeEventsUpToTick(0).empty());
    std::vector<PlayerEvent> due = script.TakeEventsUpToTick(4);
    ASSERT_EQ(1u, due.size());
    EXPECT_EQ(kPlayerEventPause, due[0].kind);
    // Ticks that were skipped hand their events to the next tick asked for.
    due = script.TakeEventsUpToTick(19);
    ASSERT_EQ(3u, due.size());
    EXPECT_EQ("A", due[0].levelName);
    EXPECT_EQ("B", due[1].levelName);
    EXPECT_EQ(kPlayerEventResume, due[2].kind);
    // The quit at tick 20 is still waiting after the call for tick 19.
    EXPECT_TRUE(script.HasPendingEvents());
    due = script.TakeEventsUpToTick(20);
    ASSERT_EQ(1u, due.size());
    EXPECT_EQ(kPlayerEventQuit, due[0].kind);
    EXPECT_FALSE(script.HasPendingEvents());
    // Events already taken are not handed out again, even for a tick past all of them.
    EXPECT_TRUE(script.TakeEventsUpToTick(1000).empty());
}

TEST(PlayerEventScript, BadLinesAreRefusedWithTheirLineNumber)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // Each text must be refused with exactly this message, prefixed by the file name and a
    // one-based line number, and unprintable bytes in a quoted word show as '?'. A tick is plain
    // decimal with no sign, from 1 to 2147483647, so 0, -3, +3 and one past the maximum all fail
    // alike. Event words are case-sensitive. The index message quotes everything after the word,
    // so an empty index and '1 2' appear as given.
    const Case cases[] = {
        {"1 pause\n2 jump\n", "events.txt:2: unknown event 'jump' (expected pause, resume, load-level <name>, "
                              "load-level-index <index> or quit)"},
        {"pause\n", "events.txt:1: tick 'pause' is not a whole number from 1 to 2147483647"},
        {"0 pause\n", "events.txt:1: tick '0' is not a whole number from 1 to 2147483647"},
        {"-3 pause\n", "events.txt:1: tick '-3' is not a whole number from 1 to 2147483647"},
        {"+3 pause\n", "events.txt:1: tick '+3' is not a whole number from 1 to 2147483647"},
        {"2147483648 pause\n", "events.txt:1: tick '2147483648' is not a whole number from 1 to 2147483647"},
        {"99999999999999999999999 quit\n",
         "events.txt:1: tick '99999999999999999999999' is not a whole number from 1 to 2147483647"},
        {"\n\n\n7\n", "events.txt:4: tick 7 has no event (expected pause, resume, load-level <name>, "
                      "load-level-index <index> or quit)"},
        {"1 Pause\n", "events.txt:1: unknown event 'Pause' (expected pause, resume, load-level <name>, "
                      "load-level-index <index> or quit)"},
        {"1 pause now\n", "events.txt:1: 'pause' takes no argument, got 'now'"},
        {"1 resume 2\n", "events.txt:1: 'resume' takes no argument, got '2'"},
        {"1 quit quit\n", "events.txt:1: 'quit' takes no argument, got 'quit'"},
        {"1 load-level\n", "events.txt:1: 'load-level' needs a level name"},
        {"1 load-level   \t \n", "events.txt:1: 'load-level' needs a level name"},
        {"1 load-level-index\n", "events.txt:1: 'load-level-index' needs one level index from 0 to 2147483647, got ''"},
        {"1 load-level-index -1\n",
         "events.txt:1: 'load-level-index' needs one level index from 0 to 2147483647, got '-1'"},
        {"1 load-level-index 1 2\n",
         "events.txt:1: 'load-level-index' needs one level index from 0 to 2147483647, got '1 2'"},
        {"1 load-level-index 0x10\n",
         "events.txt:1: 'load-level-index' needs one level index from 0 to 2147483647, got '0x10'"},
        {"1 load-level-index 4294967296\n",
         "events.txt:1: 'load-level-index' needs one level index from 0 to 2147483647, got '4294967296'"},
        // Only one carriage return ends a line; a second one sticks to the word before it.
        {"1 quit\r\r\n", "events.txt:1: unknown event 'quit?' (expected pause, resume, load-level <name>, "
                         "load-level-index <index> or quit)"},
        {"1 load-level-index 3\r\r\n",
         "events.txt:1: 'load-level-index' needs one level index from 0 to 2147483647, got '3?'"},
        {"1 load-level A\001B\n", "events.txt:1: the level name 'A?B' contains a control character"},
        {"1 quit\n2 load-level \x7f\n", "events.txt:2: the level name '?' contains a control character"},
    };
    for (const Case& c : cases)
    {
        PlayerEventScript script;
        std::string error;
        EXPECT_FALSE(Parse(script, c.text, error)) << c.text;
        EXPECT_EQ(c.error, error) << c.text;
        EXPECT_TRUE(script.GetEvents().empty());
    }
}

TEST(PlayerEventScript, ANameWithANulByteIsRefused)
{
    // The length 28 counts the NUL and the four bytes after it. Built from the literal alone, the
    // string would end at 'Ar'.
    const std::string text("1 pause\n2 load-level Ar\0ena\n", 28);
    PlayerEventScript script;
    std::string error;
    EXPECT_FALSE(Parse(script, text, error));
    // The NUL counts as a control character like any other and prints as '?' in the message.
    EXPECT_EQ("events.txt:2: the level name 'Ar?ena' contains a control character", error);
}

TEST(PlayerEventScript, LongWordsAreCutInMessages)
{
    PlayerEventScript script;
    std::string error;
    // A 100-character event word is shown as its first 40 characters followed by three dots.
    EXPECT_FALSE(Parse(script, "1 " + std::string(100, 'x') + "\n", error));
    EXPECT_EQ("events.txt:1: unknown event '" + std::string(40, 'x') +
                  "...' (expected pause, resume, load-level <name>, load-level-index <index> or quit)",
              error);
}

TEST(PlayerEventScript, ARefusedFileLeavesTheScriptAsItWas)
{
    PlayerEventScript script;
    std::string error;
    // Taking up to tick 3 removes the pause, leaving only the resume pending.
    ASSERT_TRUE(Parse(script, "3 pause\n4 resume\n", error));
    ASSERT_EQ(1u, script.TakeEventsUpToTick(3).size());
    EXPECT_FALSE(Parse(script, "1 quit\n2 bad\n", error));
    EXPECT_EQ(2u, script.GetEvents().size());
    const std::vector<PlayerEvent> due = script.TakeEventsUpToTick(10);
    ASSERT_EQ(1u, due.size());
    EXPECT_EQ(kPlayerEventResume, due[0].kind);
}

TEST(PlayerEventScript, WrittenEventsParseBackToTheSameEvents)
{
    PlayerEventScript script;
    std::string error;
    // The events are out of order on purpose. They include the largest tick, a tie at tick 2, a
    // name with a blank and a name with non-ASCII bytes.
    ASSERT_TRUE(Parse(script,
                      "9 quit\n1 load-level Boss Room\n2 load-level-index 2147483647\n2 pause\n3 resume\n"
                      "2147483647 load-level \xc3\x89tage\n",
                      error));
    // The written text is ordered by tick, with file order kept within a tick. So the quit at 9
    // moves after the resume at 3, and the index event stays ahead of the pause at tick 2. Each
    // event becomes one line with the tick first.
    const std::string text = WritePlayerEventScript(script.GetEvents());
    EXPECT_EQ("1 load-level Boss Room\n2 load-level-index 2147483647\n2 pause\n3 resume\n9 quit\n"
              "2147483647 load-level \xc3\x89tage\n",
              text);
    PlayerEventScript again;
    // The written text must parse again under another file name and give the same events in the
    // same order.
    ASSERT_TRUE(again.Parse(text.data(), text.size(), "again", error)) << error;
    ASSERT_EQ(script.GetEvents().size(), again.GetEvents().size());
    for (size_t i = 0; i < script.GetEvents().size(); ++i)
    {
        EXPECT_EQ(script.GetEvents()[i].tick, again.GetEvents()[i].tick);
        EXPECT_EQ(script.GetEvents()[i].kind, again.GetEvents()[i].kind);
        EXPECT_EQ(script.GetEvents()[i].levelName, again.GetEvents()[i].levelName);
        EXPECT_EQ(script.GetEvents()[i].levelIndex, again.GetEvents()[i].levelIndex);
    }
}

TEST(PlayerEventScript, AFileThatCannotBeReadIsAnError)
{
    PlayerEventScript script;
    std::string error;
    // When the file cannot be opened, the message begins with the path that was passed in.
    EXPECT_FALSE(script.ReadFile("/nonexistent/events.txt", error));
    EXPECT_EQ("/nonexistent/events.txt: the event file cannot be read", error);
}
