// Global managers from "mainData" (preload order, creation from code, missing and duplicated managers), the
// manager context's slots, and collecting a level's managers.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GameManagers/GameManager.h"
#include "Runtime/GameManagers/GameManagerLoading.h"
#include "Runtime/Containers/CallbackArray.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameManagers/TagManager.h"
#include "Runtime/GameManagers/Tests/ManagerFileTest.h"
#include "Runtime/GameManagers/Tests/ManagerStandIns.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"
#include "Runtime/SerializedFile/SerializedFileWriter.h"

using namespace managertest;

namespace
{
// Flags for WriteMainData, one bit per manager to write; kSecondTagManager puts a second
// TagManager object into the same file.
enum Content
{
    kPlayerSettings = 1 << 0,
    kInputManager = 1 << 1,
    kBuildSettings = 1 << 2,
    kGraphicsSettings = 1 << 3,
    kQualitySettings = 1 << 4,
    kTimeManager = 1 << 5,
    kTagManager = 1 << 6,
    kSecondTagManager = 1 << 7,
    // (1 << 7) - 1 is 127, bits 0 to 6, so kAll holds one of every manager but not
    // kSecondTagManager; a duplicate needs kAll | kSecondTagManager.
    kAll = (1 << 7) - 1,
};

class GameManagerLoadingTest : public ManagerFileTest
{
protected:
    // Writes "mainData" with the managers named by `content`, in class-ID order of path IDs as a build would.
    void WriteMainData(int content)
    {
        SerializedFileWriter writer;
        std::vector<Object*> made;
        // Each object's path ID is its position in `made` after the push, so the first written
        // object gets path ID 1, the second 2, and so on.
        auto add = [&](Object* object) {
            made.push_back(object);
            writer.AddObject(*object, int32_t(made.size()));
        };
        // The order of these ifs sets the path IDs. BuildSettings is written last but must be
        // woken third when preloading, so the tests can tell the preload order from the file
        // order.
        if (content & kPlayerSettings)
            add(NewObjectFromCode<PlayerSettings>());
        if (content & kInputManager)
            add(NewObjectFromCode<InputManager>());
        if (content & kTagManager)
            add(NewObjectFromCode<TagManager>());
        if (content & kSecondTagManager)
            add(NewObjectFromCode<TagManager>());
        if (content & kTimeManager)
            add(NewObjectFromCode<TimeManager>());
        if (content & kGraphicsSettings)
            add(NewObjectFromCode<GraphicsSettings>());
        if (content & kQualitySettings)
            add(NewObjectFromCode<QualitySettings>());
        if (content & kBuildSettings)
            add(NewObjectFromCode<BuildSettings>());
        // A failed ASSERT_TRUE here returns only from WriteMainData, so the calling test goes on
        // after a failed write.
        ASSERT_TRUE(writer.WriteToFile(Path("mainData")));
        // The written objects are destroyed so that loading has to read the managers from the file
        // instead of finding them alive.
        for (Object* object : made)
            DestroySingleObject(object);
        // Clearing drops any wake-ups logged while the objects were created, so the tests see only
        // what loading wakes.
        AwakeLog().clear();
    }
};
} // namespace

TEST_F(GameManagerLoadingTest, ContextSlotsKnowTheirClasses)
{
    const ManagerContext& context = GetManagerContext();
    // InitializeClassIDs, run in SetUp, has set each slot to the class ID of the registered class
    // for that manager.
    EXPECT_EQ(ClassID(TagManager), context.m_ManagerClassIDs[ManagerContext::kTagManager]);
    EXPECT_EQ(ClassID(TimeManager), context.m_ManagerClassIDs[ManagerContext::kTimeManager]);
    EXPECT_EQ(ClassID(RenderSettings), context.m_ManagerClassIDs[ManagerContext::kRenderSettings]);
    // No class of this program is called "NetworkManager": slot 13 never fills.
    EXPECT_EQ(-1, context.m_ManagerClassIDs[ManagerContext::kNetworkManager]);
    // A class known by name only (its code not built in) counts as absent.
    Object::RegisterClass(ClassID(AudioManager), ClassID(GlobalGameManager), "AudioManager", 0, nullptr, false);
    // Resolving the slots again after the name-only registration leaves that slot at -1 and keeps
    // the slots that were already filled.
    GetManagerContext().InitializeClassIDs();
    EXPECT_EQ(-1, context.m_ManagerClassIDs[ManagerContext::kAudioManager]);
    EXPECT_EQ(ClassID(TagManager), context.m_ManagerClassIDs[ManagerContext::kTagManager]);
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kNetworkManager));
    // Slot numbers outside the context, such as 22 or -1, give null.
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(22));
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(-1));
    EXPECT_TRUE(IsWorldPlaying());
}

