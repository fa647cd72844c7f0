// What the asset-unloading tests share: stand-ins for the asset and component classes written elsewhere (registered
// under their real IDs and names, with reference fields), a fixture with the scene classes, the resource manager, a
// persistent manager over a temporary folder, a fake scripting host and every console message recorded, and helpers
// that read the unload report.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameObjects/Component.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"
#include "Runtime/Testing/FakeScriptingHost.h"

namespace unloadtest
{
enum
{
    // A class free in the engine's table.
    CLASS_LoadingAsset = 217,
};

#define UNLOAD_ASSET_STAND_IN(NAME) \
    class NAME : public NamedObject \
    { \
        REGISTER_DERIVED_CLASS(NAME, NamedObject) \
        DECLARE_OBJECT_SERIALIZE() \
    public: \
        explicit NAME(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {} \
        std::vector<PPtr<Object>> m_Refs; \
    };
// An asset that references others (a material's shader and textures).
UNLOAD_ASSET_STAND_IN(Material)
// A leaf: its reference field must never keep anything alive.
UNLOAD_ASSET_STAND_IN(Texture2D)
// A leaf without references of its own.
UNLOAD_ASSET_STAND_IN(MonoScript)
#undef UNLOAD_ASSET_STAND_IN

// A renderer: the materials it draws with.
class MeshRenderer : public Component
{
    REGISTER_DERIVED_CLASS(MeshRenderer, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit MeshRenderer(MemoryLabel label, CreationMode mode = kCreateDefault) : Component(label, mode) {}
    std::vector<PPtr<Object>> m_Materials;
};

// The script component: its script and its serialized reference fields.
class MonoBehaviour : public Component
{
    REGISTER_DERIVED_CLASS(MonoBehaviour, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit MonoBehaviour(MemoryLabel label, CreationMode mode = kCreateDefault) : Component(label, mode) {}
    PPtr<Object> m_Script;
    std::vector<PPtr<Object>> m_Refs;
};

// A misbehaving class: its reference pass dereferences (and so loads) what it refers to.
class LoadingAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(LoadingAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit LoadingAsset(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {}
    PPtr<Object> m_Ref;
};
} // namespace unloadtest

// The script asset stand-in by a name of its own: the scripting host's interface declares the engine's MonoScript.
typedef unloadtest::MonoScript ScriptAsset;

// The persistence fixture with the scene classes, the stand-ins and the resource manager registered, the class
// start-up run, the manager context cleared and a fake scripting host installed around each test.
class UnloadTest : public PersistenceTest
{
protected:
    void RegisterMoreClasses() override;
    void SetUp() override;
    void TearDown() override;

    FakeScriptingHost& Host() { return *m_Host; }

    // A runtime object of the class made from code.
    template<class T>
    T* Make(const char* name = "")
    {
        T* object = NewObjectFromCode<T>();
        object->SetName(name);
        return object;
    }
    // A script component on a new scene game object (or on none).
    unloadtest::MonoBehaviour* MakeScript(bool onGameObject);
    unloadtest::MeshRenderer* MakeRenderer(GameObject& gameObject);

    static bool IsLoaded(int instanceID) { return Object::LookupObjectByInstanceID(instanceID) != nullptr; }
    static int LoadedCount();

    std::unique_ptr<FakeScriptingHost> m_Host;
};

// The two numbers of the unload line ("Unloading %d unused Assets ... Loaded Objects now: %d."); false when the
// recording has no such line.
bool ReadUnloadLine(int& unloaded, int& loadedNow);
