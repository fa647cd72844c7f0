// Checked component adds: conflicts, duplicates, generated prefabs, required components (engine classes and the
// types a script's class asks for), script usability and abstract classes, then ProduceComponent. Adds by class
// name or script class name.
#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/ScriptingHost.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GameObjects/ComponentRequirements.h"
#include "Runtime/GameObjects/GameObject.h"

namespace
{
const char* const kEngineNamespace = "CorvaneEngine";
// Hide flag of a prefab generated on import: only the import post-processing may change it.
const int kGeneratedPrefabHideFlag = 8;

// Returns null so that a check can fail in one statement. The text reaches the caller only when a
// string was passed; otherwise it is dropped.
Component* Fail(std::string* error, std::string text)
{
    if (error != nullptr)
        *error = std::move(text);
    return nullptr;
}

// Logs only when some text was filled. A nested add that returned null without calling Fail, such
// as after this game object was destroyed, stays silent.
void ReportIfAny(const std::string& text)
{
    if (!text.empty())
        ErrorString(text);
}

// The text for a script whose class cannot be a component; the checks go in this order on purpose (a mismatched
// name says more than the editor-script mark).
std::string ScriptRejection(MonoScript* script, int result)
{
    ScriptingHost& host = GetScriptingHost();
    const std::string name = host.GetScriptName(script);
    const char* format;
    // Any result code not listed below falls through to the final "must derive from MonoBehaviour"
    // text.
    if (result == kScriptTypeClassNameMismatch)
        format = "Can't add script behaviour %s. The scripts file name does not match the name of the class defined "
                 "in the script!";
    else if (host.IsEditorScript(script))
        format = "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be "
                 "outside the 'Editor' folder.";
    else if (result == kScriptTypeInterface)
        format = "Can't add script behaviour %s. The script can't be an interface!";
    else if (result == kScriptTypeAbstract)
        format = "Can't add script behaviour %s. The script class can't be abstract!";
    else if (result == kScriptTypeNotCompiled)
        format = "Script %s has not finished compilation yet. Please wait until compilation of the script has "
                 "finished and try again.";
    else if (result == kScriptTypeGeneric)
        format = "Can't add script behaviour %s. Generic MonoBehaviours are not supported!";
    else
        format = "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!";
    return FormatString(format, name.c_str());
}

// True when any non-null component is of the type, as IsComponentOfScriptingType judges it. It is
// used to skip a script's required type that is already present.
bool HasComponentOfScriptingType(const GameObject& gameObject, ScriptingClassPtr type)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && IsComponentOfScriptingType(*component, type))
            return true;
    }
    return false;
}

// True only while the instance ID, captured before the adds, still resolves to this same object
// pointer.
bool StillExists(const Object* object, int instanceID)
{
    return Object::LookupObjectByInstanceID(instanceID) == object;
}
} // namespace

// Each top-level add starts with an empty set of handled script classes. Nested adds share that
// set through AddComponentInternal.
Component* GameObject::AddComponent(int classID, MonoScript* script, std::string* error)
{
    std::vector<ScriptingClassPtr> processedScripts;
    return AddComponentInternal(classID, script, processedScripts, error);
}

