// Raising managed exceptions into scripts and logging the ones that escape them.
#include "Runtime/Mono/ScriptingExceptions.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingCalls.h"
#include "Runtime/Mono/ScriptingStrings.h"

namespace
{
// Formats once into a stack buffer, then raises into the runtime; with no image to look the class
// up in, it only logs "namespace.class: message". A null format gives an empty message.
void RaiseFormatted(MonoImage* image, const char* nameSpace, const char* className, const char* format,
                    va_list arguments)
{
    char message[kExceptionMessageBufferSize];
    message[0] = '\0';
    if (format != nullptr)
        vsnprintf(message, sizeof(message), format, arguments);
    if (image == nullptr)
    {
        ErrorString(FormatString("%s.%s: %s", nameSpace, className, message));
        return;
    }
    MonoException* exception = mono_exception_from_name_msg(image, nameSpace, className, message);
    if (exception == nullptr)
    {
        ErrorString(FormatString("No exception class %s.%s to raise: %s", nameSpace, className, message));
        return;
    }
    // With overwrite off, an exception already pending on this thread stays the one thrown, and
    // this one is dropped.
    mono_runtime_set_pending_exception(exception, 0);
}

// Null when there is no manager, no StackTraceUtility class or no method of that name. The -1
// matches any parameter count, so the first method with the name is taken.
MonoMethod* StackTraceUtilityMethod(const char* name)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    MonoClass* klass = manager->GetEngineClass("StackTraceUtility", true);
    return klass != nullptr ? mono_class_get_method_from_name(klass, name, -1) : nullptr;
}

// Only a leading slash counts: "/usr/lib/L.cs" is absolute, "Assets/A.cs" is not.
bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

// The "(at file:line)" entry at or after `from`: false when there is none.
bool ParseFrameAt(const std::string& text, size_t& from, std::string& file, int& line)
{
    // For "Foo () (at Assets\A.cs:12)" the file is "Assets/A.cs" after the slash swap, and atoi
    // stops at ')' giving 12. `from` moves past the colon, so the next call finds the next frame.
    const size_t at = text.find("(at ", from);
    if (at == std::string::npos)
        return false;
    const size_t colon = text.find(':', at + 4);
    if (colon == std::string::npos)
        return false;
    file = text.substr(at + 4, colon - (at + 4));
    std::replace(file.begin(), file.end(), '\\', '/');
    line = std::atoi(text.c_str() + colon + 1);
    from = colon + 1;
    return true;
}
} // namespace

std::string FormatExceptionMessage(const char* format, va_list arguments)
{
    char message[kExceptionMessageBufferSize];
    message[0] = '\0';
    if (format != nullptr)
        vsnprintf(message, sizeof(message), format, arguments);
    return message;
}

void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseFormatted(mono_get_corlib(), nameSpace, className, format, arguments);
    va_end(arguments);
}

void RaiseSystemException(const char* className, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseFormatted(mono_get_corlib(), "System", className, format, arguments);
    va_end(arguments);
}

void RaiseIndexOutOfRangeException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseFormatted(mono_get_corlib(), "System", "IndexOutOfRangeException", format, arguments);
    va_end(arguments);
}

void RaiseNullReferenceException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseFormatted(mono_get_corlib(), "System", "NullReferenceException", format, arguments);
    va_end(arguments);
}

void RaiseArgumentException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseFormatted(mono_get_corlib(), "System", "ArgumentException", format, arguments);
    va_end(arguments);
}

void RaiseNullReferenceExceptionEmpty()
{
    MonoException* exception = mono_exception_from_name_msg(mono_get_corlib(), "System", "NullReferenceException", "");
    mono_runtime_set_pending_exception(exception, 0);
}

void RaiseCorvaneException(const char* format, ...)
{
    MonoManager* manager = GetMonoManagerPtr();
    // Without a manager there is no image, and RaiseFormatted only logs
    // "CorvaneEngine.CorvaneException: message" instead of raising.
    MonoImage* image = manager != nullptr ? manager->GetAssemblyImage(MonoManager::kEngineAssembly) : nullptr;
    va_list arguments;
    va_start(arguments, format);
    RaiseFormatted(image, "CorvaneEngine", "CorvaneException", format, arguments);
    va_end(arguments);
}

bool RequireArgument(const void* pointer)
{
    if (pointer != nullptr)
        return true;
    RaiseNullReferenceException("(null)");
    return false;
}

// Zero counts as missing, as for a null handle: 0 raises and answers false, and any other value,
// negative too, answers true.
bool RequireArgumentValue(int value)
{
    if (value != 0)
        return true;
    RaiseNullReferenceException("(null)");
    return false;
}

void RaiseExceptionObject(MonoObject* exception)
{
    if (exception != nullptr)
        mono_runtime_set_pending_exception(reinterpret_cast<MonoException*>(exception), 0);
}

