// The Linux player's event file: what the application's surroundings do to it, by display-link tick (pause,
// resume, level loads and quit as a script would ask for them). One event per line:
//
//     # comment
//     <tick> pause | resume | quit
//     <tick> load-level <level name>
//     <tick> load-level-index <level index>
//
// Ticks count the display link's callbacks from 1. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum PlayerEventKind
{
    kPlayerEventPause,
    kPlayerEventResume,
    kPlayerEventLoadLevel,
    kPlayerEventLoadLevelIndex,
    kPlayerEventQuit,
};

struct PlayerEvent
{
    int tick = 1;
    PlayerEventKind kind = kPlayerEventPause;
    // load-level: the name as written (blanks inside kept, around it dropped).
    std::string levelName;
    // load-level-index.
    int levelIndex = 0;
    // Line of the file it came from (1-based), for messages.
    int line = 0;
};

enum
{
    kPlayerEventMaxTick = 2147483647,
};

// The keyword of the event kind, as written in the file.
const char* GetPlayerEventKeyword(PlayerEventKind kind);

// The events of a parsed file, ordered by tick (events of one tick keep their order in the file).
class PlayerEventScript
{
public:
    // Parses the text; `sourceName` prefixes messages. On the first bad line `error` becomes
    // "<sourceName>:<line>: <what is wrong>" and the script is left as it was: a file is taken whole or not at all.
    bool Parse(const char* text, size_t length, const std::string& sourceName, std::string& error);
    // Reads and parses the file; a file that cannot be read is an error too.
    bool ReadFile(const std::string& path, std::string& error);

    // The events due at the tick (every not yet taken event whose tick is at most the given one), in order.
    std::vector<PlayerEvent> TakeEventsUpToTick(int tick);
    bool HasPendingEvents() const { return m_Next < m_Events.size(); }

    const std::vector<PlayerEvent>& GetEvents() const { return m_Events; }

private:
    std::vector<PlayerEvent> m_Events;
    size_t m_Next = 0;
};

// The text form of the events, one line each, that Parse reads back to the same events (lines renumbered).
std::string WritePlayerEventScript(const std::vector<PlayerEvent>& events);
