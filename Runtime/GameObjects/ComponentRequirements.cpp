// The requirement, conflict and multiple-allowed tables, built from the class registry by class name; the removal
// check; creating game objects with a list of components.
//
// Sections: rows; tables; queries; concrete-requirement and removal checks; creating game objects.
#include "Runtime/GameObjects/ComponentRequirements.h"

#include <algorithm>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ScriptingHost.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/Transform.h"

// Rows

namespace
{
// "A needs B" for every A of a group, in the order the requirement lists are filled.
struct RequirementRow
{
    // Each name is looked up in the class registry when the tables are built, and the requirement
    // goes to that class and to every registered class derived from it.
    std::initializer_list<const char*> classes;
    std::initializer_list<const char*> required;
};

// Required lists are filled row by row, then class by class, then in the order of the required
// names. For example, Joint2D gets Transform from the first row and then Rigidbody2D from the
// second, and TextMesh gets Transform before MeshRenderer. A class reached through two names in
// these rows gets the required ID once for each name, because duplicates are not removed.
const RequirementRow kRequirementRows[] = {
    {{"Renderer", "MeshFilter", "ParticleAnimator", "EllipsoidParticleEmitter", "WorldParticleCollider",
      "ParticleSystem", "ParticleSystemRenderer", "Camera", "Light", "SpriteRenderer", "Rigidbody", "Rigidbody2D",
      "Collider2D", "Joint2D"},
     {"Transform"}},
    {{"Joint2D"}, {"Rigidbody2D"}},
    {{"GUIElement", "AudioSource", "AudioListener", "AudioReverbZone"}, {"Transform"}},
    {{"AudioLowPassFilter", "AudioEchoFilter", "AudioDistortionFilter", "AudioReverbFilter", "AudioHighPassFilter",
      "AudioChorusFilter"},
     {"AudioBehaviour"}},
    {{"TextMesh"}, {"Transform", "MeshRenderer"}},
    {{"Collider"}, {"Transform"}},
    {{"Joint", "ConstantForce"}, {"Rigidbody"}},
    {{"FlareLayer", "GUILayer"}, {"Camera"}},
    {{"Halo", "Cloth"}, {"Transform"}},
    {{"ClothRenderer"}, {"InteractiveCloth"}},
    {{"SkinnedCloth"}, {"SkinnedMeshRenderer"}},
};

// Every class of the first group conflicts with every class of the second, and the other way round.
struct ConflictRow
{
    // Every pair across the two groups is added in both directions.
    std::initializer_list<const char*> first;
    std::initializer_list<const char*> second;
};

// For example, MeshFilter and MeshRenderer each get SpriteRenderer, and SpriteRenderer gets both
// MeshFilter and MeshRenderer. The 3D physics group and the 2D physics group exclude each other in
// the same way.
const ConflictRow kConflictRows[] = {
    {{"MeshFilter", "MeshRenderer"}, {"SpriteRenderer"}},
    {{"Rigidbody", "Collider", "Joint", "ConstantForce"}, {"Rigidbody2D", "Collider2D", "Joint2D"}},
};

// Only the exact named class is flagged; classes derived from it are not. Names the registry does
// not know are skipped.
const char* const kMultipleAllowed[] = {
    "SpringJoint2D",     "DistanceJoint2D", "HingeJoint2D",      "HingeJoint",      "FixedJoint",   "CharacterJoint",
    "ConfigurableJoint", "SpringJoint",     "AudioSource",       "OffMeshLink",     "Skybox",       "MonoBehaviour",
    "NetworkView",       "BoxCollider",     "SphereCollider",    "CapsuleCollider", "MeshCollider", "CircleCollider2D",
    "BoxCollider2D",     "EdgeCollider2D",  "PolygonCollider2D",
};

// Tables

// Indexed by class ID. Main thread only; built on the first query, kept until the process ends.
struct RequirementTables
{
    // Cleared by InitializeComponentRequirements and set only at the end of BuildTables, so the
    // next query builds the tables again.
    bool built = false;
    // Each slot holds required class IDs for the class ID used as the index; the conflicting lists
    // are indexed the same way.
    std::vector<int> required[kClassSlotCount];
    std::vector<int> conflicting[kClassSlotCount];
    bool multipleAllowed[kClassSlotCount] = {};
};

// A function-local static, so it is constructed on the first call whatever the order of static
// initialisation.
RequirementTables& Tables()
{
    static RequirementTables tables;
    return tables;
}

// Returned for class IDs outside the tables, so callers can keep the reference without checking.
const std::vector<int>& EmptyList()
{
    static const std::vector<int> empty;
    return empty;
}

// Rejects the negative IDs that StringToClassID returns for unknown names, and any ID past the end
// of the arrays.
bool IsTableIndex(int classID)
{
    return classID >= 0 && classID < kClassSlotCount;
}

// Appends `addedClassID` to the list of the named class and of every registered class derived from it. Names the
// registry does not know (classes not in this program) leave the tables alone.
void AddToClassAndDerived(std::vector<int> (&lists)[kClassSlotCount], const char* className, int addedClassID)
{
    const int classID = Object::StringToClassID(className);
    // A negative added ID comes from an unknown required or conflicting name; it is dropped here
    // rather than stored.
    if (classID < 0 || addedClassID < 0)
        return;
    std::vector<int> derived;
    // The result includes the class itself, as the comment above says. IDs outside the table range
    // are skipped silently.
    Object::FindAllDerivedClasses(classID, derived, false);
    for (int derivedID : derived)
    {
        if (IsTableIndex(derivedID))
            lists[derivedID].push_back(addedClassID);
    }
}

void BuildTables(RequirementTables& tables)
{
    // Clearing first keeps a rebuild from appending a second copy of every entry.
    for (int i = 0; i < kClassSlotCount; ++i)
    {
        tables.required[i].clear();
        tables.conflicting[i].clear();
        tables.multipleAllowed[i] = false;
    }
    for (const RequirementRow& row : kRequirementRows)
    {
        for (const char* className : row.classes)
        {
            // The required name is resolved once per pair. If it is unknown, the ID is negative
            // and AddToClassAndDerived adds nothing.
            for (const char* requiredName : row.required)
                AddToClassAndDerived(tables.required, className, Object::StringToClassID(requiredName));
        }
    }
    for (const ConflictRow& row : kConflictRows)
    {
        for (const char* a : row.first)
        {
            for (const char* b : row.second)
            {
                // Both directions are added, so the pair Rigidbody / Rigidbody2D gives Rigidbody
                // and its derived classes Rigidbody2D, and gives Rigidbody2D and its derived
                // classes Rigidbody.
                AddToClassAndDerived(tables.conflicting, a, Object::StringToClassID(b));
                AddToClassAndDerived(tables.conflicting, b, Object::StringToClassID(a));
            }
        }
    }
    for (const char* className : kMultipleAllowed)
    {
        const int classID = Object::StringToClassID(className);
        if (IsTableIndex(classID))
            tables.multipleAllowed[classID] = true;
    }
    // Set last, so a query made while the build is running would not see half-built tables as
    // finished.
    tables.built = true;
}

// Every query goes through here, which builds the tables lazily on first use after startup or
// after InitializeComponentRequirements.
RequirementTables& BuiltTables()
{
    RequirementTables& tables = Tables();
    if (!tables.built)
        BuildTables(tables);
    return tables;
}

// Adapts the reference to the pointer signature GameObject expects. Going through
// GetConflictingComponents means the tables are built on demand and out-of-range IDs yield the
// empty list, never null.
const std::vector<int>* ConflictListForGameObject(int classID)
{
    return &GetConflictingComponents(classID);
}
} // namespace

