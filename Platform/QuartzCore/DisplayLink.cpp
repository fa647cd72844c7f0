// The display-link stand-in on the steady clock (sleeping until each refresh it fires at) or on the virtual clock.
#include "Platform/QuartzCore/DisplayLink.h"

#include <thread>

namespace
{
// Counted in refreshes so that a long run does not add up rounding errors; main thread only.
int64_t g_VirtualRefreshCount = 0;
} // namespace

double GetVirtualDisplayTime()
{
    return double(g_VirtualRefreshCount) / DisplayLink::kRefreshRate;
}

DisplayLink::DisplayLink(ClockKind clock, int frameInterval)
    : m_Clock(clock), m_FrameInterval(frameInterval < 1 ? 1 : frameInterval), m_Start(std::chrono::steady_clock::now())
{
}

void DisplayLink::SetFrameInterval(int frameInterval)
{
    m_FrameInterval = frameInterval < 1 ? 1 : frameInterval;
}

int DisplayLink::WaitForNextTick()
{
    ++m_TickCount;
    if (m_Clock == kVirtualClock)
    {
        m_Refresh += m_FrameInterval;
        g_VirtualRefreshCount += m_FrameInterval;
        return m_TickCount;
    }

    using std::chrono::steady_clock;
    const auto refreshTime = [this](int64_t refresh)
    {
        return m_Start + std::chrono::duration_cast<steady_clock::duration>(
                             std::chrono::duration<double>(double(refresh) / kRefreshRate));
    };
    // The refresh that is showing now; a tick never fires at one that has already passed.
    const double elapsed = std::chrono::duration<double>(steady_clock::now() - m_Start).count();
    const int64_t current = int64_t(elapsed * kRefreshRate);
    int64_t next = m_Refresh + m_FrameInterval;
    if (next <= current)
        next += ((current - next) / m_FrameInterval + 1) * m_FrameInterval;
    m_Refresh = next;
    std::this_thread::sleep_until(refreshTime(next));
    return m_TickCount;
}
