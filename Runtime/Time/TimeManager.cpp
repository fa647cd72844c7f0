// Game time: the frame and fixed-step algorithms, the manager's serialized settings and its class registration.
#include "Runtime/Time/TimeManager.h"

#include <cmath>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

namespace
{
TimeManager::Clock g_Clock = nullptr;

// Every reading of the zero times and of real time goes through here, so an installed clock
// controls all of them.
double Now()
{
    return g_Clock ? g_Clock() : GetTimeSinceStartup();
}

// The range that SetFixedDeltaTime and CheckConsistency clamp the fixed delta to; the lower bound
// keeps 1 / delta finite and each fixed step moving fixed time forward.
const float kMinimumFixedDelta = 0.0001f;
const float kMaximumFixedDelta = 10.0f;

// The settings' meta flag as files carry it.
const TransferMetaFlags kSettingMetaFlags = 0x800;

// NaN fails both comparisons; it becomes the smallest step rather than being stored.
float ClampFixedDelta(float fixedDelta)
{
    if (!(fixedDelta >= kMinimumFixedDelta))
        return kMinimumFixedDelta;
    return fixedDelta > kMaximumFixedDelta ? kMaximumFixedDelta : fixedDelta;
}
} // namespace

IMPLEMENT_CLASS(TimeManager)
IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the fixed delta is stored from the fixed record; its inverse and smoothed delta are
    // rebuilt by AwakeAfterLoad.
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep", kSettingMetaFlags);
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", kSettingMetaFlags);
    transfer.Transfer(m_TimeScale, "m_TimeScale", kSettingMetaFlags);
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
}

TimeManager& GetTimeManager()
{
    return *GetTimeManagerPtr();
}

