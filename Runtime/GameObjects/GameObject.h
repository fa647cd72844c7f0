// GameObject: the named container of an ordered component list, with a layer, a tag number and an active flag.
// Also the two process-wide lists of active game objects (tagged first, untagged second) that name and tag
// searches walk.
//
// Sections: active-object lists; GameObject (component list, activation, tags and layers, messages, load repairs).
// Main thread only: component lists, activation and the active lists take no lock.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/ScriptingHost.h"
#include "Runtime/Containers/ConstantString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GameObjects/Component.h"

class AwakeFromLoadQueue;
class GameObject;
class Transform;

// A link of one of the circular active-object lists. A list's head is a node with no owner.
struct GameObjectListNode
{
    GameObjectListNode* prev = nullptr;
    GameObjectListNode* next = nullptr;
    GameObject* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    // Unlinks the node; nothing when it is not linked.
    void Unlink();
};

class GameObjectList
{
  public:
    GameObjectList() { m_Head.prev = m_Head.next = &m_Head; }
    GameObjectList(const GameObjectList&) = delete;
    GameObjectList& operator=(const GameObjectList&) = delete;
    ~GameObjectList() { Clear(); }

    // Appends at the end; the node must not be linked.
    void PushBack(GameObjectListNode& node);
    // Unlinks every node.
    void Clear();
    bool IsEmpty() const { return m_Head.next == &m_Head; }
    size_t Count() const;

    const GameObjectListNode* Begin() const { return m_Head.next; }
    const GameObjectListNode* End() const { return &m_Head; }

  private:
    GameObjectListNode m_Head;
};

enum
{
    kActiveTaggedList = 0,
    kActiveUntaggedList = 1,
    kActiveListCount = 2,
};

// The two lists: 0 holds the active game objects whose tag is not 0, 1 those with tag 0. Created on first use (or
// by the GameObject class's initialise callback) and destroyed by its clean-up callback.
GameObjectList* GetActiveGameObjectLists();
void CreateActiveGameObjectLists();
void DestroyActiveGameObjectLists();

