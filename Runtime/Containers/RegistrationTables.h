// Start-up and shut-down registration: source modules register callbacks here instead of being called by name.
// Both tables are filled on one thread during start-up (static initialisers, the scripting host's start) and take no
// lock. A registration beyond a table's capacity is refused with a message.
#pragma once

typedef void (*RegisteredCallback)();

enum
{
    kMaxInitializeAndCleanupCallbacks = 40,
    kMaxEngineModules = 10,
};

// Appends {order, initialise, clean-up} and returns object, so that a static initialiser can construct a global in
// place: `static Foo* g_Foo = (Foo*)RegisterInitializeAndCleanupCallbacks(nullptr, &InitFoo, &CleanupFoo, 0);`.
void* RegisterInitializeAndCleanupCallbacks(void* object, RegisteredCallback initialize, RegisteredCallback cleanup,
                                            int order);
// Sorts the table by order (ascending) and calls every initialise function in that order.
void RunStaticInitializers();
// Calls every clean-up function from the last entry to the first.
void RunRegisteredCleanups();
int GetInitializeAndCleanupCallbackCount();

// Engine modules (navigation, animation, physics, terrain, 2D physics, audio): {first function, initialise}.
void RegisterModule(RegisteredCallback first, RegisteredCallback initialize);
// The shell installs the function that registers the built-in modules; it runs when no module is registered yet.
void SetBuiltinModuleRegistration(RegisteredCallback registerBuiltinModules);
// Registers the built-in modules when the table is empty, then calls every entry's initialise function in table
// order. The first functions are kept but not called here.
void InitializeEngineModules();
int GetEngineModuleCount();
// Called when the scripting host starts: registers every internal call (through the function the shell installs)
// and then initialises the engine modules.
void SetInternalCallRegistration(RegisteredCallback registerInternalCalls);
void RegisterEngineBindingsAndModules();
RegisteredCallback GetEngineModuleFirstFunction(int index);

// Test support: sets both tables aside (leaving them empty) and puts them back, so that a test can fill and run
// tables of its own without running the process's real entries. One level only.
void SetAsideRegistrationTablesForTests();
void RestoreRegistrationTablesForTests();
