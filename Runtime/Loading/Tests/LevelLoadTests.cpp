// Level loads through the loading queue with its real thread, on files made by the data builder: the first scene
// in a blocking wait, a level over several frames, additive loads, held-back activation, missing or damaged
// shared-asset files, level resolution, and the texture and procedural-texture hooks.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "Runtime/Files/File.h"
#include "Runtime/GameManagers/Tests/ManagerStandIns.h"
#include "Runtime/Loading/LoadingHooks.h"
#include "Runtime/Loading/PreloadLevelOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Persistence/PersistentManager.h"

using namespace managertest;

namespace
{
// One asset at path ID 7, reached only from the shared assets' preload list, so its wake-up shows
// a cross-file preload entry being followed.
const char* const kResources = R"({"objects": [
  {"class": "LoadTestAsset", "name": "extra", "pathID": 7, "fields": {"m_Name": "extra"}}
]})";

// PreloadData at local ID 1 lists one asset of the file and one of another file.
const char* const kSharedAssets = R"({
  "externals": [{"path": "resources.assets"}],
  "objects": [
    {"class": "PreloadData", "name": "preload",
     "fields": {"m_Assets": ["shared2", {"file": "resources.assets", "pathID": 7}]}},
    {"class": "LoadTestAsset", "name": "shared2", "fields": {"m_Name": "shared2"}},
    {"class": "LoadTestAsset", "name": "shared3", "fields": {"m_Name": "shared3"}}
  ]})";

// Two level managers, a global manager (never read from a level) and two scene objects, one referring into the
// shared assets.
const char* const kLevel = R"({
  "externals": [{"path": "sharedassets1.assets"}],
  "objects": [
    {"class": "RenderSettings", "fields": {"m_Setting": 1}},
    {"class": "PlayerSettings", "fields": {"m_Setting": 2}},
    {"class": "LightmapSettings", "fields": {"m_Setting": 3}},
    {"class": "LoadTestAsset", "name": "levelA",
     "fields": {"m_Name": "levelA", "m_Ref": {"file": "sharedassets1.assets", "pathID": 3}}},
    {"class": "LoadTestAsset", "name": "levelB", "fields": {"m_Name": "levelB", "m_Ref": "levelA"}}
  ]})";

// Each test starts from three built files chained by references: the level refers into the shared
// assets, whose preload list refers into the resources file. The console is cleared after building
// so that only the test's own messages meet the empty-console checks.
class LevelLoadTest : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        BuildFile("resources.assets", kResources);
        BuildFile("sharedassets1.assets", kSharedAssets);
        BuildFile("level1", kLevel);
        ConsoleCapture::Clear();
    }

    // Runs frames (UpdatePreloading, then a short pause) until the operation is done; false after many.
    template<class EachFrame>
    static bool RunFramesUntilDone(PreloadLevelOperation& operation, EachFrame eachFrame)
    {
        // 20000 frames with a 0.5 ms pause each give a load at least ten seconds of pauses before
        // the helper gives up.
        for (int frame = 0; frame < 20000; ++frame)
        {
            // For an operation that must complete next frame this call is itself a blocking wait;
            // otherwise it is one non-forced step.
            GetPreloadManager().UpdatePreloading();
            eachFrame();
            // Done is tested after the callback, so the callback also samples the frame in which
            // the operation finished, which is how the last progress sample becomes 1.
            if (operation.IsDone())
                return true;
            Thread::Sleep(0.0005);
        }
        return false;
    }
};

// The class IDs a level load hands to its integration step when loading `kLevel` in the mode.
std::vector<int> LevelContent(int mode)
{
    // File order of the expected content: RenderSettings, LightmapSettings, then levelA and
    // levelB; PlayerSettings is never among them, and additive mode drops RenderSettings.
    if (mode == PreloadLevelOperation::kLoadLevelAdditive)
        return {ClassID(LightmapSettings), CLASS_LoadTestAsset, CLASS_LoadTestAsset};
    return {ClassID(RenderSettings), ClassID(LightmapSettings), CLASS_LoadTestAsset, CLASS_LoadTestAsset};
}
} // namespace

