// The initialise-and-clean-up table and the engine-module table.
#include "Runtime/Containers/RegistrationTables.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
struct InitializeAndCleanupEntry
{
    int order;
    RegisteredCallback initialize;
    RegisteredCallback cleanup;
};

struct EngineModuleEntry
{
    RegisteredCallback first;
    RegisteredCallback initialize;
};

// Plain zero-initialised arrays: static initialisers of other files append here before any constructor of this file
// could run.
InitializeAndCleanupEntry g_InitializeAndCleanup[kMaxInitializeAndCleanupCallbacks];
// The counts are zero-initialised statics, so appending works before any other initialisation of
// this file.
int g_InitializeAndCleanupCount;
EngineModuleEntry g_EngineModules[kMaxEngineModules];
int g_EngineModuleCount;
RegisteredCallback g_RegisterBuiltinModules;
RegisteredCallback g_RegisterInternalCalls;
} // namespace

void* RegisterInitializeAndCleanupCallbacks(void* object, RegisteredCallback initialize, RegisteredCallback cleanup,
                                            int order)
{
    // Entries past the 40th are dropped with a message. The object is still returned, so the
    // caller's static initialiser completes.
    if (g_InitializeAndCleanupCount >= kMaxInitializeAndCleanupCallbacks)
    {
        ErrorString(FormatString("Too many initialize and cleanup callbacks registered (at most %d); the callback "
                                 "with order %d is ignored",
                                 (int)kMaxInitializeAndCleanupCallbacks, order));
        return object;
    }
    // Entries keep registration order until RunStaticInitializers sorts them.
    g_InitializeAndCleanup[g_InitializeAndCleanupCount++] = {order, initialize, cleanup};
    return object;
}

void RunStaticInitializers()
{
    // stable_sort keeps registration order among equal orders. For example, two entries with order
    // 0 initialise in the order they were registered.
    std::stable_sort(g_InitializeAndCleanup, g_InitializeAndCleanup + g_InitializeAndCleanupCount,
                     [](const InitializeAndCleanupEntry& a, const InitializeAndCleanupEntry& b) {
                         return a.order < b.order;
                     });
    for (int i = 0; i < g_InitializeAndCleanupCount; ++i)
        if (g_InitializeAndCleanup[i].initialize)
            g_InitializeAndCleanup[i].initialize();
}

void RunRegisteredCleanups()
{
    // Walks the table backwards. After RunStaticInitializers has sorted it, clean-ups run in the
    // reverse of initialisation order.
    for (int i = g_InitializeAndCleanupCount - 1; i >= 0; --i)
        if (g_InitializeAndCleanup[i].cleanup)
            g_InitializeAndCleanup[i].cleanup();
}

int GetInitializeAndCleanupCallbackCount()
{
    return g_InitializeAndCleanupCount;
}

void RegisterModule(RegisteredCallback first, RegisteredCallback initialize)
{
    if (g_EngineModuleCount >= kMaxEngineModules)
    {
        ErrorString(FormatString("Too many engine modules registered (at most %d); the module is ignored",
                                 (int)kMaxEngineModules));
        return;
    }
    g_EngineModules[g_EngineModuleCount++] = {first, initialize};
}

void SetBuiltinModuleRegistration(RegisteredCallback registerBuiltinModules)
{
    g_RegisterBuiltinModules = registerBuiltinModules;
}

void InitializeEngineModules()
{
    // Built-in modules are registered only when nothing was registered before the first call.
    if (g_EngineModuleCount == 0 && g_RegisterBuiltinModules)
        g_RegisterBuiltinModules();
    // Entries with a null initialise function are skipped.
    for (int i = 0; i < g_EngineModuleCount; ++i)
        if (g_EngineModules[i].initialize)
            g_EngineModules[i].initialize();
}

void SetInternalCallRegistration(RegisteredCallback registerInternalCalls)
{
    g_RegisterInternalCalls = registerInternalCalls;
}

void RegisterEngineBindingsAndModules()
{
    // Internal calls are registered before any module initialise function runs.
    if (g_RegisterInternalCalls)
        g_RegisterInternalCalls();
    InitializeEngineModules();
}

int GetEngineModuleCount()
{
    return g_EngineModuleCount;
}

RegisteredCallback GetEngineModuleFirstFunction(int index)
{
    // An index out of range gives null.
    if (index < 0 || index >= g_EngineModuleCount)
        return nullptr;
    return g_EngineModules[index].first;
}

namespace
{
InitializeAndCleanupEntry g_SavedInitializeAndCleanup[kMaxInitializeAndCleanupCallbacks];
int g_SavedInitializeAndCleanupCount;
EngineModuleEntry g_SavedEngineModules[kMaxEngineModules];
int g_SavedEngineModuleCount;
RegisteredCallback g_SavedRegisterBuiltinModules;
} // namespace

void SetAsideRegistrationTablesForTests()
{
    // Whole arrays are copied, unused entries included, together with the counts and the built-in
    // registration function.
    std::copy(g_InitializeAndCleanup, g_InitializeAndCleanup + kMaxInitializeAndCleanupCallbacks,
              g_SavedInitializeAndCleanup);
    std::copy(g_EngineModules, g_EngineModules + kMaxEngineModules, g_SavedEngineModules);
    g_SavedInitializeAndCleanupCount = g_InitializeAndCleanupCount;
    g_SavedEngineModuleCount = g_EngineModuleCount;
    g_SavedRegisterBuiltinModules = g_RegisterBuiltinModules;
    // Zeroing the counts empties both tables. Later registrations overwrite the old entries left
    // in the arrays, which restore copies back in full.
    g_InitializeAndCleanupCount = 0;
    g_EngineModuleCount = 0;
    g_RegisterBuiltinModules = nullptr;
}

void RestoreRegistrationTablesForTests()
{
    // Puts back the arrays, counts and built-in registration function. The internal-call
    // registration function is not part of what is saved.
    std::copy(g_SavedInitializeAndCleanup, g_SavedInitializeAndCleanup + kMaxInitializeAndCleanupCallbacks,
              g_InitializeAndCleanup);
    std::copy(g_SavedEngineModules, g_SavedEngineModules + kMaxEngineModules, g_EngineModules);
    g_InitializeAndCleanupCount = g_SavedInitializeAndCleanupCount;
    g_EngineModuleCount = g_SavedEngineModuleCount;
    g_RegisterBuiltinModules = g_SavedRegisterBuiltinModules;
}
