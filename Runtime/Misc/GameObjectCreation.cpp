// Game-object creation for the script bindings.
#include "Runtime/Misc/GameObjectCreation.h"

#include <string>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GameObjects/ComponentRequirements.h"
#include "Runtime/GameObjects/GameObject.h"

namespace
{
// Passed as the line number of the logged message for failed adds by name; kAddByTypeFailureLine
// does the same for adds by type.
const int kAddByNameFailureLine = 38;
const int kAddByTypeFailureLine = 85;
const char* const kDefaultGameObjectName = "New Game Object";

// Add failures are log messages about the game object, when it still exists (the component's code may have
// destroyed it).
void ReportAddFailure(const std::string& text, int line, int gameObjectInstanceID)
{
    // An empty error text means nothing is logged.
    if (text.empty())
        return;
    // The message is attached to the game object only if it still exists; otherwise it carries
    // instance ID 0.
    const int instanceID = Object::LookupObjectByInstanceID(gameObjectInstanceID) != nullptr ? gameObjectInstanceID : 0;
    ReportMessage(text.c_str(), 0, "", line, kModeLog, instanceID);
}
} // namespace

GameObject* CreateGameObjectWithTransform(const char* name)
{
    // A null name falls back to the default, but an empty string is kept as the name.
    return CreateGameObject(name != nullptr ? name : kDefaultGameObjectName, {"Transform"});
}

ScriptingObjectPtr AddComponentToGameObjectByName(GameObject& gameObject, const char* className)
{
    // The ID is read before the add because the component's code may destroy the game object, and
    // ReportAddFailure looks it up by this ID.
    const int instanceID = gameObject.GetInstanceID();
    std::string error;
    if (Component* component = gameObject.AddComponentByName(className, &error))
        return GetScriptingHost().ManagedObjectFor(component);
    ReportAddFailure(error, kAddByNameFailureLine, instanceID);
    return nullptr;
}

ScriptingObjectPtr AddComponentToGameObjectByType(GameObject& gameObject, ScriptingObjectPtr type,
                                                  bool alwaysCreateNewScript)
{
    ScriptingHost& host = GetScriptingHost();
    ScriptingClassPtr klass = host.ClassFromSystemType(type);
    // A type with no scripting class returns null without logging anything.
    if (klass == nullptr)
        return nullptr;

    const int instanceID = gameObject.GetInstanceID();
    const std::string className = host.ClassGetName(klass);
    // The script path keeps this class ID and supplies a script; the engine path replaces it and
    // leaves the script null.
    int classID = ClassID(MonoBehaviour);
    MonoScript* script = nullptr;
    ScriptingClassPtr behaviourClass = host.GetBehaviourClass();
    if (behaviourClass != nullptr && host.ClassIsSubclassOf(klass, behaviourClass))
    {
        // If alwaysCreateNewScript is set, the registered-script lookup is skipped, so a new
        // script is always created.
        if (!alwaysCreateNewScript)
            script = host.FindScriptForClass(klass);
        if (script == nullptr)
            script = host.CreateScriptForClass(klass);
        if (script == nullptr)
        {
            ReportAddFailure(FormatString("Can't add script behaviour '%s' because no script could be made for it.",
                                          className.c_str()),
                             kAddByTypeFailureLine, instanceID);
            return nullptr;
        }
    }
    else
    {
        // A negative ID means no engine class has this name.
        classID = Object::StringToClassID(className);
        if (classID < 0)
        {
            ReportAddFailure(FormatString("Can't add component because class '%s' doesn't exist!", className.c_str()),
                             kAddByTypeFailureLine, instanceID);
            return nullptr;
        }
    }

    std::string error;
    // The add may still refuse, for example a second Transform; its error text is then logged.
    if (Component* component = gameObject.AddComponent(classID, script, &error))
        return host.ManagedObjectFor(component);
    ReportAddFailure(error, kAddByTypeFailureLine, instanceID);
    return nullptr;
}