TEST_F(LevelLoadTest, FirstSceneIsReadOnTheLoadingThreadAndIntegratedByTheBlockingWait)
{
    // kLevel names "sharedassets1" twice, in its externals and in levelA's reference; each replace
    // rewrites the first remaining occurrence, 13 being that name's length, so two calls retarget
    // both to the first scene's shared-asset file.
    std::string mainData = kLevel;
    mainData.replace(mainData.find("sharedassets1"), 13, "sharedassets0");
    mainData.replace(mainData.find("sharedassets1"), 13, "sharedassets0");
    BuildFile("mainData", mainData);
    BuildFile("sharedassets0.assets", kSharedAssets);
    ConsoleCapture::Clear();
    PreloadLevelOperation* operation = nullptr;
    std::vector<std::string> wokenBeforeScene;
    bool sceneObjectsAlreadyLive = true;
    // The hook runs inside the operation's main-thread step, so what it records is the state just
    // before the scene objects are handed over.
    IntegrationHook() = [&](AwakeFromLoadQueue&) {
        wokenBeforeScene = LoadTestAsset::WakeOrder();
        sceneObjectsAlreadyLive = FindAsset("levelA") != nullptr;
        // 0.9 is the loading thread's cap; the main-thread step has not yet set progress 1 or the
        // done flag.
        EXPECT_FLOAT_EQ(0.9f, operation->GetProgress());
        EXPECT_FALSE(operation->IsDone());
        // Two entries, shared2 and the external extra, still held here; the step empties the list
        // afterwards.
        EXPECT_EQ(2u, operation->GetPreloadList().size());
    };

    // Must-complete and first-level mode: the wait below drives the whole load.
    operation = CreateLevelLoadOperation("mainData", "sharedassets0.assets", 0, PreloadLevelOperation::kLoadFirstLevel,
                                         true);
    ASSERT_NE(nullptr, operation);
    // True from the queue alone, before any step has started the loading thread.
    EXPECT_TRUE(GetPreloadManager().IsLoadingOrQueued());
    // Its forced steps start the thread, wake the shared assets within the budget and run the
    // integration step.
    GetPreloadManager().WaitForAllOperations();

    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
    EXPECT_TRUE(operation->GetPreloadList().empty());
    ASSERT_EQ(1u, IntegrationCalls().size());
    EXPECT_EQ(PreloadLevelOperation::kLoadFirstLevel, IntegrationCalls()[0].loadMode);
    EXPECT_TRUE(IntegrationCalls()[0].onMainThread);
    EXPECT_EQ(LevelContent(PreloadLevelOperation::kLoadFirstLevel), IntegrationCalls()[0].classIDs);
    // The preload list first (in its order), then the rest of the shared assets, all before the scene.
    EXPECT_EQ((std::vector<std::string>{"shared2", "extra", "shared3"}), wokenBeforeScene);
    // levelA could not be found while the hook ran, so the scene objects became findable only
    // through the integration step.
    EXPECT_FALSE(sceneObjectsAlreadyLive);
    EXPECT_EQ((std::vector<std::string>{"shared2", "extra", "shared3", "levelA", "levelB"}),
              LoadTestAsset::WakeOrder());

    // Shared and scene objects alike are read on the loading thread and woken exactly once, with
    // both the from-file and loading-thread flags.
    for (const char* name : {"shared2", "extra", "shared3", "levelA", "levelB"})
    {
        LoadTestAsset* asset = FindAsset(name);
        ASSERT_NE(nullptr, asset) << name;
        EXPECT_TRUE(asset->readOnLoadingQueueThread) << name;
        EXPECT_EQ((std::vector<int>{kAwakeLoadedFromFile | kAwakeLoadedOnLoadingThread}), asset->awakeModes) << name;
    }
    // levelA's reference to path ID 3 of the shared-asset file resolves to shared3, and levelB's
    // local reference to levelA.
    EXPECT_EQ(FindAsset("shared3"), FindAsset("levelA")->m_Ref.Dereference());
    EXPECT_EQ(FindAsset("levelA"), FindAsset("levelB")->m_Ref.Dereference());
    // PlayerSettings, a global manager, is never made from a level, while the level's
    // RenderSettings is made once.
    EXPECT_EQ(0, CountObjects(ClassID(PlayerSettings)));
    EXPECT_EQ(1, CountObjects(ClassID(RenderSettings)));
    operation->Release();
    EXPECT_TRUE(ConsoleCapture::Messages().empty()) << ConsoleCapture::First();
}

