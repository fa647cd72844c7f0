// The player loop's own cost: one frame of PlayerLoop (every hook slot empty, the null device) over N behaviours,
// beside the same frame's services called directly (time, fixed steps, behaviour passes, delayed-call stages,
// input), with the ratio of the two as a counter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/Transform.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Player/EngineClasses.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
enum
{
    CLASS_FrameBehaviour = 242,
};

int g_Calls = 0;
double g_Clock = 10.0;

double FakeClock()
{
    return g_Clock;
}

// Joins the Update, FixedUpdate and LateUpdate passes and counts its calls.
class FrameBehaviour : public Behaviour
{
    REGISTER_DERIVED_CLASS(FrameBehaviour, Behaviour)
public:
    explicit FrameBehaviour(MemoryLabel label, CreationMode mode = kCreateDefault)
        : Behaviour(label, mode), m_Update(this), m_FixedUpdate(this), m_LateUpdate(this)
    {
    }
    ~FrameBehaviour() override { RemoveFromManager(); }
    void Update() override { ++g_Calls; }
    void FixedUpdate() override { ++g_Calls; }
    void LateUpdate() override { ++g_Calls; }

protected:
    void AddToManager() override
    {
        GetBehaviourManager().AddBehaviour(m_Update, 0);
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdate, 0);
        GetLateBehaviourManager().AddBehaviour(m_LateUpdate, 0);
    }
    void RemoveFromManager() override
    {
        m_Update.RemoveFromList();
        m_FixedUpdate.RemoveFromList();
        m_LateUpdate.RemoveFromList();
    }

private:
    BehaviourListNode m_Update;
    BehaviourListNode m_FixedUpdate;
    BehaviourListNode m_LateUpdate;
};

IMPLEMENT_CLASS(FrameBehaviour)

// The engine's classes and the managers a frame reads, made from code, with the null device; once per process.
void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    InitializeObjectCore();
    RegisterEngineClasses();
    RegisterClassCallbacks(ClassID(FrameBehaviour), &FrameBehaviour::RegisterClass, nullptr, nullptr, nullptr);
    InitializeAllClasses();
    CreateMessageHandler();
    GetManagerContext().InitializeClassIDs();
    CallInitializeClassCallbacks();
    InitializeMessageHandlers();
    TimeManager::SetClock(&FakeClock);
    SetManagerPtrInContext(ManagerContext::kTimeManager, NewObjectFromCode<TimeManager>());
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, NewObjectFromCode<DelayedCallManager>());
    SetManagerPtrInContext(ManagerContext::kInputManager, NewObjectFromCode<InputManager>());
    BuildSettings* settings = NewObjectFromCode<BuildSettings>();
    // No managed code to send mouse events to.
    settings->usesOnMouseEvents = false;
    SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
    CreateNullGfxDevice();
}

// The services of one frame called one after another, without the loop's hooks, checks and timing.
void BareFrame()
{
    TimeManager& time = GetTimeManager();
    DelayedCallManager& calls = GetDelayedCallManager();
    InputManager& input = GetInputManager();
    time.Update();
    input.ProcessInput();
    calls.Update(DelayedCallManager::kRunStartupFrame);
    while (time.AdvanceFixedStep())
    {
        GetFixedBehaviourManager().Update();
        calls.Update(DelayedCallManager::kRunFixedFrameRate);
    }
    GetBehaviourManager().Update();
    calls.Update(DelayedCallManager::kRunDynamicFrameRate);
    GetLateBehaviourManager().Update();
    calls.Update(DelayedCallManager::kRunDynamicFrameRate);
    GetUpdateManager().Update();
    calls.Update(DelayedCallManager::kEndOfFrame);
    input.InputEndFrame();
}

double Seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

void BM_PlayerLoopAgainstBareFrame(benchmark::State& state)
{
    StartEngine();
    GameObject* gameObject = NewObjectFromCode<GameObject>();
    gameObject->ProduceComponent(ClassID(Transform));
    gameObject->Activate();
    for (int i = 0; i < state.range(0); ++i)
        gameObject->AttachComponent(*NewObjectFromCode<FrameBehaviour>());

    double loopSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state)
    {
        // 60 frames a second against 50 fixed steps a second: most frames run one fixed step, some none.
        g_Clock += 1.0 / 60.0;
        const auto start = std::chrono::steady_clock::now();
        PlayerLoop();
        const auto between = std::chrono::steady_clock::now();
        g_Clock += 1.0 / 60.0;
        BareFrame();
        const auto end = std::chrono::steady_clock::now();
        loopSeconds += Seconds(between - start);
        bareSeconds += Seconds(end - between);
    }
    DestroySingleObject(gameObject);
    const double iterations = double(state.iterations());
    state.counters["loop_us"] = 1e6 * loopSeconds / iterations;
    state.counters["bare_us"] = 1e6 * bareSeconds / iterations;
    state.counters["loop/bare"] = bareSeconds > 0 ? loopSeconds / bareSeconds : 0;
    state.counters["behaviours"] = double(state.range(0));
    benchmark::DoNotOptimize(g_Calls);
}
BENCHMARK(BM_PlayerLoopAgainstBareFrame)->Arg(0)->Arg(100)->Arg(1000);
} // namespace
