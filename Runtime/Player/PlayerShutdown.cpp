// The quit sequence, the orderly shut-down and the engine's clean-up with its object passes.
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ScriptingHost.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/GameManagers/GameManager.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/ObjectDestruction.h"
#include "Runtime/GameObjects/SceneQueries.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PlayerState.h"
#include "Runtime/Settings/CursorManager.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/iPhone/PlayerPrefs.h"

namespace
{
// Objects that wear this hide flag survive the first pass of each kind.
const int kHideFlagDontDestroy = 4;

inline void CallHook(PlayerLoopFunction* function)
{
    if (function != nullptr)
        function();
}

// The instance IDs of every loaded object of the class (or derived), in ascending order, collected before a pass
// changes anything.
std::vector<int> CollectInstanceIDs(int classID)
{
    std::vector<int> instanceIDs;
    Object::FindInstanceIDsOfDerivedClass(classID, &instanceIDs, true);
    return instanceIDs;
}

// Game objects of the scene, destroyed with their components and children. `skipHidden` leaves out the ones that
// wear the don't-destroy flag.
void DestroySceneGameObjects(bool skipHidden)
{
    for (int instanceID : CollectInstanceIDs(ClassID(GameObject)))
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr || object->IsPersistent())
            continue;
        if (skipHidden && (object->GetHideFlags() & kHideFlagDontDestroy) != 0)
            continue;
        DestroyObjectImmediate(object, true);
    }
}

// Every object that is not a game manager, deleted outright (no messages).
void DeleteObjectsOutright(bool skipHidden, bool skipManagers)
{
    for (int instanceID : CollectInstanceIDs(ClassID(Object)))
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr)
            continue;
        if (skipManagers && object->IsDerivedFrom(ClassID(GameManager)))
            continue;
        if (skipHidden && (object->GetHideFlags() & kHideFlagDontDestroy) != 0)
            continue;
        DeleteObjectInternal(object);
    }
}

// The managers of the context from the last entry down to entry 1; the player settings (entry 0) stay for the
// last pass.
void DeleteContextManagers()
{
    PersistentManager* persistentManager = GetPersistentManagerPtr();
    for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerPtrFromContext(slot);
        if (manager == nullptr)
            continue;
        if (persistentManager != nullptr)
            persistentManager->DetachObjectFromFile(manager->GetInstanceID(), 1);
        SetManagerPtrInContext(slot, nullptr);
        DeleteObjectInternal(manager);
    }
}
} // namespace

void HandleApplicationQuit()
{
    if (GetPlayerSettingsPtr() == nullptr)
        return;
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(true);
    SendMessageToAllGameObjects(kOnApplicationQuit, kMessageParamNone, 0);
    if (IAudio* audio = GetIAudio())
        audio->StopVideoTextures();
    const int networkSlots[] = {ManagerContext::kNetworkManager, ManagerContext::kMasterServerInterface};
    for (int slot : networkSlots)
    {
        if (Object* manager = GetManagerPtrFromContextOfClass(slot, ClassID(GameManager)))
            static_cast<GameManager*>(manager)->NetworkReset();
    }
    ResetCursorState();
    StopPreloadManager();
}

void ShutdownPlayer()
{
    SetPlayerPauseDirectly(kPlayerPaused);
    HandleApplicationQuit();
    DeletePreloadManager();
    PlayerPrefs::Sync();
    const PlayerLoopSubsystemHooks& hooks = GetPlayerLoopSubsystemHooks();
    CallHook(hooks.clearTouchSlots);
    CleanupEngine();
    GetScriptingHost().CleanupScriptingRuntime();
    CleanupPersistentManager();
    CallHook(hooks.releaseHardwareStatistics);
}

void DestroyAllObjects()
{
    const PlayerLoopSubsystemHooks& hooks = GetPlayerLoopSubsystemHooks();
    DestroySceneGameObjects(true);
    DestroySceneGameObjects(false);

    LockObjectCreation();
    CallHook(hooks.deleteTextLayoutCache);
    CallHook(hooks.releaseAllRenderTextures);
    DeleteObjectsOutright(true, true);
    DeleteObjectsOutright(false, true);
    DeleteContextManagers();
    DeleteObjectsOutright(false, false);
    CallHook(hooks.cleanupMaterials);
    CallHook(hooks.waitForScreenshotWriter);
    UnlockObjectCreation();
}

void CleanupEngine()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->FinishRendering();
    const PlayerLoopSubsystemHooks& hooks = GetPlayerLoopSubsystemHooks();
    CallHook(hooks.deleteTextLayoutCache);
    DestroyAllObjects();

    DestroyMessageHandler();
    CallCleanupClassCallbacks();
    CallHook(hooks.cleanupShaderSystem);
    CallHook(hooks.destroyEngineServices);
    DestroyJobScheduler();
    CursorManager::Cleanup();
    MarkEngineGraphicsCleanedUp();
}
