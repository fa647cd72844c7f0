// Game time: once per frame the platform clock becomes the frame's scaled, clamped and smoothed game time, and
// between frames fixed steps are handed out until fixed time has caught up. Readers see the active record: the
// fixed record during a fixed step, the frame record otherwise. A global game manager (context slot 7) whose
// serialized settings are the fixed timestep, the maximum allowed timestep and the time scale. Main thread only.
#pragma once

#include "Runtime/GameManagers/GameManager.h"

class TimeManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(TimeManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    struct TimeHolder
    {
        double m_CurFrameTime = 0.0;
        double m_LastFrameTime = 0.0;
        float m_DeltaTime = 0.0f;
        float m_SmoothDeltaTime = 0.0f;
        float m_SmoothingWeight = 0.0f;
        float m_InvDeltaTime = 0.0f;
    };

    // Seconds since an arbitrary start, monotonic. Tests install a fake; null restores the platform clock.
    typedef double (*Clock)();
    static void SetClock(Clock clock);

    explicit TimeManager(MemoryLabel label, CreationMode mode = kCreateDefault);
    ~TimeManager() override {}

    // The first step of every frame.
    void Update();
    // True when a fixed step is to run now; call until it returns false.
    bool AdvanceFixedStep();
    void SetTime(double time);
    void ResetTime();
    void SetResumeFlag() { m_Resume = true; }
    void NotifyLevelLoaded();

    void SetFixedDeltaTime(float fixedDeltaTime);
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    void SetTimeScale(float scale);
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }

    // After loading the serialized settings: the fixed delta is clamped to [0.0001, 10] and the maximum allowed
    // timestep raised to at least it; then the after-load step derives the fixed record's inverse and smoothed delta.
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeMode mode) override;

    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.m_CurFrameTime; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_CacheFrameCount; }
    bool IsUsingFixedTimeStep() const { return m_InFixedStep; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset; }
    double GetRealtimeSinceStartup() const;

    const TimeHolder& GetActiveTime() const { return m_ActiveTime; }
    const TimeHolder& GetFrameTime() const { return m_DynamicTime; }

private:
    // Steps 1-4 of SetTime: the frame record moves to the given time.
    void MoveFrameTime(double time);

    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset = true;
    bool m_Resume = true;
    bool m_FirstFixedFrameAfterReset = true;
    int m_FrameCount = 0;
    int m_CacheFrameCount = 0;
    double m_ZeroTime = 0.0;
    double m_RealZeroTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    bool m_InFixedStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = 1.0f / 3.0f;
};

// 1 / x for x > 0.00001, else 1.
float SafeInverse(float x);

// The manager in context slot 7. The pointer form is null while the slot is empty; the reference form is for code
// that runs only once the global managers exist.
TimeManager* GetTimeManagerPtr();
TimeManager& GetTimeManager();

// Start-up registration of the TimeManager class; InitializeAllClasses then registers it. Once per engine start.
void RegisterTimeManagerClasses();
