// Destroying objects at once: a component, a game object with its whole hierarchy, or an asset, and the batch
// deletion that hierarchy destruction and asset unloading share. Main thread only; batch deletion holds the
// object-creation lock around the whole batch.
#pragma once

#include <cstddef>

class GameObject;
class Object;

// Every refusal is reported as an error and leaves the object as it is. Null does nothing. `force` skips the
// removal check of a component.
void DestroyObjectImmediate(Object* object, bool force = false);
// Destroys a game object, its components and every descendant (deepest first, each game object after its
// components).
void DestroyGameObjectHierarchy(GameObject& gameObject);
// Under one holding of the object-creation lock: Object::PreCleanupObject on each object in order, each followed by
// its DeleteObjectMemory. Null entries are skipped. Objects are not detached from their files.
void DeleteObjectsBatch(Object* const* objects, size_t count);
