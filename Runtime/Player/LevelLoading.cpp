// Level loading by name and index: level resolution, the loaded-level state and the keep-on-load list, and the
// main-thread integration of a loaded level for the three load modes. The lightmap merge of additive loads is in
// LevelLightmaps.cpp.
#include "Runtime/Player/LevelLoading.h"

#include <set>
#include <vector>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ScriptingHost.h"
#include "Runtime/Containers/CallbackArray.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameManagers/GameManagerLoading.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/ObjectDestruction.h"
#include "Runtime/GameObjects/SceneQueries.h"
#include "Runtime/GameObjects/Transform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Loading/LoadingHooks.h"
#include "Runtime/Loading/PreloadLevelOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
// The hide flag that keeps an object out of a level's destruction while it is set (and out of FindObjectsOfType).
const int kHideFlagDontDestroy = 4;

// The global callback lists run after a level load and after a level's objects were destroyed.
const int kLevelLoadedCallbacks = 0;
const int kLevelObjectsDestroyedCallbacks = 2;

// One process-wide record, main thread only.
struct LoadedLevelState
{
    // -1 means no build-settings level is recorded. That is the case before any load and after a
    // load of a streamed level by name, when loadedByName is set.
    int loadedLevelIndex = -1;
    // Instance IDs as MarkDontDestroyOnLoad pushed them. They can repeat, and they can include IDs
    // of objects that are gone; CollectKeptObjects prunes those lazily.
    std::vector<int> keepOnLoad;
    bool loadedByName = false;
    std::string loadedLevelName;
    // Set by GetLevelPaths when a name resolves to a stream. It moves to loadedLevelName only when
    // PostLoadLevel integrates a load with an index below 0.
    std::string pendingLevelName;
};

LoadedLevelState g_Level;
LevelLoadedCallback* g_LevelLoadedCallback = nullptr;

// Level 0's data file. It is both the path PostLoadFirstLevel finishes and the path it reports to
// the listener.
const char kMainDataFile[] = "mainData";

void NotifyLevelLoaded(int loadMode, int levelIndex, const std::string& levelPath)
{
    if (g_LevelLoadedCallback == nullptr)
        return;
    LevelLoadedInfo info;
    info.loadMode = loadMode;
    info.levelIndex = levelIndex;
    // An additive load reports an empty name, since the loaded-level state still describes the
    // running level.
    info.levelName = loadMode == PreloadLevelOperation::kLoadLevelAdditive ? std::string() : GetLoadedLevelName();
    info.levelPath = levelPath;
    g_LevelLoadedCallback(info);
}

// The persistent manager's end of a level file: every object of the queue is woken as read on the loading thread.
void FinishLevelFile(const std::string& levelPath, AwakeFromLoadQueue& queue)
{
    (void)levelPath;
    // Without a persistent manager, the queue is woken directly with the flags for
    // loaded-from-file and loaded-on-loading-thread.
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->AwakeQueueAfterThreadedLoad(queue);
    else
        queue.AwakeFromLoad(AwakeMode(kAwakeLoadedFromFile | kAwakeLoadedOnLoadingThread));
}

// The steps every load but the additive one ends with.
void AfterLevelManagersLoaded()
{
    // The order is fixed: the physics hook, then the delayed calls marked after-loading-completed,
    // then a reapplication of the quality settings.
    if (PlayerLoopFunction* physics = GetPlayerLoopSubsystemHooks().physicsAfterLevelLoad)
        physics();
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->Update(DelayedCallManager::kAfterLoadingCompleted);
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings(-1, false);
}

