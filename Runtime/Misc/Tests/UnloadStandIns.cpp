// The stand-ins' serialization and registration.
#include "Runtime/Misc/Tests/UnloadStandIns.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Testing/StandInClass.h"

namespace unloadtest
{
// Each class serializes exactly its reference fields, which is what the unloader's reference pass
// reads; Texture2D and MonoScript transfer theirs too, so only the leaf rule keeps them from
// counting.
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
    // The base part first, then m_Ref.
    Super::Transfer(transfer);
    TRANSFER(m_Ref);
    // Only in the PPtr remap pass, the one that gathers references, is m_Ref dereferenced, which
    // loads its object if it is not loaded; every other transfer leaves it alone.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        m_Ref.Dereference();
}
} // namespace unloadtest

// Each class gets only its RegisterClass callback; MonoScript's is reached through the ScriptAsset
// name.
void RegisterUnloadStandIns()
{
    using namespace unloadtest;
    RegisterClassCallbacks(ClassID(Material), &Material::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(Texture2D), &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(MonoScript), &ScriptAsset::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(MeshRenderer), &MeshRenderer::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(MonoBehaviour), &MonoBehaviour::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(LoadingAsset), &LoadingAsset::RegisterClass, nullptr, nullptr, nullptr);
}
