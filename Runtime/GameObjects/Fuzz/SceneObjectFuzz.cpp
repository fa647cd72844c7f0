// Game objects and transforms read from damaged bytes, then repaired and used: the repairs after loading must leave
// a scene that every hierarchy, activation and world-space operation can walk without crashing or looping.
// Input: one byte choosing where the game object's bytes end, then the game object's and the transform's bytes.
// References are instance IDs; every object has a small fixed one (2 to 16), so the fuzzer can name them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/GameObjectClasses.h"
#include "Runtime/GameObjects/Transform.h"
#include "Runtime/Testing/ConsoleCapture.h"
#include "Runtime/Testing/FuzzSupport.h"
#include "Runtime/Testing/ObjectCoreSetup.h"

namespace
{
void Start()
{
    SilenceConsole();
    InitializeObjectCore();
    RegisterGameObjectClasses();
    InitializeClassesAndMessages();
}

template <class T> T* MakeWithID(int instanceID)
{
    return static_cast<T*>(
        Object::CreateObjectOfClass(T::GetClassIDStatic(), instanceID, kMemBaseObjectId, kCreateDefault));
}

Transform* MakeNode(const char* name, Transform* parent, int instanceID)
{
    GameObject* go = MakeWithID<GameObject>(instanceID);
    go->ResetToDefaults();
    go->SetName(name);
    Transform* t = MakeWithID<Transform>(instanceID + 2);
    t->ResetToDefaults();
    go->AttachComponent(*t);
    go->Activate();
    if (parent != nullptr)
        t->SetParent(parent);
    return t;
}
} // namespace

// The engine is set up once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t split = 1 + (size - 1) * data[0] / 255;

    Transform* root = MakeNode("Root", nullptr, 2);
    Transform* child = MakeNode("Child", root, 6);
    MakeNode("Leaf", child, 10);

    GameObject* go = MakeWithID<GameObject>(14);
    Transform* transform = MakeWithID<Transform>(16);
    ReadObjectFields(*go, data + 1, split - 1);
    ReadObjectFields(*transform, data + split, size - split);

    // The loading order: repairs first, then the awake calls.
    transform->CheckConsistency();
    go->CheckConsistency();
    transform->AwakeAfterLoad(kAwakeLoadedFromFile);
    go->AwakeAfterLoad(kAwakeLoadedFromFile);

    for (Transform* t : {transform, root, child})
    {
        Matrix4x4f matrix;
        t->CalculateLocalToWorldMatrix(matrix);
        t->GetPosition();
        t->InverseTransformPoint(Vector3f(1, 2, 3));
        t->GetWorldToLocalMatrix();
        t->GetDepth();
        const std::string path(reinterpret_cast<const char*>(data + split), std::min<size_t>(size - split, 16));
        t->FindByPath(path.c_str());
        if (GameObject* owner = t->GetGameObjectPtr())
        {
            owner->IsActive();
            owner->SetActive(0);
            owner->SetActive(1);
        }
    }
    GameObject::Find("Root/Child");
    transform->SetParent(child);
    root->SetLocalScale(Vector3f(1, 2, 3));
    transform->SetParent(nullptr);

    DestroyEveryLiveObject();
    return 0;
}
