/*
 * Starts the embedded runtime for the smoke tests and the float probe, finds methods of the
 * assembly's CorvaneSmoke.Host class, and reads a managed exception's message. StartSmokeRuntime
 * fills its SmokeRuntime one step at a time and returns early at the first failure. Every field
 * from the failed step on stays null, and FindMethod and the tests check for that.
 */
#include "Runtime/Mono/Tests/MonoEmbedding.h"

#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>

SmokeRuntime StartSmokeRuntime(const std::string& assemblyPath, bool keepDefaultFloat32)
{
    SmokeRuntime runtime;
    if (!keepDefaultFloat32)
    {
        // mono_jit_parse_options takes non-const strings, so the option sits in a writable array.
        // It is parsed before mono_jit_init_version starts the runtime.
        char option[] = "-O=-float32";
        char* options[] = {option};
        mono_jit_parse_options(1, options);
    }
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);
    mono_config_parse(nullptr);
    runtime.domain = mono_jit_init_version("CorvaneSmoke", "v4.0.30319");
    if (!runtime.domain)
        return runtime;
    MonoAssembly* assembly = mono_domain_assembly_open(runtime.domain, assemblyPath.c_str());
    if (!assembly)
        return runtime;
    runtime.image = mono_assembly_get_image(assembly);
    runtime.hostClass = mono_class_from_name(runtime.image, "CorvaneSmoke", "Host");
    return runtime;
}

MonoMethod* FindMethod(const SmokeRuntime& runtime, const char* name, int argumentCount)
{
    return runtime.hostClass ? mono_class_get_method_from_name(runtime.hostClass, name, argumentCount) : nullptr;
}

std::string ExceptionMessage(MonoObject* exception)
{
    MonoClass* klass = mono_object_get_class(exception);
    MonoProperty* property = mono_class_get_property_from_name(klass, "Message");
    if (!property)
        return std::string();
    MonoMethod* getter = mono_property_get_get_method(property);
    MonoObject* inner = nullptr;
    // A throwing getter leaves its exception in inner. Either that or a null result gives empty
    // text instead of a message.
    MonoObject* text = mono_runtime_invoke(getter, exception, nullptr, &inner);
    if (inner || !text)
        return std::string();
    // mono_string_to_utf8 allocates a copy. It is freed with mono_free once it has been copied
    // into result.
    char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(text));
    std::string result = utf8;
    mono_free(utf8);
    return result;
}