// Queries

const std::vector<int>& GetRequiredComponents(int classID)
{
    // An ID outside the table range gives an empty list without building the tables.
    return IsTableIndex(classID) ? BuiltTables().required[classID] : EmptyList();
}

const std::vector<int>& GetConflictingComponents(int classID)
{
    return IsTableIndex(classID) ? BuiltTables().conflicting[classID] : EmptyList();
}

// An out-of-range ID short-circuits to false without building the tables.
bool AllowsMultipleComponents(int classID)
{
    return IsTableIndex(classID) && BuiltTables().multipleAllowed[classID];
}

// Unlike InitializeComponentRequirements, this builds right away instead of waiting for the next
// query. It also installs the conflict-list query again.
void RebuildComponentRequirementTables()
{
    BuildTables(Tables());
    GameObject::SetConflictListFunction(&ConflictListForGameObject);
}

void InitializeComponentRequirements()
{
    // Classes registered since the last build (a restarted object core) must be seen: build again on the next query.
    Tables().built = false;
    GameObject::SetConflictListFunction(&ConflictListForGameObject);
}

// Concrete-requirement and removal checks

bool CheckRequiredComponentIsConcrete(GameObject& gameObject, int requiredClassID, std::string* error)
{
    // An ID with no class record counts as concrete, so only a known abstract class fails.
    const ClassRecord* record = Object::FindClassRecord(requiredClassID);
    if (record == nullptr || !record->isAbstract)
        return true;
    // Without an error string, the list of concrete classes is not built.
    if (error == nullptr)
        return false;
    std::vector<int> concrete;
    // The call with true is the one whose results are listed as concrete choices. For example, two
    // such classes A and B give "'A' or 'B'".
    Object::FindAllDerivedClasses(requiredClassID, concrete, true);
    std::string choices;
    for (size_t i = 0; i < concrete.size(); ++i)
    {
        if (i != 0)
            choices += " or ";
        choices += "'" + Object::ClassIDToString(concrete[i]) + "'";
    }
    *error = FormatString("Adding component failed. Add required component of type %s to the game object '%s' first.",
                          choices.c_str(), gameObject.GetName());
    return false;
}

