// Engine objects and their managed wrappers across internal calls: resolving a managed reference to the engine
// object of an expected class (the receiver form raises an empty NullReferenceException when there is none), making
// and binding the wrapper an engine object is returned as, and the object hooks that keep bound wrappers alive.
// Main thread, except that binding holds the object-creation lock the loading thread also takes.
#pragma once

#include "Runtime/BaseClasses/Object.h"

typedef struct _MonoObject MonoObject;

// A new managed object (constructor not run) of the managed class registered for the engine class ID; null when
// none is registered or no assemblies are loaded.
MonoObject* ScriptingObjectNewForClassID(int classID);

namespace Scripting
{
// The object's wrapper: the bound one, else a new one of its class bound to it; null for null, for a script
// component (whose wrapper exists only once its script is set up) and for a class without a managed class.
MonoObject* ManagedObjectFor(Object* object);
// Binds the wrapper to the object under the object-creation lock. When the object meanwhile got a wrapper, that
// one is returned and this one dropped; otherwise the wrapper's instance ID and cached pointer are set and the
// object keeps the wrapper alive through a pinned handle.
MonoObject* BindManagedObject(MonoObject* wrapper, Object& object);
} // namespace Scripting

// The engine object of class `classID` (or derived) that the managed reference stands for; null for null, for a
// reference that is not an engine-object wrapper, for an object that is gone, and for an object of another class.
// A bound reference answers its cached pointer once that object's class is checked; an unbound one is looked up by
// instance ID (an unloaded asset is loaded again).
Object* ScriptingObjectToObjectOfClass(MonoObject* reference, int classID);
// The same for a receiver: raises an empty NullReferenceException into the script and answers null when there is
// no such object. The caller returns at once.
Object* ScriptingGetObjectOfClass(MonoObject* reference, int classID);

template <class T> T* ScriptingObjectToObject(MonoObject* reference)
{
    return static_cast<T*>(ScriptingObjectToObjectOfClass(reference, T::GetClassIDStatic()));
}

template <class T> T* ScriptingGetObject(MonoObject* reference)
{
    return static_cast<T*>(ScriptingGetObjectOfClass(reference, T::GetClassIDStatic()));
}

// Installs (and removes) the object hooks: pinned handles and clearing the wrapper's cached pointer on unbinding.
void InstallScriptingObjectHooks();
void RemoveScriptingObjectHooks();
