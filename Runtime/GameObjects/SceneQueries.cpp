// Scene queries: the broadcast, tag and camera searches, hierarchy lookups, text forms and name conversions.
//
// Sections: broadcast and searches; object set-up; hierarchy lookups; text forms and names.
#include "Runtime/GameObjects/SceneQueries.h"

#include <set>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameManagers/TagManager.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/Transform.h"

namespace
{
// Tag number of "MainCamera".
const int kMainCameraTag = 5;
// Longest name copied without a conversion by the runtime; the buffer holds it and the terminator.
const int kPropertyNameBufferSize = 256;

// Stays null until SetPropertyNameInitFunction installs a function; while it is null,
// ScriptingStringToPropertyName answers -1 on both of its paths.
PropertyNameInitFunction* gPropertyNameInit = nullptr;

// The active game objects whose tag is not 0, in list order.
const GameObjectList& TaggedGameObjects()
{
    // All three searches below walk only this list, so an inactive game object or one with tag 0
    // is never found, whatever tag is asked for.
    return GetActiveGameObjectLists()[kActiveTaggedList];
}
} // namespace

// Broadcast and searches

void SendMessageToAllGameObjects(const MessageDescriptor& message, int argumentType, intptr_t argumentValue)
{
    // The receivers may create, destroy or deactivate game objects: the set of receivers is fixed first, and each
    // is looked up again just before its turn.
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfDerivedClass(ClassID(GameObject), &gameObjects, false);
    // A std::set keeps the IDs sorted and unique, which gives the ascending instance-ID order of
    // the broadcast; the activity test uses the state at snapshot time.
    std::set<int> receivers;
    for (Object* object : gameObjects)
    {
        if (static_cast<GameObject*>(object)->IsActive())
            receivers.insert(object->GetInstanceID());
    }
    for (int instanceID : receivers)
    {
        // The lookup and class test guard the static_cast: a receiver destroyed by an earlier one
        // is looked up as null and skipped.
        Object* object = Object::LookupObjectByInstanceID(instanceID);
        if (object == nullptr || !object->IsDerivedFrom(ClassID(GameObject)))
            continue;
        GameObject* gameObject = static_cast<GameObject*>(object);
        // A game object deactivated by an earlier receiver is skipped here; one created during the
        // broadcast was never put in the set.
        if (!gameObject->IsActive())
            continue;
        MessageData data;
        data.type = argumentType;
        data.data = argumentValue;
        gameObject->SendMessage(message, data);
    }
}

GameObject* FindGameObjectWithTag(int tag)
{
    const GameObjectList& list = TaggedGameObjects();
    for (const GameObjectListNode* node = list.Begin(); node != list.End(); node = node->next)
    {
        if (node->owner->GetTag() == tag)
            return node->owner;
    }
    return nullptr;
}

void FindGameObjectsWithTag(int tag, std::vector<GameObject*>& output)
{
    const GameObjectList& list = TaggedGameObjects();
    for (const GameObjectListNode* node = list.Begin(); node != list.End(); node = node->next)
    {
        // Matches are appended to whatever the vector already holds; it is not cleared first.
        if (node->owner->GetTag() == tag)
            output.push_back(node->owner);
    }
}

Component* FindMainCamera()
{
    // The camera class is a behaviour: its switch is the behaviour's enabled flag.
    const bool cameraIsBehaviour = Object::ClassDerivesFrom(ClassID(Camera), ClassID(Behaviour));
    const GameObjectList& list = TaggedGameObjects();
    for (const GameObjectListNode* node = list.Begin(); node != list.End(); node = node->next)
    {
        if (node->owner->GetTag() != kMainCameraTag)
            continue;
        // Exact class: a component of a class derived from Camera is not found.
        Component* camera = node->owner->QueryComponentExactClass(ClassID(Camera));
        if (camera != nullptr && (!cameraIsBehaviour || static_cast<Behaviour*>(camera)->GetEnabled()))
            return camera;
    }
    return nullptr;
}

// Object set-up

void ResetAndAwakeObject(Object& object)
{
    // Defaults first, then the bounds-based fitting that overrides them, then the awake that sees
    // the final values.
    object.ResetToDefaults();
    object.ResetFromBounds();
    object.AwakeAfterLoad(kAwakeDefault);
}

// Hierarchy lookups