TEST_F(GameManagerLoadingTest, CheckedLookupGivesTheSlotsManagerOnlyWhenOfTheClass)
{
    TagManager* tags = NewObjectFromCode<TagManager>();
    SetManagerPtrInContext(ManagerContext::kTagManager, tags);
    // The slot's manager is returned for its own class and for any class it derives from, such as
    // GlobalGameManager.
    EXPECT_EQ(tags, GetManagerPtrFromContextOfClass(ManagerContext::kTagManager, ClassID(TagManager)));
    EXPECT_EQ(tags, GetManagerPtrFromContextOfClass(ManagerContext::kTagManager, ClassID(GlobalGameManager)));
    // The lookup gives null when the manager is not of the asked class, when the slot is empty,
    // and when the slot number is out of range.
    EXPECT_EQ(nullptr, GetManagerPtrFromContextOfClass(ManagerContext::kTagManager, ClassID(LevelGameManager)));
    EXPECT_EQ(nullptr, GetManagerPtrFromContextOfClass(ManagerContext::kInputManager, ClassID(InputManager)));
    EXPECT_EQ(nullptr, GetManagerPtrFromContextOfClass(22, ClassID(TagManager)));
    EXPECT_EQ(nullptr, GetManagerPtrFromContextOfClass(-1, ClassID(TagManager)));
}

TEST_F(GameManagerLoadingTest, MainDataLoadsThePreloadManagersFirstInTheirOrder)
{
    WriteMainData(kAll);
    // Starting from a non-empty string shows that success clears `error` and does not leave it as
    // it was.
    std::string error = "unchanged";
    PreloadGlobalManagers(error, "mainData");
    EXPECT_EQ("", error);
    const int preloadClasses[] = {ClassID(PlayerSettings), ClassID(InputManager), ClassID(BuildSettings),
                                  ClassID(GraphicsSettings), ClassID(QualitySettings)};
    // Only the five preload managers wake, each one loaded from the file, in kPreloadOrder order
    // and not in path-ID order. The tag and time managers are left for PlayerLoadGlobalManagers.
    ASSERT_EQ(5u, AwakeLog().size());
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(preloadClasses[i], AwakeLog()[size_t(i)].first) << i;
        EXPECT_EQ(kAwakeLoadedFromFile, AwakeLog()[size_t(i)].second);
        const int slot = ManagerContext::kPreloadOrder[i];
        ASSERT_NE(nullptr, GetManagerPtrFromContext(slot));
        EXPECT_EQ(preloadClasses[i], GetManagerPtrFromContext(slot)->GetClassID());
    }
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kTagManager));

    // This second pass fills the slots that preloading left empty, here the tag and time managers,
    // with no "Loading manager failed" message.
    PlayerLoadGlobalManagers(error, "mainData");
    EXPECT_EQ("", error);
    Object* tags = GetManagerPtrFromContext(ManagerContext::kTagManager);
    ASSERT_NE(nullptr, tags);
    EXPECT_STREQ("TagManager", tags->GetName());
    EXPECT_EQ(ClassID(TimeManager), GetManagerPtrFromContext(ManagerContext::kTimeManager)->GetClassID());
    EXPECT_EQ(0, ConsoleCapture::Count("Loading manager failed"));
    // Reading the tag manager filled the tag tables.
    EXPECT_EQ(6, StringToTag("Player"));

    // Both instance-ID ranges move past the start-up range.
    EXPECT_EQ(-10002, NewObjectFromCode<PersistTestAsset>()->GetInstanceID());
    // After loading, a code-created object gets -10002 and file ID 1 of sharedassets0.assets maps
    // to 10002 or above, so neither range stays inside the start-up numbers.
    EXPECT_GE(GetPersistentManager().GetInstanceIDFromPathAndFileID("sharedassets0.assets", 1), 10002);
}

