// Time settings read from damaged bytes, mended by the load hooks, then driven through frames: game time must stay
// finite, never run backwards, and each frame's fixed steps must stay within what the frame's advance allows.
// Input: the settings' 12 bytes, then per frame one byte of real seconds (hundredths) and one of time scale.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Testing/ConsoleCapture.h"
#include "Runtime/Testing/FuzzSupport.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
double gClock = 0.0;

double FakeClock()
{
    return gClock;
}

void Start()
{
    SilenceConsole();
    TimeManager::SetClock(FakeClock);
    InitializeObjectCore();
    RegisterTimeManagerClasses();
    InitializeAllClasses();
    GetManagerContext().InitializeClassIDs();
}

const size_t kSettingsSize = 12;
const int kMaxFrames = 8;
} // namespace

// The engine is set up once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kSettingsSize)
        return 0;

    gClock = 0.0;
    TimeManager* time = NewObjectFromCode<TimeManager>();
    ReadObjectFields(*time, data, kSettingsSize);
    time->CheckConsistency();
    time->AwakeAfterLoad(kAwakeLoadedFromFile);

    const uint8_t* frame = data + kSettingsSize;
    const uint8_t* end = data + size;
    for (int i = 0; i < kMaxFrames && frame + 2 <= end; ++i, frame += 2)
    {
        gClock += frame[0] / 100.0;
        time->SetTimeScale(frame[1] / 25.0f);
        const double before = time->GetCurTime();
        time->Update();
        const double advance = time->GetCurTime() - before;
        if (!std::isfinite(time->GetCurTime()) || advance < 0.0)
            __builtin_trap();
        // Fixed time lags frame time by less than one step, so a frame runs at most its advance in steps plus one
        // (plus one more for the first step after the start, which does not advance fixed time).
        const double allowed = advance / time->GetFixedDeltaTime() + 2.0;
        int steps = 0;
        while (time->AdvanceFixedStep())
        {
            if (++steps > allowed)
                __builtin_trap();
        }
    }
    DestroySingleObject(time);
    return 0;
}
