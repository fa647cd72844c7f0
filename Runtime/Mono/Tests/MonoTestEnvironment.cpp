// One runtime for the whole test program, and the fixture of the scripting manager's tests.
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"

#include <gtest/gtest.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "Runtime/Export/EngineBindings.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Mono/MonoScriptingHost.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Testing/ConsoleCapture.h"

namespace
{
// Set once by MonoEnvironment::SetUp to the mkdtemp folder, and deleted with it in TearDown.
std::string g_DataFolder;
// Counts RaiseGuard destructors. It is handed out by reference, so a test can zero it before a
// raise.
int g_GuardDestructors = 0;
// Held while RaiseSystemException runs. RaiseLockIsFree reports whether the raise left it
// unlocked.
std::mutex g_RaiseLock;

struct RaiseGuard
{
    ~RaiseGuard() { ++g_GuardDestructors; }
};

// Raises with a lock and an object with a destructor live in this frame: both must be released when the script
// sees the exception.
void Calls_RaiseWithLockHeld()
{
    std::lock_guard<std::mutex> lock(g_RaiseLock);
    RaiseGuard guard;
    // After the script catches the exception, tests read RaiseGuardDestructorCount and
    // RaiseLockIsFree to see that both the guard and the lock were unwound.
    RaiseSystemException("InvalidOperationException", "raised with a lock held");
}

void Calls_RaiseCorvane(MonoString* text)
{
    // The temporary std::string lives until the end of this statement, so the c_str pointer stays
    // valid for the whole call.
    GetScriptingHost().RaiseCorvaneException(ScriptingStringToCpp(text).c_str());
}

struct Vector3Test
{
    float x, y, z;
};

void Calls_Scale(Vector3Test* value, float factor)
{
    value->x *= factor;
    value->y *= factor;
    value->z *= factor;
}

MonoString* Calls_Shout(MonoString* text)
{
    // A null managed string converts to empty text, so a null argument answers "!".
    return ScriptingStringNew(ScriptingStringToCpp(text) + "!");
}

void Calls_DoubleAll(MonoArray* values)
{
    // Each element is located by its index as a 4-byte int32 and changed in place, so the script
    // sees the doubled values.
    for (int i = 0; i < ScriptingArrayLength(values); ++i)
        *static_cast<int32_t*>(ScriptingArrayElementPtr(values, i, sizeof(int32_t))) *= 2;
}

// Calls back into the script from inside an internal call, with full collections between the steps: the result
// and the arguments must survive objects moving while engine frames hold them.
MonoString* Awkward_Reenter(MonoString* methodName, int depth)
{
    // The name is copied into engine memory before the collections, so it no longer depends on the
    // managed string.
    const std::string name = ScriptingStringToCpp(methodName);
    mono_gc_collect(mono_gc_max_generation());
    // The class is looked up through the manager in the context slot, which MakeManager fills.
    ScriptingInvocation invocation(GetMonoManager().FindClass("CorvaneHostTests", "Awkward"), name.c_str());
    invocation.arguments.AddInt(depth);
    MonoObject* result = invocation.Invoke();
    mono_gc_collect(mono_gc_max_generation());
    // The object returned by the named method is handed back unchanged, as a string.
    return reinterpret_cast<MonoString*>(result);
}

void RegisterTestCalls()
{
    // Engine bindings are added first, then the tests' internal calls. This function runs as the
    // registrar during runtime start-up.
    RegisterEngineBindings();
    mono_add_internal_call("CorvaneHostTests.Calls::Scale", (const void*)&Calls_Scale);
    mono_add_internal_call("CorvaneHostTests.Calls::Shout", (const void*)&Calls_Shout);
    mono_add_internal_call("CorvaneHostTests.Calls::DoubleAll", (const void*)&Calls_DoubleAll);
    mono_add_internal_call("CorvaneHostTests.Calls::RaiseWithLockHeld", (const void*)&Calls_RaiseWithLockHeld);
    mono_add_internal_call("CorvaneHostTests.Calls::RaiseCorvane", (const void*)&Calls_RaiseCorvane);
    mono_add_internal_call("CorvaneHostTests.Awkward::Reenter", (const void*)&Awkward_Reenter);
}

void CopyAssembly(const std::string& dll, const std::filesystem::path& folder)
{
    // Copies the assembly and its .mdb file into Managed, overwriting any earlier copies.
    std::filesystem::copy_file(dll, folder / std::filesystem::path(dll).filename(),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(dll + ".mdb", folder / (std::filesystem::path(dll).filename().string() + ".mdb"),
                               std::filesystem::copy_options::overwrite_existing);
}

class MonoEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        // mkdtemp replaces the Xs in place, so the template must be a writable array.
        char folder[] = "/tmp/corvane-mono-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        g_DataFolder = folder;
        const std::filesystem::path managed = std::filesystem::path(g_DataFolder) / "Managed";
        std::filesystem::create_directories(managed);
        CopyAssembly(CORVANE_ENGINE_ASSEMBLY, managed);
        CopyAssembly(CORVANE_HOST_TESTS_ASSEMBLY, managed);
        // Set before start-up, so the internal calls exist before any managed method runs.
        SetScriptingBindingsRegistrar(&RegisterTestCalls);
        ConsoleCapture capture;
        ASSERT_TRUE(StartScriptingForPlayer(g_DataFolder));
    }
    void TearDown() override
    {
        // The runtime is shut down before the host is cleared and the folder holding the
        // assemblies is deleted.
        GetScriptingHost().CleanupScriptingRuntime();
        SetScriptingHost(nullptr);
        std::filesystem::remove_all(g_DataFolder);
    }
};
} // namespace

const std::string& MonoTestDataFolder()
{
    return g_DataFolder;
}

int& RaiseGuardDestructorCount()
{
    return g_GuardDestructors;
}

// True only when the lock can be taken at this moment. It is released again at once.
bool RaiseLockIsFree()
{
    if (!g_RaiseLock.try_lock())
        return false;
    g_RaiseLock.unlock();
    return true;
}

void MonoManagerTest::RegisterMoreClasses()
{
    // The context is reset before MonoManager's class is registered, so each test registers into a
    // fresh context.
    ResetManagerContext();
    MonoManager::RegisterClass();
}

void MonoManagerTest::SetUp()
{
    PersistenceTest::SetUp();
    GetManagerContext().InitializeClassIDs();
    // Relative names such as Managed/HostTests.dll resolve against the temporary data folder.
    SetBaseDirectory(MonoTestDataFolder());
}

void MonoManagerTest::TearDown()
{
    PersistenceTest::TearDown();
    // Resetting after the base teardown drops the manager left in the context slot.
    ResetManagerContext();
}

MonoManager* MonoManagerTest::MakeManager(const std::vector<std::string>& names)
{
    MonoManager* manager = NewObjectFromCode<MonoManager>();
    manager->SetAssemblyNames(names);
    // Installed so that GetMonoManager, which Awkward_Reenter uses, finds this manager.
    SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
    return manager;
}

MonoManager* MonoManagerTest::LoadTestAssemblies()
{
    MonoManager* manager = MakeManager({"CorvaneEngine.dll", "CorvaneEditor.dll", "HostTests.dll"});
    // kAwakeLoadedFromFile triggers the reload, whose console lines
    // ReloadLoadsTheMaskedAssembliesAndPrintsItsLines checks.
    manager->AwakeAfterLoad(kAwakeLoadedFromFile);
    return manager;
}

// Google Test owns the environment and runs its SetUp once, before any test.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new MonoEnvironment());
    return RUN_ALL_TESTS();
}
