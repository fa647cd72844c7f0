// The event file of the Linux player: parsing whole files into tick-ordered events and writing them back.
#include "Classes/PlayerEventScript.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Runtime/Files/File.h"

namespace
{
// Pairs each written keyword with its kind; the same table serves parsing and
// GetPlayerEventKeyword.
struct KeywordEntry
{
    const char* keyword;
    PlayerEventKind kind;
};

// Keywords are matched as whole words and case-sensitively, so "load-level" and "load-level-index"
// never clash despite sharing a prefix.
const KeywordEntry kKeywords[] = {
    {"pause", kPlayerEventPause},
    {"resume", kPlayerEventResume},
    {"load-level", kPlayerEventLoadLevel},
    {"load-level-index", kPlayerEventLoadLevelIndex},
    {"quit", kPlayerEventQuit},
};

// This list is appended to messages and has to be kept in step with kKeywords by hand.
const char* const kKnownEvents = "pause, resume, load-level <name>, load-level-index <index> or quit";

bool IsBlank(char c)
{
    // Only space and tab separate words; Parse has already removed a trailing carriage return, and
    // any other control byte counts as part of a word.
    return c == ' ' || c == '\t';
}

// Moves `position` past blanks.
void SkipBlanks(const std::string& line, size_t& position)
{
    while (position < line.size() && IsBlank(line[position]))
        ++position;
}

// The word starting at `position` (up to the next blank), and `position` moved past it.
std::string TakeWord(const std::string& line, size_t& position)
{
    const size_t start = position;
    while (position < line.size() && !IsBlank(line[position]))
        ++position;
    // The result is empty when `position` is already at a blank or at the end of the line.
    return line.substr(start, position - start);
}

// Decimal digits only, no sign, within [minimum, kPlayerEventMaxTick].
bool ParseCount(const std::string& word, int minimum, int& value)
{
    if (word.empty())
        return false;
    int64_t number = 0;
    for (char c : word)
    {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
        // The check after each digit keeps the value at most kPlayerEventMaxTick, so int64_t never
        // overflows: "2147483648" fails on its last digit. Leading zeros are accepted, so "007"
        // gives 7.
        if (number > kPlayerEventMaxTick)
            return false;
    }
    // Ticks are parsed with a minimum of 1 and level indices with a minimum of 0.
    if (number < minimum)
        return false;
    value = int(number);
    return true;
}

// Printable form of a word for a message: long words are cut, bytes below the space shown as '?'.
std::string Quoted(const std::string& word)
{
    const size_t kMaxShown = 40;
    // A 50-byte word shows its first 40 bytes followed by "...".
    std::string shown = word.substr(0, kMaxShown);
    for (char& c : shown)
    {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    if (word.size() > kMaxShown)
        shown += "...";
    return "'" + shown + "'";
}

bool HasControlCharacter(const std::string& text)
{
    for (char c : text)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        // Tab is allowed; every other byte below 0x20, and DEL, counts as a control character.
        if ((u < 0x20 && c != '\t') || u == 0x7f)
            return true;
    }
    return false;
}

// Parses one line that is neither blank nor a comment. Empty result on success, else what is wrong.
std::string ParseEventLine(const std::string& line, PlayerEvent& event)
{
    size_t position = 0;
    SkipBlanks(line, position);
    const std::string tickWord = TakeWord(line, position);
    // A first word such as "10pause" fails here, because words end only at blanks.
    if (!ParseCount(tickWord, 1, event.tick))
        return "tick " + Quoted(tickWord) + " is not a whole number from 1 to 2147483647";

    SkipBlanks(line, position);
    if (position == line.size())
        return "tick " + tickWord + " has no event (expected " + kKnownEvents + ")";
    const std::string keyword = TakeWord(line, position);
    const KeywordEntry* entry = nullptr;
    // There is no break; because the keywords are distinct, at most one entry can match.
    for (const KeywordEntry& candidate : kKeywords)
    {
        if (keyword == candidate.keyword)
            entry = &candidate;
    }
    if (entry == nullptr)
        return "unknown event " + Quoted(keyword) + " (expected " + kKnownEvents + ")";
    event.kind = entry->kind;

    SkipBlanks(line, position);
    // The argument is the rest of the line with outer blanks dropped: "5 load-level My Level "
    // gives "My Level".
    std::string argument = line.substr(position);
    while (!argument.empty() && IsBlank(argument.back()))
        argument.pop_back();

    switch (event.kind)
    {
    case kPlayerEventLoadLevel:
        if (argument.empty())
            return "'load-level' needs a level name";
        // A level name is a script's string: any bytes but line breaks and other control characters, which would
        // not survive the trip through this file.
        if (HasControlCharacter(argument))
            return "the level name " + Quoted(argument) + " contains a control character";
        event.levelName = argument;
        return std::string();
    case kPlayerEventLoadLevelIndex:
    {
        size_t end = 0;
        const std::string word = TakeWord(argument, end);
        // Exactly one word is required: for "3 4", TakeWord stops at the blank, so `end` is 1 and
        // not the argument's size.
        if (end != argument.size() || !ParseCount(word, 0, event.levelIndex))
            return "'load-level-index' needs one level index from 0 to 2147483647, got " + Quoted(argument);
        return std::string();
    }
    default:
        // pause, resume and quit take no argument.
        if (!argument.empty())
            return "'" + keyword + "' takes no argument, got " + Quoted(argument);
        return std::string();
    }
}
} // namespace

