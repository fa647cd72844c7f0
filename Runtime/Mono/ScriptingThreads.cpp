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
    {
        mono_thread_detach(entry->runtimeThread);
        *entry = ScriptingThreadEntry();
        SetScriptingThreadAttached(false);
    }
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
