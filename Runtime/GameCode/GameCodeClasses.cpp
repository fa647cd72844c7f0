// Start-up registration of the player-loop service classes.
#include "Runtime/GameCode/GameCodeClasses.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"

void RegisterGameCodeClasses()
{
    // Only Behaviour gets initialise and clean-up callbacks, and these bracket the life of the
    // behaviour managers. The manager instance goes into the context through
    // SetManagerPtrInContext.
    RegisterClassCallbacks(ClassID(Behaviour), &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr,
                           &Behaviour::CleanupClass);
    RegisterClassCallbacks(ClassID(DelayedCallManager), &DelayedCallManager::RegisterClass, nullptr, nullptr,
                           nullptr);
}