// Leaves info untouched when the exception is null, the utility method is missing, the thread is
// refused, or extraction itself throws. The method lookup runs before these checks.
void ExtractExceptionInfo(MonoObject* exception, ManagedExceptionInfo& info)
{
    MonoMethod* extract = StackTraceUtilityMethod("ExtractStringFromExceptionInternal");
    if (exception == nullptr || extract == nullptr || !CheckScriptingThreadAttached())
        return;
    MonoString* message = nullptr;
    MonoString* stackTrace = nullptr;
    // The message and stack trace slots are passed by address, so the managed method can write
    // both strings into them.
    void* arguments[] = {exception, &message, &stackTrace};
    MonoObject* inner = nullptr;
    mono_runtime_invoke(extract, nullptr, arguments, &inner);
    if (inner != nullptr)
    {
        ReportMessage(("Couldn't extract exception string from exception (another exception of class '" +
                       std::string(mono_class_get_name(mono_object_get_class(inner))) +
                       "' was thrown while processing the stack trace)")
                          .c_str(),
                      0, "", 241, kModeError);
        return;
    }
    // Reset before filling, so fields from an earlier use do not survive: errorCode is 0 and line
    // -1 unless a frame below sets them.
    info = ManagedExceptionInfo();
    info.message = ScriptingStringToCpp(message);
    info.rawStackTrace = ScriptingStringToCpp(stackTrace);
    if (!info.rawStackTrace.empty())
    {
        PostprocessStackTraceText(info.rawStackTrace, info.stackTrace);
        ExtractFileAndLineFromStackTrace(info.stackTrace, info.line, info.file);
    }
}

void PostprocessStackTraceText(const std::string& stackTrace, std::string& output)
{
    MonoMethod* postprocess = StackTraceUtilityMethod("PostprocessStacktrace");
    if (postprocess == nullptr || !CheckScriptingThreadAttached())
        return;
    mono_bool strip = 1;
    // The boolean argument goes by address, as the runtime takes value-type arguments. The text
    // becomes a new managed string.
    void* arguments[] = {mono_string_new(mono_domain_get(), stackTrace.c_str()), &strip};
    MonoObject* inner = nullptr;
    MonoObject* result = mono_runtime_invoke(postprocess, nullptr, arguments, &inner);
    // A throwing post-processor clears output, while a missing method or a refused thread leaves
    // it as it was.
    if (inner != nullptr)
    {
        PrintConsole("Failed to postprocess stacktrace\n");
        output.clear();
        return;
    }
    output = ScriptingStringToCpp(reinterpret_cast<MonoString*>(result));
}

// With base directory "/game/Data", a first frame under it, or a relative one like
// "Assets/A.cs:5", is kept and false returned. A first frame "/build/lib/L.cs:40" followed by "(at
// Assets/B.cs:7)" yields Assets/B.cs and 7 and true. With no relative frame after it, the first
// frame stays but the answer is still true.
bool ExtractFileAndLineFromStackTrace(const std::string& text, int& line, std::string& file)
{
    size_t from = 0;
    std::string firstFile;
    int firstLine = -1;
    if (!ParseFrameAt(text, from, firstFile, firstLine))
        return false;
    file = firstFile;
    line = firstLine;
    const std::string dataFolder = GetBaseDirectory();
    if (firstFile.compare(0, dataFolder.size(), dataFolder) == 0 || !IsAbsolutePath(firstFile))
        return false;
    // Precompiled library code outside the data folder threw: report the first script frame instead.
    std::string nextFile;
    int nextLine = -1;
    while (ParseFrameAt(text, from, nextFile, nextLine))
    {
        if (!IsAbsolutePath(nextFile))
        {
            file = nextFile;
            line = nextLine;
            break;
        }
    }
    return true;
}

// When extraction fails the message is empty, so the entry holds just the prefix, no stack trace,
// and line -1.
void LogManagedException(MonoObject* exception, int instanceID, const std::string& prefix)
{
    ManagedExceptionInfo info;
    ExtractExceptionInfo(exception, info);
    if (!prefix.empty())
        info.message = prefix + info.message;
    LogMessageToFile(info.message.c_str(), info.stackTrace.c_str(), info.rawStackTrace.c_str(), info.errorCode,
                     info.file.c_str(), info.line, kModeScriptException, instanceID, 0);
}

// Only methods the class itself declares are walked, so an inherited parameterless constructor is
// not run. *exception is null on every path where nothing throws.
void CallDefaultConstructor(MonoObject* object, MonoObject** exception)
{
    *exception = nullptr;
    if (object == nullptr)
        return;
    MonoClass* klass = mono_object_get_class(object);
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        // A method whose signature cannot be read is logged and skipped before its name is looked
        // at, so this can log for methods that are not constructors.
        MonoMethodSignature* signature = mono_method_signature(method);
        if (signature == nullptr)
        {
            ReportMessage(FormatString("Error looking up signature for method %s.%s", mono_class_get_name(klass),
                                       mono_method_get_name(method))
                              .c_str(),
                          0, "", 220, kModeError);
            continue;
        }
        if (std::strcmp(mono_method_get_name(method), ".ctor") != 0 || mono_signature_get_param_count(signature) != 0)
            continue;
        // Returns after the first parameterless constructor even when the thread check refuses, so
        // it is never run on an unattached thread and no other method is tried.
        if (CheckScriptingThreadAttached())
            mono_runtime_invoke(method, object, nullptr, exception);
        return;
    }
}

void CallDefaultConstructorAndLogException(MonoObject* object)
{
    if (object == nullptr)
        return;
    MonoObject* exception = nullptr;
    CallDefaultConstructor(object, &exception);
    if (exception != nullptr)
        LogManagedException(exception, 0, "");
}