TEST_F(LevelLoadTest, LevelLoadWakesItsAssetsABudgetAtATimeOverSeveralFrames)
{
    // Each wake-up takes 6 ms, so a 10 ms budget wakes at most two per frame.
    LoadTestAsset::AwakeDelaySeconds() = 0.006;
    PreloadLevelOperation* operation =
        CreateLevelLoadOperation("level1", "sharedassets1.assets", 1, PreloadLevelOperation::kLoadLevel, false);
    ASSERT_NE(nullptr, operation);
    float progressAtIntegration = -1.0f;
    IntegrationHook() = [&](AwakeFromLoadQueue&) { progressAtIntegration = operation->GetProgress(); };

    std::vector<float> progress;
    int framesThatWoke = 0;
    size_t mostInOneFrame = 0;
    size_t woken = 0;
    // Each frame records progress and counts the woken shared assets, which are the names not
    // starting with "level".
    ASSERT_TRUE(RunFramesUntilDone(*operation, [&] {
        progress.push_back(operation->GetProgress());
        size_t now = 0;
        for (const std::string& name : LoadTestAsset::WakeOrder())
            now += name.compare(0, 5, "level") != 0 ? 1 : 0;
        // A rise in the count means this frame woke at least one shared asset.
        if (now > woken)
        {
            ++framesThatWoke;
            mostInOneFrame = std::max(mostInOneFrame, now - woken);
        }
        woken = now;
    }));
    // shared2, extra and shared3.
    EXPECT_EQ(3u, woken);
    // Spread over two or more frames: the 10 ms budget stops a single frame from waking all three.
    EXPECT_GE(framesThatWoke, 2);
    EXPECT_LE(mostInOneFrame, 2u);
    // Progress never goes backwards between frames.
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1], progress[i]) << i;
    // Every sample but the last stays at or under the loading thread's 0.9 cap; only the final one
    // sees the main-thread step's 1.
    for (size_t i = 0; i + 1 < progress.size(); ++i)
        EXPECT_LE(progress[i], 0.9f) << i;
    EXPECT_FLOAT_EQ(0.9f, progressAtIntegration);
    EXPECT_FLOAT_EQ(1.0f, progress.back());
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());

    ASSERT_EQ(1u, IntegrationCalls().size());
    EXPECT_EQ(PreloadLevelOperation::kLoadLevel, IntegrationCalls()[0].loadMode);
    // The index given at creation reaches the integration step unchanged.
    EXPECT_EQ(1, IntegrationCalls()[0].levelIndex);
    EXPECT_EQ("level1", IntegrationCalls()[0].levelPath);
    EXPECT_EQ(LevelContent(PreloadLevelOperation::kLoadLevel), IntegrationCalls()[0].classIDs);
    // The queue releases its reference in a later frame.
    EXPECT_TRUE(RunFramesUntilDone(*operation, [] {}));
    for (int i = 0; i < 100 && operation->GetRetainCount() > 1; ++i)
    {
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.001);
    }
    // One reference left, the caller's from CreateLevelLoadOperation.
    EXPECT_EQ(1, operation->GetRetainCount());
    operation->Release();
    EXPECT_TRUE(ConsoleCapture::Messages().empty()) << ConsoleCapture::First();
}

