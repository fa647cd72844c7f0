// Level loading by name and index over a builder-made game: level resolution, single-mode loads (destruction,
// "UnloadTime", "OnLevelWasLoaded", the loaded-level state), kept objects with what they reference, streamed
// levels, additive loads with their lightmaps, and damaged level files.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/ObjectDestruction.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Resources/BuiltinResourceManager.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
// Matches whole entries exactly, not substrings.
bool Contains(const std::vector<std::string>& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// Position of the first exact match, or log.size() when the entry is absent. An EXPECT_LT with a
// missing earlier entry therefore fails.
size_t IndexOf(const std::vector<std::string>& log, const std::string& entry)
{
    return size_t(std::find(log.begin(), log.end(), entry) - log.begin());
}

// The tail of the message GetLevelPaths prints for a level it cannot resolve, after "Level
// '<name>' (<index>) ".
const char* const kNotInBuild = "couldn't be loaded because it has not been added to the build settings.\nTo add a "
                                "level to the build settings use the menu File->Build Settings...";

// Builds on PlayerTest's StartGame, Frame, ConsoleCapture and TakePlayerLog. Tests that loop over
// cases call TearDown and SetUp by hand, so each case gets a fresh game.
class LevelLoadingTest : public PlayerTest
{
  protected:
    // What a script's Application.LoadLevel does, then the frame that integrates it.
    void LoadLevel(const std::string& name, int index, bool additive = false)
    {
        // An ASSERT inside a void helper returns only from the helper. The load is queued,
        // IsLoadingLevel stays true, and one 0.02 s frame integrates it.
        ASSERT_TRUE(LoadLevelLikeScript(name, index, additive)) << ConsoleCapture::Joined();
        EXPECT_TRUE(IsLoadingLevel());
        Frame(0.02);
        EXPECT_FALSE(IsLoadingLevel());
    }

    // The lightmap settings in the manager context, seen through the test's class so that the
    // tests can set and read its lightmap list and mode.
    static playertest::LightmapSettings* CurrentLightmaps()
    {
        return static_cast<playertest::LightmapSettings*>(
            GetManagerPtrFromContextOfClass(ManagerContext::kLightmapSettings, ClassID(LightmapSettings)));
    }

    // The named game object's mesh renderer, or null when no such object exists.
    static playertest::MeshRenderer* RendererOf(const std::string& name)
    {
        GameObject* gameObject = FindGameObject(name);
        return gameObject != nullptr ? gameObject->QueryComponent<playertest::MeshRenderer>() : nullptr;
    }
};
} // namespace

TEST_F(LevelLoadingTest, LevelsResolveByNameAndIndex)
{
    StartGame();
    struct PathCase
    {
        const char* name;
        int index;
        bool found;
        const char* levelPath;
        const char* assetPath;
        int resolvedIndex;
        const char* error;
    };
    // With index -1 the name decides; with an index of 0 or more the name is ignored, as in
    // "ignored", 1. Index 0 resolves to mainData and sharedassets0, and index N above 0 resolves
    // to file level(N-1) and sharedassets N: for example, 2 gives level1 and sharedassets2. A name
    // with an extension does not match.
    const PathCase cases[] = {
        // Letter case, folders and extension of the stored path play no part.
        {"EXTRA", -1, true, "level1", "sharedassets2.assets", 2, nullptr},
        {"arena", -1, true, "level0", "sharedassets1.assets", 1, nullptr},
        {"", 0, true, "mainData", "sharedassets0.assets", 0, nullptr},
        {"ignored", 1, true, "level0", "sharedassets1.assets", 1, nullptr},
        {"Extra.unity", -1, false, "", "", -1, "Level 'Extra.unity' (-1) "},
        {"Nowhere", -1, false, "", "", -1, "Level 'Nowhere' (-1) "},
        {"", 3, false, "", "", -1, "Level '' (3) "},
        {"", -7, false, "", "", -1, "Level '' (-7) "},
    };
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
        ConsoleCapture::Clear();
        // The outputs start with values no case expects, which shows that a failed lookup
        // overwrites them with empty strings and -1.
        std::string levelPath = "stale", assetPath = "stale";
        int resolved = 99;
        EXPECT_EQ(c.found, GetLevelPaths(c.name, c.index, levelPath, assetPath, resolved));
        EXPECT_EQ(c.levelPath, levelPath);
        EXPECT_EQ(c.assetPath, assetPath);
        EXPECT_EQ(c.resolvedIndex, resolved);
        // Success prints nothing. Failure prints the name and the index as they were passed.
        if (c.error == nullptr)
            EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();
        else
            EXPECT_TRUE(ConsoleCapture::Contains(std::string(c.error) + kNotInBuild)) << ConsoleCapture::Joined();
    }

    // A listed level whose file is missing is not in the build either.
    ASSERT_TRUE(DeleteFileOrDirectory(m_DataFolder + "/level1"));
    // With level1 deleted, "Extra" fails even though it is listed. The message then shows the
    // resolved index 2, not the -1 that was passed.
    std::string levelPath, assetPath;
    int resolved = 0;
    EXPECT_FALSE(GetLevelPaths("Extra", -1, levelPath, assetPath, resolved));
    EXPECT_TRUE(ConsoleCapture::Contains(std::string("Level 'Extra' (2) ") + kNotInBuild));
}

