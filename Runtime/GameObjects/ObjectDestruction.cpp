// Immediate destruction of components, game-object hierarchies and assets, with every refusal; batch deletion under
// one holding of the object-creation lock.
#include "Runtime/GameObjects/ObjectDestruction.h"

#include <unordered_set>
#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PersistentObjectSource.h"
#include "Runtime/BaseClasses/ScriptingHost.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GameObjects/ComponentRequirements.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/Transform.h"

namespace
{
const char* const kDestroyingMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kGameObjectActivating = "Cannot destroy GameObject while it is being activated or deactivated.";

void ReportError(const std::string& text, int instanceID)
{
    ReportMessage(text.c_str(), 0, "", __LINE__, kModeError, instanceID);
}

bool StillExists(const Object* object, int instanceID)
{
    return instanceID != 0 && Object::LookupObjectByInstanceID(instanceID) == object;
}

GameObject* GameObjectOfChild(Transform& parent, uint32_t index)
{
    Transform* child = parent.GetChild(index);
    // Only children whose parent link points back: a damaged child list must not make the walks loop.
    return child != nullptr && child->GetParent() == &parent ? child->GetGameObjectPtr() : nullptr;
}

void DestroyComponentImmediate(Component& component, bool force)
{
    ScriptingHost& host = GetScriptingHost();
    const int instanceID = component.GetInstanceID();
    const bool isScript = component.GetClassID() == ClassID(MonoBehaviour);
    if (isScript && host.IsBehaviourDestroying(component))
    {
        ErrorString(kDestroyingMultipleTimes);
        return;
    }

    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        component.OnWillDestroy();
        if (StillExists(&component, instanceID))
            DestroySingleObject(&component);
        return;
    }

    if (GetDisableImmediateDestruction())
    {
        ReportError("Destroying components immediately is not permitted during physics trigger/contact, animation "
                    "event callbacks or OnValidate. You must use Destroy instead.",
                    instanceID);
        return;
    }
    if (gameObject->IsDestroying())
    {
        ErrorString(kDestroyingMultipleTimes);
        return;
    }
    if (gameObject->IsActivating())
    {
        ReportError("Cannot destroy Component while GameObject is being activated or deactivated.",
                    gameObject->GetInstanceID());
        return;
    }
    std::string error;
    if (!force && !CanRemoveComponent(component, &error))
    {
        if (!error.empty())
            ReportError(error, instanceID);
        return;
    }

    if (gameObject->IsActive())
    {
        component.Deactivate(kDeactivateComponentDestroyed);
        if (!StillExists(&component, instanceID))
            return;
    }
    component.OnWillDestroy();
    if (!StillExists(&component, instanceID))
        return;
    // The hooks may have moved the component; its current game object's list is the one to leave.
    gameObject = component.GetGameObjectPtr();
    const int index = gameObject != nullptr ? gameObject->GetComponentIndex(&component) : -1;
    if (index != -1)
        gameObject->RemoveComponentAtIndex(index);
    else if (gameObject != nullptr)
        ErrorString("Component Removing internal failure");
    DestroySingleObject(&component);
}

void DestroyGameObjectImmediate(GameObject& gameObject)
{
    if (GetDisableImmediateDestruction())
    {
        ReportError("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation "
                    "event callbacks or OnValidate. You must use Destroy instead.",
                    gameObject.GetInstanceID());
        return;
    }
    if (gameObject.IsDestroying())
    {
        ErrorString(kDestroyingMultipleTimes);
        return;
    }
    Transform* transform = gameObject.QueryTransform();
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    if (gameObject.IsActivating() || (parentObject != nullptr && parentObject->IsActivating()))
    {
        ReportError(kGameObjectActivating, gameObject.GetInstanceID());
        return;
    }
    DestroyGameObjectHierarchy(gameObject);
}

// Marks every game object of the hierarchy as being destroyed and runs its components' destruction hooks, parents
// before children. A game object in the middle of an activation is reported and its subtree left alone.
void PrepareHierarchy(GameObject& root)
{
    // Instance IDs, not pointers: a hook may destroy a game object that is still waiting here. Each is prepared once:
    // a damaged file may list a child twice or make the root its own descendant.
    std::vector<int> pending(1, root.GetInstanceID());
    std::unordered_set<int> prepared;
    while (!pending.empty())
    {
        Object* object = Object::LookupObjectByInstanceID(pending.back());
        pending.pop_back();
        if (object == nullptr || !object->IsDerivedFrom(ClassID(GameObject)) ||
            !prepared.insert(object->GetInstanceID()).second)
            continue;
        GameObject* gameObject = static_cast<GameObject*>(object);
        if (gameObject->IsActivating())
        {
            ReportError(kGameObjectActivating, gameObject->GetInstanceID());
            continue;
        }
        const int instanceID = gameObject->GetInstanceID();
        gameObject->BeginDestruction();
        if (!StillExists(gameObject, instanceID))
            continue;
        Transform* transform = gameObject->QueryTransform();
        if (transform == nullptr)
            continue;
        // Pushed last to first, so the first child is prepared first.
        for (uint32_t i = transform->GetChildrenCount(); i-- > 0;)
        {
            if (GameObject* child = GameObjectOfChild(*transform, i))
                pending.push_back(child->GetInstanceID());
        }
    }
}

