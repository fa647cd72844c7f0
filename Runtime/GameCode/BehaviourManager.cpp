// The behaviour managers' lists and update passes.
#include "Runtime/GameCode/BehaviourManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GameCode/Behaviour.h"

namespace
{
// Main thread only (see the header).
BehaviourManager* gBehaviourManager = nullptr;
// Each pointer stays null until CreateBehaviourManagers runs and again after
// DestroyBehaviourManagers; any getter that finds its own pointer null makes all four managers.
FixedBehaviourManager* gFixedBehaviourManager = nullptr;
LateBehaviourManager* gLateBehaviourManager = nullptr;
UpdateManager* gUpdateManager = nullptr;
} // namespace

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Lists)
    {
        entry.second.active.clear();
        entry.second.pending.clear();
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    // operator[] makes the order's entry the first time that order is used, and the entry stays
    // for the manager's life, so every pass walks empty orders too.
    Lists& lists = m_Lists[executionOrder];
    // push_back first unlinks the node from any list it is in, so a behaviour that is disabled and
    // enabled again during a pass moves to the end of its order's pending list and first runs in
    // the next pass.
    lists.pending.push_back(node);
}

size_t BaseBehaviourManager::GetBehaviourCount() const
{
    size_t count = 0;
    for (const auto& entry : m_Lists)
        count += entry.second.active.size() + entry.second.pending.size();
    return count;
}

template<class Call>
void BaseBehaviourManager::CommonUpdate(Call call)
{
    // Behaviours added since the last pass join the end of their order's active list, in the order
    // they were added.
    for (auto& entry : m_Lists)
        entry.second.active.append(entry.second.pending);

    // Entries made during the pass for a larger order are still visited: map iterators stay valid on insertion.
    for (auto it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        BehaviourList& active = it->second.active;
        // The whole active list moves into this local list, leaving the active list empty; each
        // node goes back to the active list just before its call. A behaviour removed during the
        // pass unlinks from whichever list holds it. Example: with a, b and c, if a disables b, b
        // leaves the iteration list, so c is the next one called.
        BehaviourList iterating;
        iterating.append(active);
        // The loop ends once every node has gone back to the active list or been unlinked, so each
        // active behaviour is called at most once per pass.
        while (!iterating.empty())
        {
            BehaviourListNode& node = iterating.front();
            // Back into the active list before the call, so a behaviour that removes or destroys itself during
            // its own call unlinks from there.
            active.push_back(node);
            call(*node.GetData());
        }
    }
}

void BehaviourManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.Update(); });
}

void FixedBehaviourManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.FixedUpdate(); });
}

void LateBehaviourManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.LateUpdate(); });
}

void UpdateManager::Update()
{
    // Same call as BehaviourManager; only the manager instance differs.
    CommonUpdate([](Behaviour& behaviour) { behaviour.Update(); });
}

void CreateBehaviourManagers()
{
    // Each manager is made only when it is missing, so calling this again, or from a getter, keeps
    // the managers that already exist.
    if (gBehaviourManager == nullptr)
        gBehaviourManager = CORVANE_NEW(BehaviourManager, kMemManagerId)();
    if (gFixedBehaviourManager == nullptr)
        gFixedBehaviourManager = CORVANE_NEW(FixedBehaviourManager, kMemManagerId)();
    if (gLateBehaviourManager == nullptr)
        gLateBehaviourManager = CORVANE_NEW(LateBehaviourManager, kMemManagerId)();
    if (gUpdateManager == nullptr)
        gUpdateManager = CORVANE_NEW(UpdateManager, kMemManagerId)();
}

void DestroyBehaviourManagers()
{
    // Each manager's destructor unlinks its remaining nodes. Resetting the pointers afterwards
    // makes a later getter create fresh, empty managers.
    CORVANE_DELETE(gBehaviourManager, kMemManagerId);
    CORVANE_DELETE(gFixedBehaviourManager, kMemManagerId);
    CORVANE_DELETE(gLateBehaviourManager, kMemManagerId);
    CORVANE_DELETE(gUpdateManager, kMemManagerId);
    gBehaviourManager = nullptr;
    gFixedBehaviourManager = nullptr;
    gLateBehaviourManager = nullptr;
    gUpdateManager = nullptr;
}

BehaviourManager& GetBehaviourManager()
{
    // Makes all four managers, not just this one.
    if (gBehaviourManager == nullptr)
        CreateBehaviourManagers();
    return *gBehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    if (gFixedBehaviourManager == nullptr)
        CreateBehaviourManagers();
    return *gFixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    if (gLateBehaviourManager == nullptr)
        CreateBehaviourManagers();
    return *gLateBehaviourManager;
}

UpdateManager& GetUpdateManager()
{
    if (gUpdateManager == nullptr)
        CreateBehaviourManagers();
    return *gUpdateManager;
}