TEST_F(LevelLoadTest, LoadModesChooseTheLevelManagersAndNeverAGlobalManager)
{
    // Additive first, so no RenderSettings exists when its counts are checked; objects of the
    // earlier loads stay, and the counters track the running totals.
    const int modes[] = {PreloadLevelOperation::kLoadLevelAdditive, PreloadLevelOperation::kLoadLevel,
                         PreloadLevelOperation::kLoadFirstLevel};
    int renderSettings = 0;
    int lightmapSettings = 0;
    for (int mode : modes)
    {
        IntegrationCalls().clear();
        AwakeLog().clear();
        // No shared-asset file is given.
        PreloadLevelOperation* operation = CreateLevelLoadOperation("level1", "", 1, mode, false);
        GetPreloadManager().WaitForAllOperations();
        EXPECT_TRUE(operation->IsDone()) << mode;
        operation->Release();
        ASSERT_EQ(1u, IntegrationCalls().size()) << mode;
        EXPECT_EQ(mode, IntegrationCalls()[0].loadMode);
        EXPECT_EQ(LevelContent(mode), IntegrationCalls()[0].classIDs) << mode;
        // Each replacing or first-level load adds one RenderSettings; every mode adds one
        // LightmapSettings.
        renderSettings += mode == PreloadLevelOperation::kLoadLevelAdditive ? 0 : 1;
        lightmapSettings += 1;
        EXPECT_EQ(renderSettings, CountObjects(ClassID(RenderSettings))) << mode;
        EXPECT_EQ(lightmapSettings, CountObjects(ClassID(LightmapSettings))) << mode;
        EXPECT_EQ(0, CountObjects(ClassID(PlayerSettings))) << mode;
        // Each awake log entry begins with the woken object's class ID.
        for (const std::pair<int, int>& woken : AwakeLog())
            EXPECT_NE(ClassID(PlayerSettings), woken.first);
    }
    EXPECT_TRUE(ConsoleCapture::Messages().empty()) << ConsoleCapture::First();
}

TEST_F(LevelLoadTest, ALevelHoldingBackItsActivationWaitsAtNinetyPercentUntilABlockingWait)
{
    PreloadLevelOperation* operation =
        CreateLevelLoadOperation("level1", "sharedassets1.assets", 1, PreloadLevelOperation::kLoadLevel, false);
    // Set before any step has run, so the loading thread hands the operation over but non-forced
    // steps never integrate it.
    operation->SetAllowSceneActivation(false);
    for (int frame = 0; frame < 20000 && !GetPreloadManager().IsOperationWaitingForIntegration(); ++frame)
    {
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.0005);
    }
    ASSERT_TRUE(GetPreloadManager().IsOperationWaitingForIntegration());
    // Five more non-forced frames change nothing while activation is held back.
    for (int frame = 0; frame < 5; ++frame)
        GetPreloadManager().UpdatePreloading();
    EXPECT_FLOAT_EQ(0.9f, operation->GetProgress());
    EXPECT_FALSE(operation->IsDone());
    // The handed-over operation still counts as loading, so a blocking wait would not return
    // early.
    EXPECT_TRUE(GetPreloadManager().IsLoadingOrQueued());
    EXPECT_TRUE(IntegrationCalls().empty());

    // Forced steps integrate it although activation is still off.
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(1u, IntegrationCalls().size());
    operation->Release();
}

