// The loading tests' asset, integration recorder and fixture.
#include "Runtime/Loading/Tests/LoadingTestSupport.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Files/File.h"
#include "Runtime/Loading/LoadingHooks.h"
#include "Runtime/Loading/PreloadData.h"
#include "Runtime/Loading/PreloadLevelOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tools/DataBuilder/DataBuilder.h"

// Implements LoadTestAsset's serialization and wake hooks, the recorder installed in place of the
// level integration steps, and the LoadingTest fixture's setup and helpers. The asset serializes
// its base fields and then m_Ref. Its main-thread wake sleeps for the shared delay and then
// appends its name to the shared wake order, while its loading-thread wake notes whether the
// preload manager reports the current thread as its own. InstallIntegrationRecorder clears the
// recorder's shared state and registers four functions: three post-load steps, which record the
// call, run the optional hook, then register and wake the queued objects, and a resolver that
// answers from LevelPathTable(). All shared state lives in function-local statics that persist
// across tests, so SetUp resets them and TearDown unregisters the functions.
IMPLEMENT_CLASS(LoadTestAsset)
IMPLEMENT_OBJECT_SERIALIZE(LoadTestAsset)

template<class TransferFunction>
void LoadTestAsset::Transfer(TransferFunction& transfer)
{
    // The base fields are transferred first, so a serialized asset holds the base's data before
    // m_Ref.
    Super::Transfer(transfer);
    TRANSFER(m_Ref);
}

void LoadTestAsset::AwakeAfterLoad(AwakeMode mode)
{
    // The delay is one static shared by every instance and stays 0 unless a test sets it; SetUp
    // and TearDown both reset it.
    if (AwakeDelaySeconds() > 0.0)
        Thread::Sleep(AwakeDelaySeconds());
    // Each wake appends another entry, so an asset woken twice shows two modes.
    awakeModes.push_back(int(mode));
    WakeOrder().push_back(GetName());
}

void LoadTestAsset::AwakeAfterLoadOnLoadingThread()
{
    const PreloadManager* manager = GetPreloadManagerPtr();
    // This is false both on another thread and when no preload manager exists at all.
    readOnLoadingQueueThread = manager != nullptr && manager->IsLoadingThread();
}

std::vector<std::string>& LoadTestAsset::WakeOrder()
{
    static std::vector<std::string> order;
    return order;
}

double& LoadTestAsset::AwakeDelaySeconds()
{
    static double seconds = 0.0;
    return seconds;
}

namespace
{
// Buckets are walked in index order, so classIDs lists every object of bucket 0 before any object
// of bucket 1, whatever order they arrived in.
void Record(int loadMode, int levelIndex, const std::string& levelPath, AwakeFromLoadQueue& queue)
{
    IntegrationCall call;
    call.loadMode = loadMode;
    call.levelIndex = levelIndex;
    call.levelPath = levelPath;
    for (int bucket = 0; bucket < AwakeFromLoadQueue::kMaxQueues; ++bucket)
    {
        for (const AwakeFromLoadQueue::Item& item : queue.GetBucket(bucket))
            call.classIDs.push_back(item.classID);
    }
    call.onMainThread = CurrentThreadIsMainThread();
    IntegrationCalls().push_back(call);
    // The hook runs before registration and waking, so it sees the queue exactly as it was handed
    // over and can still change it.
    if (IntegrationHook())
        IntegrationHook()(queue);
    queue.RegisterLoadedObjects();
    // All queued objects are registered before any is woken; the mode carries both flags, which
    // LoadTestAsset records in awakeModes.
    queue.AwakeFromLoad(AwakeMode(kAwakeLoadedFromFile | kAwakeLoadedOnLoadingThread));
}

void RecordPostLoadLevel(int levelIndex, const std::string& levelPath, AwakeFromLoadQueue& queue)
{
    Record(PreloadLevelOperation::kLoadLevel, levelIndex, levelPath, queue);
}

void RecordPostLoadLevelAdditive(const std::string& levelPath, AwakeFromLoadQueue& queue)
{
    // Additive loads carry no index, so -1 is recorded.
    Record(PreloadLevelOperation::kLoadLevelAdditive, -1, levelPath, queue);
}

void RecordPostLoadFirstLevel(AwakeFromLoadQueue& queue)
{
    // A first-level load has neither an index nor a path.
    Record(PreloadLevelOperation::kLoadFirstLevel, -1, std::string(), queue);
}

// An index of -1 selects by name; any other index selects by index alone and ignores the name. The
// first matching entry wins, and resolvedIndex comes from the entry, so a lookup of "menu" with -1
// against {menu, ..., 2} yields 2.
bool ResolveFromTable(const std::string& levelName, int levelIndex, std::string& levelPath, std::string& assetPath,
                      int& resolvedIndex)
{
    for (const LevelPaths& entry : LevelPathTable())
    {
        if ((levelIndex == -1 && entry.name == levelName) || (levelIndex != -1 && entry.index == levelIndex))
        {
            levelPath = entry.levelPath;
            assetPath = entry.assetPath;
            resolvedIndex = entry.index;
            return true;
        }
    }
    // No match leaves every output untouched and reports -1 as the index when looking up by name.
    ErrorString(FormatString("Level '%s' (%d) couldn't be loaded because it has not been added to the build "
                             "settings.",
                             levelName.c_str(), levelIndex));
    return false;
}
} // namespace

