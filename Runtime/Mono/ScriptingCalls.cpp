// Engine-initiated managed calls.
#include "Runtime/Mono/ScriptingCalls.h"

#include <mono/metadata/object.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingExceptions.h"

namespace
{
// A thread-local flag rather than the runtime's own thread lookup: asking the runtime about an unknown thread
// registers nothing but costs a lock, and an unattached thread must not touch it at all.
thread_local bool t_ThreadAttached = false;
} // namespace

void SetScriptingThreadAttached(bool attached)
{
    t_ThreadAttached = attached;
}

bool IsScriptingThreadAttached()
{
    return t_ThreadAttached;
}

bool CheckScriptingThreadAttached()
{
    if (t_ThreadAttached)
        return true;
    ReportMessage("Thread is not attached to scripting runtime", 0, "", 448, kModeError | kModeThreadNotAttached);
    return false;
}

MonoObject* InvokeMethodLoggingException(MonoMethod* method, void* receiver, void** arguments)
{
    if (method == nullptr || !CheckScriptingThreadAttached())
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, receiver, arguments, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, 0, "");
        return nullptr;
    }
    return result;
}