const char* GetPlayerEventKeyword(PlayerEventKind kind)
{
    for (const KeywordEntry& entry : kKeywords)
    {
        if (entry.kind == kind)
            return entry.keyword;
    }
    // For a kind not in the table the keyword is empty.
    return "";
}

bool PlayerEventScript::Parse(const char* text, size_t length, const std::string& sourceName, std::string& error)
{
    // Events are collected in a local vector and swapped in only at the end, which is how a failed
    // parse leaves m_Events and m_Next untouched.
    std::vector<PlayerEvent> events;
    size_t start = 0;
    int lineNumber = 0;
    while (start < length)
    {
        const char* newline = static_cast<const char*>(memchr(text + start, '\n', length - start));
        // A last line without a newline ends at `length`; a trailing newline adds no empty line,
        // because `start` then equals `length` and the loop stops.
        const size_t end = newline != nullptr ? size_t(newline - text) : length;
        std::string line(text + start, end - start);
        start = end + 1;
        ++lineNumber;
        // Removing the carriage return lets files with CRLF line ends parse.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

        size_t position = 0;
        SkipBlanks(line, position);
        // Blank and comment lines are skipped but still counted, so messages name the real line of
        // the file.
        if (position == line.size() || line[position] == '#')
            continue;

        PlayerEvent event;
        event.line = lineNumber;
        const std::string problem = ParseEventLine(line, event);
        if (!problem.empty())
        {
            error = sourceName + ":" + std::to_string(lineNumber) + ": " + problem;
            return false;
        }
        events.push_back(event);
    }

    // The stable sort keeps file order within a tick: "5 pause", "3 quit", "5 resume" become 3
    // quit, 5 pause, 5 resume.
    std::stable_sort(events.begin(), events.end(),
                     [](const PlayerEvent& a, const PlayerEvent& b) { return a.tick < b.tick; });
    m_Events.swap(events);
    // The cursor is reset so a newly parsed script is taken from its first event.
    m_Next = 0;
    error.clear();
    return true;
}

bool PlayerEventScript::ReadFile(const std::string& path, std::string& error)
{
    std::string text;
    if (!ReadStringFromFile(&text, path))
    {
        error = path + ": the event file cannot be read";
        return false;
    }
    return Parse(text.data(), text.size(), path, error);
}

std::vector<PlayerEvent> PlayerEventScript::TakeEventsUpToTick(int tick)
{
    std::vector<PlayerEvent> due;
    // Events are sorted, so the scan stops at the first later tick: with ticks 3, 5, 5, 9, tick 5
    // returns three events and tick 8 returns none.
    while (m_Next < m_Events.size() && m_Events[m_Next].tick <= tick)
        due.push_back(m_Events[m_Next++]);
    return due;
}

std::string WritePlayerEventScript(const std::vector<PlayerEvent>& events)
{
    std::string text;
    for (const PlayerEvent& event : events)
    {
        text += std::to_string(event.tick);
        text += ' ';
        // The level name is written as it was stored, after a single space.
        text += GetPlayerEventKeyword(event.kind);
        if (event.kind == kPlayerEventLoadLevel)
            text += " " + event.levelName;
        else if (event.kind == kPlayerEventLoadLevelIndex)
            text += " " + std::to_string(event.levelIndex);
        text += '\n';
    }
    return text;
}
