// Start-up registration of the scene-graph classes.
#include "Runtime/GameObjects/GameObjectClasses.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/Transform.h"

// GameObject is the only one of the three classes given initialise and clean-up callbacks, so its
// active-object lists are made at start-up. Component and Transform pass only their class
// registration.
void RegisterGameObjectClasses()
{
    RegisterClassCallbacks(ClassID(GameObject), &GameObject::RegisterClass, &GameObject::InitializeClass, nullptr,
                           &GameObject::CleanupClass);
    RegisterClassCallbacks(ClassID(Component), &Component::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(Transform), &Transform::RegisterClass, nullptr, nullptr, nullptr);
}
