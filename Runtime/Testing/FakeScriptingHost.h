// A scripting host for tests: managed classes, scripts and managed objects are plain records owned by the host, and
// everything the engine asks is answered from them and recorded. Install it with ScopedFakeScriptingHost.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ScriptingHost.h"

class FakeScriptingHost : public ScriptingHost
{
  public:
    struct Class
    {
        std::string name;
        std::string nameSpace;
        Class* base = nullptr;
        // Engine class this managed class wraps (-1: a script class).
        int engineClassID = -1;
        // Types of the class's required-component attribute.
        std::vector<Class*> required;
    };
    struct Script
    {
        std::string name;
        Class* klass = nullptr;
        int typeResult = kScriptTypeOK;
        bool editorScript = false;
        // The engine object standing for the script (0: none).
        int instanceID = 0;
    };
    // A managed object: an engine-object wrapper (instance ID not 0) or any other object; `references` are what the
    // liveness scan follows from it.
    struct ManagedObject
    {
        Class* klass = nullptr;
        int instanceID = 0;
        std::vector<ManagedObject*> references;
    };
    // A managed string: its UTF-16 units and the UTF-8 text they stand for.
    struct String
    {
        std::vector<uint16_t> units;
        std::string utf8;
    };

    FakeScriptingHost();

    // Records made and owned by the host.
    Class* AddClass(const std::string& name, Class* base = nullptr, const std::string& nameSpace = std::string());
    // The managed class of an engine class ("CorvaneEngine" namespace, derived from the wrapper of its base).
    Class* CommonClass(int classID);
    Script* AddScript(const std::string& name, Class* klass, int typeResult = kScriptTypeOK);
    ManagedObject* AddManagedObject(Class* klass, int instanceID = 0);
    // A managed string holding the text (well-formed UTF-8).
    ScriptingStringPtr MakeString(const std::string& utf8);

    static ScriptingClassPtr Ptr(Class* c) { return reinterpret_cast<ScriptingClassPtr>(c); }
    static Class* Of(ScriptingClassPtr c) { return reinterpret_cast<Class*>(c); }
    static MonoScript* Ptr(Script* s) { return reinterpret_cast<MonoScript*>(s); }
    static Script* Of(MonoScript* s) { return reinterpret_cast<Script*>(s); }
    static ScriptingObjectPtr Ptr(ManagedObject* o) { return reinterpret_cast<ScriptingObjectPtr>(o); }
    static ManagedObject* Of(ScriptingObjectPtr o) { return reinterpret_cast<ManagedObject*>(o); }
    static ScriptingStringPtr Ptr(String* s) { return reinterpret_cast<ScriptingStringPtr>(s); }
    static String* Of(ScriptingStringPtr s) { return reinterpret_cast<String*>(s); }

    // State the tests set.
    Class* behaviourClass;                        // the managed MonoBehaviour
    Class* objectClass;                           // the managed Object (common class 0)
    std::map<Class*, Script*> scriptForClass;     // ScriptForClassMap
    std::map<int, Script*> behaviourScripts;      // script component instance ID -> its script
    std::map<int, ManagedObject*> managedObjects; // engine instance ID -> its wrapper
    std::map<int, std::vector<ManagedObject*>> coroutines;
    std::vector<ManagedObject*> statics;          // roots of the liveness scan from statics
    std::vector<int> destroyingBehaviours;        // instance IDs whose OnWillDestroy has run
    // When set, ManagedObjectFor makes a missing wrapper of the object's common class, as the runtime does.
    bool wrapOnDemand = false;
    // Called by SetScript after the script is stored (tests use it to act as the script's own code).
    void (*onSetScript)(Component& behaviour, void* userData) = nullptr;
    void* onSetScriptUserData = nullptr;

    // What the engine did.
    std::vector<std::string> raised;
    std::vector<int> unloadNotifications;
    int attachCount = 0;
    int detachCount = 0;
    int livenessScans = 0;
    int utf8Conversions = 0; // StringToUTF8 calls: the runtime's conversion, as opposed to reading the units

    // ScriptingHost
    int GetScriptTypeResult(MonoScript* script) override;
    bool IsEditorScript(MonoScript* script) override;
    std::string GetScriptName(MonoScript* script) override;
    ScriptingClassPtr GetScriptClass(MonoScript* script) override;
    void GetRequiredComponentTypes(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& output) override;
    MonoScript* FindScriptForClass(ScriptingClassPtr klass) override;
    MonoScript* FindScriptByClassName(const char* name) override;
    MonoScript* CreateScriptForClass(ScriptingClassPtr klass) override;
    ScriptingClassPtr GetCommonClass(int classID) override;
    ScriptingClassPtr GetBehaviourClass() override { return Ptr(behaviourClass); }
    ScriptingClassPtr ClassFromSystemType(ScriptingObjectPtr type) override;
    bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override;
    std::string ClassGetName(ScriptingClassPtr klass) override;
    std::string ClassGetNamespace(ScriptingClassPtr klass) override;
    void SetScript(Component& behaviour, MonoScript* script) override;
    MonoScript* GetBehaviourScript(Component& behaviour) override;
    int GetScriptInstanceID(MonoScript* script) override;
    ScriptingClassPtr GetBehaviourScriptClass(Component& behaviour) override;
    ScriptingClassPtr GetBehaviourInstanceClass(Component& behaviour) override;
    bool IsBehaviourDestroying(Component& behaviour) override;
    void GetCoroutineObjects(Component& behaviour, std::vector<ScriptingObjectPtr>& output) override;
    std::string GetScriptClassNameOfComponent(Component& behaviour) override;
    ScriptingObjectPtr ManagedObjectFor(Object* object) override;
    int ObjectGetInstanceID(ScriptingObjectPtr object) override;
    void ScriptObjectUnloadNotification(Object& object) override;
    void* LivenessScanBegin(ScriptingClassPtr filter, int expectedCount, LivenessScanCallback* callback,
                            void* userData) override;
    void LivenessScanFromStatics(void* state) override;
    void LivenessScanFromObject(ScriptingObjectPtr object, void* state) override;
    void LivenessScanEnd(void* state) override;
    void RaiseCorvaneException(const char* text) override;
    std::string StringToUTF8(ScriptingStringPtr string) override;
    int StringLength(ScriptingStringPtr string) override;
    const uint16_t* StringChars(ScriptingStringPtr string) override;
    void AttachThreadIfNotMain() override { ++attachCount; }
    void DetachCurrentThread() override { ++detachCount; }

  private:
    struct ScanState;
    void Scan(ManagedObject* object, ScanState& state);

    std::vector<std::unique_ptr<Class>> m_Classes;
    std::vector<std::unique_ptr<Script>> m_Scripts;
    std::vector<std::unique_ptr<ManagedObject>> m_Objects;
    std::vector<std::unique_ptr<String>> m_Strings;
    std::map<int, Class*> m_CommonClasses;
};

// Installs a fresh fake host for the scope and restores the do-nothing host after it.
class ScopedFakeScriptingHost
{
  public:
    ScopedFakeScriptingHost() { SetScriptingHost(&host); }
    ~ScopedFakeScriptingHost() { SetScriptingHost(nullptr); }
    ScopedFakeScriptingHost(const ScopedFakeScriptingHost&) = delete;
    ScopedFakeScriptingHost& operator=(const ScopedFakeScriptingHost&) = delete;

    FakeScriptingHost host;
    FakeScriptingHost* operator->() { return &host; }
};