TEST_F(LevelLoadingTest, UnknownLevelQueuesNothing)
{
    StartGame();
    // A failed lookup queues nothing, so the next frame keeps level 0 with its Hero and records no
    // loaded level.
    EXPECT_FALSE(LoadLevelLikeScript("Nowhere", -1, false));
    EXPECT_TRUE(ConsoleCapture::Contains(std::string("Level 'Nowhere' (-1) ") + kNotInBuild));
    EXPECT_FALSE(IsLoadingLevel());
    Frame(0.02);
    EXPECT_EQ(0, GetLoadedLevelIndex());
    EXPECT_NE(nullptr, FindGameObject("Hero"));
    EXPECT_TRUE(LoadedLevels().empty());
}

TEST_F(LevelLoadingTest, LoadByNameReplacesTheLevel)
{
    StartGame();
    ASSERT_NE(nullptr, FindGameObject("Hero"));
    // Taken before the load, so the test can check that the load adds exactly one collection and
    // one device invalidation.
    const int collectionsBefore = host.garbageCollections;
    const int invalidationsBefore = device->GetInvalidateCount();
    // When the new level is told it was loaded, the old one has gone and its unload time was printed once.
    std::vector<std::string> seenAtLoad;
    // Runs while OnLevelWasLoaded is delivered. It records how many unload lines exist at that
    // moment and whether Hero still exists.
    MessageRecorder::OnMessage() = [&seenAtLoad](const std::string& message)
    {
        if (message != "OnLevelWasLoaded")
            return;
        seenAtLoad.push_back(FormatString("unload lines %d", ConsoleCapture::Count("UnloadTime: ")));
        seenAtLoad.push_back(FindGameObject("Hero") == nullptr ? "no Hero" : "Hero");
    };
    LoadLevel("Arena", -1);

    EXPECT_EQ(1, GetLoadedLevelIndex());
    EXPECT_EQ("Arena", GetLoadedLevelName());
    EXPECT_EQ(nullptr, FindGameObject("Hero"));
    EXPECT_EQ(nullptr, FindGameObject("Tent"));
    ASSERT_NE(nullptr, FindGameObject("Arena Root"));
    EXPECT_EQ((std::vector<std::string>{"unload lines 1", "no Hero"}), seenAtLoad);
    EXPECT_EQ(1, ConsoleCapture::Count("UnloadTime: "));
    const std::vector<std::string> log = TakePlayerLog();
    EXPECT_TRUE(Contains(log, "Arena Root: OnLevelWasLoaded(1)")) << testing::PrintToString(log);
    // Hero's destruction is logged before the new level receives its message.
    EXPECT_LT(IndexOf(log, "destroyed Hero"), IndexOf(log, "Arena Root: OnLevelWasLoaded(1)"));
    ASSERT_EQ(1u, LoadedLevels().size());
    // Each LoadedLevels entry records the mode (0 single, 1 additive), the build index, the
    // build's name and the file path.
    EXPECT_EQ(0, LoadedLevels()[0].loadMode);
    EXPECT_EQ(1, LoadedLevels()[0].levelIndex);
    EXPECT_EQ("Arena", LoadedLevels()[0].levelName);
    EXPECT_EQ("level0", LoadedLevels()[0].levelPath);
    // After the load: assets nobody uses are gone, the managed heap was collected, the device forgot its state,
    // and the time since the level load starts again.
    EXPECT_EQ(0, CountObjectsOfClass(ClassID(PlayerTestAsset)));
    EXPECT_EQ(collectionsBefore + 1, host.garbageCollections);
    EXPECT_EQ(invalidationsBefore + 1, device->GetInvalidateCount());
    EXPECT_NEAR(0.0, GetTimeManager().GetTimeSinceLevelLoad(), 1e-9);

    // Back to level 0 by index.
    MessageRecorder::OnMessage() = nullptr;
    // An empty name with index 0 resolves by index, and the build names level 0 "Title".
    LoadLevel("", 0);
    EXPECT_EQ(0, GetLoadedLevelIndex());
    EXPECT_EQ("Title", GetLoadedLevelName());
    EXPECT_NE(nullptr, FindGameObject("Hero"));
    EXPECT_EQ(nullptr, FindGameObject("Arena Root"));
    // The count is cumulative, one line for each single-mode load.
    EXPECT_EQ(2, ConsoleCapture::Count("UnloadTime: "));
    EXPECT_TRUE(Contains(TakePlayerLog(), "Tent: OnLevelWasLoaded(0)"));
    ASSERT_EQ(2u, LoadedLevels().size());
    EXPECT_EQ("Title", LoadedLevels()[1].levelName);
    EXPECT_EQ("mainData", LoadedLevels()[1].levelPath);
}