Component* GameObject::AddComponentInternal(int classID, MonoScript* script,
                                            std::vector<ScriptingClassPtr>& processedScripts, std::string* error)
{
    const std::string& className = Object::ClassIDToString(classID);
    if (!Object::ClassDerivesFrom(classID, ClassID(Component)))
        return Fail(error,
                    FormatString("Can't add component because '%s' is not derived from Component.", className.c_str()));

    // The checks run in order: not a component, conflict, duplicate, generated prefab. The first
    // one that fails decides the message, and nothing is added.
    if (Component* existing = FindConflictingComponent(classID))
        return Fail(error, FormatString("Can't add component '%s' to %s because it conflicts with the existing '%s' "
                                        "derived component!",
                                        className.c_str(), GetName(), existing->GetClassName().c_str()));

    // CountComponentsDerivedFrom also counts subclasses. An existing component of a derived class
    // therefore blocks a second add when the class does not allow multiples.
    if (CountComponentsDerivedFrom(classID) != 0 && !AllowsMultipleComponents(classID))
        return Fail(error, FormatString("Can't add component '%s' to %s because such a component is already added to "
                                        "the game object!",
                                        className.c_str(), GetName()));

    if (IsPersistent() && (GetHideFlags() & kGeneratedPrefabHideFlag) != 0)
        return Fail(error, FormatString("Can't add component '%s' to %s because the game object is a generated prefab "
                                        "and can only be modified through an AssetPostprocessor.",
                                        className.c_str(), GetName()));

    // The adds below run components' wake-up code, which may destroy this game object: each is followed by a check.
    const int instanceID = GetInstanceID();

    // A copy: a nested add may rebuild the tables.
    const std::vector<int> required = GetRequiredComponents(classID);
    // Each missing required class is added first, recursively, with its own requirements. A class
    // that is already present, or present through a subclass, is skipped. Any failure logs the
    // nested text and aborts the whole add, leaving the caller's error text untouched.
    for (int requiredClassID : required)
    {
        if (QueryComponentDerivedFrom(requiredClassID) != nullptr)
            continue;
        std::string requiredError;
        // When the concreteness check fails, the short-circuit means the nested add is not
        // attempted.
        if (!CheckRequiredComponentIsConcrete(*this, requiredClassID, &requiredError) ||
            AddComponentInternal(requiredClassID, nullptr, processedScripts, &requiredError) == nullptr)
        {
            ReportIfAny(requiredError);
            return nullptr;
        }
        if (!StillExists(this, instanceID))
            return nullptr;
    }

    // A script add needs a script whose type result is OK. Every type its class requires is then
    // added before the script component itself.
    if (classID == ClassID(MonoBehaviour))
    {
        if (script == nullptr)
            return Fail(error, "Can't add script behaviour because the script couldn't be found.");
        ScriptingHost& host = GetScriptingHost();
        const int result = host.GetScriptTypeResult(script);
        if (result != kScriptTypeOK)
            return Fail(error, ScriptRejection(script, result));

        ScriptingClassPtr scriptClass = host.GetScriptClass(script);
        std::vector<ScriptingClassPtr> types;
        if (scriptClass != nullptr)
        {
            // Scripts that require each other stop here: a class already in the set is not handled again.
            processedScripts.push_back(scriptClass);
            host.GetRequiredComponentTypes(scriptClass, types);
        }
        // Example: adding A, which requires B, while B requires A. A is pushed, the nested add of
        // B pushes B, and there A is found in the set and skipped. Unlike engine requirements, a
        // required type that fails is only logged, and this add continues.
        for (ScriptingClassPtr type : types)
        {
            if (type == nullptr ||
                std::find(processedScripts.begin(), processedScripts.end(), type) != processedScripts.end() ||
                HasComponentOfScriptingType(*this, type))
                continue;
            std::string requiredError;
            // A type in the engine namespace is looked up as an engine class by its bare name.
            // Outside that namespace the ID is -1. Any negative ID falls through to the script
            // search.
            const int engineClassID = host.ClassGetNamespace(type) == kEngineNamespace
                                          ? Object::StringToClassID(host.ClassGetName(type))
                                          : -1;
            // A type that is neither an engine component class nor has a script is skipped without
            // a message.
            if (engineClassID >= 0 && Object::ClassDerivesFrom(engineClassID, ClassID(Component)))
            {
                if (AddComponentInternal(engineClassID, nullptr, processedScripts, &requiredError) == nullptr)
                    ReportIfAny(requiredError);
            }
            else if (MonoScript* requiredScript = host.FindScriptForClass(type))
            {
                if (AddComponentInternal(ClassID(MonoBehaviour), requiredScript, processedScripts, &requiredError) ==
                    nullptr)
                    ReportIfAny(requiredError);
            }
            if (!StillExists(this, instanceID))
                return nullptr;
        }
    }

    // Abstractness is checked only after the requirements were added. Those required components
    // stay even when this add is refused here.
    const ClassRecord* record = Object::FindClassRecord(classID);
    if (record != nullptr && record->isAbstract)
        return Fail(error, FormatString("Cannot add component of type '%s' because it is abstract. Add component of "
                                        "type that is derived from '%s' instead.",
                                        className.c_str(), className.c_str()));

    // ProduceComponent's result is returned as it is, including its null cases.
    return ProduceComponent(classID, script, error);
}

Component* GameObject::AddComponentByName(const char* name, std::string* error)
{
    // A null name becomes an empty string, so the string calls below always get a valid pointer.
    if (name == nullptr)
        name = "";
    const size_t prefixLength = std::strlen(kEngineNamespace);
    // For example, "CorvaneEngine.Rigidbody" becomes "Rigidbody". "CorvaneEngine" alone is kept,
    // since the character after the prefix must be a dot.
    if (std::strncmp(name, kEngineNamespace, prefixLength) == 0 && name[prefixLength] == '.')
        name += prefixLength + 1;

    const int classID = Object::StringToClassID(name);
    std::vector<ScriptingClassPtr> processedScripts;
    // An engine component class wins over a script class of the same name. A script is searched
    // only when the name is not a component class.
    if (classID >= 0 && Object::ClassDerivesFrom(classID, ClassID(Component)))
        return AddComponentInternal(classID, nullptr, processedScripts, error);
    if (MonoScript* script = GetScriptingHost().FindScriptByClassName(name))
        return AddComponentInternal(ClassID(MonoBehaviour), script, processedScripts, error);
    // The two messages tell an unknown name apart from a known class that does not derive from
    // Component.
    if (classID < 0)
        return Fail(error, FormatString("Can't add component because class '%s' doesn't exist!", name));
    return Fail(error, FormatString("Can't add component because '%s' is not derived from Component.", name));
}

void GameObject::AddComponentsByName(std::initializer_list<const char*> names)
{
    const int instanceID = GetInstanceID();
    for (const char* name : names)
    {
        std::string error;
        // A failure is logged and the next name is tried. Only the destruction of this game object
        // ends the loop early.
        if (AddComponentByName(name, &error) == nullptr)
            ReportIfAny(error);
        // A component's wake-up code may have destroyed this game object.
        if (!StillExists(this, instanceID))
            return;
    }
}
