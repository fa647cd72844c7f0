// GameObject: the active-object lists, the component list and its queries, layers and tags, message sending,
// the notification mask, the serialized form and the repairs done after loading. Activation: GameObjectActivation.cpp.
#include "Runtime/GameObjects/GameObject.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GameObjects/ComponentRequirements.h"
#include "Runtime/GameObjects/Transform.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

IMPLEMENT_CLASS(GameObject)
IMPLEMENT_OBJECT_SERIALIZE(GameObject)

// Active-object lists

namespace
{
// Main thread only; created on first use or by the class's initialise callback.
GameObjectList* gActiveLists = nullptr;

// Null until SetConflictListFunction installs it; while it is null, FindConflictingComponent
// reports no conflict.
GameObject::ConflictListFunction* gConflictListFunction = nullptr;

// The name given to the game object that CheckConsistency creates for each extra Transform it
// moves away.
const char* const kOrphanTransformName = "!! ORPHAN TRANSFORM !!";
// Shared by SetLayer and the repair in CheckConsistency.
const char* const kLayerRangeMessage =
    "A game object can only be in one layer. The layer needs to be in the range [0...31]";
} // namespace

// A node with a null `next` is not in any list, which lets the destructor and RelinkActiveList
// call Unlink unconditionally. Both links are nulled so that a second call does nothing.
void GameObjectListNode::Unlink()
{
    if (next == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

// The list is circular around the sentinel `m_Head`, so inserting before the sentinel appends at
// the tail. The node must not already be linked; RelinkActiveList unlinks it first.
void GameObjectList::PushBack(GameObjectListNode& node)
{
    node.prev = m_Head.prev;
    node.next = &m_Head;
    m_Head.prev->next = &node;
    m_Head.prev = &node;
}

// Unlinks from the front until only the sentinel remains, leaving each removed node with null
// links.
void GameObjectList::Clear()
{
    while (!IsEmpty())
        m_Head.next->Unlink();
}

// Walks the whole list, so the cost grows with the number of linked game objects.
size_t GameObjectList::Count() const
{
    size_t count = 0;
    for (const GameObjectListNode* node = Begin(); node != End(); node = node->next)
        ++count;
    return count;
}

void CreateActiveGameObjectLists()
{
    // The lists are placement-constructed in object memory, one for each of the `kActiveListCount`
    // slots.
    if (gActiveLists == nullptr)
        gActiveLists = new (AllocateObjectMemory(sizeof(GameObjectList) * kActiveListCount, kMemBaseObjectId))
            GameObjectList[kActiveListCount];
}

void DestroyActiveGameObjectLists()
{
    if (gActiveLists == nullptr)
        return;
    // Because the memory did not come from new[], each list's destructor runs by hand before the
    // memory is freed. Resetting the pointer lets CreateActiveGameObjectLists build the lists
    // again.
    for (int i = 0; i < kActiveListCount; ++i)
        gActiveLists[i].~GameObjectList();
    FreeObjectMemory(gActiveLists, kMemBaseObjectId);
    gActiveLists = nullptr;
}

// Creates the lists on first use, so callers never see null.
GameObjectList* GetActiveGameObjectLists()
{
    CreateActiveGameObjectLists();
    return gActiveLists;
}

void GameObject::InitializeClass()
{
    CreateActiveGameObjectLists();
    // Installs the conflict-list query and has the requirement tables rebuilt on the next query.
    InitializeComponentRequirements();
}

void GameObject::CleanupClass()
{
    DestroyActiveGameObjectLists();
    DestroyMessageHandler();
}

// Construction

GameObject::GameObject(MemoryLabel label, CreationMode mode)
    : EditorExtension(label, mode), m_Component(kMemBaseObjectId), m_Layer(0), m_Tag(0), m_IsActive(false),
      m_IsActiveCached(kActiveUnknown), m_IsDestroying(false), m_IsActivating(false), m_SupportedMessages(0)
{
    // The back-pointer lets a walk over an active list reach the owning game object.
    m_ActiveGONode.owner = this;
}

GameObject::~GameObject()
{
    // Unlinking keeps the active list from holding a node that no longer exists.
    m_ActiveGONode.Unlink();
}

void GameObject::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    // A null name is stored as an empty string.
    m_Name.assign(name != nullptr ? name : "", GetMemoryLabel());
}

void GameObject::SetHideFlags(int flags)
{
    // Each resolved component gets the same flags. The qualified call bypasses any override of
    // SetHideFlags in the component's class.
    Object::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = m_Component[i].second.Get();
        if (component != nullptr)
            component->Object::SetHideFlags(flags);
    }
}