bool IsComponentOfScriptingType(Component& component, ScriptingClassPtr type)
{
    if (type == nullptr)
        return false;
    ScriptingHost& host = GetScriptingHost();
    // This first path covers engine components, including script components whose engine type
    // matches. Script classes are checked next.
    ScriptingClassPtr engineType = host.GetCommonClass(component.GetClassID());
    if (engineType != nullptr && host.ClassIsSubclassOf(engineType, type))
        return true;
    // Only script components carry a script class, so every other component fails once its engine
    // type does not match.
    if (component.GetClassID() != ClassID(MonoBehaviour))
        return false;
    ScriptingClassPtr scriptClass = host.GetBehaviourScriptClass(component);
    return scriptClass != nullptr && host.ClassIsSubclassOf(scriptClass, type);
}

namespace
{
// Whether a component other than `removed` and `dependent` is of the type.
bool OtherComponentIsOfType(GameObject& gameObject, Component& removed, Component& dependent, ScriptingClassPtr type)
{
    // Entries that do not resolve are skipped.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* other = gameObject.GetComponentPtrAtIndex(i);
        if (other != nullptr && other != &removed && other != &dependent && IsComponentOfScriptingType(*other, type))
            return true;
    }
    return false;
}

// Whether the script component needs `removed` for one of its required types that nothing else on the game object
// provides.
bool ScriptDependsOn(GameObject& gameObject, Component& script, Component& removed)
{
    ScriptingHost& host = GetScriptingHost();
    ScriptingClassPtr scriptClass = host.GetBehaviourScriptClass(script);
    if (scriptClass == nullptr)
        return false;
    std::vector<ScriptingClassPtr> types;
    // Each required type is checked on its own, and one type that only `removed` provides is
    // enough.
    host.GetRequiredComponentTypes(scriptClass, types);
    for (ScriptingClassPtr type : types)
    {
        // For example, if the script requires type T, `removed` is a T and another component on
        // the game object is also a T, then that T still satisfies the script.
        if (IsComponentOfScriptingType(removed, type) && !OtherComponentIsOfType(gameObject, removed, script, type))
            return true;
    }
    return false;
}
} // namespace

