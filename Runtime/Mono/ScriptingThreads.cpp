// The attach table for threads that call managed code.
#include "Runtime/Mono/ScriptingThreads.h"

#include <mono/metadata/threads.h>

#include <mutex>

#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Mono/ScriptingCalls.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// Guards g_Entries; any thread.
std::mutex g_TableMutex;
ScriptingThreadEntry g_Entries[kScriptingThreadTableSize];

ScriptingThreadEntry* FindEntry(std::thread::id thread)
{
    for (ScriptingThreadEntry& entry : g_Entries)
    {
        if (entry.count > 0 && entry.thread == thread)
            return &entry;
    }
    return nullptr;
}

// Leaves the runtime and the table for the caller whatever its count. Called with g_TableMutex held.
void ReleaseEntry(ScriptingThreadEntry& entry)
{
    mono_thread_detach(entry.runtimeThread);
    entry = ScriptingThreadEntry();
    SetScriptingThreadAttached(false);
}

// A thread that ends still attached would keep its entry for good: the table fills up, and a later thread that
// gets the dead one's identity (the system reuses them) is counted in its entry without being attached. The entry
// goes with the thread instead. Thread-local destructors run before the runtime's own per-thread clean-up.
struct ReleaseEntryAtThreadExit
{
    bool armed = false;
    ~ReleaseEntryAtThreadExit()
    {
        if (!armed)
            return;
        std::lock_guard<std::mutex> lock(g_TableMutex);
        ScriptingThreadEntry* entry = FindEntry(std::this_thread::get_id());
        if (entry == nullptr)
            return;
        if (IsScriptingRuntimeRunning())
            ReleaseEntry(*entry);
        else
            *entry = ScriptingThreadEntry();
    }
};
thread_local ReleaseEntryAtThreadExit t_ReleaseAtExit;
} // namespace

ScriptingThreadEntry* AttachScriptingThread(MonoDomain* domain)
{
    if (domain == nullptr)
        return nullptr;
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(g_TableMutex);
    if (ScriptingThreadEntry* entry = FindEntry(self))
    {
        ++entry->count;
        return entry;
    }
    for (ScriptingThreadEntry& entry : g_Entries)
    {
        if (entry.count != 0)
            continue;
        entry.thread = self;
        entry.runtimeThread = mono_thread_attach(domain);
        entry.count = 1;
        SetScriptingThreadAttached(true);
        t_ReleaseAtExit.armed = true;
        return &entry;
    }
    return nullptr;
}

bool DetachCurrentThreadFromScripting()
{
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(g_TableMutex);
    ScriptingThreadEntry* entry = FindEntry(self);
    if (entry == nullptr)
        return false;
    if (--entry->count == 0)
        ReleaseEntry(*entry);
    return true;
}

void AttachCurrentThreadToScripting()
{
    if (CurrentThreadIsMainThread())
        return;
    AttachScriptingThread(GetScriptingRootDomain());
}

int GetScriptingThreadAttachCount()
{
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(g_TableMutex);
    ScriptingThreadEntry* entry = FindEntry(self);
    return entry != nullptr ? entry->count : 0;
}
