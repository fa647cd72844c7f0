// Engine objects and their managed wrappers.
#include "Runtime/Mono/ScriptingObjects.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/ScriptingObjectHooks.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingCalls.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"

namespace
{
const int kMonoBehaviourClassID = 114;

uint32_t NewHandle(MonoObject* object, bool pinned)
{
    return mono_gchandle_new(object, pinned ? 1 : 0);
}

void FreeHandle(uint32_t handle)
{
    mono_gchandle_free(handle);
}

void SetCachedPtr(MonoObject* wrapper, Object* native)
{
    WriteScriptingObjectCachedPtr(wrapper, native);
}

// Whether the reference is a wrapper whose two fields may be read: an instance of the bound Object class.
bool IsEngineObjectWrapper(MonoObject* reference)
{
    const ScriptingObjectLayout& layout = GetScriptingObjectLayout();
    return reference != nullptr && layout.objectClass != nullptr &&
           mono_object_isinst(reference, layout.objectClass) != nullptr;
}
} // namespace

MonoObject* ScriptingObjectNewForClassID(int classID)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->ClassIDToScriptingClass(classID) : nullptr;
    return klass != nullptr ? mono_object_new(mono_domain_get(), klass) : nullptr;
}

MonoObject* Scripting::ManagedObjectFor(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (MonoObject* bound = object->GetCachedScriptingObject())
        return bound;
    if (object->IsDerivedFrom(kMonoBehaviourClassID))
        return nullptr;
    // Making the wrapper allocates, which aborts the process on a thread the runtime does not know.
    if (!CheckScriptingThreadAttached())
        return nullptr;
    MonoObject* wrapper = ScriptingObjectNewForClassID(object->GetClassID());
    return wrapper != nullptr ? BindManagedObject(wrapper, *object) : nullptr;
}

MonoObject* Scripting::BindManagedObject(MonoObject* wrapper, Object& object)
{
    LockObjectCreation();
    MonoObject* bound = object.GetCachedScriptingObject();
    if (bound == nullptr && wrapper != nullptr)
    {
        WriteScriptingObjectFields(wrapper, object.GetInstanceID(), &object);
        object.SetCachedScriptingObject(wrapper);
        bound = wrapper;
    }
    UnlockObjectCreation();
    return bound;
}

Object* ScriptingObjectToObjectOfClass(MonoObject* reference, int classID)
{
    if (!IsEngineObjectWrapper(reference))
        return nullptr;
    // The cached pointer is the object the wrapper was bound to, which may be of another class than the call
    // expects (a script can pass any Object where a Mesh is asked for): its class is checked like a looked-up one.
    Object* object = static_cast<Object*>(ReadScriptingObjectCachedPtr(reference));
    if (object == nullptr)
        object = InstanceIDToObject(ReadScriptingObjectInstanceID(reference));
    return object != nullptr && object->IsDerivedFrom(classID) ? object : nullptr;
}

Object* ScriptingGetObjectOfClass(MonoObject* reference, int classID)
{
    Object* object = ScriptingObjectToObjectOfClass(reference, classID);
    if (object == nullptr)
        RaiseNullReferenceExceptionEmpty();
    return object;
}

void InstallScriptingObjectHooks()
{
    ScriptingObjectHooks hooks;
    hooks.gcHandleNew = &NewHandle;
    hooks.gcHandleFree = &FreeHandle;
    hooks.setCachedPtr = &SetCachedPtr;
    SetScriptingObjectHooks(hooks);
}

void RemoveScriptingObjectHooks()
{
    SetScriptingObjectHooks(ScriptingObjectHooks());
}