// Serialized form: the component list is a hierarchy link and is skipped when state is copied between objects.
template <class TransferFunction> void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    if (!transfer.IsSkippingHierarchyLinks())
        transfer.Transfer(m_Component, "m_Component", kMetaHidden | kMetaStrongReference | 0x10000);
    TRANSFER(m_Layer);
    // The name lives in a shared string handle; it travels as a plain string.
    std::string name;
    // When writing, the shared string is copied out; when reading, the string that was read is
    // assigned back with this object's memory label.
    if constexpr (!TransferFunction::IsReading())
        name = m_Name.c_str();
    transfer.Transfer(name, "m_Name");
    if constexpr (TransferFunction::IsReading())
        m_Name.assign(name.c_str(), GetMemoryLabel());
    TRANSFER(m_Tag);
    TRANSFER(m_IsActive);
}

// Component list

int GameObject::GetComponentIndex(const Component* component) const
{
    // Compares resolved pointers and returns -1 when the component is not in the list.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].second.Get() == component)
            return int(i);
    }
    return -1;
}

// The stored class ID decides without resolving; the resolved object is checked as well, because a damaged file
// can pair an entry's class ID with an object of another class.
Component* GameObject::QueryComponentExactClass(int classID) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // The cheap stored-ID test runs first, so only matching entries are resolved and possibly
        // loaded.
        if (m_Component[i].first != classID)
            continue;
        Component* component = m_Component[i].second.Get();
        if (component != nullptr && component->GetClassID() == classID)
            return component;
    }
    return nullptr;
}

Component* GameObject::QueryComponentDerivedFrom(int classID) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // Stored IDs are filtered by derivation before resolving, for the same reason as in
        // QueryComponentExactClass.
        if (!Object::ClassDerivesFrom(m_Component[i].first, classID))
            continue;
        Component* component = m_Component[i].second.Get();
        if (component != nullptr && component->IsDerivedFrom(classID))
            return component;
    }
    return nullptr;
}

// Counts stored class IDs only, so entries whose object does not resolve are still counted.
int GameObject::CountComponentsDerivedFrom(int classID) const
{
    int count = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Object::ClassDerivesFrom(m_Component[i].first, classID))
            ++count;
    }
    return count;
}

void GameObject::SetConflictListFunction(ConflictListFunction* function)
{
    gConflictListFunction = function;
}

// The component list is the outer loop, so the first conflicting entry in component order wins.
// The result is that entry's resolved object, which is null when it does not resolve.
Component* GameObject::FindConflictingComponent(int classID) const
{
    const std::vector<int>* conflicts = gConflictListFunction != nullptr ? gConflictListFunction(classID) : nullptr;
    if (conflicts == nullptr || conflicts->empty())
        return nullptr;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        for (int conflicting : *conflicts)
        {
            if (Object::ClassDerivesFrom(m_Component[i].first, conflicting))
                return m_Component[i].second.Get();
        }
    }
    return nullptr;
}

Transform* GameObject::QueryTransform() const
{
    // Only an exact Transform counts; a class derived from Transform does not.
    return static_cast<Transform*>(QueryComponentExactClass(ClassID(Transform)));
}

