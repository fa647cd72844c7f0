// The player loop: one frame of the engine in its fixed order (time, loading, input, delayed calls, fixed steps,
// scripts, animation, particles, audio, messages, rendering, end-of-frame calls, present), its frame timing record
// and the target frame rate. Modules that are not part of every build take part through PlayerLoopCallbacks.h.
// Main thread only.
#pragma once

#include <cstdint>

// Runs one frame. False when the graphics device stayed in an invalid state and the frame was skipped. A call from
// inside a frame logs "PlayerLoop called recursively!" and returns true at once.
bool PlayerLoop();
// Renders the cameras and the GUI repaint; false when the device stayed invalid (nothing rendered).
bool PlayerRender();
// Presents the frame through the device, then zeroes the frame timing totals.
void PresentFrame();

// Per-frame timing, in raw ticks of the monotonic clock, zeroed by every present. Totals 0-5 describe the frame
// being presented; total 6 (rendering) is added after the present, so at a present it holds the previous frame's.
struct FrameTimingTotals
{
    enum
    {
        kFixedBehaviours = 0,
        kPhysics = 1,
        kBehaviours = 2,
        kDelayedCalls = 3,
        kSkinning = 4,
        kAnimation = 5,
        kRendering = 6,
        kTotalCount = 7,
    };
    uint64_t totals[kTotalCount];
    uint32_t fixedStepCount;
};
const FrameTimingTotals& GetFrameTimingTotals();
// The tick source of the totals: the platform's monotonic counter, or a test's clock (null restores the counter).
typedef uint64_t PlayerLoopTickClock();
void SetPlayerLoopTickClock(PlayerLoopTickClock* clock);

// How many frames PlayerLoop has completed (the font cache's use stamp).
uint32_t GetPlayerFrameCount();
// True while PlayerLoop runs.
bool IsInsidePlayerLoop();

// The script-set target frame rate; -1 until a script sets one.
int GetTargetFrameRate();
// The same value, read by the shell when it makes the display link (which counts <= 0 as 30, > 60 as 60).
int GetTargetFrameRateForDisplay();
// Stores the rate, then hands it to the installed display-link hook (the shell counts a value below 1 as 60).
void SetTargetFrameRate(int rate);
// The shell's display-link interval setter; null (the start) means no display link to tell.
typedef void SetDisplayLinkFrameRateFunction(int rate);
void SetDisplayLinkFrameRateHook(SetDisplayLinkFrameRateFunction* function);
