// The loading queue's hooks into subsystems built elsewhere; all empty until installed.
#include "Runtime/Loading/LoadingHooks.h"

#include <atomic>

namespace
{
LevelIntegrationFunctions gLevelIntegration;
PendingTextureUploadsFunction* gPendingTextureUploads = nullptr;
// Read by the loading thread as well.
std::atomic<SubstanceSystem*> gSubstanceSystem{nullptr};
} // namespace

const LevelIntegrationFunctions& GetLevelIntegrationFunctions()
{
    return gLevelIntegration;
}

void SetLevelIntegrationFunctions(const LevelIntegrationFunctions& functions)
{
    gLevelIntegration = functions;
}

void SetPendingTextureUploadsFunction(PendingTextureUploadsFunction* function)
{
    gPendingTextureUploads = function;
}

void IntegratePendingTextureUploads()
{
    if (gPendingTextureUploads != nullptr)
        gPendingTextureUploads();
}

SubstanceSystem* GetSubstanceSystem()
{
    return gSubstanceSystem.load(std::memory_order_acquire);
}

void SetSubstanceSystem(SubstanceSystem* system)
{
    gSubstanceSystem.store(system, std::memory_order_release);
}
