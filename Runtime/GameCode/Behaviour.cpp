// Behaviour: the enabled switch, joining and leaving the per-frame lists, and its serialized form.
#include "Runtime/GameCode/Behaviour.h"

#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

IMPLEMENT_ABSTRACT_CLASS(Behaviour)
IMPLEMENT_OBJECT_SERIALIZE(Behaviour)

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The switch holds no reference: reference passes need only the Component part.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Enabled, "m_Enabled", kMetaHidden | kMetaCheckBox);
    transfer.Align();
}

Behaviour::Behaviour(MemoryLabel label, CreationMode mode) : Component(label, mode), m_Enabled(1), m_IsAdded(false)
{
}

// The concrete class has left its lists by now: its destruction removes it, and its list nodes unlink themselves.
Behaviour::~Behaviour() = default;

void Behaviour::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    UpdateEnabledState(IsActive());
}

void Behaviour::Deactivate(DeactivationMode mode)
{
    Super::Deactivate(mode);
    UpdateEnabledState(false);
}

void Behaviour::SetEnabled(bool enabled)
{
    if (GetEnabled() == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateEnabledState(IsActive());
}

void Behaviour::UpdateEnabledState(bool active)
{
    if (active)
    {
        const bool enabled = GetEnabled();
        if (m_IsAdded == enabled)
            return;
        m_IsAdded = enabled;
        if (enabled)
            AddToManager();
        else
            RemoveFromManager();
    }
    else if (m_IsAdded)
    {
        m_IsAdded = false;
        RemoveFromManager();
    }
}

void Behaviour::InitializeClass()
{
    CreateBehaviourManagers();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourManagers();
}