TEST_F(LevelLoadingTest, KeptObjectsSurviveWithWhatTheyReference)
{
    // Each case restarts the game, runs its keep function on the Title scene, loads Arena and
    // lists which of four named objects survive.
    struct KeepCase
    {
        const char* name;
        // Called on the Title scene before the load.
        std::function<void()> keep;
        std::vector<const char*> survivors;
    };
    // Marking Hero twice keeps the same pair as marking it once. Marking the child Tent keeps its
    // parent Camp too. Null, and an object destroyed after marking, keep nothing and report no
    // error.
    const KeepCase cases[] = {
        // The Hero refers to the Sword, the Sword to the shared asset.
        {"hero", [] { MarkDontDestroyOnLoad(FindGameObject("Hero")); }, {"Hero", "Sword"}},
        {"hero twice",
         []
         {
             MarkDontDestroyOnLoad(FindGameObject("Hero"));
             MarkDontDestroyOnLoad(FindGameObject("Hero"));
         },
         {"Hero", "Sword"}},
        {"a child keeps its parent", [] { MarkDontDestroyOnLoad(FindGameObject("Tent")); }, {"Camp", "Tent"}},
        {"null", [] { MarkDontDestroyOnLoad(nullptr); }, {}},
        {"destroyed before the load",
         []
         {
             GameObject* sword = FindGameObject("Sword");
             MarkDontDestroyOnLoad(sword);
             DestroyObjectImmediate(sword);
         },
         {}},
    };
    for (const KeepCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StartGame();
        c.keep();
        ConsoleCapture::Clear();
        LoadLevel("Arena", -1);
        EXPECT_EQ(1, GetLoadedLevelIndex());
        std::vector<std::string> gameObjects;
        for (const char* name : {"Hero", "Sword", "Camp", "Tent"})
        {
            if (GameObject* gameObject = FindGameObject(name))
            {
                gameObjects.push_back(name);
                // The flag that kept it during the destruction is gone again.
                EXPECT_EQ(0, gameObject->GetHideFlags() & 4) << name;
            }
        }
        // The expected list follows the fixed name order of the loop.
        EXPECT_EQ(std::vector<std::string>(c.survivors.begin(), c.survivors.end()), gameObjects);
        const bool swordKept = std::find(gameObjects.begin(), gameObjects.end(), "Sword") != gameObjects.end();
        // The shared asset survives only when the Sword, which refers to it, survives.
        EXPECT_EQ(swordKept ? 1 : 0, CountObjectsOfClass(ClassID(PlayerTestAsset)));
        const std::vector<std::string> log = TakePlayerLog();
        for (const std::string& survivor : gameObjects)
        {
            // Camp carries no MessageRecorder, and the recorder count below leaves it out too.
            // Only the other survivors log the new level's message with index 1.
            if (survivor != "Camp")
            {
                EXPECT_TRUE(Contains(log, survivor + ": OnLevelWasLoaded(1)")) << survivor;
            }
        }
        // Nothing is reported for entries that went away; the next load keeps them no longer.
        EXPECT_EQ(0, ConsoleCapture::Count("rror")) << ConsoleCapture::Joined();
        // They stay kept through the next load too: the new Title scene comes beside them.
        LoadLevel("", 0);
        const int keptRecorders = int(std::count_if(gameObjects.begin(), gameObjects.end(),
                                                    [](const std::string& name) { return name != "Camp"; }));
        // Reloading Title adds its three recorders beside the kept ones. In the hero case, Hero
        // and Sword are kept, so 3 + 2 = 5 are expected.
        EXPECT_EQ(3 + keptRecorders, CountObjectsOfClass(ClassID(MessageRecorder)));
    }
}

