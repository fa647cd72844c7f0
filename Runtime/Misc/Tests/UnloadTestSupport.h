// What the asset-unloading tests share: a fixture with the scene classes, the stand-ins, the resource manager, a
// persistent manager over a temporary folder, a fake scripting host and every console message recorded, and a helper
// that reads the unload report.
#pragma once

#include <memory>

#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/Misc/Tests/UnloadStandIns.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"
#include "Runtime/Testing/FakeScriptingHost.h"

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