class GameObject : public EditorExtension
{
    REGISTER_DERIVED_CLASS(GameObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
  public:
    // (class ID, component) in attachment order.
    typedef std::pair<int, CachedPtr<Component>> ComponentPair;
    typedef dynamic_array<ComponentPair> Container;

    enum
    {
        kActiveUnknown = 255
    };

    explicit GameObject(MemoryLabel label, CreationMode mode = kCreateDefault);
    ~GameObject() override;

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    // Stores the flags and gives them to every component.
    void SetHideFlags(int flags) override;

    // Component list.
    int GetComponentCount() const { return int(m_Component.size()); }
    int GetComponentClassIDAtIndex(int index) const { return m_Component[size_t(index)].first; }
    Component* GetComponentPtrAtIndex(int index) const { return m_Component[size_t(index)].second.Get(); }
    Component& GetComponentAtIndex(int index) const { return *GetComponentPtrAtIndex(index); }
    const Container& GetComponentContainerInternal() const { return m_Component; }
    Container& GetComponentContainerInternal() { return m_Component; }
    // Position of the component in the list, -1 when absent.
    int GetComponentIndex(const Component* component) const;

    Component* QueryComponentExactClass(int classID) const;
    Component* QueryComponentDerivedFrom(int classID) const;
    int CountComponentsDerivedFrom(int classID) const;
    // The first component, in list order, whose class derives from any class on the given class's conflict list;
    // null when the list is empty or nothing matches.
    Component* FindConflictingComponent(int classID) const;
    // Where conflict lists come from: the component requirement table installs its query at start-up. Without
    // one every list is empty.
    typedef const std::vector<int>* ConflictListFunction(int classID);
    static void SetConflictListFunction(ConflictListFunction* function);
    template <class T> T* QueryComponent() const
    {
        return static_cast<T*>(QueryComponentDerivedFrom(T::GetClassIDStatic()));
    }
    // The Transform (the first component of class 4), or null.
    Transform* QueryTransform() const;

    // Appends the component, gives it this game object's hide flags and link, wakes it (activation mode when this
    // game object is active), sends "OnDidAddComponent" and refreshes the notification mask.
    void AttachComponent(Component& component);
    // Appends and links only: no awake, no message, no mask refresh.
    void AttachComponentNoAwake(Component& component);
    // Erases the entry, clears the component's link, refreshes the notification mask.
    void RemoveComponentAtIndex(int index);
    // Creates a component of the class from code (no requirement or conflict checks), attaches it, gives a script
    // component its script and wakes it as created by code. Null when the class cannot be produced (the message goes
    // to `error` when given, else to the log) or when the script's code destroyed the component.
    Component* ProduceComponent(int classID, MonoScript* script = nullptr, std::string* error = nullptr);

    // Checked adds (ComponentRequirements.h has the tables). The error text is filled only when one is passed;
    // without it a failing add returns null silently.
    Component* AddComponent(int classID, MonoScript* script = nullptr, std::string* error = nullptr);
    // The add with the set of script classes whose required components are already handled in this operation.
    Component* AddComponentInternal(int classID, MonoScript* script, std::vector<ScriptingClassPtr>& processedScripts,
                                    std::string* error);
    // An engine class (a leading "CorvaneEngine." is dropped) or, failing that, a script class by name.
    Component* AddComponentByName(const char* name, std::string* error = nullptr);
    // Adds each name in order; each failure is reported as an error and the next name is tried.
    void AddComponentsByName(std::initializer_list<const char*> names);

    // Activation.
    // Active in the hierarchy: the own flag, not kept in a file, and every ancestor active. Cached.
    bool IsActive() const;
    bool IsSelfActive() const { return m_IsActive; }
    // The own flag alone, without any activation (loading, SetActiveRecursively).
    void SetActiveFlagInternal(bool active) { m_IsActive = active; }
    void SetActive(int state);
    void Activate();
    void Deactivate(DeactivationMode mode);
    void SetActiveRecursively(bool state);
    // Recomputes activation for this game object and its descendants, waking newly active components afterwards.
    void ActivateHierarchy(DeactivationMode mode);
    void ActivateHierarchyInternal(DeactivationMode mode, AwakeFromLoadQueue& queue);
    // After re-parenting: only when the active-in-hierarchy state is known.
    void RefreshActivation();
    uint8_t GetActiveCacheInternal() const { return m_IsActiveCached; }
    bool IsActivating() const { return m_IsActivating; }

    // Layers and tags.
    uint32_t GetLayer() const { return m_Layer; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    // Layers 32 and above are refused with a message.
    void SetLayer(uint32_t layer);
    int GetTag() const { return m_Tag; }
    void SetTag(uint32_t tag);
    // The static flag is not kept in this engine.
    bool IsStatic() const { return false; }
    void SetIsStatic(bool) {}
    bool IsStaticBatchable() const { return false; }

    // Destruction (the destruction code itself lives with component removal).
    bool IsDestroying() const { return m_IsDestroying; }
    void BeginDestruction();

    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void RefreshNotificationMask();
    // Unlinks and, when active in the hierarchy, appends to list 0 (tag not 0) or list 1.
    void RelinkActiveList();
    const GameObjectListNode& GetActiveListNode() const { return m_ActiveGONode; }

    // Engine messages to this game object's components.
    void SendMessage(const MessageDescriptor& message, MessageData& data);
    bool CanHandleMessage(const MessageDescriptor& message);

    // Message registration for component classes (class initialise callbacks).
    static void RegisterMessageHandler(int classID, const MessageDescriptor& message, MessageHandlerFunction handler,
                                       int parameterType);
    static void RegisterAllMessagesHandler(int classID, MessageHandlerFunction handler,
                                           CanHandleMessageFunction canHandle);

    // The first active game object (tagged list first) whose name and path match; a leading "/" restricts the
    // first name to root game objects. Returns its transform (or that of the path's end), null when none.
    static Transform* Find(const char* path);

    // Hierarchy queries; defined with the scene queries (SceneQueries.cpp, library corvane_sceneutilities).
    // The component an animation binding of the class drives: for a script (114) the first script component whose
    // instance's class is the script's class or derives from it (null without a script), else the first component
    // deriving from the class.
    static Component* FindComponentForBinding(GameObject& gameObject, int classID, MonoScript* script);
    // Appends the components deriving from the class of the game object and of its descendants (depth first,
    // parents first, each list in order). Without includeInactive, a game object inactive in the hierarchy
    // contributes nothing, but its children still answer for themselves.
    static void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int classID,
                                        std::vector<Component*>& output);

    // Class callbacks: the initialise callback makes the active lists; clean-up frees them and the message tables.
    static void InitializeClass();
    static void CleanupClass();

  private:
    Container m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    mutable uint8_t m_IsActiveCached;
    bool m_IsDestroying;
    bool m_IsActivating;
    uint32_t m_SupportedMessages;
    ConstantString m_Name;
    GameObjectListNode m_ActiveGONode;
};
