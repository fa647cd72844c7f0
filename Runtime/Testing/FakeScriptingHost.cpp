// The test scripting host: answers from its records and records what it was asked.
#include "Runtime/Testing/FakeScriptingHost.h"

#include <algorithm>
#include <set>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/UTF8.h"
#include "Runtime/GameObjects/Component.h"

// One scan's filter, callback and marked set, made by LivenessScanBegin and freed by
// LivenessScanEnd; the marked set lives across every FromStatics and FromObject call of that scan,
// so an object reached from two roots is reported once.
struct FakeScriptingHost::ScanState
{
    Class* filter = nullptr;
    LivenessScanCallback* callback = nullptr;
    void* userData = nullptr;
    std::set<ManagedObject*> marked;
};

FakeScriptingHost::FakeScriptingHost()
{
    // The managed Object is registered as common class 0 first, so the recursion in CommonClass
    // has a cached class to stop at.
    objectClass = AddClass("Object", nullptr, "CorvaneEngine");
    objectClass->engineClassID = 0;
    m_CommonClasses[0] = objectClass;
    // Goes through the class registry and may build wrappers for MonoBehaviour's bases as well; it
    // returns null when the registry does not know the class yet.
    behaviourClass = CommonClass(ClassID(MonoBehaviour));
    if (behaviourClass == nullptr)
    {
        // Made before the class registry knows the class: a managed MonoBehaviour of its own.
        behaviourClass = AddClass("MonoBehaviour", objectClass, "CorvaneEngine");
        behaviourClass->engineClassID = ClassID(MonoBehaviour);
        m_CommonClasses[ClassID(MonoBehaviour)] = behaviourClass;
    }
}

FakeScriptingHost::Class* FakeScriptingHost::AddClass(const std::string& name, Class* base,
                                                      const std::string& nameSpace)
{
    // Each record is on the heap behind a unique_ptr, so pointers handed out stay valid as the
    // vectors grow, for as long as the host lives.
    m_Classes.push_back(std::make_unique<Class>());
    Class* c = m_Classes.back().get();
    c->name = name;
    c->nameSpace = nameSpace;
    c->base = base;
    return c;
}

FakeScriptingHost::Class* FakeScriptingHost::CommonClass(int classID)
{
    // Each wrapper is made once and cached; an ID the registry does not know gives null and is not
    // cached, so it is asked again on every call.
    auto found = m_CommonClasses.find(classID);
    if (found != m_CommonClasses.end())
        return found->second;
    if (Object::FindClassRecord(classID) == nullptr)
        return nullptr;
    const int super = Object::GetSuperClassID(classID);
    // A super ID that is negative or equal to the class itself falls back to the managed Object;
    // otherwise the base's wrapper is built first, e.g. a class whose super is 0 gets objectClass
    // as its base.
    Class* base = super >= 0 && super != classID ? CommonClass(super) : objectClass;
    Class* c = AddClass(Object::ClassIDToString(classID), base, "CorvaneEngine");
    c->engineClassID = classID;
    m_CommonClasses[classID] = c;
    return c;
}

FakeScriptingHost::Script* FakeScriptingHost::AddScript(const std::string& name, Class* klass, int typeResult)
{
    m_Scripts.push_back(std::make_unique<Script>());
    Script* s = m_Scripts.back().get();
    s->name = name;
    s->klass = klass;
    s->typeResult = typeResult;
    // Only the first script added for a class goes into scriptForClass; later ones for the same
    // class leave it as it is, while CreateScriptForClass overwrites it.
    if (klass != nullptr && scriptForClass.count(klass) == 0)
        scriptForClass[klass] = s;
    return s;
}

FakeScriptingHost::ManagedObject* FakeScriptingHost::AddManagedObject(Class* klass, int instanceID)
{
    m_Objects.push_back(std::make_unique<ManagedObject>());
    ManagedObject* o = m_Objects.back().get();
    o->klass = klass;
    o->instanceID = instanceID;
    // Objects with instance ID 0 are never entered, so ManagedObjectFor cannot find them; a second
    // object with the same instance ID replaces the first in the map.
    if (instanceID != 0)
        managedObjects[instanceID] = o;
    return o;
}

ScriptingStringPtr FakeScriptingHost::MakeString(const std::string& utf8)
{
    m_Strings.push_back(std::make_unique<String>());
    String* s = m_Strings.back().get();
    s->utf8 = utf8;
    // The UTF-16 units are worked out once, here: StringLength and StringChars read them, while
    // StringToUTF8 returns the stored UTF-8 text.
    ConvertUTF8StringToUTF16Array(utf8, s->units);
    return Ptr(s);
}

