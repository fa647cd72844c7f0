// Invocations of managed methods and the static calls by name.
#include "Runtime/Mono/ScriptingInvocation.h"

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingCalls.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingStrings.h"

namespace
{
// The boxed boolean the generic invoke answers: true when it is a boolean whose payload is non-zero.
bool BoxedBooleanIsTrue(MonoObject* boxed)
{
    // A null result, a class without a type, or any type other than a boolean counts as false
    // rather than being unboxed.
    if (boxed == nullptr || mono_class_get_type(mono_object_get_class(boxed)) == nullptr ||
        mono_type_get_type(mono_class_get_type(mono_object_get_class(boxed))) != MONO_TYPE_BOOLEAN)
        return false;
    // The unboxed payload of a managed bool is one byte, so only that byte is read.
    return *static_cast<const uint8_t*>(mono_object_unbox(boxed)) != 0;
}
} // namespace

// Arguments

InvocationArguments::InvocationArguments() : values(), pointers(), types(), count(0) {}

// The eleventh Add logs and is dropped while count stays 10, so the call goes out with fewer
// arguments than were added.
bool InvocationArguments::HasRoom()
{
    if (count < kMaxArguments)
        return true;
    ErrorString(
        FormatString("An invocation takes at most %d arguments; the argument was not added", int(kMaxArguments)));
    return false;
}

void InvocationArguments::AddBool(bool value)
{
    if (!HasRoom())
        return;
    // The runtime reads a value-type argument through its address, so each slot lives in this
    // object and must outlive the call. True is stored as 1.
    values[count] = value ? 1 : 0;
    pointers[count] = &values[count];
    types[count++] = kInvocationBool;
}

void InvocationArguments::AddInt(int32_t value)
{
    if (!HasRoom())
        return;
    std::memcpy(&values[count], &value, sizeof(value));
    pointers[count] = &values[count];
    types[count++] = kInvocationInt;
}

void InvocationArguments::AddFloat(float value)
{
    if (!HasRoom())
        return;
    // The bits are copied, not converted: AddFloat(1.5f) stores the float's bit pattern, which the
    // runtime reads back as 1.5, not 1.
    std::memcpy(&values[count], &value, sizeof(value));
    pointers[count] = &values[count];
    types[count++] = kInvocationFloat;
}

void InvocationArguments::AddString(const char* utf8)
{
    if (!HasRoom())
        return;
    // A thread the runtime does not know aborts the process when it allocates a managed object; its call is refused
    // (and reported) when invoked, so the argument stays null until then.
    pointers[count] = IsScriptingThreadAttached() ? ScriptingStringNew(utf8) : nullptr;
    types[count++] = kInvocationString;
}

void InvocationArguments::AddString(const std::string& utf8)
{
    if (!HasRoom())
        return;
    pointers[count] = IsScriptingThreadAttached() ? ScriptingStringNew(utf8) : nullptr;
    types[count++] = kInvocationString;
}

void InvocationArguments::AddStruct(void* pointer)
{
    if (!HasRoom())
        return;
    // The pointer goes as given: the address of the data for a value-type parameter, or the object
    // itself for a reference one.
    pointers[count] = pointer;
    types[count++] = kInvocationStruct;
}

void InvocationArguments::AddObject(MonoObject* object)
{
    if (!HasRoom())
        return;
    // Typed apart from AddStruct, so Check leaves it out of the class check.
    pointers[count] = object;
    types[count++] = kInvocationObject;
}

// Without arguments

MonoObject* ScriptingInvocationNoArgs::Call(void** arguments, MonoObject** exceptionOut, bool* rawBoolean)
{
    *exceptionOut = nullptr;
    // Managed code on a thread the runtime does not know aborts the process: refuse it here, once for every call.
    if (!CheckScriptingThreadAttached())
        return nullptr;
    MonoObject* result = ScriptingInvokeMethod(method, object, arguments, exceptionOut, rawBoolean);
    if (*exceptionOut == nullptr)
        return result;
    // Written only when a call throws, so after a later successful call on the same invocation it
    // still holds the earlier exception.
    exception = *exceptionOut;
    // Logged with this invocation's log context; the caller's out value is filled either way.
    if (logException)
        LogManagedException(*exceptionOut, logContext, "");
    return nullptr;
}

MonoObject* ScriptingInvocationNoArgs::InvokeWithException(MonoObject** exceptionOut)
{
    // Ten null slots are passed in place of arguments.
    void* none[InvocationArguments::kMaxArguments] = {};
    return Call(none, exceptionOut, nullptr);
}

bool ScriptingInvocationNoArgs::Check()
{
    if (method == nullptr)
    {
        ErrorString("Failed to call function because it was null");
        return false;
    }
    if (method->isInstance && object == nullptr)
    {
        ReportMessage(FormatString("Failed to call instance function %s because the no object was provided",
                                   ScriptingMethodGetName(method))
                          .c_str(),
                      0, "", __LINE__, kModeError, logContext);
        return false;
    }
    if (!method->isInstance && object != nullptr)
    {
        ReportMessage(FormatString("Failed to call static function %s because an object was provided",
                                   ScriptingMethodGetName(method))
                          .c_str(),
                      0, "", __LINE__, kModeError, logContext);
        return false;
    }
    return true;
}

// No Check here, so a wrong receiver reaches the runtime. The exception is dropped here but still
// stored in exception, and logged when logException is set.
MonoObject* ScriptingInvocationNoArgs::Invoke()
{
    MonoObject* dropped = nullptr;
    return InvokeWithException(&dropped);
}

