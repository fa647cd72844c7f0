// The event file is outside data: any bytes must parse or be refused with a line number, never crash; what parses
// writes back to text that parses to the same events.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Classes/PlayerEventScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlayerEventScript script;
    std::string error;
    if (!script.Parse(reinterpret_cast<const char*>(data), size, "fuzz", error))
    {
        // Refusals always name the source and a line.
        if (error.compare(0, 5, "fuzz:") != 0)
            __builtin_trap();
        return 0;
    }
    const std::vector<PlayerEvent>& events = script.GetEvents();
    for (size_t i = 0; i < events.size(); ++i)
    {
        if (events[i].tick < 1 || (i > 0 && events[i].tick < events[i - 1].tick))
            __builtin_trap();
    }
    const std::string text = WritePlayerEventScript(events);
    PlayerEventScript again;
    if (!again.Parse(text.data(), text.size(), "again", error) || again.GetEvents().size() != events.size())
        __builtin_trap();
    for (size_t i = 0; i < events.size(); ++i)
    {
        const PlayerEvent& a = events[i];
        const PlayerEvent& b = again.GetEvents()[i];
        if (a.tick != b.tick || a.kind != b.kind || a.levelName != b.levelName || a.levelIndex != b.levelIndex)
            __builtin_trap();
    }
    // Taking events by tick hands every event out exactly once.
    size_t taken = 0;
    for (size_t i = 0; i < events.size(); ++i)
        taken += script.TakeEventsUpToTick(events[i].tick).size();
    if (taken != events.size() || script.HasPendingEvents())
        __builtin_trap();
    return 0;
}