// The keep-on-load list without the objects that have gone, and the set of everything the rest reach.
void CollectKeptObjects(std::set<int>& kept)
{
    std::vector<int>& list = g_Level.keepOnLoad;
    // Removal swaps the last entry in, so the list order changes and i is not advanced. Example:
    // [5, 7, 9] with 7 gone becomes [5, 9], and 9 is checked at index 1.
    for (size_t i = 0; i < list.size();)
    {
        Object* object = Object::IDToPointer(list[i]);
        if (object == nullptr)
        {
            // The last entry moves into the gap and is looked at next.
            list[i] = list.back();
            list.pop_back();
            continue;
        }
        // Kept IDs go into a set, so objects reached from several kept roots are counted once.
        CollectAllReferences(*object, kept);
        ++i;
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Level resolution and state
// ---------------------------------------------------------------------------------------------------------------

bool IsStreamedLevelAvailable(const std::string& levelName)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->IsStreamLoaded(FormatString("BuildPlayer-%s", levelName.c_str()));
}

bool GetLevelPaths(const std::string& levelName, int levelIndex, std::string& levelPath, std::string& assetPath,
                   int& resolvedIndex)
{
    levelPath.clear();
    assetPath.clear();
    resolvedIndex = -1;
    int index = levelIndex;
    BuildSettings* settings = GetBuildSettingsPtr();
    // Index -1 tries a stream first. A streamed level sets pendingLevelName and leaves
    // resolvedIndex at -1, which later makes PostLoadLevel record the load by name.
    if (levelIndex == -1)
    {
        if (IsStreamedLevelAvailable(levelName))
        {
            levelPath = FormatString("BuildPlayer-%s", levelName.c_str());
            assetPath = FormatString("BuildPlayer-%s.sharedAssets", levelName.c_str());
            g_Level.pendingLevelName = levelName;
            return true;
        }
        // Whatever index the lookup by name gives, the load succeeds only if the build settings
        // name a non-empty data file that exists.
        index = settings != nullptr ? settings->GetLevelIndexByName(levelName) : -1;
    }
    const std::string dataFile = settings != nullptr ? settings->GetLevelFileName(index) : std::string();
    if (!dataFile.empty() && IsFileCreated(dataFile))
    {
        levelPath = dataFile;
        // For example, index 2 gives "sharedassets2.assets" next to its level file.
        assetPath = FormatString("sharedassets%d.assets", index);
        resolvedIndex = index;
        return true;
    }
    // The message carries the index that was tried, which is -1 when there are no build settings.
    ErrorString(FormatString("Level '%s' (%d) couldn't be loaded because it has not been added to the build "
                             "settings.\nTo add a level to the build settings use the menu File->Build Settings...",
                             levelName.c_str(), index));
    return false;
}

void MarkDontDestroyOnLoad(Object* object)
{
    g_Level.keepOnLoad.push_back(object != nullptr ? object->GetInstanceID() : 0);
}

int GetLoadedLevelIndex()
{
    return g_Level.loadedLevelIndex;
}

std::string GetLoadedLevelName()
{
    // A build-settings index takes precedence. The stored name is returned only for a load by
    // name.
    if (g_Level.loadedLevelIndex >= 0)
    {
        BuildSettings* settings = GetBuildSettingsPtr();
        return settings != nullptr ? settings->GetLevelName(g_Level.loadedLevelIndex) : std::string();
    }
    return g_Level.loadedByName ? g_Level.loadedLevelName : std::string();
}

bool IsLoadingLevel()
{
    PreloadManager* manager = GetPreloadManagerPtr();
    return manager != nullptr && manager->IsLoadingOrQueued();
}

void ResetLevelState(int levelIndex)
{
    g_Level.keepOnLoad.clear();
    g_Level.loadedLevelIndex = levelIndex;
    g_Level.loadedByName = false;
    g_Level.loadedLevelName.clear();
    g_Level.pendingLevelName.clear();
}

bool LoadLevelLikeScript(const std::string& levelName, int levelIndex, bool additive)
{
    // On failure GetLevelPaths has already logged, so the caller only sees false.
    PreloadLevelOperation* operation = CreateLevelLoadOperationForLevel(levelName, levelIndex, additive, true);
    if (operation == nullptr)
        return false;
    // The queue keeps its own reference; a script's synchronous load drops the one it was handed.
    operation->Release();
    return true;
}

void SetLevelLoadedCallback(LevelLoadedCallback* callback)
{
    g_LevelLoadedCallback = callback;
}

// ---------------------------------------------------------------------------------------------------------------
// Integration of a loaded level
// ---------------------------------------------------------------------------------------------------------------

void DestroyLevelObjects()
{
    const uint64_t start = GetMonotonicTicks();

    std::vector<int> gameObjects;
    // IDs are collected before anything is destroyed, so the destruction never changes the list
    // being walked.
    Object::FindInstanceIDsOfDerivedClass(ClassID(GameObject), &gameObjects, true);
    std::vector<int> level;
    level.reserve(gameObjects.size());
    for (int instanceID : gameObjects)
    {
        Object* object = Object::IDToPointer(instanceID);
        // Persistent objects and objects already carrying the don't-destroy flag stay; the kept
        // list reaches this check only through that flag.
        if (object != nullptr && !object->IsPersistent() && (object->GetHideFlags() & kHideFlagDontDestroy) == 0)
            level.push_back(instanceID);
    }
    // Roots first, so that each hierarchy goes in one piece; then whatever is left.
    for (int instanceID : level)
    {
        // The pointer is looked up again because destroying a root takes its children with it, so
        // later IDs may already be gone.
        GameObject* gameObject = static_cast<GameObject*>(Object::IDToPointer(instanceID));
        if (gameObject == nullptr)
            continue;
        Transform* transform = gameObject->QueryComponent<Transform>();
        if (transform == nullptr || transform->GetParent() == nullptr)
            DestroyObjectImmediate(gameObject);
    }
    // The second pass goes over every collected ID again, for objects with a parent that were not
    // destroyed together with a root.
    for (int instanceID : level)
        DestroyObjectImmediate(Object::IDToPointer(instanceID));

    // Level managers go after the game objects, and the objects-destroyed listeners run last.
    DestroyLevelGameManagers();
    GetGlobalCallbacks()[kLevelObjectsDestroyedCallbacks].Invoke();

    // Ticks become milliseconds: for example, 2,500,000 ns prints 2.500000.
    const double milliseconds = double(TicksToNanoseconds(GetMonotonicTicks() - start)) / 1000000.0;
    PrintConsole("UnloadTime: %f ms\n", milliseconds);
}

void CleanupAfterLevelLoad()
{
    // The asset unload also scans the managed heap, so assets that only scripts referenced can be
    // released too.
    UnloadUnusedAssets(kUnloadAssetsScanManagedHeap);
    const PlayerLoopSubsystemHooks& hooks = GetPlayerLoopSubsystemHooks();
    if (hooks.deleteTextLayoutCache != nullptr)
        hooks.deleteTextLayoutCache();
    if (hooks.releaseUnusedRenderTextures != nullptr)
        hooks.releaseUnusedRenderTextures();
    if (GfxDevice* device = GetGfxDevicePtr())
        device->InvalidateState();
    GetScriptingHost().CollectGarbage();
    if (hooks.updateParticlesAfterLevelLoad != nullptr)
        hooks.updateParticlesAfterLevelLoad();
    // Cleanup ends with the same physics, delayed-call and quality steps as a first-level load.
    AfterLevelManagersLoaded();
}

void PostLoadLevel(int levelIndex, const std::string& levelPath, AwakeFromLoadQueue& queue)
{
    const PlayerLoopSubsystemHooks& hooks = GetPlayerLoopSubsystemHooks();
    if (hooks.hideOnScreenKeyboard != nullptr)
        hooks.hideOnScreenKeyboard();

    // Kept objects wear the don't-destroy flag while the old level goes; objects that wore it already keep it.
    std::set<int> kept;
    CollectKeptObjects(kept);
    std::vector<int> flagged;
    // Only objects that lacked the flag are recorded. Restoring afterwards therefore never clears
    // a flag that the object carried on its own.
    for (int instanceID : kept)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr || (object->GetHideFlags() & kHideFlagDontDestroy) != 0)
            continue;
        flagged.push_back(instanceID);
        object->SetHideFlags(object->GetHideFlags() | kHideFlagDontDestroy);
    }

    if (IAudio* audio = GetIAudio())
        audio->PauseVideoTextures();
    // Runs after the flags are set, so kept objects and everything they reach survive the
    // destruction.
    DestroyLevelObjects();

    // Each flag is cleared only on objects that survived, so kept objects end up as they were.
    for (int instanceID : flagged)
    {
        if (Object* object = Object::IDToPointer(instanceID))
            object->SetHideFlags(object->GetHideFlags() & ~kHideFlagDontDestroy);
    }

    // The state is set before the new objects wake, so GetLoadedLevelIndex and GetLoadedLevelName
    // already describe the new level during OnLevelWasLoaded and the listener call.
    g_Level.loadedLevelIndex = levelIndex;
    g_Level.loadedByName = false;
    if (levelIndex < 0)
    {
        g_Level.loadedByName = true;
        g_Level.loadedLevelName = g_Level.pendingLevelName;
        g_Level.pendingLevelName.clear();
    }

    // Registration, manager collection, awaking and cleanup come before the level-loaded message,
    // so scripts receive it with the level complete.
    queue.RegisterLoadedObjects();
    CollectLevelGameManagers(queue);
    FinishLevelFile(levelPath, queue);
    CleanupAfterLevelLoad();

    SendMessageToAllGameObjects(kOnLevelWasLoaded, kMessageParamInt, levelIndex);
    GetGlobalCallbacks()[kLevelLoadedCallbacks].Invoke();
    if (TimeManager* time = GetTimeManagerPtr())
        time->NotifyLevelLoaded();
    NotifyLevelLoaded(PreloadLevelOperation::kLoadLevel, levelIndex, levelPath);
}

