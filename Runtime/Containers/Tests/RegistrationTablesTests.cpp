/*
 * Tests the process-wide registration tables against emptied copies. Initializer and cleanup
 * callbacks run by their order value, and engine modules run their initializers in registration
 * order. Both tables refuse entries past their capacity with a message. The test also checks
 * internal-call registration and the global and fixed-size callback arrays.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Containers/CallbackArray.h"
#include "Runtime/Containers/RegistrationTables.h"
#include "Runtime/Testing/ConsoleCapture.h"

namespace
{
// Names the callbacks write here, in call order. Every test here uses it, so each test clears it
// before use.
std::vector<std::string> g_Calls;

// Each table test runs against empty tables and puts the process's own entries back afterwards.
class RegistrationTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        // Sets the registered entries aside so counts and ordering start from empty tables.
        // TearDown puts them back for the rest of the process.
        SetAsideRegistrationTablesForTests();
    }
    void TearDown() override { RestoreRegistrationTablesForTests(); }
};

// Each N is a distinct function, so both the recorded names and pointer comparisons tell
// registrations apart.
template <int N>
void Init()
{
    g_Calls.push_back("init" + std::to_string(N));
}
template <int N>
void Cleanup()
{
    g_Calls.push_back("cleanup" + std::to_string(N));
}
} // namespace

TEST_F(RegistrationTables, InitializersRunByOrderAndCleanupsInReverse)
{
    int object = 0;
    // The call returns the object pointer it was given, so a registration can initialise a static.
    EXPECT_EQ(&object, RegisterInitializeAndCleanupCallbacks(&object, &Init<5>, &Cleanup<5>, 5));
    RegisterInitializeAndCleanupCallbacks(nullptr, &Init<1>, &Cleanup<1>, 1);
    RegisterInitializeAndCleanupCallbacks(nullptr, nullptr, &Cleanup<9>, -2); // empty slots are skipped
    RegisterInitializeAndCleanupCallbacks(nullptr, &Init<3>, nullptr, 3);
    // Initializers run by ascending order value (1, 3, 5) and cleanups by descending order value
    // (5, 1, -2). A null init or cleanup is skipped.
    RunStaticInitializers();
    RunRegisteredCleanups();
    EXPECT_EQ((std::vector<std::string>{"init1", "init3", "init5", "cleanup5", "cleanup1", "cleanup9"}), g_Calls);
}

TEST_F(RegistrationTables, RegistrationsBeyondCapacityAreRefusedWithAMessage)
{
    ConsoleCapture messages;
    // Fills all kMaxInitializeAndCleanupCallbacks slots (40, per the message) without printing
    // anything.
    for (int i = 0; i < kMaxInitializeAndCleanupCallbacks; ++i)
        RegisterInitializeAndCleanupCallbacks(nullptr, &Init<0>, nullptr, i);
    EXPECT_TRUE(messages.Lines().empty());
    int object = 0;
    // The object still comes back: the static initialiser that registers must keep working.
    EXPECT_EQ(&object, RegisterInitializeAndCleanupCallbacks(&object, &Init<41>, nullptr, 0));
    EXPECT_EQ(kMaxInitializeAndCleanupCallbacks, GetInitializeAndCleanupCallbackCount());
    EXPECT_TRUE(messages.Contains("Too many initialize and cleanup callbacks registered (at most 40)"));

    messages.Clear();
    // One module past kMaxEngineModules (10) is registered, and the extra one is dropped.
    for (int i = 0; i < kMaxEngineModules + 1; ++i)
        RegisterModule(&Cleanup<0>, &Init<0>);
    EXPECT_EQ(kMaxEngineModules, GetEngineModuleCount());
    EXPECT_TRUE(messages.Contains("Too many engine modules registered (at most 10)"));

    g_Calls.clear();
    RunStaticInitializers();
    // Only the 40 stored initializers run.
    EXPECT_EQ(size_t(kMaxInitializeAndCleanupCallbacks), g_Calls.size()); // init41 never ran
}

namespace
{
void RegisterTwoBuiltinModules()
{
    g_Calls.push_back("builtins");
    RegisterModule(&Cleanup<1>, &Init<1>);
    RegisterModule(&Cleanup<2>, &Init<2>);
}
} // namespace

TEST_F(RegistrationTables, EngineModulesRegisterBuiltinsOnlyWhenEmptyAndRunInitializersInOrder)
{
    // The builtin registration runs only while the module table is empty. After it, the second
    // function given to each RegisterModule runs, in registration order. The first function is
    // stored but not called here.
    SetBuiltinModuleRegistration(&RegisterTwoBuiltinModules);
    InitializeEngineModules();
    EXPECT_EQ((std::vector<std::string>{"builtins", "init1", "init2"}), g_Calls);
    EXPECT_EQ(&Cleanup<2>, GetEngineModuleFirstFunction(1)); // kept, never called here

    g_Calls.clear();
    InitializeEngineModules(); // the table is filled now: no second registration
    EXPECT_EQ((std::vector<std::string>{"init1", "init2"}), g_Calls);
}

namespace
{
void RegisterInternalCalls()
{
    g_Calls.push_back("internal calls");
}
} // namespace

TEST_F(RegistrationTables, ScriptingStartRegistersInternalCallsBeforeTheModules)
{
    // Internal calls are registered before any module initializer. The hook is reset to null
    // afterwards so it does not stay set for later code.
    SetInternalCallRegistration(&RegisterInternalCalls);
    RegisterModule(nullptr, &Init<1>);
    RegisterEngineBindingsAndModules();
    SetInternalCallRegistration(nullptr);
    EXPECT_EQ((std::vector<std::string>{"internal calls", "init1"}), g_Calls);
}

TEST(CallbackArray, GlobalListsAreSeparate)
{
    g_Calls.clear();
    // GetGlobalCallbacks returns the same object on every call. Its indexed lists are independent,
    // so invoking list 2 calls only Init<2>, and list 7 has nothing to call.
    GlobalCallbacks& global = GetGlobalCallbacks();
    EXPECT_EQ(&global, &GetGlobalCallbacks());
    global[0].Register(&Init<0>);
    global[2].Register(&Init<2>);
    global[2].Invoke();
    global[7].Invoke();
    EXPECT_EQ((std::vector<std::string>{"init2"}), g_Calls);
    // Unregistering leaves the process-wide lists as they were before this test.
    global[0].Unregister(&Init<0>);
    global[2].Unregister(&Init<2>);
}

TEST(CallbackArray, FullArrayDropsRegistrationsAndUnregisterClearsEverySlot)
{
    g_Calls.clear();
    // Duplicates are allowed and a seventh registration is dropped. Unregister clears every slot
    // holding the function, here slots 0 and 2, and Register fills the lowest free slot, so
    // Init<6> runs first and the still-empty slot is skipped.
    CallbackArray callbacks;
    callbacks.Invoke(); // empty slots are never called
    callbacks.Register(&Init<1>);
    callbacks.Register(&Init<2>);
    callbacks.Register(&Init<1>);
    callbacks.Register(&Init<3>);
    callbacks.Register(&Init<4>);
    callbacks.Register(&Init<5>);
    callbacks.Register(&Init<7>); // seventh: dropped
    callbacks.Invoke();
    EXPECT_EQ((std::vector<std::string>{"init1", "init2", "init1", "init3", "init4", "init5"}), g_Calls);

    g_Calls.clear();
    callbacks.Unregister(&Init<1>);
    callbacks.Register(&Init<6>); // takes the first slot that was freed
    callbacks.Invoke();
    EXPECT_EQ((std::vector<std::string>{"init6", "init2", "init3", "init4", "init5"}), g_Calls);
}
