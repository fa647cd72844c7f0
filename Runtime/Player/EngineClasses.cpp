// The engine's class registrations, area by area.
#include "Runtime/Player/EngineClasses.h"

#include "Runtime/GameCode/GameCodeClasses.h"
#include "Runtime/GameManagers/GameManagerClasses.h"
#include "Runtime/GameObjects/GameObjectClasses.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Loading/LoadingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Resources/ResourceClasses.h"
#include "Runtime/Settings/SettingsClasses.h"
#include "Runtime/Time/TimeManager.h"

void RegisterEngineClasses()
{
    // Areas in the order their first class appears in the engine's registration list: scene graph (GameObject),
    // managers (LevelGameManager), behaviours (Behaviour), loading (PreloadData), time, input, rendering
    // (GraphicsSettings), settings (QualitySettings), resources (ResourceManager),
    // scripting (MonoManager). The registry runs the callbacks
    // in class-ID order whatever this order is.
    RegisterGameObjectClasses();
    RegisterGameManagerClasses();
    RegisterGameCodeClasses();
    RegisterLoadingClasses();
    RegisterTimeManagerClasses();
    RegisterInputClasses();
    RegisterRenderingClasses();
    RegisterSettingsClasses();
    RegisterResourceClasses();
    RegisterMonoClasses();
}
