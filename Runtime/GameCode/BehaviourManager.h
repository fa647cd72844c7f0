// The behaviour managers: per-frame lists of behaviours in script execution order, through which the player loop
// calls Update (BehaviourManager, and the late, always empty UpdateManager), FixedUpdate (FixedBehaviourManager)
// and LateUpdate (LateBehaviourManager). A pass survives behaviours being enabled, disabled, created and destroyed
// from inside it: additions wait in a pending list until the next pass, removals simply unlink.
//
// Threads: main thread only, no lock. The managers exist from the Behaviour class's initialise callback until its
// clean-up callback.
#pragma once

#include <map>

#include "Runtime/GameCode/BehaviourList.h"

class Behaviour;
typedef ListNode<Behaviour> BehaviourListNode;
typedef List<Behaviour> BehaviourList;

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    // Unlinks every node still in the lists, so behaviours that outlive the manager hold no links into it.
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // The update pass: the manager's operation on every active behaviour, in ascending execution order.
    virtual void Update() = 0;

    // Unlinks the node from any list, then appends it to the pending list of its order; it takes part from the
    // next pass on.
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    static void RemoveBehaviour(BehaviourListNode& node) { node.RemoveFromList(); }

    // Behaviours in the lists (active and pending) of every order.
    size_t GetBehaviourCount() const;

protected:
    struct Lists
    {
        BehaviourList active;
        BehaviourList pending;
    };

    // Calls `call(behaviour)` on each active behaviour (Algorithms of the pass: integrate pending, then per order
    // move the active list into an iteration list and take its nodes one at a time).
    template<class Call>
    void CommonUpdate(Call call);

    // Entries are made the first time an order is used and kept until the manager goes; map nodes never move, so
    // list heads stay put while nodes point at them.
    std::map<int, Lists> m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Run once a frame, late; no class joins it in this engine, so it runs empty.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The process-wide managers. Made by CreateBehaviourManagers (the Behaviour class's initialise callback) and freed
// by DestroyBehaviourManagers (its clean-up); a getter called while they do not exist makes them.
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
