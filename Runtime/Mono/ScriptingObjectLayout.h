// Where the managed CorvaneEngine.Object keeps the engine instance ID and the cached native pointer. Found by name
// once the engine assembly is loaded (a 64-bit runtime places fields differently from the 32-bit one the engine's
// managed API was laid out for), and checked against what the engine's fast paths expect. Main thread writes;
// any thread reads after start-up.
#pragma once

#include <cstdint>

typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;

struct ScriptingObjectLayout
{
    MonoClass* objectClass = nullptr;
    // Byte offsets from the start of the managed object (header included); 0 while unbound.
    uint32_t instanceIDOffset = 0;
    uint32_t cachedPtrOffset = 0;
};

// Finds "m_InstanceID" (System.Int32, the first instance field) and "m_CachedPtr" (System.IntPtr) in the class.
// False, with an error naming what is wrong, when the class is null or does not match; the layout stays unbound.
bool BindScriptingObjectLayout(MonoClass* objectClass);
void ResetScriptingObjectLayout();
const ScriptingObjectLayout& GetScriptingObjectLayout();

// The fields of a managed engine object (its class must derive from the bound Object class; null gives 0).
int ReadScriptingObjectInstanceID(MonoObject* object);
void* ReadScriptingObjectCachedPtr(MonoObject* object);
void WriteScriptingObjectFields(MonoObject* object, int instanceID, void* cachedPtr);
void WriteScriptingObjectCachedPtr(MonoObject* object, void* cachedPtr);
