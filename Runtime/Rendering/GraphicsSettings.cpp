// GraphicsSettings: the always-included shader list and its serialized form.
#include "Runtime/Rendering/GraphicsSettings.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

IMPLEMENT_CLASS(GraphicsSettings)
IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_AlwaysIncludedShaders);
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    return static_cast<GraphicsSettings*>(
        GetManagerPtrFromContextOfClass(ManagerContext::kGraphicsSettings, ClassID(GraphicsSettings)));
}

void RegisterRenderingClasses()
{
    // The render manager's start and end belong to this class's initialise and clean-up steps; there is no render
    // manager yet, so only the registration is handed over.
    RegisterClassCallbacks(ClassID(GraphicsSettings), &GraphicsSettings::RegisterClass, nullptr, nullptr, nullptr);
}
