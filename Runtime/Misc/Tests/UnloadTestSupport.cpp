// Stand-ins, fixture and report reading of the asset-unloading tests.
#include "Runtime/Misc/Tests/UnloadTestSupport.h"

#include <cstdio>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameObjects/GameObjectClasses.h"
#include "Runtime/Resources/ResourceClasses.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Testing/ObjectCoreSetup.h"
#include "Runtime/Testing/SceneObjects.h"
#include "Runtime/Testing/StandInClass.h"

namespace unloadtest
{
IMPLEMENT_STAND_IN_CLASS(Material, TRANSFER(m_Refs);)
IMPLEMENT_STAND_IN_CLASS(Texture2D, TRANSFER(m_Refs);)
IMPLEMENT_STAND_IN_CLASS(MonoScript, TRANSFER(m_Refs);)
IMPLEMENT_STAND_IN_CLASS(MeshRenderer, TRANSFER(m_Materials);)
IMPLEMENT_STAND_IN_CLASS(MonoBehaviour, TRANSFER(m_Script); TRANSFER(m_Refs);)

IMPLEMENT_CLASS(LoadingAsset)
IMPLEMENT_OBJECT_SERIALIZE(LoadingAsset)

template<class TransferFunction>
void LoadingAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Ref);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        m_Ref.Dereference();
}
} // namespace unloadtest

using namespace unloadtest;

void UnloadTest::RegisterMoreClasses()
{
    ResetManagerContext();
    RegisterGameObjectClasses();
    RegisterResourceClasses();
    RegisterClassCallbacks(ClassID(Material), &Material::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(Texture2D), &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(MonoScript), &ScriptAsset::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(MeshRenderer), &MeshRenderer::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(MonoBehaviour), &MonoBehaviour::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(LoadingAsset), &LoadingAsset::RegisterClass, nullptr, nullptr, nullptr);
    InitializeClassesAndMessages();
}

void UnloadTest::SetUp()
{
    PersistenceTest::SetUp();
    GetManagerContext().InitializeClassIDs();
    m_Host = std::make_unique<FakeScriptingHost>();
    SetScriptingHost(m_Host.get());
}

void UnloadTest::TearDown()
{
    SetScriptingHost(nullptr);
    m_Host.reset();
    ResetManagerContext();
    DestroyAllObjects();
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

int UnloadTest::LoadedCount()
{
    return int(GetInstanceIDMap()->size());
}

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
