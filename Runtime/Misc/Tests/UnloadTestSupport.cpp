// Fixture and report reading of the asset-unloading tests.
#include "Runtime/Misc/Tests/UnloadTestSupport.h"

#include <cstdio>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameObjects/GameObjectClasses.h"
#include "Runtime/Resources/ResourceClasses.h"
#include "Runtime/Testing/ObjectCoreSetup.h"
#include "Runtime/Testing/SceneObjects.h"

using namespace unloadtest;

// Classes are registered before InitializeClassesAndMessages runs; the manager context is cleared
// first so class start-up sees no manager from an earlier test.
void UnloadTest::RegisterMoreClasses()
{
    ResetManagerContext();
    RegisterGameObjectClasses();
    RegisterResourceClasses();
    RegisterUnloadStandIns();
    InitializeClassesAndMessages();
}

// Manager class IDs are set after the persistence setup; the fake host, owned by m_Host, is
// installed last.
void UnloadTest::SetUp()
{
    PersistenceTest::SetUp();
    GetManagerContext().InitializeClassIDs();
    m_Host = std::make_unique<FakeScriptingHost>();
    SetScriptingHost(m_Host.get());
}

// Reverse of SetUp: the host is uninstalled before it is destroyed, managers are cleared before
// every live object is destroyed, and class cleanup runs before the persistence teardown.
void UnloadTest::TearDown()
{
    SetScriptingHost(nullptr);
    m_Host.reset();
    ResetManagerContext();
    DestroyEveryLiveObject();
    CallCleanupClassCallbacks();
    PersistenceTest::TearDown();
}

MonoBehaviour* UnloadTest::MakeScript(bool onGameObject)
{
    if (!onGameObject)
        return Make<MonoBehaviour>();
    return static_cast<MonoBehaviour*>(MakeGameObject("Scripted")->ProduceComponent(ClassID(MonoBehaviour)));
}

MeshRenderer* UnloadTest::MakeRenderer(GameObject& gameObject)
{
    return static_cast<MeshRenderer*>(gameObject.ProduceComponent(ClassID(MeshRenderer)));
}

// Every entry of the instance ID map, so every loaded object of any class.
int UnloadTest::LoadedCount()
{
    return int(GetInstanceIDMap()->size());
}

// Takes the first recorded message whose two numbers parse; the format's leading newline matches
// any whitespace, and a message matching only the first number can still overwrite unloaded.
bool ReadUnloadLine(int& unloaded, int& loadedNow)
{
    for (const CapturedMessage& message : ConsoleCapture::Messages())
    {
        if (std::sscanf(message.text.c_str(), "\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.",
                        &unloaded, &loadedNow) == 2)
            return true;
    }
    return false;
}
