// The scripting manager (class 116, manager-context slot 5): read from "mainData", it names the script assemblies
// the player loads into the runtime's root domain, keeps their images, and resolves managed classes by name for
// the rest of the engine. Main thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameManagers/GameManager.h"

typedef struct _MonoClass MonoClass;
typedef struct _MonoImage MonoImage;
typedef struct _MonoMethod MonoMethod;

// Names the script-asset class in references until the script class itself is written: the references are kept
// as instance IDs only.
struct MonoScriptReference
{
    static int GetClassIDStatic() { return 115; }
    static const char* GetClassStringStatic() { return "MonoScript"; }
};

// What a reload hands from its first half to its second.
struct ReloadAssemblyRecord
{
    std::vector<int> instanceIDs;
    uint64_t startTicks = 0;
};

class MonoManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(MonoManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
  public:
    typedef std::set<PPtr<MonoScriptReference>> ScriptContainer;
    typedef std::vector<bool> AssemblyMask;

    enum
    {
        kEngineAssembly = 0,
        kEditorAssembly = 1,
        kFirstScriptAssembly = 2,
    };
    enum ReloadResult
    {
        kReloadSucceeded = 0,
        kEngineAssemblyFailed = 2,
    };

    explicit MonoManager(MemoryLabel label, CreationMode mode = kCreateDefault);
    ~MonoManager() override;

    // After "mainData" was read: loads every available assembly (nothing while the runtime is not running, as in
    // the data builder).
    void AwakeAfterLoad(AwakeMode mode) override;

    // Bit 0 always; bit i from 2 on when the file of name i exists under "Managed" and the name is a plain file
    // name. Bit 1 never.
    AssemblyMask GetAvailableAssemblyMask() const;
    // "Managed" joined with the name of the index; empty for an index out of range.
    std::string GetAssemblyPath(int index) const;
    // Loads the assemblies of the mask's set bits into the root domain (indexes 0 and 1 only once), drops the
    // images of clear bits. True when any selected assembly failed.
    bool LoadAssemblies(const AssemblyMask& mask);

    // The first half of the reload: unbinds managed wrappers and loads the engine assembly. kEngineAssemblyFailed
    // leaves every image and table empty.
    int ReloadAssembly(ReloadAssemblyRecord& record);
    // The second half: loads the rest of the mask and prints the reload time. True when a load failed.
    bool EndReloadAssembly(const ReloadAssemblyRecord& record, const AssemblyMask& mask);

    // The class in the core library, else in the loaded assemblies in index order; null when none has it.
    MonoClass* FindClass(const char* nameSpace, const char* name) const;
    // The class in the named assembly: a listed name by its index, another one by the loaded assembly of that
    // name (a class library, say).
    MonoClass* GetScriptClass(const std::string& assemblyName, const char* nameSpace, const char* name) const;
    // A class of namespace "CorvaneEngine" in the engine assembly; logs a missing one unless it is optional.
    MonoClass* GetEngineClass(const char* name, bool optional = false) const;
    int GetAssemblyIndexFromName(const std::string& name) const;
    int GetAssemblyIndexFromImage(MonoImage* image) const;
    MonoImage* GetAssemblyImage(int index) const;
    int GetAssemblyImageCount() const { return int(m_AssemblyImages.size()); }

    // For every registered engine class, the managed class of the engine assembly that wraps it: the one of its
    // own name in namespace "CorvaneEngine", else its nearest base's. Emptied when the assemblies go.
    void RebuildClassTables();
    // Null for an ID without a managed class (or out of range).
    MonoClass* ClassIDToScriptingClass(int classID) const;

    void RegisterRuntimeScript(int scriptInstanceID)
    {
        m_Scripts.insert(PPtr<MonoScriptReference>::FromInstanceID(scriptInstanceID));
    }
    const ScriptContainer& GetScripts() const { return m_Scripts; }
    const std::vector<std::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    void SetAssemblyNames(const std::vector<std::string>& names) { m_AssemblyNames = names; }

    // Whether an assembly name from "mainData" may be loaded: a plain file name, so that the file is inside
    // "Managed" (no folder part, no "..", not empty).
    static bool IsPlainAssemblyFileName(const std::string& name);

  private:
    void UnloadAllImages();

    ScriptContainer m_Scripts;
    std::vector<std::string> m_AssemblyNames;
    // One per name index; null where not loaded.
    std::vector<MonoImage*> m_AssemblyImages;
    // Indexed by engine class ID.
    std::vector<MonoClass*> m_ClassIDToClass;
};

// The manager of context slot 5; the pointer form is null before the global managers are loaded.
MonoManager& GetMonoManager();
MonoManager* GetMonoManagerPtr();

// A static method of the engine API by class and method name (namespaces "CorvaneEngine", "CorvaneEditor",
// "CorvaneEditorInternal" in that order), any parameter count; null when there is none.
MonoMethod* FindEngineStaticMethod(const char* className, const char* methodName);

// Registers the scripting classes (TextAsset, MonoManager).
void RegisterMonoClasses();
