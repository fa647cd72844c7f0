// What the object model asks of the scripting host: script usability and required components, the class-to-script
// lookups, script components' scripts and managed instances, the managed heap's liveness scan, raising script
// exceptions, managed strings and thread attachment. The scripting host installs its implementation at start-up;
// until then (and in processes without scripts) a do-nothing host answers: no scripts, no managed heap, and a raise
// becomes an error entry in the log.
//
// Managed values pass as opaque pointers; only the host looks inside them. Main thread only, except
// AttachThreadIfNotMain and DetachCurrentThread, which any thread calls for itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

class Component;
class MonoScript;
class Object;

typedef MonoClass* ScriptingClassPtr;
typedef MonoObject* ScriptingObjectPtr;
typedef MonoString* ScriptingStringPtr;

// The answer of MonoScript::GetScriptTypeResult: 0 means the script's class can be a component.
enum ScriptTypeResult
{
    kScriptTypeOK = 0,
    kScriptTypeNotCompiled = -1,
    kScriptTypeClassNameMismatch = -3,
    kScriptTypeAbstract = -4,
    kScriptTypeInterface = -5,
    kScriptTypeGeneric = -6,
};

// Receives the live managed objects of the filter class that a liveness scan reaches, a batch at a time.
typedef void LivenessScanCallback(ScriptingObjectPtr* objects, int count, void* userData);

class ScriptingHost
{
  public:
    virtual ~ScriptingHost() = default;

    // Scripts (MonoScript).
    // 0 when the script's class derives from the managed behaviour class; see ScriptTypeResult otherwise.
    virtual int GetScriptTypeResult(MonoScript* script) { (void)script; return kScriptTypeNotCompiled; }
    virtual bool IsEditorScript(MonoScript* script) { (void)script; return false; }
    // The script object's name (used in messages).
    virtual std::string GetScriptName(MonoScript* script) { (void)script; return std::string(); }
    // The script's managed class, or null when it has none compiled.
    virtual ScriptingClassPtr GetScriptClass(MonoScript* script) { (void)script; return nullptr; }
    // The types named by the class's required-component attribute, in order, as classes.
    virtual void GetRequiredComponentTypes(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& output)
    {
        (void)klass;
        (void)output;
    }
    // ScriptForClassMap::Find: the script registered for the class, or null.
    virtual MonoScript* FindScriptForClass(ScriptingClassPtr klass) { (void)klass; return nullptr; }
    // ScriptingManager::FindScriptByClassName: the script whose class has the name, or null.
    virtual MonoScript* FindScriptByClassName(const char* name) { (void)name; return nullptr; }
    // CreateScriptForClass: a new script object for the class, registered in the class-to-script map.
    virtual MonoScript* CreateScriptForClass(ScriptingClassPtr klass) { (void)klass; return nullptr; }

