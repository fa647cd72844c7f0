// Start-up registration of the resource classes.
#include "Runtime/Resources/ResourceClasses.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Resources/ResourceManager.h"

void RegisterResourceClasses()
{
    // Only the class-registration callback is supplied; the other three callback slots stay null.
    RegisterClassCallbacks(ClassID(ResourceManager), &ResourceManager::RegisterClass, nullptr, nullptr, nullptr);
}
