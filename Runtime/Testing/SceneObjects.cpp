// Scene objects for tests and fuzz targets.
#include "Runtime/Testing/SceneObjects.h"

#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/Transform.h"

GameObject* MakeGameObject(const char* name, bool active)
{
    GameObject* gameObject = NewObjectFromCode<GameObject>();
    gameObject->SetName(name);
    gameObject->ProduceComponent(ClassID(Transform));
    if (active)
        gameObject->Activate();
    return gameObject;
}
