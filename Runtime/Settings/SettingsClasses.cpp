/*
 * Registers the class callbacks of the three settings managers; only PlayerSettings supplies
 * initialize and post-initialize callbacks, while the build and quality settings pass null for
 * every callback after their registration one.
 */
#include "Runtime/Settings/SettingsClasses.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"

void RegisterSettingsClasses()
{
    RegisterClassCallbacks(ClassID(BuildSettings), &BuildSettings::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(PlayerSettings), &PlayerSettings::RegisterClass, &PlayerSettings::InitializeClass,
                           &PlayerSettings::PostInitializeClass, nullptr);
    RegisterClassCallbacks(ClassID(QualitySettings), &QualitySettings::RegisterClass, nullptr, nullptr, nullptr);
}
