// Component: the base of everything attached to a game object (transforms, renderers, colliders, scripts ...).
// It holds the one link back to its game object and the four notifications a game object gives its components.
// Main thread only.
#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferMetaFlags.h"

class GameObject;

// Why a component is told that it stops being active; passed to every component unchanged.
enum DeactivationMode
{
    // The game object or an ancestor became inactive.
    kDeactivateNormal = 0,
    // The component itself is about to be destroyed while its game object is active.
    kDeactivateComponentDestroyed = 2,
    // The game object's hierarchy is being destroyed.
    kDeactivateGameObjectDestroyed = 3,
};

class Component : public EditorExtension
{
    REGISTER_DERIVED_CLASS(Component, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
  public:
    explicit Component(MemoryLabel label, CreationMode mode = kCreateDefault);
    ~Component() override;

    // Resolves the game-object reference read from a file.
    void AwakeAfterLoad(AwakeMode mode) override;
    // Repairs a game object that does not list this component (after loading).
    void CheckConsistency() override;
    // The game object's name; the class name when detached.
    const char* GetName() const override;
    // Renames the game object; nothing when detached.
    void SetName(const char* name) override;

    // Notifications from the game object, in slot order.
    // The notification bits this component wants; the game object ORs them into its mask.
    virtual uint32_t GetNotificationMask() const { return 0; }
    // The game object's combined notification mask changed.
    virtual void OnGameObjectChanged(uint32_t notificationMask) { (void)notificationMask; }
    // The game object is about to be destroyed.
    virtual void OnWillDestroy() {}
    // The game object stopped being active, or the component or its hierarchy is being destroyed.
    virtual void Deactivate(DeactivationMode mode) { (void)mode; }

    // The owning game object (resolved on first use), or null when detached.
    GameObject* GetGameObjectPtr() const;
    GameObject& GetGameObject() const { return *GetGameObjectPtr(); }
    int GetGameObjectInstanceID() const;
    // Sets the link only; the game object's list is the caller's business.
    void SetGameObjectInternal(GameObject* gameObject);

    // Sends an engine message to every component of this component's game object; nothing when detached.
    void SendMessage(const MessageDescriptor& message, MessageData& data);
    // Whether the game object exists and is active in the hierarchy.
    bool IsActive() const;

  protected:
    CachedPtr<GameObject> m_GameObject;
};

// The link is a hierarchy link: copying serialized state between existing objects leaves it alone. Defined here so
// that every derived component's Transfer can call it.
template <class TransferFunction> void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (!transfer.IsSkippingHierarchyLinks())
        transfer.Transfer(m_GameObject, "m_GameObject", kMetaHidden | kMetaStrongReference | 0x10000);
}

// The reference's type name needs the complete GameObject class wherever a Transfer is instantiated.
#include "Runtime/GameObjects/GameObject.h"