void GameObject::AttachComponent(Component& component)
{
    // The entry is pushed before the awake and the add notice run, so both already see the
    // component in the list.
    m_Component.push_back(ComponentPair(component.GetClassID(), CachedPtr<Component>(&component)));
    component.Object::SetHideFlags(GetHideFlags());
    component.SetGameObjectInternal(this);
    // The awake mode follows the game object's active state at the moment of attaching.
    component.AwakeAfterLoad(IsActive() ? kAwakeActivation : kAwakeDefault);
    MessageData data;
    data.SetPointer(ClassID(Component), &component);
    SendMessage(kOnDidAddComponent, data);
    // Refreshed last, so the new mask includes the new component and any changes made by the
    // message handlers.
    RefreshNotificationMask();
}

// Does not copy hide flags, run the awake, send the add notice or refresh the mask.
void GameObject::AttachComponentNoAwake(Component& component)
{
    m_Component.push_back(ComponentPair(component.GetClassID(), CachedPtr<Component>(&component)));
    component.SetGameObjectInternal(this);
}

void GameObject::RemoveComponentAtIndex(int index)
{
    // An index out of range is ignored.
    if (index < 0 || size_t(index) >= m_Component.size())
        return;
    Component* component = m_Component[size_t(index)].second.Get();
    m_Component.erase(m_Component.begin() + index);
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    // The owner link is cleared only after the erase, and the mask is then rebuilt from the
    // remaining components.
    RefreshNotificationMask();
}

Component* GameObject::ProduceComponent(int classID, MonoScript* script, std::string* error)
{
    // A class ID that does not derive from Component fails without creating anything.
    Object* object = Object::ClassDerivesFrom(classID, ClassID(Component))
                         ? Object::CreateObjectOfClass(classID, 0, kMemBaseObjectId, kCreateDefault)
                         : nullptr;
    if (object == nullptr)
    {
        std::string text = FormatString("Can't add component because the component '%s' can't be produced.",
                                        Object::ClassIDToString(classID).c_str());
        // With an error string the failure is returned quietly; without one it is logged.
        if (error != nullptr)
            *error = text;
        else
            ErrorString(text);
        return nullptr;
    }
    Component* component = static_cast<Component*>(object);
    // Wake-up code (the component's own, the add notice's handlers, a script's) may destroy the component or this
    // game object: each step that runs it is followed by a check.
    const int instanceID = component->GetInstanceID();
    // Defaults are set once before attaching. The reset at the later step runs again after the
    // attach and any script assignment.
    component->ResetToDefaults();
    AttachComponent(*component);
    if (Object::LookupObjectByInstanceID(instanceID) != component)
        return nullptr;
    if (classID == ClassID(MonoBehaviour))
    {
        GetScriptingHost().SetScript(*component, script);
        if (Object::LookupObjectByInstanceID(instanceID) != component)
            return nullptr;
    }
    component->ResetToDefaults();
    component->ResetFromBounds();
    component->AwakeAfterLoad(kAwakeCreatedByCode);
    return Object::LookupObjectByInstanceID(instanceID) == component ? component : nullptr;
}

// Layers and tags

void GameObject::SetLayer(uint32_t layer)
{
    // The parameter is unsigned, so a negative layer from the caller wraps to a large value and is
    // rejected too. A rejected layer is reported, the old layer is kept and no message is sent.
    if (layer >= 32)
    {
        ReportMessage(kLayerRangeMessage, 0, "", __LINE__, kModeError, GetInstanceID());
        return;
    }
    m_Layer = layer;
    MessageData data;
    SendMessage(kOnLayersChanged, data);
}

void GameObject::SetTag(uint32_t tag)
{
    // Only the low 16 bits are kept, so a tag of 65536 becomes 0 and moves the object to the
    // untagged list. Relinking is needed because the choice between the tagged and untagged lists
    // depends on `m_Tag`.
    m_Tag = uint16_t(tag);
    RelinkActiveList();
    MessageData data;
    SendMessage(kOnLayersChanged, data);
}