TEST_F(LevelLoadTest, AMissingOrDamagedSharedAssetFileLeavesThePreloadListEmptyAndTheLevelLoads)
{
    struct Case
    {
        const char* name;
        std::string bytes; // empty: no file
    };
    // A shared-asset file that opens but holds no PreloadData.
    BuildFile("noPreloadData.assets", R"({"objects": [{"class": "LoadTestAsset", "fields": {"m_Name": "first"}}]})");
    const Case cases[] = {
        {"missing.assets", ""},
        {"damaged.assets", std::string(64, 'x')},
        {"noPreloadData.assets", ""},
    };
    for (const Case& c : cases)
    {
        // Empty bytes write nothing: the missing file stays absent and the no-PreloadData file
        // keeps its built content.
        if (!c.bytes.empty())
        {
            ASSERT_TRUE(WriteBytesToFile(c.bytes.data(), c.bytes.size(), Path(c.name)));
        }
        ConsoleCapture::Clear();
        IntegrationCalls().clear();
        // 99 shows it if the hook never ran.
        size_t preloadListSize = 99;
        PreloadLevelOperation* operation =
            CreateLevelLoadOperation("level1", c.name, 1, PreloadLevelOperation::kLoadLevel, false);
        // Set after queueing and still in time: the hook runs in a main-thread step, and only the
        // steps below run them.
        IntegrationHook() = [&](AwakeFromLoadQueue&) { preloadListSize = operation->GetPreloadList().size(); };
        ASSERT_TRUE(RunFramesUntilDone(*operation, [] {})) << c.name;
        EXPECT_EQ(0u, preloadListSize) << c.name;
        ASSERT_EQ(1u, IntegrationCalls().size()) << c.name;
        EXPECT_EQ(LevelContent(PreloadLevelOperation::kLoadLevel), IntegrationCalls()[0].classIDs) << c.name;
        operation->Release();
        // The persistent manager treats a file it cannot open as absent, without a message.
        EXPECT_TRUE(ConsoleCapture::Messages().empty()) << c.name << ": " << ConsoleCapture::First();
    }
    // Without preload data the file's objects are still read.
    EXPECT_NE(nullptr, FindAsset("first"));
}

TEST_F(LevelLoadTest, AMissingLevelFileIsReportedAndIntegratesEmpty)
{
    PreloadLevelOperation* operation =
        CreateLevelLoadOperation("gone", "sharedassets1.assets", 4, PreloadLevelOperation::kLoadLevel, false);
    ASSERT_TRUE(RunFramesUntilDone(*operation, [] {}));
    // Reported once; the level integrates with no objects while the shared assets are still read.
    EXPECT_EQ(1, ConsoleCapture::Count("The level file 'gone' could not be opened; the level loads empty"));
    ASSERT_EQ(1u, IntegrationCalls().size());
    EXPECT_TRUE(IntegrationCalls()[0].classIDs.empty());
    EXPECT_NE(nullptr, FindAsset("shared3"));
    operation->Release();
}

// An empty level path means no main-thread step: the loading thread finishes the operation without
// handing it over, and no integration runs.
TEST_F(LevelLoadTest, ALoadWithoutALevelFileIsDoneAfterItsLoadingThreadStep)
{
    PreloadLevelOperation* operation =
        CreateLevelLoadOperation("", "sharedassets1.assets", 1, PreloadLevelOperation::kLoadLevel, false);
    EXPECT_FALSE(operation->HasIntegrateMainThread());
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
    EXPECT_TRUE(IntegrationCalls().empty());
    EXPECT_NE(nullptr, FindAsset("shared3"));
    operation->Release();
}

