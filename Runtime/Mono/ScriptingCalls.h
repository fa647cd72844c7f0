// Engine-initiated managed calls: the thread check every such call makes first, and a plain call that logs. Exceptions
// a call raises are logged, never passed on. (Invocations with arguments and logging context: ScriptingInvocation.h.)
#pragma once

typedef struct _MonoMethod MonoMethod;
typedef struct _MonoObject MonoObject;

// Whether the calling thread may run managed code: the runtime's main thread, or a thread attached through the
// scripting host. Logs "Thread is not attached to scripting runtime" when it may not.
bool CheckScriptingThreadAttached();
// Marks the calling thread as known to the runtime (the main thread at start-up, attached threads).
void SetScriptingThreadAttached(bool attached);
bool IsScriptingThreadAttached();

// Runs a method after the thread check; a managed exception is logged and null returned.
MonoObject* InvokeMethodLoggingException(MonoMethod* method, void* receiver, void** arguments);