TEST_F(LevelLoadingTest, ObjectAlreadyHiddenKeepsItsFlag)
{
    StartGame();
    GameObject* hero = FindGameObject("Hero");
    // Flag 4 is set on the object itself before the marking. Unlike the flag the marking adds, it
    // is still there after the load.
    hero->SetHideFlags(hero->GetHideFlags() | 4);
    MarkDontDestroyOnLoad(hero);
    LoadLevel("Arena", -1);
    ASSERT_EQ(hero, FindGameObject("Hero"));
    EXPECT_EQ(4, hero->GetHideFlags() & 4);
}

TEST_F(LevelLoadingTest, StreamedLevelLoadsByItsName)
{
    StartGame();
    std::string image;
    // The image of level0, checked to be under 100 KiB, is registered below as an external stream
    // named BuildPlayer-Bonus. This makes a level named Bonus available, while Arena does not
    // count as streamed.
    ASSERT_TRUE(ReadStringFromFile(&image, m_DataFolder + "/level0"));
    ASSERT_LT(image.size(), size_t(102400));
    std::vector<uint8_t> bytes(image.begin(), image.end());
    uint8_t* block = bytes.data();
    ASSERT_TRUE(GetPersistentManager().LoadExternalStream("BuildPlayer-Bonus", &block, 0, bytes.size()));
    EXPECT_TRUE(IsStreamedLevelAvailable("Bonus"));
    EXPECT_FALSE(IsStreamedLevelAvailable("Arena"));

    std::string levelPath, assetPath;
    int resolved = 0;
    ASSERT_TRUE(GetLevelPaths("Bonus", -1, levelPath, assetPath, resolved));
    EXPECT_EQ("BuildPlayer-Bonus", levelPath);
    EXPECT_EQ("BuildPlayer-Bonus.sharedAssets", assetPath);
    // A streamed level has no build index, so resolution gives -1. Its asset path is the stream
    // name plus ".sharedAssets".
    EXPECT_EQ(-1, resolved);

    LoadLevel("Bonus", -1);
    // The loaded index is -1 and the name is the stream's. The stream holds the Arena scene, so
    // Arena Root appears.
    EXPECT_EQ(-1, GetLoadedLevelIndex());
    EXPECT_EQ("Bonus", GetLoadedLevelName());
    EXPECT_NE(nullptr, FindGameObject("Arena Root"));
    EXPECT_TRUE(Contains(TakePlayerLog(), "Arena Root: OnLevelWasLoaded(-1)"));

    // A level of the build loaded later is named by the build again.
    LoadLevel("Arena", -1);
    // A later build level takes the build's name again. The stream is unloaded at the end.
    EXPECT_EQ("Arena", GetLoadedLevelName());
    GetPersistentManager().UnloadStream("BuildPlayer-Bonus");
}

