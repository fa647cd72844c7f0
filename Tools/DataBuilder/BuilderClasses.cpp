// The builder knows classes only through the engine's class registry. Each area that has classes registers them
// with one call here (the same call the player makes); nothing here is about single classes.
#include "Tools/DataBuilder/BuilderClasses.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GameManagers/GameManagerClasses.h"
#include "Runtime/GameCode/GameCodeClasses.h"
#include "Runtime/GameObjects/GameObjectClasses.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Loading/LoadingClasses.h"
#include "Runtime/Resources/ResourceClasses.h"
#include "Runtime/Settings/SettingsClasses.h"
#include "Runtime/Time/TimeManager.h"

void RegisterDataBuilderClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    InitializeObjectCore();
    RegisterGameObjectClasses();
    RegisterGameManagerClasses();
    RegisterResourceClasses();
    RegisterTimeManagerClasses();
    RegisterGameCodeClasses();
    RegisterInputClasses();
    RegisterSettingsClasses();
    RegisterLoadingClasses();
    InitializeAllClasses();
    CallInitializeClassCallbacks();
}
