// Fixture and recording behaviour of the player-loop service tests.
#include "Runtime/GameCode/Tests/GameCodeTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/GameCode/GameCodeClasses.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameObjects/GameObjectClasses.h"
#include "Runtime/GameObjects/Transform.h"

IMPLEMENT_CLASS(RecordingBehaviour)

std::vector<std::string>& RunLog()
{
    // One log for the whole process; SetUp clears it and TakeLog swaps it out, so each test sees
    // only its own entries.
    static std::vector<std::string> log;
    return log;
}

// Each list node is built with this behaviour, so a manager walking its list can reach the
// behaviour and call it.
RecordingBehaviour::RecordingBehaviour(MemoryLabel label, CreationMode mode)
    : Behaviour(label, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this)
{
}

RecordingBehaviour::~RecordingBehaviour()
{
    // Leaving all three lists here keeps a later manager Update from reaching a destroyed
    // behaviour.
    RemoveFromManager();
}

void RecordingBehaviour::Update()
{
    RunLog().push_back(label + ".Update");
    // The hook may set onUpdate to nullptr itself, so it runs only once.
    if (onUpdate)
        onUpdate(*this);
}

void RecordingBehaviour::FixedUpdate()
{
    RunLog().push_back(label + ".FixedUpdate");
    if (onFixedUpdate)
        onFixedUpdate(*this);
}

void RecordingBehaviour::LateUpdate()
{
    RunLog().push_back(label + ".LateUpdate");
}

void RecordingBehaviour::AddToManager()
{
    // Counts every wake-up, even when no list is wanted.
    ++addCount;
    if (wantsUpdate)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, executionOrder);
    if (wantsFixedUpdate)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, executionOrder);
    if (wantsLateUpdate)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, executionOrder);
}

void RecordingBehaviour::RemoveFromManager()
{
    ++removeCount;
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
}

void GameCodeTest::RegisterMoreClasses()
{
    RegisterGameObjectClasses();
    RegisterGameCodeClasses();
    RegisterClassCallbacks(ClassID(RecordingBehaviour), &RecordingBehaviour::RegisterClass, nullptr, nullptr,
                           nullptr);
}

void GameCodeTest::SetUp()
{
    RunLog().clear();
    GameTimeTest::SetUp();
    // The manager goes into its context slot so RunStage and the destruction code find it through
    // GetDelayedCallManager.
    calls = NewObjectFromCode<DelayedCallManager>();
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);
}

RecordingBehaviour* GameCodeTest::AddBehaviour(GameObject& gameObject, const std::string& label, int executionOrder,
                                               bool update, bool fixedUpdate, bool lateUpdate)
{
    RecordingBehaviour* behaviour = NewObjectFromCode<RecordingBehaviour>();
    behaviour->label = label;
    behaviour->executionOrder = executionOrder;
    behaviour->wantsUpdate = update;
    behaviour->wantsFixedUpdate = fixedUpdate;
    behaviour->wantsLateUpdate = lateUpdate;
    // The wants flags and execution order must be set before this, because attaching wakes the
    // behaviour and AddToManager reads them.
    gameObject.AttachComponent(*behaviour);
    return behaviour;
}

namespace
{
void RunStage(int stage)
{
    RunLog().push_back("stage " + std::to_string(stage));
    // The stage is a bit mask: only calls whose mask holds this bit are considered.
    GetDelayedCallManager().Update(stage);
}
} // namespace

void GameCodeTest::PlayerFrame(double realSeconds)
{
    Clock() += realSeconds;
    time->Update();
    RunStage(DelayedCallManager::kRunStartupFrame);
    // Runs zero or more fixed steps; a 0.1 s frame with 0.02 s steps runs five, each followed by a
    // stage 1 pass.
    while (time->AdvanceFixedStep())
    {
        GetFixedBehaviourManager().Update();
        RunStage(DelayedCallManager::kRunFixedFrameRate);
    }
    GetBehaviourManager().Update();
    RunStage(DelayedCallManager::kRunDynamicFrameRate);
    GetLateBehaviourManager().Update();
    // The after-Update stage runs a second time, so a call scheduled by a stage 2 call still runs
    // in this frame.
    RunStage(DelayedCallManager::kRunDynamicFrameRate);
    GetUpdateManager().Update();
    RunStage(DelayedCallManager::kEndOfFrame);
}

std::vector<std::string> GameCodeTest::TakeLog()
{
    std::vector<std::string> log;
    log.swap(RunLog());
    return log;
}

void RunningFramesTest::SetUp()
{
    GameCodeTest::SetUp();
    target = MakeGameObject("target");
    // Two zero-length frames get past the start-up frames before the log is dropped.
    PlayerFrame(0.0);
    PlayerFrame(0.0);
    TakeLog();
}