TEST_F(GameManagerLoadingTest, AMissingPreloadManagerStopsStartUp)
{
    // Each case leaves one preload manager out of the file. The i= value in the expected error is
    // that manager's position in the preload order: BuildSettings 2, PlayerSettings 0,
    // QualitySettings 4.
    const struct
    {
        int content;
        const char* error;
    } cases[] = {
        {kAll & ~kBuildSettings, "Could..... not preload global game manager #10   i=2"},
        {kAll & ~kPlayerSettings, "Could..... not preload global game manager #0   i=0"},
        {kAll & ~kQualitySettings, "Could..... not preload global game manager #11   i=4"},
    };
    for (const auto& c : cases)
    {
        WriteMainData(c.content);
        // Unloading the file from the previous case makes the next PreloadGlobalManagers read the
        // rewritten mainData.
        GetPersistentManager().UnloadUnusedSerializedFiles();
        std::string error;
        PreloadGlobalManagers(error, "mainData");
        EXPECT_EQ(c.error, error);
    }
    // A failed preload leaves the missing manager's slot empty.
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kQualitySettings));

    std::string error;
    // When the file cannot be read, preloading fails at the first preload manager, with i=0.
    PreloadGlobalManagers(error, "no such file");
    EXPECT_EQ("Could..... not preload global game manager #0   i=0", error);
}

TEST_F(GameManagerLoadingTest, AManagerMissingFromMainDataIsCreatedFromCode)
{
    WriteMainData(kAll & ~kTimeManager);
    std::string error;
    PlayerLoadGlobalManagers(error, "mainData");
    EXPECT_EQ("", error);
    // The missing TimeManager is reported once and then made from code. It has a negative instance
    // ID, is not persistent, and is woken with kAwakeDefault instead of kAwakeLoadedFromFile.
    EXPECT_EQ(1, ConsoleCapture::Count("Loading manager failed, creating from code 5\n"));
    Object* time = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    ASSERT_NE(nullptr, time);
    EXPECT_STREQ("TimeManager", time->GetName());
    EXPECT_LT(time->GetInstanceID(), 0);
    EXPECT_FALSE(time->IsPersistent());
    bool awokeByDefault = false;
    // Any entry counts, because the log also holds the wake-ups of the managers loaded from the
    // file.
    for (const auto& entry : AwakeLog())
        awokeByDefault |= entry.first == ClassID(TimeManager) && entry.second == kAwakeDefault;
    EXPECT_TRUE(awokeByDefault);
}

TEST_F(GameManagerLoadingTest, DuplicatedOrUnproducibleManagersStopStartUp)
{
    // Two TagManager objects in the file make the load fail with one error that names the class,
    // and the tag slot stays empty.
    WriteMainData(kAll | kSecondTagManager);
    std::string error;
    PlayerLoadGlobalManagers(error, "mainData");
    EXPECT_EQ("PlayerLoadGlobalManagers:  Too many instances of TagManager\n", error);
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kTagManager));
    // The ranges stay where they were.
    EXPECT_GT(NewObjectFromCode<PersistTestAsset>()->GetInstanceID(), -10000);
}

TEST_F(GameManagerLoadingTest, ValidationListsEveryProblemInSlotOrder)
{
    // Only a time manager and two input managers exist; the rest are missing.
    NewObjectFromCode<TimeManager>();
    // Two InputManagers count as too many, so that slot stays empty while the single TimeManager
    // fills its own slot.
    NewObjectFromCode<InputManager>();
    NewObjectFromCode<InputManager>();
    std::string error;
    ValidateGlobalManagers(error);
    // Each problem is appended with a leading space, in slot order, so the string starts with a
    // space.
    EXPECT_EQ(" Missing PlayerSettings Too many instances of InputManager Missing TagManager Missing GraphicsSettings"
              " Missing BuildSettings Missing QualitySettings",
              error);
    EXPECT_NE(nullptr, GetManagerPtrFromContext(ManagerContext::kTimeManager));
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kInputManager));
}