bool CanRemoveComponent(Component& component, std::string* error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    // A component not listed on its game object fails without error text.
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) == -1)
        return false;
    const int classID = component.GetClassID();
    if (classID == ClassID(Transform))
    {
        if (error != nullptr)
            *error = FormatString("Can't destroy Transform component of '%s'. If you want to destroy the game object, "
                                  "please call 'Destroy' on the game object instead. Destroying the transform "
                                  "component is not allowed.",
                                  gameObject->GetName());
        return false;
    }

    ScriptingHost& host = GetScriptingHost();
    // For a script component, "same kind" means a script component with the same script class, not
    // any script component.
    const bool isScript = classID == ClassID(MonoBehaviour);
    ScriptingClassPtr ownScriptClass = isScript ? host.GetBehaviourScriptClass(component) : nullptr;
    std::string dependents;
    // The counting happens before the component itself is skipped, so `sameKind` counts the
    // component too. It is at least 1 for a listed component and reaches 2 once a duplicate
    // exists.
    int sameKind = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* other = gameObject->GetComponentPtrAtIndex(i);
        if (other == nullptr)
            continue;
        const int otherClassID = gameObject->GetComponentClassIDAtIndex(i);
        if (isScript ? otherClassID == ClassID(MonoBehaviour) && host.GetBehaviourScriptClass(*other) == ownScriptClass
                     : otherClassID == classID)
            ++sameKind;
        if (other == &component)
            continue;

        std::string dependent;
        // This matches only when a required ID equals the removed component's own class ID
        // exactly.
        const std::vector<int>& required = GetRequiredComponents(otherClassID);
        if (std::find(required.begin(), required.end(), classID) != required.end())
            dependent = Object::ClassIDToString(otherClassID);
        else if (otherClassID == ClassID(MonoBehaviour) && ScriptDependsOn(*gameObject, *other, component))
            dependent = host.ClassGetName(host.GetBehaviourScriptClass(*other)) + " (Script)";
        if (dependent.empty())
            continue;
        if (!dependents.empty())
            dependents += ", ";
        dependents += dependent;
    }

    // Dependents block removal only when no second component of the same kind remains to satisfy
    // them. For example, with two BoxColliders on the game object, either one can be removed even
    // if another component requires it.
    if (sameKind < 2 && !dependents.empty())
    {
        if (error != nullptr)
        {
            const std::string name = isScript ? host.GetScriptName(host.GetBehaviourScript(component)) + " (Script)"
                                              : Object::ClassIDToString(classID);
            *error = FormatString("Can't remove %s because %s depends on it", name.c_str(), dependents.c_str());
        }
        return false;
    }
    // On success a given error string is emptied, as the header promises.
    if (error != nullptr)
        error->clear();
    return true;
}

// Creating game objects

GameObject* CreateGameObjectWithHideFlags(const std::string& name, bool activate, int hideFlags,
                                          std::initializer_list<const char*> components)
{
    // The calls run in this order: the instance ID is assigned first, and the hide flags are set
    // before any component is attached, so AttachComponent copies them onto each component.
    GameObject* gameObject = NewWithObjectLabel<GameObject>(kMemBaseObjectId, kMemBaseObjectId, kCreateDefault);
    Object::AllocateAndAssignInstanceID(gameObject);
    gameObject->SetHideFlags(hideFlags);
    gameObject->ResetToDefaults();
    gameObject->SetName(name.c_str());
    // This awake runs before activation and before any component is added.
    gameObject->AwakeAfterLoad(kAwakeCreatedByCode);
    // Activation comes before the components are added, so AttachComponent wakes them in
    // activation mode.
    if (activate)
        gameObject->Activate();
    // The ID is captured before components are added, so the game object's survival can be checked
    // afterwards without touching a possibly destroyed object.
    const int instanceID = gameObject->GetInstanceID();
    gameObject->AddComponentsByName(components);
    // A component's wake-up code may have destroyed the game object.
    return Object::LookupObjectByInstanceID(instanceID) == gameObject ? gameObject : nullptr;
}

// Creates an active game object with no hide flags.
GameObject* CreateGameObject(const std::string& name, std::initializer_list<const char*> components)
{
    return CreateGameObjectWithHideFlags(name, true, 0, components);
}