void CollectObject(Object& object, std::vector<Object*>& collected)
{
    PersistentObjectSource* source = GetPersistentObjectSource();
    if (object.IsPersistent() && source != nullptr)
        source->DetachObjectFromFile(object.GetInstanceID(), 1);
    collected.push_back(&object);
}

// Collects the hierarchy deepest first: each game object's children's subtrees, then its components in list
// order, then the game object. The list grows as it goes: destruction hooks may have added components or children
// since the hierarchy was prepared. Each object is collected once (deleting twice corrupts the heap): a damaged
// file may list a child or a component twice, or one component in two game objects.
void CollectHierarchy(GameObject& root, std::vector<Object*>& collected)
{
    struct Frame
    {
        GameObject* gameObject;
        uint32_t nextChild;
    };
    std::unordered_set<const Object*> seen;
    seen.insert(&root);
    std::vector<Frame> stack(1, Frame{&root, 0});
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        Transform* transform = frame.gameObject->QueryTransform();
        if (transform != nullptr && frame.nextChild < transform->GetChildrenCount())
        {
            Transform* childTransform = transform->GetChild(frame.nextChild);
            GameObject* child = GameObjectOfChild(*transform, frame.nextChild++);
            if (child == nullptr)
            {
                // A transform whose game object is missing is reached by nothing that deletes it: it stays, as a
                // root, instead of keeping a link to its deleted parent.
                if (childTransform != nullptr && childTransform->GetParent() == transform)
                    childTransform->SetParentInternal(nullptr);
                continue;
            }
            if (seen.count(child) != 0)
                continue;
            if (child->IsActivating())
            {
                // Left out: it stays as a root of its own, so its parent link must not outlive the parent.
                childTransform->RemoveFromParent();
                childTransform->SetParentInternal(nullptr);
                --frame.nextChild;
                ReportError(kGameObjectActivating, child->GetInstanceID());
                continue;
            }
            seen.insert(child);
            stack.push_back(Frame{child, 0});
            continue;
        }
        GameObject* gameObject = frame.gameObject;
        stack.pop_back();
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            // A component that names another game object belongs there (a damaged file listed it twice).
            Component* component = gameObject->GetComponentPtrAtIndex(i);
            const int owner = component != nullptr ? component->GetGameObjectInstanceID() : 0;
            if (component != nullptr && (owner == gameObject->GetInstanceID() || owner == 0) &&
                seen.insert(component).second)
                CollectObject(*component, collected);
        }
        CollectObject(*gameObject, collected);
    }
}
} // namespace

void DestroyObjectImmediate(Object* object, bool force)
{
    if (object == nullptr)
        return;
    if (object->IsDerivedFrom(ClassID(Component)))
        DestroyComponentImmediate(*static_cast<Component*>(object), force);
    else if (object->IsDerivedFrom(ClassID(GameObject)))
        DestroyGameObjectImmediate(*static_cast<GameObject*>(object));
    else
        DestroySingleObject(object);
}

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    const int instanceID = gameObject.GetInstanceID();
    gameObject.Deactivate(kDeactivateGameObjectDestroyed);
    if (!StillExists(&gameObject, instanceID))
        return;
    PrepareHierarchy(gameObject);
    if (!StillExists(&gameObject, instanceID))
        return;

    Transform* transform = gameObject.QueryTransform();
    if (transform != nullptr)
        transform->RemoveFromParent();

    std::vector<Object*> collected;
    if (gameObject.IsActivating())
    {
        if (transform != nullptr)
            transform->SetParentInternal(nullptr);
        ReportError(kGameObjectActivating, instanceID);
    }
    else
        CollectHierarchy(gameObject, collected);
    DeleteObjectsBatch(collected.data(), collected.size());
}

void DeleteObjectsBatch(Object* const* objects, size_t count)
{
    LockObjectCreation();
    for (size_t i = 0; i < count; ++i)
    {
        Object* object = objects[i];
        if (object == nullptr)
            continue;
        Object::PreCleanupObject(object);
        DeleteObjectMemory(object);
    }
    UnlockObjectCreation();
}