void RegisterTimeManagerClasses()
{
    RegisterClassCallbacks(ClassID(TimeManager), &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
}

float SafeInverse(float x)
{
    // 0.25 gives 4; 0, and 0.00001 itself, give 1, so a frame of scale 0 reports an inverse delta
    // of 1 rather than infinity.
    return x > 0.00001f ? 1.0f / x : 1.0f;
}

void TimeManager::SetClock(Clock clock)
{
    g_Clock = clock;
}

TimeManager::TimeManager(MemoryLabel label, CreationMode mode) : GlobalGameManager(label, mode)
{
    // Set before ResetTime, which derives the fixed inverse from it: 1 / 0.02 = 50.
    m_FixedTime.m_DeltaTime = 0.02f;
    m_FixedTime.m_SmoothDeltaTime = 0.02f;
    ResetTime();
}

void TimeManager::MoveFrameTime(double time)
{
    TimeHolder& t = m_DynamicTime;
    t.m_LastFrameTime = t.m_CurFrameTime;
    t.m_CurFrameTime = time;
    t.m_DeltaTime = static_cast<float>(time - t.m_LastFrameTime);
    t.m_InvDeltaTime = SafeInverse(t.m_DeltaTime);
    // Starting from weight 0, the weight becomes 0.2 and a = 1, so the first smoothed delta equals
    // the raw one; next the weight is 0.36 and a is about 0.56; the weight tends to 1 and a to
    // 0.2, a plain exponential average.
    t.m_SmoothingWeight = t.m_SmoothingWeight * 0.8f + 0.2f;
    const float a = 0.2f / t.m_SmoothingWeight;
    t.m_SmoothDeltaTime = a * t.m_DeltaTime + (1.0f - a) * t.m_SmoothDeltaTime;
    // Readers between Update and the fixed steps see the frame record.
    m_ActiveTime = m_DynamicTime;
}

void TimeManager::SetTime(double time)
{
    MoveFrameTime(time);
    // Maps the clock's current reading to the new frame time, so the next frame's elapsed time
    // counts from now and real time cut by clamping or scaling is not carried into later frames.
    m_ZeroTime = Now() - m_DynamicTime.m_CurFrameTime;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_CacheFrameCount;
    // After a reset or a level load, the first frame only counts and does not advance.
    if (m_FirstFrameAfterReset)
    {
        m_FirstFrameAfterReset = false;
        return;
    }
    const double current = m_DynamicTime.m_CurFrameTime;
    if (m_Resume)
    {
        m_Resume = false;
        // A fixed 0.02 x scale, whatever real time passed, so a pause is not replayed as a long
        // frame.
        SetTime(current + static_cast<double>(0.02f * m_TimeScale));
        // Zero weights make the next frame's smoothed delta restart from its raw delta.
        m_ActiveTime.m_SmoothingWeight = 0.0f;
        m_DynamicTime.m_SmoothingWeight = 0.0f;
        return;
    }
    const double real = Now() - m_ZeroTime;
    const double elapsed = real - current;
    // With scale 2, an elapsed 1.0 s advances 1/3 x 2; an elapsed 1e-6 s advances 1e-5 x 2, so
    // time stands still only at scale 0.
    if (elapsed > m_MaximumTimestep)
        SetTime(current + static_cast<double>(m_MaximumTimestep * m_TimeScale));
    else if (elapsed < static_cast<double>(0.00001f))
        SetTime(current + static_cast<double>(0.00001f * m_TimeScale));
    else if (std::fabs(m_TimeScale - 1.0f) < 0.000001f)
        MoveFrameTime(real);
    else
        SetTime(current + static_cast<double>(static_cast<float>(elapsed) * m_TimeScale));
}

bool TimeManager::AdvanceFixedStep()
{
    // A step runs once fixed time + delta is no longer past frame time; the first step after reset
    // runs at the current fixed time without adding the delta.
    if (m_DynamicTime.m_CurFrameTime < m_FixedTime.m_CurFrameTime + m_FixedTime.m_DeltaTime &&
        !m_FirstFixedFrameAfterReset)
    {
        // Only the false return switches readers back to the frame record, so callers must keep
        // calling until it returns false.
        m_ActiveTime = m_DynamicTime;
        m_InFixedStep = false;
        return false;
    }
    m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    if (!m_FirstFixedFrameAfterReset)
        m_FixedTime.m_CurFrameTime += m_FixedTime.m_DeltaTime;
    m_ActiveTime = m_FixedTime;
    m_InFixedStep = true;
    m_FirstFixedFrameAfterReset = false;
    return true;
}

void TimeManager::ResetTime()
{
    // Delta 0.02 and inverse 50 give readers sensible values before the first frame advances.
    m_DynamicTime = TimeHolder();
    m_DynamicTime.m_DeltaTime = 0.02f;
    m_DynamicTime.m_InvDeltaTime = 50.0f;
    m_FixedTime.m_CurFrameTime = 0.0;
    m_FixedTime.m_LastFrameTime = 0.0;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    m_ActiveTime = m_DynamicTime;
    m_FirstFrameAfterReset = true;
    m_Resume = true;
    m_FirstFixedFrameAfterReset = true;
    m_FrameCount = 0;
    m_CacheFrameCount = 0;
    // Both zeros take the current reading, so real time since startup restarts at 0.
    m_ZeroTime = m_RealZeroTime = Now();
    m_LevelLoadOffset = 0.0;
}

void TimeManager::NotifyLevelLoaded()
{
    // GetTimeSinceLevelLoad reads 0 at the current frame time; the flags repeat the start
    // sequence, but fixed time keeps running.
    m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime;
    m_FirstFrameAfterReset = true;
    m_Resume = true;
}

void TimeManager::SetFixedDeltaTime(float fixedDeltaTime)
{
    fixedDeltaTime = ClampFixedDelta(fixedDeltaTime);
    m_FixedTime.m_DeltaTime = fixedDeltaTime;
    m_FixedTime.m_SmoothDeltaTime = fixedDeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / fixedDeltaTime;
    // The maximum timestep is raised, never lowered: 20 gives delta 10 and maximum 10, and a later
    // 0.5 leaves the maximum at 10.
    if (m_MaximumTimestep < fixedDeltaTime)
        m_MaximumTimestep = fixedDeltaTime;
}

void TimeManager::SetTimeScale(float scale)
{
    // NaN fails both comparisons, so it logs and leaves the scale unchanged, as any out-of-range
    // value does.
    if (scale >= 0.0f && scale <= 100.0f)
        m_TimeScale = scale;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
}

void TimeManager::CheckConsistency()
{
    // Unlike SetFixedDeltaTime, this leaves the fixed inverse and smoothed delta alone;
    // AwakeAfterLoad rebuilds them next.
    const float fixedDelta = ClampFixedDelta(m_FixedTime.m_DeltaTime);
    m_FixedTime.m_DeltaTime = fixedDelta;
    // A NaN limit or scale from a file would make game time NaN, and then every fixed-step comparison fails and
    // the fixed steps never end; out-of-range scales would run backwards or thousands of steps a frame.
    if (!(m_MaximumTimestep >= fixedDelta))
        m_MaximumTimestep = fixedDelta;
    // 500 becomes 100, -3 becomes 0 and NaN becomes 1; the maximum above was compared with the
    // clamped delta, so NaN or -1 become that delta.
    if (std::isnan(m_TimeScale))
        m_TimeScale = 1.0f;
    else if (m_TimeScale < 0.0f)
        m_TimeScale = 0.0f;
    else if (m_TimeScale > 100.0f)
        m_TimeScale = 100.0f;
}

void TimeManager::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Relies on CheckConsistency having run first: a delta of 0 clamped to 0.0001 gives an inverse
    // of 10000.
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
}

double TimeManager::GetRealtimeSinceStartup() const
{
    // Only ResetTime moves the real zero time, so pauses, clamping and scale do not affect this
    // reading.
    return Now() - m_RealZeroTime;
}
