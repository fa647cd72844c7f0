// The scripting helpers: one-line forwards to the runtime and the bound object layout.
#include "Runtime/Mono/ScriptingApi.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <cstring>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingMethod.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"
#include "Runtime/Mono/ScriptingStrings.h"

int ScriptingObjectGetInstanceID(MonoObject* object)
{
    return ReadScriptingObjectInstanceID(object);
}

void ScriptingObjectSetInstanceID(MonoObject* object, int instanceID)
{
    // Reads the current cached pointer back first, so that rewriting both fields changes only the
    // instance ID.
    WriteScriptingObjectFields(object, instanceID, ReadScriptingObjectCachedPtr(object));
}

void* ScriptingObjectGetCachedPtr(MonoObject* object)
{
    return ReadScriptingObjectCachedPtr(object);
}

Component* ScriptingObjectToComponentPtr(MonoObject* object)
{
    // A plain static cast of the cached pointer; the caller must know that the object wraps a
    // Component.
    return static_cast<Component*>(ReadScriptingObjectCachedPtr(object));
}

void ScriptingObjectSetCachedPtr(MonoObject* object, void* cachedPtr)
{
    WriteScriptingObjectCachedPtr(object, cachedPtr);
}

MonoClass* ScriptingObjectGetClass(MonoObject* object)
{
    return object != nullptr ? mono_object_get_class(object) : nullptr;
}

MonoObject* ScriptingObjectNew(MonoClass* klass)
{
    return klass != nullptr ? mono_object_new(mono_domain_get(), klass) : nullptr;
}

MonoObject* ScriptingObjectNullOfClass(MonoClass* klass)
{
    (void)klass;
    // The class is ignored; every class gives null.
    return nullptr;
}

bool ScriptingBoolUnbox(MonoObject* boxed)
{
    if (boxed == nullptr)
        return false;
    MonoClass* klass = mono_object_get_class(boxed);
    // The boxed type is checked first, so a boxed int holding 1 gives false. The boolean is then
    // read as one byte, and any nonzero value means true.
    if (mono_type_get_type(mono_class_get_type(klass)) != MONO_TYPE_BOOLEAN)
        return false;
    return *static_cast<const uint8_t*>(mono_object_unbox(boxed)) != 0;
}

std::string* ScriptingStringToCppCopy(MonoString* string)
{
    // The caller owns the returned string and must delete it.
    return new std::string(ScriptingStringToCpp(string));
}

void ScriptingArraySetElement(MonoArray* array, int index, intptr_t value)
{
    // The element address is taken for pointer-size elements, and the value is copied with memcpy
    // rather than through a typed store. No collector barrier is involved, so managed references
    // go through ScriptingArraySetObject.
    std::memcpy(ScriptingArrayElementPtr(array, index, int(sizeof(value))), &value, sizeof(value));
}

void ScriptingArraySetObject(MonoArray* array, int index, MonoObject* object)
{
    // The collector moves objects and scans by generation: a reference store goes through its write barrier.
    mono_array_setref(array, index, object);
}

int32_t ScriptingArrayGet32(MonoArray* array, int index)
{
    int32_t value = 0;
    // Copied out with memcpy from the element address computed for 4-byte elements.
    std::memcpy(&value, ScriptingArrayElementPtr(array, index, int(sizeof(value))), sizeof(value));
    return value;
}

const char* ScriptingClassGetName(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_name(klass) : "";
}

const char* ScriptingClassGetNamespace(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_namespace(klass) : "";
}

MonoClass* ScriptingClassGetParent(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_parent(klass) : nullptr;
}

bool ScriptingClassIsSubclassOf(MonoClass* klass, MonoClass* other)
{
    if (klass == nullptr || other == nullptr)
        return false;
    return klass == other || mono_class_is_subclass_of(klass, other, 1);
}

bool ScriptingClassIsEnum(MonoClass* klass)
{
    return klass != nullptr && mono_class_is_enum(klass);
}

MonoObject* ScriptingClassGetTypeObject(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    // The System.Type object is made in the current domain.
    return reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
}

MonoClass* ScriptingTypeGetClass(MonoType* type)
{
    return type != nullptr ? mono_type_get_class(type) : nullptr;
}

MonoClass* ScriptingClassFromTypeObject(MonoObject* typeObject)
{
    if (typeObject == nullptr)
        return nullptr;
    // Goes from the reflection object to its runtime type, then from that type to its class.
    MonoType* type = mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(typeObject));
    return type != nullptr ? mono_class_from_mono_type(type) : nullptr;
}

MonoClass* ScriptingEngineClass(const char* name, bool optional)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->GetEngineClass(name, optional) : nullptr;
}

void ScriptingClassGetOwnMethods(MonoClass* klass, std::vector<ScriptingMethod*>& methods)
{
    methods.clear();
    if (klass == nullptr)
        return;
    // The iterator starts null and each call moves it on; the loop ends when the runtime returns
    // null. Each method is wrapped in its record by GetScriptingMethod.
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        methods.push_back(GetScriptingMethod(method));
}

uint32_t ScriptingGCHandleNew(MonoObject* object)
{
    // The second argument 1 makes the handle pinned, so the object cannot move while the handle
    // lives.
    return mono_gchandle_new(object, 1);
}

void ScriptingGCHandleFree(uint32_t handle)
{
    // Handle 0 stands for no handle and is ignored, so freeing an unset handle does nothing.
    if (handle != 0)
        mono_gchandle_free(handle);
}

MonoObject* ScriptingGCHandleGetTarget(uint32_t handle)
{
    // Handle 0 gives null without asking the runtime.
    return handle != 0 ? mono_gchandle_get_target(handle) : nullptr;
}
