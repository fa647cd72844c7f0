// The scripting host over the embedded runtime.
#include "Runtime/Mono/MonoScriptingHost.h"

#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <vector>

#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingCalls.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingThreads.h"

ScriptingClassPtr MonoScriptingHost::GetCommonClass(int classID)
{
    // The class-ID table of the engine's wrappers joins with the object bindings; the managed Object is known.
    return classID == 0 ? GetScriptingObjectLayout().objectClass : nullptr;
}

bool MonoScriptingHost::ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    if (klass == nullptr || base == nullptr)
        return false;
    // A class counts as its own subclass. Passing 1 to the runtime call also accepts interfaces
    // the class implements.
    return klass == base || mono_class_is_subclass_of(klass, base, 1);
}

std::string MonoScriptingHost::ClassGetName(ScriptingClassPtr klass)
{
    // Copies the runtime's name into an engine string; a null class gives an empty string.
    return klass != nullptr ? mono_class_get_name(klass) : std::string();
}

std::string MonoScriptingHost::ClassGetNamespace(ScriptingClassPtr klass)
{
    return klass != nullptr ? mono_class_get_namespace(klass) : std::string();
}

ScriptingObjectPtr MonoScriptingHost::ManagedObjectFor(Object* object)
{
    return Scripting::ManagedObjectFor(object);
}

int MonoScriptingHost::ObjectGetInstanceID(ScriptingObjectPtr object)
{
    return ReadScriptingObjectInstanceID(object);
}

void MonoScriptingHost::RaiseCorvaneException(const char* text)
{
    ::RaiseCorvaneException("%s", text != nullptr ? text : "");
}

std::string MonoScriptingHost::StringToUTF8(ScriptingStringPtr string)
{
    return ScriptingStringToCpp(string);
}

int MonoScriptingHost::StringLength(ScriptingStringPtr string)
{
    return ScriptingStringLength(string);
}

const uint16_t* MonoScriptingHost::StringChars(ScriptingStringPtr string)
{
    return ScriptingStringChars(string);
}

void MonoScriptingHost::CollectGarbage()
{
    // A collection from a thread the runtime does not know aborts the process.
    if (IsScriptingRuntimeRunning() && CheckScriptingThreadAttached())
        mono_gc_collect(mono_gc_max_generation());
}

void MonoScriptingHost::SendMouseEvents(int mouseUsed, int second)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->GetEngineClass("SendMouseEvents", true) : nullptr;
    // The managed mouse-event dispatch arrives with the rest of the engine API.
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, "DoSendMouseEvents", 2) : nullptr;
    if (method == nullptr)
        return;
    // The runtime takes value-type arguments by address. The two locals stay valid because the
    // call returns before this method does.
    void* arguments[] = {&mouseUsed, &second};
    InvokeMethodLoggingException(method, nullptr, arguments);
}

void MonoScriptingHost::CleanupScriptingRuntime()
{
    // The object hooks come off before the runtime shuts down.
    RemoveScriptingObjectHooks();
    ::CleanupScriptingRuntime();
}

void MonoScriptingHost::AttachThreadIfNotMain()
{
    AttachCurrentThreadToScripting();
}

void MonoScriptingHost::DetachCurrentThread()
{
    DetachCurrentThreadFromScripting();
}

MonoScriptingHost& GetMonoScriptingHost()
{
    // One host for the process, constructed on first use.
    static MonoScriptingHost host;
    return host;
}

bool StartScriptingForPlayer(const std::string& dataFolder)
{
    const std::string managed = AppendPathName(dataFolder, "Managed");
    // The folder is both the only search path and the configuration folder.
    if (!InitializeScriptingRuntime(std::vector<std::string>{managed}, managed))
        return false;
    // The hooks go in only after the runtime has started, and the host is installed last, so a
    // failed start installs neither.
    InstallScriptingObjectHooks();
    SetScriptingHost(&GetMonoScriptingHost());
    return true;
}