int FakeScriptingHost::GetScriptTypeResult(MonoScript* script)
{
    // A null script reads as not compiled rather than OK.
    return script != nullptr ? Of(script)->typeResult : kScriptTypeNotCompiled;
}

bool FakeScriptingHost::IsEditorScript(MonoScript* script)
{
    return script != nullptr && Of(script)->editorScript;
}

std::string FakeScriptingHost::GetScriptName(MonoScript* script)
{
    return script != nullptr ? Of(script)->name : std::string();
}

ScriptingClassPtr FakeScriptingHost::GetScriptClass(MonoScript* script)
{
    return script != nullptr ? Ptr(Of(script)->klass) : nullptr;
}

void FakeScriptingHost::GetRequiredComponentTypes(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& output)
{
    if (klass == nullptr)
        return;
    for (Class* c : Of(klass)->required)
        output.push_back(Ptr(c));
}

MonoScript* FakeScriptingHost::FindScriptForClass(ScriptingClassPtr klass)
{
    // A null class looks up a null key, which AddScript never enters.
    auto found = scriptForClass.find(Of(klass));
    return found != scriptForClass.end() ? Ptr(found->second) : nullptr;
}

MonoScript* FakeScriptingHost::FindScriptByClassName(const char* name)
{
    // Scripts are searched in the order they were added, and the first whose class has the name
    // wins; the namespace is not compared.
    for (auto& s : m_Scripts)
        if (s->klass != nullptr && s->klass->name == name)
            return Ptr(s.get());
    return nullptr;
}

MonoScript* FakeScriptingHost::CreateScriptForClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    Script* s = AddScript(Of(klass)->name, Of(klass));
    // Overwrites whatever mapping the class already had, since AddScript keeps an existing one.
    scriptForClass[Of(klass)] = s;
    return Ptr(s);
}

ScriptingClassPtr FakeScriptingHost::GetCommonClass(int classID)
{
    return Ptr(CommonClass(classID));
}

ScriptingClassPtr FakeScriptingHost::ClassFromSystemType(ScriptingObjectPtr type)
{
    // A System.Type is modelled as a managed object whose class is the type it stands for.
    return type != nullptr ? Ptr(Of(type)->klass) : nullptr;
}

bool FakeScriptingHost::ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    // A class counts as a subclass of itself; a null class, or a null base that no class reaches,
    // gives false.
    for (Class* c = Of(klass); c != nullptr; c = c->base)
        if (c == Of(base))
            return true;
    return false;
}

std::string FakeScriptingHost::ClassGetName(ScriptingClassPtr klass)
{
    return klass != nullptr ? Of(klass)->name : std::string();
}

std::string FakeScriptingHost::ClassGetNamespace(ScriptingClassPtr klass)
{
    return klass != nullptr ? Of(klass)->nameSpace : std::string();
}

void FakeScriptingHost::SetScript(Component& behaviour, MonoScript* script)
{
    // A null script is stored as a null entry rather than erased, and GetBehaviourScript treats
    // that entry as no script; the hook runs after the store, so it already sees the new script.
    behaviourScripts[behaviour.GetInstanceID()] = script != nullptr ? Of(script) : nullptr;
    if (onSetScript != nullptr)
        onSetScript(behaviour, onSetScriptUserData);
}

MonoScript* FakeScriptingHost::GetBehaviourScript(Component& behaviour)
{
    auto found = behaviourScripts.find(behaviour.GetInstanceID());
    return found != behaviourScripts.end() && found->second != nullptr ? Ptr(found->second) : nullptr;
}

int FakeScriptingHost::GetScriptInstanceID(MonoScript* script)
{
    return script != nullptr ? Of(script)->instanceID : 0;
}

ScriptingClassPtr FakeScriptingHost::GetBehaviourScriptClass(Component& behaviour)
{
    return GetScriptClass(GetBehaviourScript(behaviour));
}

ScriptingClassPtr FakeScriptingHost::GetBehaviourInstanceClass(Component& behaviour)
{
    // The instance class is always the script's class here.
    return GetBehaviourScriptClass(behaviour);
}

bool FakeScriptingHost::IsBehaviourDestroying(Component& behaviour)
{
    // Duplicate instance IDs in the list do no harm: any count above zero means destroying.
    return std::count(destroyingBehaviours.begin(), destroyingBehaviours.end(), behaviour.GetInstanceID()) != 0;
}