namespace
{
int gValidationHookCalls = 0;
void CountValidationHook()
{
    ++gValidationHookCalls;
}
} // namespace

TEST_F(GameManagerLoadingTest, ValidationRunsTheGlobalManagersHook)
{
    gValidationHookCalls = 0;
    // ValidateGlobalManagers runs the callbacks registered on list 4 once per call.
    CallbackArray& hooks = GetGlobalCallbacks().lists[4];
    hooks.Register(&CountValidationHook);
    std::string error;
    ValidateGlobalManagers(error);
    // Unregistering before the checks keeps the counter out of later tests, even when an
    // expectation fails.
    hooks.Unregister(&CountValidationHook);
    EXPECT_EQ(1, gValidationHookCalls);
}

TEST_F(GameManagerLoadingTest, LevelManagersAreCollectedCreatedAndDestroyed)
{
    // The level brought one render settings; no lightmap settings.
    RenderSettings* render = NewWithObjectLabel<RenderSettings>(kMemBaseObjectId, kMemBaseObjectId, kCreateDefault);
    // The render settings is made with kCreateDefault and given an instance ID by hand, then
    // queued the way a level's loaded objects are.
    Object::AllocateAndAssignInstanceID(render);
    AwakeFromLoadQueue queue;
    queue.Add(*render);
    // Clearing drops any wake-up logged before collecting, so AwakeLog()[0] is the wake-up from
    // CollectLevelGameManagers.
    AwakeLog().clear();
    // Collecting takes the manager out of the managers bucket and wakes it as loaded from file on
    // the loading thread. It then puts the manager in its slot and makes the missing
    // LightmapSettings from code.
    CollectLevelGameManagers(queue);
    EXPECT_TRUE(queue.GetBucket(AwakeFromLoadQueue::kManagersQueue).empty());
    ASSERT_FALSE(AwakeLog().empty());
    EXPECT_EQ(std::make_pair(int(ClassID(RenderSettings)), int(kAwakeLoadedFromFile | kAwakeLoadedOnLoadingThread)),
              AwakeLog()[0]);
    EXPECT_EQ(render, GetManagerPtrFromContext(ManagerContext::kRenderSettings));
    Object* lightmaps = GetManagerPtrFromContext(ManagerContext::kLightmapSettings);
    ASSERT_NE(nullptr, lightmaps);
    EXPECT_EQ(ClassID(LightmapSettings), lightmaps->GetClassID());
    EXPECT_EQ(0, ConsoleCapture::Count("Multiple managers"));

    std::vector<int> ids;
    // Both level managers are listed: the queued one and the one made from code.
    CollectLevelGameManagerIDs(ids);
    EXPECT_EQ(2u, ids.size());
    // Destroying empties both level slots and destroys the objects themselves, so their IDs no
    // longer resolve.
    DestroyLevelGameManagers();
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kRenderSettings));
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kLightmapSettings));
    EXPECT_EQ(nullptr, Object::LookupObjectByInstanceID(ids[0]));
    // Global managers are left alone.
    EXPECT_NE(nullptr, GetManagerPtrFromContext(ManagerContext::kTagManager));
}

TEST_F(GameManagerLoadingTest, SeveralLevelManagersOfOneClassAreReported)
{
    // Neither object is in the queue. Collecting still finds both, reports the duplicate once, and
    // fills the slot with one of them.
    NewObjectFromCode<RenderSettings>();
    NewObjectFromCode<RenderSettings>();
    AwakeFromLoadQueue queue;
    CollectLevelGameManagers(queue);
    EXPECT_EQ(1, ConsoleCapture::Count("Multiple managers are loaded of type: RenderSettings"));
    EXPECT_NE(nullptr, GetManagerPtrFromContext(ManagerContext::kRenderSettings));
}

TEST_F(GameManagerLoadingTest, ADestroyedManagerLeavesItsSlot)
{
    TagManager* tags = NewObjectFromCode<TagManager>();
    SetManagerPtrInContext(ManagerContext::kTagManager, tags);
    // Destroying an object clears it from every slot that holds it, not only from the slot of its
    // class.
    SetManagerPtrInContext(ManagerContext::kAudioManager, tags); // any slot that holds it
    DestroySingleObject(tags);
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kTagManager));
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kAudioManager));
}
