// The builder knows classes only through the engine's class registry, filled by the same registration list the
// player's engine start uses; nothing here is about single classes.
#include "Tools/DataBuilder/BuilderClasses.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Player/EngineClasses.h"

void RegisterDataBuilderClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    InitializeObjectCore();
    RegisterEngineClasses();
    InitializeAllClasses();
    CallInitializeClassCallbacks();
}