// A failed check returns null without calling, leaving exception as it was.
MonoObject* ScriptingInvocationNoArgs::InvokeChecked()
{
    if (!Check())
        return nullptr;
    MonoObject* dropped = nullptr;
    return InvokeWithException(&dropped);
}

// With arguments

ScriptingInvocation::ScriptingInvocation(const char* nameSpace, const char* className, const char* methodName)
    : ScriptingInvocationNoArgs(FindScriptingMethodInType(nameSpace, className, methodName))
{
}

ScriptingInvocation::ScriptingInvocation(MonoClass* klass, const char* methodName)
    : ScriptingInvocationNoArgs(FindScriptingMethod(klass, methodName))
{
}

// Only the pointer array goes out. The runtime takes as many entries as the method has parameters,
// so extra added arguments are ignored and missing ones read the null slots the constructor left.
MonoObject* ScriptingInvocation::InvokeWithException(MonoObject** exceptionOut)
{
    return Call(arguments.pointers, exceptionOut, nullptr);
}

bool ScriptingInvocation::Check()
{
    if (!ScriptingInvocationNoArgs::Check())
        return false;
    MonoMethodSignature* signature = mono_method_signature(method->method);
    // The count must match exactly: three arguments for a two-parameter method fail here, though
    // TrimArguments would bring them to two. A null signature fails too.
    if (signature == nullptr || int(mono_signature_get_param_count(signature)) != arguments.count)
        return false;
    void* iterator = nullptr;
    for (int i = 0; i < arguments.count; ++i)
    {
        // The parameter iterator advances for every argument before the type test, so parameter i
        // stays paired with argument i.
        MonoType* type = mono_signature_get_params(signature, &iterator);
        if (arguments.types[i] != kInvocationStruct)
            continue;
        MonoClass* parameterClass = mono_class_from_mono_type(type);
        // Caller data for a value-type parameter has no class to check; nor has a null reference.
        if (parameterClass == nullptr || mono_class_is_valuetype(parameterClass) || arguments.pointers[i] == nullptr)
            continue;
        MonoClass* argumentClass = mono_object_get_class(static_cast<MonoObject*>(arguments.pointers[i]));
        // An object passes only when its class equals the parameter class or is a subclass of it;
        // interfaces the class implements are not consulted.
        if (argumentClass != parameterClass && !mono_class_is_subclass_of(argumentClass, parameterClass, 0))
            return false;
    }
    return true;
}

bool ScriptingInvocation::InvokeReturnsTrue(MonoObject** exceptionOut)
{
    bool raw = false;
    MonoObject* result = Call(arguments.pointers, exceptionOut, &raw);
    // An exception answers false whatever the method returned.
    if (*exceptionOut != nullptr)
        return false;
    // For a method record with an entry and a boolean return kind, the answer comes through raw;
    // otherwise the boxed result is read.
    if (method != nullptr && method->entry != nullptr && method->returnKind == kScriptingReturnsBoolean)
        return raw;
    return BoxedBooleanIsTrue(result);
}

bool ScriptingInvocation::InvokeReturnsTrue()
{
    MonoObject* dropped = nullptr;
    return InvokeReturnsTrue(&dropped);
}

// Only lowers: three arguments for a two-parameter method become two, the last dropped, and one
// argument stays one. The dropped slots keep their values but are no longer counted.
void ScriptingInvocation::TrimArguments()
{
    const int parameters = ScriptingMethodGetParamCount(method);
    if (method != nullptr && arguments.count > parameters)
        arguments.count = parameters;
}

// Static calls by name

MonoObject* InvokeStaticMethod(MonoMethod* method, void** arguments, MonoObject** exception)
{
    *exception = nullptr;
    if (method == nullptr || !CheckScriptingThreadAttached())
        return nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, exception);
    if (*exception == nullptr)
        return result;
    LogManagedException(*exception, 0, "");
    return nullptr;
}

MonoObject* InvokeStaticMethod(MonoMethod* method, void** arguments)
{
    MonoObject* dropped = nullptr;
    return InvokeStaticMethod(method, arguments, &dropped);
}

MonoObject* CallStaticMethodByClass(MonoClass* klass, const char* methodName, void** arguments, MonoObject** exception)
{
    *exception = nullptr;
    // The -1 matches any parameter count, so among overloads the first one found by name is
    // called.
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (method == nullptr)
    {
        ErrorString(FormatString("Couldn't call method %s in class %s because it wasn't found.", methodName,
                                 klass != nullptr ? mono_class_get_name(klass) : "(null)"));
        return nullptr;
    }
    return InvokeStaticMethod(method, arguments, exception);
}

MonoObject* CallStaticMethodByClass(MonoClass* klass, const char* methodName, void** arguments)
{
    MonoObject* dropped = nullptr;
    return CallStaticMethodByClass(klass, methodName, arguments, &dropped);
}

// A plain forward: behaviour, logging and the dropped exception are those of
// CallStaticMethodByClass.
MonoObject* CallStaticMethodByName(MonoClass* klass, const char* methodName, void** arguments)
{
    return CallStaticMethodByClass(klass, methodName, arguments);
}

MonoObject* CallEngineStaticMethodByName(const char* className, const char* methodName, void** arguments,
                                         MonoObject** exception)
{
    *exception = nullptr;
    MonoMethod* method = FindEngineStaticMethod(className, methodName);
    if (method == nullptr)
    {
        ErrorString(
            FormatString("Couldn't call method %s because the class %s couldn't be found.", methodName, className));
        return nullptr;
    }
    return InvokeStaticMethod(method, arguments, exception);
}

MonoObject* CallEngineStaticMethodByName(const char* className, const char* methodName, void** arguments)
{
    MonoObject* dropped = nullptr;
    return CallEngineStaticMethodByName(className, methodName, arguments, &dropped);
}
