// PreloadLevelOperation: the loading-thread half of a level load (preload list, shared assets, level file) and its
// main-thread half (the player loop's integration step for the load mode).
#include "Runtime/Loading/PreloadLevelOperation.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Loading/LoadingHooks.h"
#include "Runtime/Loading/PreloadData.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/SerializedFile/SerializedFile.h"

namespace
{
// The preload data of a level's shared-asset file is always its object with local ID 1.
const int kPreloadDataPathID = 1;
} // namespace

PreloadLevelOperation::PreloadLevelOperation(const std::string& levelPath, const std::string& assetPath,
                                             int levelIndex, int loadMode, bool mustCompleteNextFrame)
    : m_LevelIndex(levelIndex),
      m_LevelPath(levelPath),
      m_AssetPath(assetPath),
      m_LoadMode(loadMode),
      m_MustCompleteNextFrame(mustCompleteNextFrame)
{
}

PreloadLevelOperation::~PreloadLevelOperation() = default;

bool PreloadLevelOperation::IsDone()
{
    return m_Done.load(std::memory_order_acquire);
}

float PreloadLevelOperation::GetProgress()
{
    float progress;
    __atomic_load(&m_Progress, &progress, __ATOMIC_ACQUIRE);
    return progress;
}

void PreloadLevelOperation::SetProgress(float progress)
{
    __atomic_store(&m_Progress, &progress, __ATOMIC_RELEASE);
}

int PreloadLevelOperation::GetPriority()
{
    return m_Priority.load(std::memory_order_relaxed);
}

void PreloadLevelOperation::SetPriority(int priority)
{
    m_Priority.store(priority, std::memory_order_relaxed);
}

bool PreloadLevelOperation::GetAllowSceneActivation()
{
    return m_AllowSceneActivation.load(std::memory_order_relaxed);
}

void PreloadLevelOperation::SetAllowSceneActivation(bool allow)
{
    m_AllowSceneActivation.store(allow, std::memory_order_relaxed);
}

void PreloadLevelOperation::ReadPreloadList(PersistentManager& manager)
{
    const int instanceID = manager.GetInstanceIDFromPathAndFileID(m_AssetPath, kPreloadDataPathID);
    Object* object = Object::LookupObjectByInstanceIDLocked(instanceID);
    if (object == nullptr)
        object = manager.ReadObjectOnLoadingThread(instanceID);
    // A file without one (missing, unreadable, or another class at ID 1) leaves the list empty: the level itself
    // still loads.
    if (object == nullptr || !object->IsDerivedFrom(ClassID(PreloadData)))
        return;
    const std::vector<PPtr<Object>>& assets = static_cast<PreloadData*>(object)->m_Assets;
    m_PreloadList.reserve(assets.size());
    for (const PPtr<Object>& asset : assets)
        m_PreloadList.push_back(asset.GetInstanceID());
}

void PreloadLevelOperation::ListLevelObjects(PersistentManager& manager, std::vector<int32_t>& pathIDs)
{
    manager.Lock();
    SerializedFile* file = manager.GetSerializedFile(m_LevelPath);
    if (file == nullptr)
    {
        manager.Unlock();
        ErrorString(
            FormatString("The level file '%s' could not be opened; the level loads empty", m_LevelPath.c_str()));
        return;
    }
    std::vector<int32_t> all;
    file->GetAllFileIDs(all);
    pathIDs.reserve(all.size());
    for (int32_t pathID : all)
    {
        const int classID = file->GetClassID(pathID);
        // The global managers were read from "mainData" at start-up and live for the whole run.
        if (Object::ClassDerivesFrom(classID, ClassID(GlobalGameManager)))
            continue;
        // An added level keeps the running level's managers; only its lightmaps are merged into them.
        if (m_LoadMode == kLoadLevelAdditive && Object::ClassDerivesFrom(classID, ClassID(LevelGameManager)) &&
            classID != ClassID(LightmapSettings))
            continue;
        pathIDs.push_back(pathID);
    }
    manager.Unlock();
}

void PreloadLevelOperation::Perform()
{
    SubstanceSystem* substances = GetSubstanceSystem();
    if (substances != nullptr)
        substances->IncrementLoadCount();

    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
    {
        ErrorString("A level load was performed without a persistent manager");
        SetProgress(kMaxLoadingThreadProgress);
        return;
    }

    if (!m_AssetPath.empty())
        ReadPreloadList(*manager);
    std::vector<int32_t> levelPathIDs;
    if (!m_LevelPath.empty())
        ListLevelObjects(*manager, levelPathIDs);

    LoadProgress progress(&m_Progress, kMaxLoadingThreadProgress, float(m_PreloadList.size() + levelPathIDs.size()));
    if (!m_PreloadList.empty())
        manager->LoadObjectsThreaded(m_PreloadList.data(), int(m_PreloadList.size()), &progress);
    // Every object of the shared-asset file; the file's count joins the progress total as the load starts.
    if (!m_AssetPath.empty())
        manager->LoadFileCompletelyThreaded(m_AssetPath, nullptr, nullptr, -1, false, &progress);
    // The assets are woken on the main thread a budget per frame; the level's objects go to this operation.
    manager->AllowIntegrationAndWait();

    if (!m_LevelPath.empty())
    {
        manager->Lock();
        if (!levelPathIDs.empty())
        {
            // Scene objects get a contiguous instance-ID range and no file identity.
            std::vector<int> instanceIDs;
            manager->LoadFileCompletelyThreaded(m_LevelPath, levelPathIDs.data(), &instanceIDs,
                                                int(levelPathIDs.size()), true, &progress);
        }
        manager->ExtractAwakeFromLoadQueue(m_AwakeQueue);
        manager->Unlock();
    }

    if (substances != nullptr)
        substances->WaitForLoadingJobs(&progress);
    SetProgress(kMaxLoadingThreadProgress);

    // Without a level file there is no main-thread step to finish the operation: it is done here, or whoever
    // waits for it would wait for ever.
    if (!HasIntegrateMainThread())
        Finish();
}

void PreloadLevelOperation::Finish()
{
    std::vector<int32_t>().swap(m_PreloadList);
    m_AwakeQueue.Clear();
    SetProgress(1.0f);
    m_Done.store(true, std::memory_order_release);
}

void PreloadLevelOperation::IntegrateMainThread()
{
    IntegratePendingTextureUploads();

    const LevelIntegrationFunctions& integration = GetLevelIntegrationFunctions();
    bool integrated = false;
    switch (m_LoadMode)
    {
    case kLoadLevel:
        if (integration.postLoadLevel != nullptr)
        {
            integration.postLoadLevel(m_LevelIndex, m_LevelPath, m_AwakeQueue);
            integrated = true;
        }
        break;
    case kLoadLevelAdditive:
        if (integration.postLoadLevelAdditive != nullptr)
        {
            integration.postLoadLevelAdditive(m_LevelPath, m_AwakeQueue);
            integrated = true;
        }
        break;
    case kLoadFirstLevel:
        if (integration.postLoadFirstLevel != nullptr)
        {
            integration.postLoadFirstLevel(m_AwakeQueue);
            integrated = true;
        }
        break;
    default:
        break;
    }
    // The queue owns nothing and its objects are in no table yet: without an integration step they are entered
    // and woken as plain loaded objects rather than lost.
    if (!integrated)
    {
        m_AwakeQueue.RegisterLoadedObjects();
        m_AwakeQueue.AwakeFromLoad(AwakeMode(kAwakeLoadedFromFile | kAwakeLoadedOnLoadingThread));
    }

    Finish();
}