Component* GameObject::FindComponentForBinding(GameObject& gameObject, int classID, MonoScript* script)
{
    // Any class but the script class matches by class derivation; script components need matching
    // by script class instead.
    if (classID != ClassID(MonoBehaviour))
        return gameObject.QueryComponentDerivedFrom(classID);
    if (script == nullptr)
        return nullptr;
    ScriptingHost& host = GetScriptingHost();
    ScriptingClassPtr scriptClass = host.GetScriptClass(script);
    // A script without a script class matches nothing, rather than every behaviour.
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // The class ID is tested before the component pointer is fetched, so components of other
        // classes are passed over without touching them.
        if (!Object::ClassDerivesFrom(gameObject.GetComponentClassIDAtIndex(i), ClassID(MonoBehaviour)))
            continue;
        Component* behaviour = gameObject.GetComponentPtrAtIndex(i);
        if (behaviour == nullptr)
            continue;
        ScriptingClassPtr instanceClass = host.GetBehaviourInstanceClass(*behaviour);
        // A behaviour whose script class is the requested one or derives from it matches; the
        // first in component order wins.
        if (instanceClass != nullptr && host.ClassIsSubclassOf(instanceClass, scriptClass))
            return behaviour;
    }
    return nullptr;
}

void GameObject::GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int classID,
                                         std::vector<Component*>& output)
{
    // Depth first, parents before children, without recursion: hierarchies from files may be deep.
    std::vector<GameObject*> pending(1, &gameObject);
    while (!pending.empty())
    {
        GameObject* current = pending.back();
        pending.pop_back();
        // The activity test decides only whether this game object's components are gathered; its
        // children are pushed whatever the outcome.
        if (includeInactive || current->IsActive())
        {
            for (int i = 0; i < current->GetComponentCount(); ++i)
            {
                if (!Object::ClassDerivesFrom(current->GetComponentClassIDAtIndex(i), classID))
                    continue;
                Component* component = current->GetComponentPtrAtIndex(i);
                if (component != nullptr)
                    output.push_back(component);
            }
        }
        Transform* transform = current->QueryTransform();
        if (transform == nullptr)
            continue;
        // Pushed last to first, so the first child is popped next and children come out in list
        // order after their parent.
        for (uint32_t i = transform->GetChildrenCount(); i-- > 0;)
        {
            Transform* child = transform->GetChild(i);
            GameObject* childGameObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
            if (childGameObject != nullptr)
                pending.push_back(childGameObject);
        }
    }
}

Component* FindComponentInParents(GameObject& gameObject, int classID)
{
    GameObject* current = &gameObject;
    while (current != nullptr)
    {
        if (Component* component = current->QueryComponentExactClass(classID))
            return component;
        Transform* transform = current->QueryTransform();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        // The walk ends at a game object without a transform or at the root, whose parent is null;
        // the answer is then null.
        current = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

// Text forms and names

std::string ObjectToString(Object* object)
{
    if (object == nullptr || !object->IsDerivedFrom(ClassID(MonoBehaviour)))
        return Object::ToDisplayString(object);
    const std::string className = GetScriptingHost().GetScriptClassNameOfComponent(*static_cast<Component*>(object));
    // For example, a game object named Enemy whose script class is EnemyAI gives "Enemy
    // (EnemyAI)".
    return FormatString("%s (%s)", object->GetName(), className.c_str());
}

int StringToTagThrowing(ScriptingStringPtr name)
{
    const std::string text = GetScriptingHost().StringToUTF8(name);
    const int tag = StringToTag(text);
    // -1 is the unknown-tag answer; the exception is raised, and if the host returns, -1 is passed
    // on to the caller.
    if (tag == -1)
        GetScriptingHost().RaiseCorvaneException(FormatString("Tag: %s is not defined!", text.c_str()).c_str());
    return tag;
}

int ScriptingStringToPropertyName(ScriptingStringPtr name)
{
    if (name == nullptr)
        return -1;
    ScriptingHost& host = GetScriptingHost();
    // Short ASCII names, the common case, are copied on the stack; anything else is converted by the runtime.
    const int length = host.StringLength(name);
    char buffer[kPropertyNameBufferSize];
    const uint16_t* units = host.StringChars(name);
    // The length must fit with its terminator (0..255; 256 goes to the conversion), the characters
    // may be null only for an empty string, and a copy that fails falls through to the runtime
    // conversion below.
    if (length >= 0 && length < kPropertyNameBufferSize && (units != nullptr || length == 0) &&
        CopyASCIIUTF16(buffer, units, length))
    {
        // Length is at most 255 here, so the terminator always lands inside the buffer.
        buffer[length] = '\0';
        return gPropertyNameInit != nullptr ? gPropertyNameInit(buffer) : -1;
    }
    const std::string converted = host.StringToUTF8(name);
    return gPropertyNameInit != nullptr ? gPropertyNameInit(converted.c_str()) : -1;
}

void SetPropertyNameInitFunction(PropertyNameInitFunction* function)
{
    // Takes null too, which returns every name to answering -1.
    gPropertyNameInit = function;
}
