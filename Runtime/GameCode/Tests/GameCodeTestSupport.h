// Shared fixture of the player-loop service tests: the game-time fixture plus the scene classes, Behaviour, a
// delayed-call manager in its context slot, a recording behaviour class, and a frame driver that runs time,
// delayed-call stages and behaviour passes in the player loop's order while recording what ran.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/Testing/SceneObjects.h"
#include "Runtime/Time/Tests/TimeTestSupport.h"

// A class ID free in the engine's table.
enum
{
    CLASS_RecordingBehaviour = 211,
};

// Everything that ran, in order: "A.Update", "B.FixedUpdate", "stage 2", entries the tests add themselves.
std::vector<std::string>& RunLog();

// Stands in for a script behaviour: joins the managers whose operation it wants, at its execution order, records
// every call and runs an optional hook from each.
class RecordingBehaviour : public Behaviour
{
    REGISTER_DERIVED_CLASS(RecordingBehaviour, Behaviour)
public:
    explicit RecordingBehaviour(MemoryLabel label, CreationMode mode = kCreateDefault);
    // Leaves the lists, as a concrete class's destruction does.
    ~RecordingBehaviour() override;

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    std::string label;
    int executionOrder = 0;
    bool wantsUpdate = true;
    bool wantsFixedUpdate = false;
    bool wantsLateUpdate = false;
    int addCount = 0;
    int removeCount = 0;
    std::function<void(RecordingBehaviour&)> onUpdate;
    std::function<void(RecordingBehaviour&)> onFixedUpdate;

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
};

class GameCodeTest : public GameTimeTest
{
protected:
    void SetUp() override;
    void RegisterMoreClasses() override;

    // A recording behaviour attached to the game object with these settings, woken by the attachment.
    RecordingBehaviour* AddBehaviour(GameObject& gameObject, const std::string& label, int executionOrder = 0,
                                     bool update = true, bool fixedUpdate = false, bool lateUpdate = false);

    // One frame in the player loop's order: time, frame-start calls (stage 4), per fixed step FixedUpdate then the
    // fixed-step calls (stage 1), Update, after-Update calls (stage 2), LateUpdate, after-Update calls again, the
    // end-of-frame calls (stage 32). Each delayed-call stage writes "stage N" to the run log first.
    void PlayerFrame(double realSeconds);
    // The run log since the last call, emptied.
    std::vector<std::string> TakeLog();

    DelayedCallManager* calls = nullptr;
};

// A game object "target", and frames past the two start-up frames, so frames follow the clock and fixed time has
// caught up; the run log starts empty.
class RunningFramesTest : public GameCodeTest
{
protected:
    void SetUp() override;

    GameObject* target = nullptr;
};