void FakeScriptingHost::GetCoroutineObjects(Component& behaviour, std::vector<ScriptingObjectPtr>& output)
{
    auto found = coroutines.find(behaviour.GetInstanceID());
    if (found == coroutines.end())
        return;
    for (ManagedObject* o : found->second)
        output.push_back(Ptr(o));
}

std::string FakeScriptingHost::GetScriptClassNameOfComponent(Component& behaviour)
{
    return ClassGetName(GetBehaviourScriptClass(behaviour));
}

ScriptingObjectPtr FakeScriptingHost::ManagedObjectFor(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // Wrappers are found by instance ID only, so a registered wrapper whose class differs from the
    // object's is still returned.
    auto found = managedObjects.find(object->GetInstanceID());
    if (found != managedObjects.end())
        return Ptr(found->second);
    if (!wrapOnDemand)
        return nullptr;
    // The new wrapper is registered under the object's instance ID, so the next call finds it; an
    // engine class unknown to the registry gives a wrapper with a null class.
    return Ptr(AddManagedObject(CommonClass(object->GetClassID()), object->GetInstanceID()));
}

int FakeScriptingHost::ObjectGetInstanceID(ScriptingObjectPtr object)
{
    return object != nullptr ? Of(object)->instanceID : 0;
}

void FakeScriptingHost::ScriptObjectUnloadNotification(Object& object)
{
    unloadNotifications.push_back(object.GetInstanceID());
}

void* FakeScriptingHost::LivenessScanBegin(ScriptingClassPtr filter, int, LivenessScanCallback* callback,
                                           void* userData)
{
    // Counted on Begin whether or not the scan is ever run or ended; the expected count is
    // ignored.
    ++livenessScans;
    ScanState* state = new ScanState;
    state->filter = Of(filter);
    state->callback = callback;
    state->userData = userData;
    return state;
}

void FakeScriptingHost::Scan(ManagedObject* object, ScanState& state)
{
    // Depth first over an explicit stack; every reached object of the filter class is reported in a batch of one.
    std::vector<ManagedObject*> stack(1, object);
    while (!stack.empty())
    {
        ManagedObject* o = stack.back();
        stack.pop_back();
        // The marked set stops cycles: if A and B reference each other and both match, A is
        // reported, B is reached and reported, and A is skipped the second time. References are
        // pushed in order and popped in reverse, so the last one is visited first; a null filter
        // reports nothing but the walk still marks every object it reaches.
        if (o == nullptr || !state.marked.insert(o).second)
            continue;
        if (ClassIsSubclassOf(Ptr(o->klass), Ptr(state.filter)))
        {
            ScriptingObjectPtr batch[1] = {Ptr(o)};
            state.callback(batch, 1, state.userData);
        }
        for (ManagedObject* r : o->references)
            stack.push_back(r);
    }
}

void FakeScriptingHost::LivenessScanFromStatics(void* state)
{
    // A null state from a caller is ignored rather than dereferenced.
    if (state == nullptr)
        return;
    for (ManagedObject* o : statics)
        Scan(o, *static_cast<ScanState*>(state));
}

void FakeScriptingHost::LivenessScanFromObject(ScriptingObjectPtr object, void* state)
{
    if (state != nullptr && object != nullptr)
        Scan(Of(object), *static_cast<ScanState*>(state));
}

void FakeScriptingHost::LivenessScanEnd(void* state)
{
    // Deleting a null state does nothing.
    delete static_cast<ScanState*>(state);
}

void FakeScriptingHost::RaiseCorvaneException(const char* text)
{
    // A null text is recorded as an empty string so the list keeps one entry per call.
    raised.push_back(text != nullptr ? text : "");
}

std::string FakeScriptingHost::StringToUTF8(ScriptingStringPtr string)
{
    // Counted before the null check, so a null string counts as a conversion too.
    ++utf8Conversions;
    return string != nullptr ? Of(string)->utf8 : std::string();
}

int FakeScriptingHost::StringLength(ScriptingStringPtr string)
{
    return string != nullptr ? int(Of(string)->units.size()) : 0;
}

const uint16_t* FakeScriptingHost::StringChars(ScriptingStringPtr string)
{
    // An empty string gives null characters with a length of 0, so callers must check the length
    // before reading.
    return string != nullptr && !Of(string)->units.empty() ? Of(string)->units.data() : nullptr;
}
