// Activation and deactivation of game objects and their hierarchies. Deactivation reaches components at once,
// children before parents; activation collects every newly active component of the subtree in one awake queue and
// wakes them afterwards, so each is woken once and in a fixed order (scripts last, by execution order).
#include <vector>

#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/Transform.h"

bool GameObject::IsActive() const
{
    if (m_IsActiveCached != kActiveUnknown)
        return m_IsActiveCached != 0;
    // A game object still kept in its file (a prefab asset) is never active.
    bool active = m_IsActive && !IsPersistent();
    if (active)
    {
        Transform* transform = QueryTransform();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        if (parent != nullptr)
        {
            // Inactive while being computed: parent links that loop (damaged data not yet repaired) end here.
            m_IsActiveCached = 0;
            GameObject* parentObject = parent->GetGameObjectPtr();
            active = parentObject != nullptr && parentObject->IsActive();
        }
    }
    m_IsActiveCached = active ? 1 : 0;
    return active;
}

void GameObject::SetActive(int state)
{
    if (state == 1)
        Activate();
    else
        Deactivate(kDeactivateNormal);
}

void GameObject::Activate()
{
    if (IsActive())
        return;
    m_IsActive = true;
    ActivateHierarchy(kDeactivateNormal);
}

void GameObject::Deactivate(DeactivationMode mode)
{
    if (IsActive())
    {
        m_IsActive = false;
        ActivateHierarchy(mode);
    }
    else
        m_IsActive = false;
}

namespace
{
void SetSelfActiveRecursively(GameObject& gameObject, bool state, std::vector<GameObject*>& pending)
{
    pending.push_back(&gameObject);
    while (!pending.empty())
    {
        GameObject* current = pending.back();
        pending.pop_back();
        current->SetActiveFlagInternal(state);
        Transform* transform = current->QueryTransform();
        if (transform == nullptr)
            continue;
        for (uint32_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            Transform* child = transform->GetChild(i);
            GameObject* childObject =
                child != nullptr && child->GetParent() == transform ? child->GetGameObjectPtr() : nullptr;
            if (childObject != nullptr)
                pending.push_back(childObject);
        }
    }
}
} // namespace

void GameObject::SetActiveRecursively(bool state)
{
    std::vector<GameObject*> pending;
    SetSelfActiveRecursively(*this, state, pending);
    ActivateHierarchy(kDeactivateNormal);
}

void GameObject::ActivateHierarchy(DeactivationMode mode)
{
    AwakeFromLoadQueue queue(kMemTempAllocId);
    ActivateHierarchyInternal(mode, queue);
    queue.AwakeFromLoadScriptOrder(kAwakeActivation);
}

void GameObject::ActivateHierarchyInternal(DeactivationMode mode, AwakeFromLoadQueue& queue)
{
    if (m_IsActivating)
    {
        ReportMessage("GameObject is already being activated or deactivated.", 0, "", __LINE__, kModeError,
                      GetInstanceID());
        return;
    }
    m_IsActivating = true;

    bool changed;
    bool active;
    if (m_IsActiveCached == kActiveUnknown)
    {
        active = IsActive();
        changed = true;
    }
    else
    {
        const bool wasActive = m_IsActiveCached != 0;
        m_IsActiveCached = kActiveUnknown;
        active = IsActive();
        changed = wasActive != active;
    }

    // Children first: their components are deactivated before this game object's own.
    if (Transform* transform = QueryTransform())
    {
        for (uint32_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            Transform* child = transform->GetChild(i);
            GameObject* childObject =
                child != nullptr && child->GetParent() == transform ? child->GetGameObjectPtr() : nullptr;
            if (childObject != nullptr)
                childObject->ActivateHierarchyInternal(mode, queue);
        }
    }

    if (changed)
    {
        // A deactivation handler may add or remove components: the size is read again at every step.
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].second.Get();
            if (component == nullptr)
                continue;
            if (active)
            {
                component->SetGameObjectInternal(this);
                queue.Add(*component);
            }
            else
                component->Deactivate(mode);
        }
        if (active)
            RelinkActiveList();
        else
            m_ActiveGONode.Unlink();
    }

    m_IsActivating = false;
}

void GameObject::RefreshActivation()
{
    if (m_IsActiveCached != kActiveUnknown)
        ActivateHierarchy(kDeactivateNormal);
}
