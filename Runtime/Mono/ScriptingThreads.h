// Threads other than the main one that call managed code: a table of four attached threads, each with a count of
// nested attaches. The main thread is attached by the runtime's start and never uses the table.
#pragma once

#include <cstdint>
#include <thread>

typedef struct _MonoDomain MonoDomain;
typedef struct _MonoThread MonoThread;

struct ScriptingThreadEntry
{
    std::thread::id thread;
    MonoThread* runtimeThread = nullptr;
    int count = 0;
};

enum
{
    kScriptingThreadTableSize = 4
};

// Attaches the calling thread (or counts one more attach of it); null when the table is full.
ScriptingThreadEntry* AttachScriptingThread(MonoDomain* domain);
// Counts one detach; at zero the thread leaves the runtime and the table. True when the thread had an entry.
bool DetachCurrentThreadFromScripting();
// Attaches the calling thread to the root domain unless it is the main thread (which needs nothing).
void AttachCurrentThreadToScripting();
// The calling thread's attach count (0 when not in the table).
int GetScriptingThreadAttachCount();
