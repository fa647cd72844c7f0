// Costs of the per-frame services: one behaviour-manager pass over many behaviours in several execution orders,
// and scheduling then running a batch of delayed calls through one stage.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameCode/GameCodeClasses.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameObjects/GameObjectClasses.h"
#include "Runtime/GameObjects/Transform.h"
#include "Runtime/Testing/ObjectCoreSetup.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
enum
{
    // The class ID under which the benchmark's behaviour registers.
    CLASS_CountingBehaviour = 211,
};

// Counts every Update call and every delayed call that the benchmarks run.
int gCalls = 0;

// Joins only the Update manager, under its own execution order.
class CountingBehaviour : public Behaviour
{
    REGISTER_DERIVED_CLASS(CountingBehaviour, Behaviour)
public:
    // The node's data points back to this behaviour, which is the object a pass calls.
    explicit CountingBehaviour(MemoryLabel label, CreationMode mode = kCreateDefault)
        : Behaviour(label, mode), m_Node(this)
    {
    }
    // Leaves the manager's list while the node still exists; unlinking again later does nothing
    // because RemoveFromList returns at once for a node that is in no list.
    ~CountingBehaviour() override { RemoveFromManager(); }
    void Update() override { ++gCalls; }

    // AddToManager reads this value, so it has to be set before the behaviour joins the manager.
    int order = 0;

protected:
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_Node, order); }
    void RemoveFromManager() override { m_Node.RemoveFromList(); }

private:
    BehaviourListNode m_Node;
};

IMPLEMENT_CLASS(CountingBehaviour)

void StartEngine()
{
    // The benchmarks run several times with different arguments, but the engine is set up only
    // once per process.
    static bool started = false;
    if (started)
        return;
    started = true;
    InitializeObjectCore();
    RegisterTimeManagerClasses();
    RegisterGameObjectClasses();
    RegisterGameCodeClasses();
    // The test class gets only its register callback, added before InitializeClassesAndMessages.
    RegisterClassCallbacks(ClassID(CountingBehaviour), &CountingBehaviour::RegisterClass, nullptr, nullptr, nullptr);
    InitializeClassesAndMessages();
    GetManagerContext().InitializeClassIDs();
    // Without a time manager, delayed calls would see time 0 and frame 0.
    SetManagerPtrInContext(ManagerContext::kTimeManager, NewObjectFromCode<TimeManager>());
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, NewObjectFromCode<DelayedCallManager>());
}

void NoOp(Object*, void*)
{
    ++gCalls;
}

void BM_BehaviourUpdatePass(benchmark::State& state)
{
    StartEngine();
    // An active game object with a Transform, so that the enabled behaviours attached to it are
    // added to their lists.
    GameObject* gameObject = NewObjectFromCode<GameObject>();
    gameObject->ProduceComponent(ClassID(Transform));
    gameObject->Activate();
    std::vector<CountingBehaviour*> behaviours;
    for (int i = 0; i < state.range(0); ++i)
    {
        CountingBehaviour* behaviour = NewObjectFromCode<CountingBehaviour>();
        // Spreads the behaviours over four orders, -100, 0, 100 and 200; for example, i = 5 gives
        // 1 * 100 - 100 = 0.
        behaviour->order = (i % 4) * 100 - 100;
        gameObject->AttachComponent(*behaviour);
        behaviours.push_back(behaviour);
    }
    // The first pass also moves the pending behaviours into the active lists; later iterations
    // only walk them.
    for (auto _ : state)
        GetBehaviourManager().Update();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    DestroySingleObject(gameObject);
}
BENCHMARK(BM_BehaviourUpdatePass)->Arg(100)->Arg(1000);

void BM_DelayedCallsScheduleAndRun(benchmark::State& state)
{
    StartEngine();
    DelayedCallManager& calls = GetDelayedCallManager();
    // The manager itself is a live object, so IDToPointer finds it and no call is dropped.
    Object* target = &calls;
    for (auto _ : state)
    {
        for (int i = 0; i < state.range(0); ++i)
            calls.Schedule(NoOp, target, 0.0f, nullptr, 0.0f, nullptr, DelayedCallManager::kRunDynamicFrameRate);
        // Schedule stamps each record with the current pass counter, and Update raises the counter
        // before it compares. Example: records stamped 5 run in pass 6.
        calls.Update(DelayedCallManager::kRunDynamicFrameRate);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DelayedCallsScheduleAndRun)->Arg(100)->Arg(1000);
} // namespace