TEST_F(LevelLoadingTest, AdditiveLoadsMergeLightmaps)
{
    struct AdditiveCase
    {
        // current and currentMode are set on the running scene's lightmap settings, and
        // loadedLightmaps and loadedMode describe level1. The remaining fields are the expected
        // outcome.
        const char* name;
        std::vector<int32_t> current;
        int currentMode;
        const char* loadedLightmaps;
        int loadedMode;
        std::vector<int32_t> merged;
        int lampIndex;
        const char* warning;
        const char* terrainShift;
    };
    // In every case the loaded lightmaps are appended to the current ones and the current mode is
    // kept. The lamp's index 1 shifts by the current count: two lightmaps give 3 and one gives 2.
    // With no current lightmaps, nothing shifts and the terrain sends no ShiftLightmapIndex.
    const AdditiveCase cases[] = {
        {"different mode",
         {1, 2},
         0,
         "[7, 8]",
         1,
         {1, 2, 7, 8},
         3,
         "The loaded level has a different lightmaps mode than the current one. Current: Single Lightmaps. Loaded: "
         "Dual Lightmaps. Will use: Single Lightmaps.",
         "Ground: ShiftLightmapIndex(2)"},
        {"same mode", {4}, 2, "[7, 8]", 2, {4, 7, 8}, 2, nullptr, "Ground: ShiftLightmapIndex(1)"},
        {"into a scene without lightmaps",
         {},
         3,
         "[7, 8]",
         1,
         {7, 8},
         1,
         "The loaded level has a different lightmaps mode than the current one. Current: RNM. Loaded: Dual "
         "Lightmaps. Will use: RNM.",
         nullptr},
        {"a level without lightmaps", {5}, 0, "[]", 1, {5}, 1, nullptr, nullptr},
    };
    for (const AdditiveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        DataDescriptions game = StandardGame();
        // level1 is rebuilt for each case with that case's lightmaps and mode before the game
        // starts.
        game["level1"] = ExtraLevel(c.loadedLightmaps, c.loadedMode);
        BuildData(game);
        StartGame();
        // The fake Terrain script takes the instance ID of the built-in resource named Terrain and
        // is set as host.everyBehavioursScript. Ground's ShiftLightmapIndex call then shows up in
        // the player log.
        FakeScriptingHost::Script* terrain = host.AddScript("Terrain", host.AddClass("Terrain"));
        for (const BuiltinResourceManager::Resource& resource : GetBuiltinResourceManager().GetResources())
        {
            if (std::string("Terrain") == resource.name)
                terrain->instanceID = resource.instanceID;
        }
        ASSERT_NE(0, terrain->instanceID);
        host.everyBehavioursScript = terrain;

        playertest::LightmapSettings* current = CurrentLightmaps();
        ASSERT_NE(nullptr, current);
        current->m_Lightmaps = c.current;
        current->m_LightmapsMode = c.currentMode;
        ConsoleCapture::Clear();
        LoadLevel("Extra", -1, true);

        // The running scene's settings object stays in place and the loaded level's lightmaps are
        // merged into it, so only one object remains.
        EXPECT_EQ(current, CurrentLightmaps());
        EXPECT_EQ(c.merged, current->m_Lightmaps);
        EXPECT_EQ(c.currentMode, current->m_LightmapsMode);
        EXPECT_EQ(1, CountObjectsOfClass(ClassID(LightmapSettings)));
        ASSERT_NE(nullptr, RendererOf("Lamp"));
        EXPECT_EQ(c.lampIndex, RendererOf("Lamp")->m_LightmapIndex);
        // Rock's index stays 255 in every case.
        EXPECT_EQ(255, RendererOf("Rock")->m_LightmapIndex);
        if (c.warning != nullptr)
            EXPECT_TRUE(ConsoleCapture::Contains(c.warning)) << ConsoleCapture::Joined();
        else
            EXPECT_FALSE(ConsoleCapture::Contains("different lightmaps mode"));
        const std::vector<std::string> log = TakePlayerLog();
        if (c.terrainShift != nullptr)
            EXPECT_TRUE(Contains(log, c.terrainShift)) << testing::PrintToString(log);
        else
            EXPECT_TRUE(std::none_of(log.begin(), log.end(),
                                     [](const std::string& entry)
                                     { return entry.find("ShiftLightmapIndex") != std::string::npos; }))
                << testing::PrintToString(log);

        // An additive load leaves the running level as it is: no destruction, no level message, same level.
        EXPECT_EQ(0, ConsoleCapture::Count("UnloadTime: "));
        EXPECT_FALSE(Contains(log, "Hero: OnLevelWasLoaded(2)"));
        EXPECT_EQ(0, GetLoadedLevelIndex());
        EXPECT_NE(nullptr, FindGameObject("Hero"));
        ASSERT_EQ(1u, LoadedLevels().size());
        // Mode 1 marks the additive load, and level 0 remains the loaded level.
        EXPECT_EQ(1, LoadedLevels()[0].loadMode);
        EXPECT_EQ("level1", LoadedLevels()[0].levelPath);
    }
}

TEST_F(LevelLoadingTest, DamagedLevelFilesDoNotCrash)
{
    std::string full;
    ASSERT_TRUE(ReadStringFromFile(&full, m_DataFolder + "/level0"));
    // Truncated copies of level0: empty, prefixes of 8, 20 and 48 bytes, half the file, and all
    // but its last 4 bytes.
    const size_t lengths[] = {0, 8, 20, 48, full.size() / 2, full.size() - 4};
    for (size_t length : lengths)
    {
        SCOPED_TRACE(length);
        TearDown();
        SetUp();
        ASSERT_TRUE(WriteBytesToFile(full.data(), length, m_DataFolder + "/level0"));
        StartGame();
        // The file still exists, so the lookup succeeds and the load is queued. Two frames give
        // the damaged load time to finish.
        ASSERT_TRUE(LoadLevelLikeScript("Arena", -1, false));
        Frame(0.02);
        Frame(0.02);
        EXPECT_FALSE(IsLoadingLevel());
        // The damaged level loads as far as it can be read, after the old one went.
        EXPECT_EQ(1, GetLoadedLevelIndex());
        EXPECT_EQ(nullptr, FindGameObject("Hero"));
        EXPECT_TRUE(ConsoleCapture::Contains("The level file 'level0' could not be opened; the level loads empty"))
            << ConsoleCapture::Joined();
        EXPECT_EQ(1, ConsoleCapture::Count("UnloadTime: "));
    }
}
