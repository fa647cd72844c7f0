// Scene objects for tests and fuzz targets.
#include "Runtime/Testing/SceneObjects.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/GameObjectClasses.h"
#include "Runtime/GameObjects/Transform.h"
#include "Runtime/Testing/ObjectCoreSetup.h"

// The Transform is added before activation, so the object becomes active with its Transform in
// place. Pass active false to leave it inactive.
GameObject* MakeGameObject(const char* name, bool active)
{
    GameObject* gameObject = NewObjectFromCode<GameObject>();
    gameObject->SetName(name);
    gameObject->ProduceComponent(ClassID(Transform));
    if (active)
        gameObject->Activate();
    return gameObject;
}

void StartSceneCoreOnce(void (*registerMoreClasses)())
{
    // The flag is process-wide: later calls return at once, even with a different
    // registerMoreClasses. InitializeClassesAndMessages runs last, so it starts the extra classes
    // too.
    static bool started = false;
    if (started)
        return;
    started = true;
    InitializeObjectCore();
    RegisterGameObjectClasses();
    if (registerMoreClasses != nullptr)
        registerMoreClasses();
    InitializeClassesAndMessages();
}
