// The managed engine object's two fields, found by name.
#include "Runtime/Mono/ScriptingObjectLayout.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
// This is the one bound layout. The read and write functions below check its objectClass and do
// nothing, or give 0 or null, while it is null.
ScriptingObjectLayout g_Layout;

// This succeeds only when the field exists and its type code matches exactly, for example
// MONO_TYPE_I4 for an int. The offset is left untouched on failure.
bool FieldOfType(MonoClass* klass, const char* name, int typeCode, uint32_t& offset)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    if (field == nullptr || mono_type_get_type(mono_field_get_type(field)) != typeCode)
        return false;
    offset = mono_field_get_offset(field);
    return true;
}
} // namespace

bool BindScriptingObjectLayout(MonoClass* objectClass)
{
    // Resetting first means any failure below leaves the layout unbound, rather than leaving part
    // of an older binding in place.
    ResetScriptingObjectLayout();
    if (objectClass == nullptr)
    {
        ErrorString("The engine assembly has no class CorvaneEngine.Object; scripting cannot start");
        return false;
    }
    ScriptingObjectLayout layout;
    layout.objectClass = objectClass;
    const bool found = FieldOfType(objectClass, "m_InstanceID", MONO_TYPE_I4, layout.instanceIDOffset) &&
                       FieldOfType(objectClass, "m_CachedPtr", MONO_TYPE_I, layout.cachedPtrOffset);
    // The instance ID is the first instance field (other code reads it there), right after the object header.
    void* iterator = nullptr;
    MonoClassField* first = nullptr;
    // The first field in the runtime's order without the static flag is the one the check below
    // compares with m_InstanceID.
    while (MonoClassField* field = mono_class_get_fields(objectClass, &iterator))
    {
        if ((mono_field_get_flags(field) & 0x10) == 0) // not static
        {
            first = field;
            break;
        }
    }
    // The offset includes the object header, so an instance ID placed first sits exactly
    // sizeof(MonoObject) bytes in. Any other placement fails even when both fields exist with the
    // right types.
    if (!found || first == nullptr || std::strcmp(mono_field_get_name(first), "m_InstanceID") != 0 ||
        layout.instanceIDOffset != sizeof(MonoObject))
    {
        ErrorString("CorvaneEngine.Object does not have the fields the engine binds to (first an int m_InstanceID, "
                    "then an IntPtr m_CachedPtr); scripting cannot start");
        return false;
    }
    // The layout is copied into the global only once every check has passed.
    g_Layout = layout;
    return true;
}

void ResetScriptingObjectLayout()
{
    g_Layout = ScriptingObjectLayout();
}

const ScriptingObjectLayout& GetScriptingObjectLayout()
{
    return g_Layout;
}

int ReadScriptingObjectInstanceID(MonoObject* object)
{
    if (object == nullptr || g_Layout.objectClass == nullptr)
        return 0;
    int value = 0;
    // memcpy reads the field at a byte offset without relying on the alignment or type of the
    // object pointer.
    std::memcpy(&value, reinterpret_cast<const char*>(object) + g_Layout.instanceIDOffset, sizeof(value));
    return value;
}

void* ReadScriptingObjectCachedPtr(MonoObject* object)
{
    if (object == nullptr || g_Layout.objectClass == nullptr)
        return nullptr;
    void* value = nullptr;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + g_Layout.cachedPtrOffset, sizeof(value));
    return value;
}

void WriteScriptingObjectFields(MonoObject* object, int instanceID, void* cachedPtr)
{
    if (object == nullptr || g_Layout.objectClass == nullptr)
        return;
    // Neither field is a managed reference, so no write barrier is needed.
    std::memcpy(reinterpret_cast<char*>(object) + g_Layout.instanceIDOffset, &instanceID, sizeof(instanceID));
    std::memcpy(reinterpret_cast<char*>(object) + g_Layout.cachedPtrOffset, &cachedPtr, sizeof(cachedPtr));
}

void WriteScriptingObjectCachedPtr(MonoObject* object, void* cachedPtr)
{
    if (object == nullptr || g_Layout.objectClass == nullptr)
        return;
    std::memcpy(reinterpret_cast<char*>(object) + g_Layout.cachedPtrOffset, &cachedPtr, sizeof(cachedPtr));
}