// Clearing first makes every install start with no calls, no hook and an empty table.
void InstallIntegrationRecorder()
{
    IntegrationCalls().clear();
    IntegrationHook() = nullptr;
    LevelPathTable().clear();
    LevelIntegrationFunctions functions;
    functions.postLoadLevel = &RecordPostLoadLevel;
    functions.postLoadLevelAdditive = &RecordPostLoadLevelAdditive;
    functions.postLoadFirstLevel = &RecordPostLoadFirstLevel;
    functions.getLevelPaths = &ResolveFromTable;
    SetLevelIntegrationFunctions(functions);
}

std::vector<IntegrationCall>& IntegrationCalls()
{
    static std::vector<IntegrationCall> calls;
    return calls;
}

std::function<void(AwakeFromLoadQueue&)>& IntegrationHook()
{
    static std::function<void(AwakeFromLoadQueue&)> hook;
    return hook;
}

std::vector<LevelPaths>& LevelPathTable()
{
    static std::vector<LevelPaths> table;
    return table;
}

void LoadingTest::RegisterMoreManagerClasses()
{
    PreloadData::RegisterClass();
    LoadTestAsset::RegisterClass();
}

void LoadingTest::SetUp()
{
    ManagerFileTest::SetUp();
    LoadTestAsset::WakeOrder().clear();
    LoadTestAsset::AwakeDelaySeconds() = 0.0;
    InstallIntegrationRecorder();
}

void LoadingTest::TearDown()
{
    DeletePreloadManager();
    // A default-constructed set of functions unregisters the recorder. The call log and the table
    // are only cleared by the next install.
    SetLevelIntegrationFunctions(LevelIntegrationFunctions());
    IntegrationHook() = nullptr;
    LoadTestAsset::AwakeDelaySeconds() = 0.0;
    ManagerFileTest::TearDown();
}

void LoadingTest::BuildFile(const std::string& name, const std::string& description)
{
    dynamic_array<uint8_t> image;
    // A failed ASSERT returns only from this helper, not from the calling test. The message is the
    // first captured console line.
    ASSERT_TRUE(BuildSerializedFileFromText(description, name + ".json", image)) << ConsoleCapture::First();
    ASSERT_TRUE(WriteBytesToFile(image.data(), image.size(), Path(name)));
}

// Searches every live LoadTestAsset and returns the first name match, so duplicate names give
// whichever one the search lists first.
LoadTestAsset* LoadingTest::FindAsset(const std::string& name)
{
    std::vector<LoadTestAsset*> assets;
    Object::FindObjectsOfType(assets);
    for (LoadTestAsset* asset : assets)
    {
        if (name == asset->GetName())
            return asset;
    }
    return nullptr;
}

int LoadingTest::CountObjects(int classID)
{
    return Object::FindObjectsOfDerivedClass(classID, nullptr, false);
}