TEST_F(LevelLoadTest, LevelsAreResolvedByNameOrIndexBeforeTheyAreQueued)
{
    // Name, level path, asset path, index.
    LevelPathTable() = {{"Title", "level1", "sharedassets1.assets", 1}};
    // Index -1 resolves by name; additive is taken from the flag.
    PreloadLevelOperation* byName = CreateLevelLoadOperationForLevel("Title", -1, true, false);
    ASSERT_NE(nullptr, byName);
    EXPECT_EQ("level1", byName->GetLevelPath());
    EXPECT_EQ("sharedassets1.assets", byName->GetAssetPath());
    EXPECT_EQ(1, byName->GetLevelIndex());
    EXPECT_EQ(PreloadLevelOperation::kLoadLevelAdditive, byName->GetLoadMode());
    // An empty name with an index; the must-complete flag is kept.
    PreloadLevelOperation* byIndex = CreateLevelLoadOperationForLevel("", 1, false, true);
    ASSERT_NE(nullptr, byIndex);
    EXPECT_EQ(PreloadLevelOperation::kLoadLevel, byIndex->GetLoadMode());
    EXPECT_TRUE(byIndex->MustCompleteNextFrame());
    // Both loads are still waiting in the queue.
    EXPECT_EQ(2, GetPreloadManager().GetQueuedCount());

    // Resolution fails and the resolver reports it; nothing is queued.
    EXPECT_EQ(nullptr, CreateLevelLoadOperationForLevel("Nowhere", -1, false, false));
    EXPECT_EQ(1, ConsoleCapture::Count("Level 'Nowhere' (-1) couldn't be loaded"));
    // Mode 3 is outside the enum's range and is refused before queueing.
    EXPECT_EQ(nullptr, CreateLevelLoadOperation("level1", "", 1, 3, false));
    EXPECT_EQ(1, ConsoleCapture::Count("Unknown level load mode 3 for 'level1'"));
    // An empty function set leaves no resolver installed.
    SetLevelIntegrationFunctions(LevelIntegrationFunctions());
    EXPECT_EQ(nullptr, CreateLevelLoadOperationForLevel("Title", -1, false, false));
    EXPECT_EQ(1, ConsoleCapture::Count("Level 'Title' (-1) couldn't be loaded because no level resolver is installed"));
    // None of the three failures added to the queue.
    EXPECT_EQ(2, GetPreloadManager().GetQueuedCount());

    // Reinstalls the recording integration before the two queued loads are run.
    InstallIntegrationRecorder();
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(byName->IsDone());
    EXPECT_TRUE(byIndex->IsDone());
    byName->Release();
    byIndex->Release();
}

namespace
{
// pendingSteps starts at 2 and each update takes one, and the manager updates only while not idle,
// so exactly two updates happen; the counters are atomic where the load may write them from the
// loading thread.
struct RecordingSubstances : SubstanceSystem
{
    void IncrementLoadCount() override { ++loads; }
    bool IsIdle() override { return pendingSteps.load() == 0; }
    void Update(bool forced) override
    {
        forcedUpdates += forced ? 1 : 0;
        --pendingSteps;
    }
    void WaitForLoadingJobs(LoadProgress* progress) override
    {
        waitedWithProgress = progress != nullptr;
        ++waits;
    }
    std::atomic<int> loads{0};
    std::atomic<int> waits{0};
    std::atomic<bool> waitedWithProgress{false};
    std::atomic<int> pendingSteps{2};
    int forcedUpdates = 0;
};

int gTextureUploads = 0;
void CountTextureUploads()
{
    ++gTextureUploads;
}
} // namespace

TEST_F(LevelLoadTest, TextureUploadsAndTheProceduralTextureSystemAreStepped)
{
    // No procedural-texture system is installed by default.
    EXPECT_EQ(nullptr, GetSubstanceSystem());
    RecordingSubstances substances;
    SetSubstanceSystem(&substances);
    gTextureUploads = 0;
    SetPendingTextureUploadsFunction(&CountTextureUploads);

    // Must-complete, so the single UpdatePreloading below runs a blocking wait and the load is
    // done when it returns.
    PreloadLevelOperation* operation =
        CreateLevelLoadOperation("level1", "sharedassets1.assets", 1, PreloadLevelOperation::kLoadLevel, true);
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
    SetSubstanceSystem(nullptr);
    SetPendingTextureUploadsFunction(nullptr);

    // The load registered itself once and waited once, passing a progress record.
    EXPECT_EQ(1, substances.loads.load());
    EXPECT_EQ(1, substances.waits.load());
    EXPECT_TRUE(substances.waitedWithProgress.load());
    // Stepped (forced, in the blocking wait) only while it had work.
    EXPECT_EQ(2, substances.forcedUpdates);
    EXPECT_EQ(0, substances.pendingSteps.load());
    // Every main-thread step uploads, and the level's own step once more.
    EXPECT_GE(gTextureUploads, 2);
}