void PostLoadLevelAdditive(const std::string& levelPath, AwakeFromLoadQueue& queue)
{
    // An additive load destroys nothing, collects no managers and runs no cleanup. The lightmap
    // merge comes after awaking, when the loaded settings are live objects.
    queue.RegisterLoadedObjects();
    FinishLevelFile(levelPath, queue);
    MergeAdditiveLevelLightmaps(queue);
    NotifyLevelLoaded(PreloadLevelOperation::kLoadLevelAdditive, -1, levelPath);
}

void PostLoadFirstLevel(AwakeFromLoadQueue& queue)
{
    // The first level replaces only the managers; no level objects are destroyed. It reports
    // whichever index the state holds, as ResetLevelState set it.
    DestroyLevelGameManagers();
    queue.RegisterLoadedObjects();
    CollectLevelGameManagers(queue);
    FinishLevelFile(kMainDataFile, queue);
    AfterLevelManagersLoaded();
    NotifyLevelLoaded(PreloadLevelOperation::kLoadFirstLevel, g_Level.loadedLevelIndex, kMainDataFile);
}

void WaitBriefly()
{
    // 0.02 s is 20 ms per pause.
    Thread::Sleep(0.02);
}

void InstallLevelIntegration()
{
    // Fields not set here keep their defaults.
    LevelIntegrationFunctions functions;
    functions.postLoadLevel = &PostLoadLevel;
    functions.postLoadLevelAdditive = &PostLoadLevelAdditive;
    functions.postLoadFirstLevel = &PostLoadFirstLevel;
    functions.getLevelPaths = &GetLevelPaths;
    SetLevelIntegrationFunctions(functions);
}