// Notification mask, active lists, destruction

void GameObject::BeginDestruction()
{
    // The flag is set before OnWillDestroy runs, so any mask refresh during destruction leaves the
    // mask at zero.
    m_IsDestroying = true;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = m_Component[i].second.Get();
        if (component != nullptr)
            component->OnWillDestroy();
    }
}

// The mask is the OR of the resolved components' masks. Components are told only when the mask
// actually changes, and a game object being destroyed gets zero with no notice sent.
void GameObject::RefreshNotificationMask()
{
    const uint32_t oldMask = m_SupportedMessages;
    m_SupportedMessages = 0;
    if (m_IsDestroying)
        return;
    uint32_t mask = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = m_Component[i].second.Get();
        if (component != nullptr)
            mask |= component->GetNotificationMask();
    }
    m_SupportedMessages = mask;
    if (mask == oldMask)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = m_Component[i].second.Get();
        if (component != nullptr)
            component->OnGameObjectChanged(mask);
    }
}

// Inactive game objects are in no list, and an object with tag 0 goes to the untagged list.
void GameObject::RelinkActiveList()
{
    m_ActiveGONode.Unlink();
    if (!IsActive())
        return;
    GetActiveGameObjectLists()[m_Tag != 0 ? kActiveTaggedList : kActiveUntaggedList].PushBack(m_ActiveGONode);
}

void GameObject::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The mask is rebuilt before the game object is linked into an active list.
    RefreshNotificationMask();
    RelinkActiveList();
}

// Messages

void GameObject::SendMessage(const MessageDescriptor& message, MessageData& data)
{
    if (!HasMessageHandler())
        return;
    const MessageHandler& handler = GetMessageHandler();
    const int messageIndex = message.GetIndex();
    const int instanceID = GetInstanceID();
    // A handler may add or remove components: the size is read again at every step.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // The class-level callback test uses the stored ID, so components with no handler are not
        // resolved.
        const int classID = m_Component[i].first;
        if (!handler.HasMessageCallback(classID, messageIndex))
            continue;
        Component* component = m_Component[i].second.Get();
        // A handler expects an object of its own class.
        if (component == nullptr || component->GetClassID() != classID)
            continue;
        handler.HandleMessage(component, classID, messageIndex, data);
        // A handler may also destroy this game object: then its list is gone and nobody is left to tell.
        if (Object::LookupObjectByInstanceID(instanceID) != this)
            return;
    }
}

// Checks in two stages: first whether the class has a callback, then whether the resolved
// component itself can handle the message.
bool GameObject::CanHandleMessage(const MessageDescriptor& message)
{
    if (!HasMessageHandler())
        return false;
    const MessageHandler& handler = GetMessageHandler();
    const int messageIndex = message.GetIndex();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].first;
        if (!handler.HasMessageCallback(classID, messageIndex))
            continue;
        Component* component = m_Component[i].second.Get();
        if (component != nullptr && handler.HasMessageCallback(component, classID, messageIndex))
            return true;
    }
    return false;
}

void GameObject::RegisterMessageHandler(int classID, const MessageDescriptor& message, MessageHandlerFunction handler,
                                        int parameterType)
{
    RegisterMessageHandlerForClass(classID, message, handler, parameterType);
}

void GameObject::RegisterAllMessagesHandler(int classID, MessageHandlerFunction handler,
                                            CanHandleMessageFunction canHandle)
{
    RegisterMessageHandlerForClass(classID, handler, canHandle);
}

