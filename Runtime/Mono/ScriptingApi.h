// The small helpers engine code reaches managed objects, arrays, classes, method records and collector handles
// through, so that nothing outside the scripting host touches the runtime's structures. Each forwards to the
// runtime or to the object layout found at start-up. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _MonoArray MonoArray;
typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;
typedef struct _MonoType MonoType;

class Component;
struct ScriptingMethod;

// Managed engine objects: the instance ID and the cached engine pointer (0 and null for a null reference).
int ScriptingObjectGetInstanceID(MonoObject* object);
void ScriptingObjectSetInstanceID(MonoObject* object, int instanceID);
void* ScriptingObjectGetCachedPtr(MonoObject* object);
Component* ScriptingObjectToComponentPtr(MonoObject* object);
void ScriptingObjectSetCachedPtr(MonoObject* object, void* cachedPtr);
// The object's class; null for null.
MonoClass* ScriptingObjectGetClass(MonoObject* object);
// A new object of the class in the current domain, its constructor not run; null for a null class.
MonoObject* ScriptingObjectNew(MonoClass* klass);
// The player has no placeholder objects standing for null references of a class: always null.
MonoObject* ScriptingObjectNullOfClass(MonoClass* klass);
// True only for a boxed System.Boolean whose value is true.
bool ScriptingBoolUnbox(MonoObject* boxed);

// A new engine string with ScriptingStringToCpp's conversion.
std::string* ScriptingStringToCppCopy(MonoString* string);

// Stores into an element of pointer size (a reference to a managed object goes through ScriptingArraySetObject,
// which tells the collector). Loads a 4-byte element. No bounds checks.
void ScriptingArraySetElement(MonoArray* array, int index, intptr_t value);
void ScriptingArraySetObject(MonoArray* array, int index, MonoObject* object);
int32_t ScriptingArrayGet32(MonoArray* array, int index);

// Classes and types. Null classes give empty names, null parents and false.
const char* ScriptingClassGetName(MonoClass* klass);
const char* ScriptingClassGetNamespace(MonoClass* klass);
MonoClass* ScriptingClassGetParent(MonoClass* klass);
// True for the class itself, a derived class or a class implementing the interface.
bool ScriptingClassIsSubclassOf(MonoClass* klass, MonoClass* other);
bool ScriptingClassIsEnum(MonoClass* klass);
// The class's System.Type object; null for null.
MonoObject* ScriptingClassGetTypeObject(MonoClass* klass);
MonoClass* ScriptingTypeGetClass(MonoType* type);
// The class a System.Type object stands for; null for null.
MonoClass* ScriptingClassFromTypeObject(MonoObject* typeObject);
// A class of the engine namespace in the engine assembly (logged when missing unless optional).
MonoClass* ScriptingEngineClass(const char* name, bool optional = false);

// The records of the methods the class itself declares, in the runtime's order (the list is cleared first).
void ScriptingClassGetOwnMethods(MonoClass* klass, std::vector<ScriptingMethod*>& methods);

// Collector handles. A new handle pins its object; the target is null once the object is gone.
uint32_t ScriptingGCHandleNew(MonoObject* object);
void ScriptingGCHandleFree(uint32_t handle);
MonoObject* ScriptingGCHandleGetTarget(uint32_t handle);
