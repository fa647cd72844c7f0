// The three scripting-runtime operations an object needs to keep its managed wrapper: the scripting host installs
// them at start-up. Without them a wrapper pointer is still stored, but no handle keeps it alive.
#pragma once

#include <cstdint>

typedef struct _MonoObject MonoObject;
class Object;

struct ScriptingObjectHooks
{
    // Creates a garbage-collector handle for the managed object; pinned keeps it from moving.
    uint32_t (*gcHandleNew)(MonoObject* object, bool pinned) = nullptr;
    void (*gcHandleFree)(uint32_t handle) = nullptr;
    // Stores (or with null clears) the native pointer the managed wrapper caches.
    void (*setCachedPtr)(MonoObject* object, Object* native) = nullptr;
};

void SetScriptingObjectHooks(const ScriptingObjectHooks& hooks);
const ScriptingObjectHooks& GetScriptingObjectHooks();
