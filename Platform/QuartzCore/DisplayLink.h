// Stand-in for the platform's display link: a timer that calls the application once every `frameInterval`-th
// refresh of a 60 Hz display. On the steady clock it sleeps until the refresh it fires at; on the virtual clock it
// never sleeps and the virtual display time moves on one frame interval per tick, so a run can be replayed.
// Owned and driven by the main thread.
#pragma once

#include <chrono>
#include <cstdint>

class DisplayLink
{
public:
    static constexpr int kRefreshRate = 60;

    enum ClockKind
    {
        kSteadyClock,
        kVirtualClock,
    };

    // The refresh count starts now (steady clock) or at the virtual display time (virtual clock).
    DisplayLink(ClockKind clock, int frameInterval);

    // Takes effect from the next tick; an interval below 1 counts as 1.
    void SetFrameInterval(int frameInterval);
    int GetFrameInterval() const { return m_FrameInterval; }
    ClockKind GetClockKind() const { return m_Clock; }

    // Returns at the next tick and gives its number (1 for the first). The steady clock fires at the first refresh
    // that is a whole number of intervals after the last tick and not yet past: refreshes missed while the caller
    // was busy are dropped, not caught up. The virtual clock advances the virtual display time by
    // frameInterval / 60 s.
    int WaitForNextTick();
    int GetTickCount() const { return m_TickCount; }
    // Refreshes of the display since the link was made, up to the last tick.
    int64_t GetRefreshCount() const { return m_Refresh; }

private:
    ClockKind m_Clock;
    int m_FrameInterval;
    int m_TickCount = 0;
    int64_t m_Refresh = 0;
    std::chrono::steady_clock::time_point m_Start;
};

// Seconds of the virtual display clock: 0 at process start, moved only by display links on the virtual clock.
// Stands in as the engine's clock for runs on the virtual clock.
double GetVirtualDisplayTime();