    // Managed classes and types.
    // ScriptingManager::GetCommonClass: the managed wrapper class of an engine class; 0 gives the managed Object.
    virtual ScriptingClassPtr GetCommonClass(int classID) { (void)classID; return nullptr; }
    // The managed MonoBehaviour class.
    virtual ScriptingClassPtr GetBehaviourClass() { return nullptr; }
    // ScriptingClassFromSystemType: the class of a managed System.Type object, or null.
    virtual ScriptingClassPtr ClassFromSystemType(ScriptingObjectPtr type) { (void)type; return nullptr; }
    // True when the class is the base, derives from it or implements it.
    virtual bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) { return klass == base; }
    virtual std::string ClassGetName(ScriptingClassPtr klass) { (void)klass; return std::string(); }
    virtual std::string ClassGetNamespace(ScriptingClassPtr klass) { (void)klass; return std::string(); }

    // Script components (class 114).
    // MonoBehaviour::SetScript: stores the script and, when it changed, rebuilds the script instance. The component
    // may destroy itself in the process.
    virtual void SetScript(Component& behaviour, MonoScript* script) { (void)behaviour; (void)script; }
    // The component's script ("m_Script"), or null.
    virtual MonoScript* GetBehaviourScript(Component& behaviour) { (void)behaviour; return nullptr; }
    // The instance ID of a script object (scripts are engine objects of their own); 0 for null.
    virtual int GetScriptInstanceID(MonoScript* script) { (void)script; return 0; }
    // MonoBehaviour::GetScriptClass: the class of the component's script, or null.
    virtual ScriptingClassPtr GetBehaviourScriptClass(Component& behaviour) { (void)behaviour; return nullptr; }
    // The managed class of the component's script instance (null without an instance).
    virtual ScriptingClassPtr GetBehaviourInstanceClass(Component& behaviour) { (void)behaviour; return nullptr; }
    // Whether the component's own OnWillDestroy has run (the behaviour is being destroyed).
    virtual bool IsBehaviourDestroying(Component& behaviour) { (void)behaviour; return false; }
    // The managed objects of the component's running coroutines.
    virtual void GetCoroutineObjects(Component& behaviour, std::vector<ScriptingObjectPtr>& output)
    {
        (void)behaviour;
        (void)output;
    }
    // GetScriptClassNameOfComponent: the name of the component's script class, empty without a script.
    virtual std::string GetScriptClassNameOfComponent(Component& behaviour) { (void)behaviour; return std::string(); }

    // Managed objects.
    // Scripting::ManagedObjectFor: the object's managed wrapper (made on demand except for scripts), or null.
    virtual ScriptingObjectPtr ManagedObjectFor(Object* object) { (void)object; return nullptr; }
    // ScriptingObjectGetInstanceID: the instance ID a managed engine-object wrapper holds, 0 for null.
    virtual int ObjectGetInstanceID(ScriptingObjectPtr object) { (void)object; return 0; }
    // ScriptObjectUnloadNotification: a script component or script object is about to be unloaded.
    virtual void ScriptObjectUnloadNotification(Object& object) { (void)object; }

    // Managed heap liveness scan. Begin answers null when there is no managed heap; the other three accept null.
    virtual void* LivenessScanBegin(ScriptingClassPtr filter, int expectedCount, LivenessScanCallback* callback,
                                    void* userData)
    {
        (void)filter;
        (void)expectedCount;
        (void)callback;
        (void)userData;
        return nullptr;
    }
    virtual void LivenessScanFromStatics(void* state) { (void)state; }
    virtual void LivenessScanFromObject(ScriptingObjectPtr object, void* state) { (void)object; (void)state; }
    virtual void LivenessScanEnd(void* state) { (void)state; }

    // RaiseCorvaneException: raises a managed exception with the text in the calling script. The real host does not
    // return; this one logs the text as an error and returns, so callers must return right after it.
    virtual void RaiseCorvaneException(const char* text);

    // Managed strings. Null strings give empty text and length 0.
    virtual std::string StringToUTF8(ScriptingStringPtr string) { (void)string; return std::string(); }
    virtual int StringLength(ScriptingStringPtr string) { (void)string; return 0; }
    virtual const uint16_t* StringChars(ScriptingStringPtr string) { (void)string; return nullptr; }

    // The engine's frame and level loading.
    // A full collection of the managed heap (every generation), after a level load.
    virtual void CollectGarbage() {}
    // Invokes the managed "SendMouseEvents"."DoSendMouseEvents" with its two integers (whether the GUI used the
    // mouse: 1 or 0; the frame passes 1 as the second); an exception it raises is the host's to log.
    virtual void SendMouseEvents(int mouseUsed, int second)
    {
        (void)mouseUsed;
        (void)second;
    }
    // Shuts the managed runtime down at the end of the engine's shut-down.
    virtual void CleanupScriptingRuntime() {}

    // Threads: a thread other than the main one must attach before it touches the managed runtime.
    virtual void AttachThreadIfNotMain() {}
    virtual void DetachCurrentThread() {}
};

// The installed host; never null (the do-nothing host before any install, and again after SetScriptingHost(null)).
ScriptingHost& GetScriptingHost();
void SetScriptingHost(ScriptingHost* host);

// CopyASCIIUTF16: copies `count` UTF-16 units into `output` one byte each and answers true when all are below 128;
// false otherwise (the output is then unspecified). No terminator is written.
bool CopyASCIIUTF16(char* output, const uint16_t* units, int count);
