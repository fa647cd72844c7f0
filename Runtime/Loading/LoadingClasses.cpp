/*
 * Registers PreloadData with the class registry, giving only its RegisterClass callback.
 */
#include "Runtime/Loading/LoadingClasses.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Loading/PreloadData.h"

void RegisterLoadingClasses()
{
    RegisterClassCallbacks(ClassID(PreloadData), &PreloadData::RegisterClass, nullptr, nullptr, nullptr);
}
