// Component: registration, the game-object link and its serialized form, and the load repair of a game object
// that does not list its component.
#include "Runtime/GameObjects/Component.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

IMPLEMENT_CLASS(Component)
IMPLEMENT_OBJECT_SERIALIZE(Component)

Component::Component(MemoryLabel label, CreationMode mode) : EditorExtension(label, mode) {}

Component::~Component() {}

GameObject* Component::GetGameObjectPtr() const
{
    return m_GameObject.Get();
}

int Component::GetGameObjectInstanceID() const
{
    return m_GameObject.GetInstanceID();
}

void Component::SetGameObjectInternal(GameObject* gameObject)
{
    m_GameObject.Set(gameObject);
}

void Component::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The result is dropped on purpose: the lookup itself is what resolves the reference right
    // after loading instead of on first use.
    m_GameObject.Get();
}

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* gameObject = m_GameObject.Get();
    // A component is left alone when it is detached, or when its game object already lists it; an
    // index of -1 means it is not listed. Only that mismatch is reported and then repaired by
    // attaching.
    if (gameObject == nullptr || gameObject->GetComponentIndex(this) != -1)
        return;
    // The error carries the game object's instance ID as its context object and an empty file
    // name.
    ReportMessage(
        FormatString("CheckConsistency: GameObject does not reference component %s. Fixing.", GetClassName().c_str())
            .c_str(),
        0, "", __LINE__, kModeError, gameObject->GetInstanceID());
    gameObject->AttachComponent(*this);
}

const char* Component::GetName() const
{
    GameObject* gameObject = m_GameObject.Get();
    // A detached component names itself after its class instead.
    if (gameObject != nullptr)
        return gameObject->GetName();
    return GetClassName().c_str();
}

void Component::SetName(const char* name)
{
    GameObject* gameObject = m_GameObject.Get();
    // When the component is detached, the name is silently dropped.
    if (gameObject != nullptr)
        gameObject->SetName(name);
}

void Component::SendMessage(const MessageDescriptor& message, MessageData& data)
{
    GameObject* gameObject = m_GameObject.Get();
    if (gameObject != nullptr)
        gameObject->SendMessage(message, data);
}

bool Component::IsActive() const
{
    GameObject* gameObject = m_GameObject.Get();
    // A detached component counts as inactive.
    return gameObject != nullptr && gameObject->IsActive();
}