// Repairs after loading

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    const int instanceID = GetInstanceID();

    // Entries that name nothing loadable.
    for (size_t i = 0; i < m_Component.size();)
    {
        // An erased entry leaves `i` unchanged, so the next entry, now at this index, is examined.
        if (IsInstanceIDLoadedOrLoadable(m_Component[i].second.GetInstanceID()))
        {
            ++i;
            continue;
        }
        ReportMessage(FormatString("Component %s could not be loaded when loading game object. Cleaning up!",
                                   Object::ClassIDToString(m_Component[i].first).c_str())
                          .c_str(),
                      0, "", __LINE__, kModeError, instanceID);
        m_Component.erase(m_Component.begin() + long(i));
    }

    // Resolving loads the components.
    for (size_t i = 0; i < m_Component.size(); ++i)
        m_Component[i].second.Get();

    for (size_t i = 0; i < m_Component.size();)
    {
        // This pass drops entries that still do not resolve, entries owned by another game object,
        // and fixes entries that have no owner.
        Component* component = m_Component[i].second.Get();
        if (component == nullptr)
        {
            ReportMessage(
                ("Failed to load component (" + Object::ClassIDToString(m_Component[i].first) + ")! Removing it!")
                    .c_str(),
                0, "", __LINE__, kModeError, instanceID);
            m_Component.erase(m_Component.begin() + long(i));
            continue;
        }
        GameObject* owner = component->GetGameObjectPtr();
        // A component owned by another game object is left with that owner and only removed from
        // this list.
        if (owner != this && owner != nullptr)
        {
            ReportMessage(("Failed to load component (" + component->GetClassName() + ")! Removing it!").c_str(), 0, "",
                          __LINE__, kModeError, instanceID);
            component->SetHideFlags(13);
            m_Component.erase(m_Component.begin() + long(i));
            continue;
        }
        if (owner == nullptr)
        {
            component->SetGameObjectInternal(this);
            ReportMessage(
                ("Component (" + component->GetClassName() + ") has a broken GameObject reference. Fixing!").c_str(), 0,
                "", __LINE__, kModeError, instanceID);
        }
        // Every lookup trusts the stored class ID; a damaged file must not make it name another class.
        m_Component[i].first = component->GetClassID();
        ++i;
    }

    int transformCount = 0;
    for (size_t i = 0; i < m_Component.size();)
    {
        if (m_Component[i].first != ClassID(Transform))
        {
            ++i;
            continue;
        }
        // The first Transform is kept. Persistent objects keep their extra Transforms and only
        // report them.
        if (++transformCount == 1)
        {
            ++i;
            continue;
        }
        if (IsPersistent())
        {
            ReportMessage("Object has multiple transform components!", 0, "", __LINE__, kModeError, instanceID);
            ++i;
            continue;
        }
        Transform* extra = static_cast<Transform*>(m_Component[i].second.Get());
        // The extra Transform is unparented before it moves to a new game object, so it leaves its
        // old hierarchy.
        extra->SetParent(nullptr);
        // Unlike the erasures above, this path also refreshes the mask. `i` is not advanced.
        RemoveComponentAtIndex(int(i));
        GameObject* orphan = NewObjectFromCode<GameObject>(kAwakeCreatedByCode);
        orphan->SetName(kOrphanTransformName);
        // AttachComponent runs the Transform's awake under its new owner.
        orphan->AttachComponent(*extra);
        ReportMessage("Object has multiple transform components. Created dummy GameObject and added transform to it!",
                      0, "", __LINE__, kModeError, instanceID);
        // The next entry has moved into this index.
    }

    // A layer beyond 31 from a file would make every layer-mask shift undefined.
    if (m_Layer >= 32)
    {
        ReportMessage(kLayerRangeMessage, 0, "", __LINE__, kModeError, instanceID);
        m_Layer = 0;
    }

    // A new Transform is produced only when none was found, including when the only one was
    // dropped in an earlier pass.
    if (transformCount == 0)
    {
        ReportMessage("Transform component could not be found on game object. Adding one!", 0, "", __LINE__, kModeError,
                      instanceID);
        ProduceComponent(ClassID(Transform));
    }
    // The earlier erasures do not refresh the mask, so it is rebuilt here once all repairs are
    // done.
    RefreshNotificationMask();
}
