// Engine messages whose receivers load, quit, pause, destroy or run a frame while the engine is in the middle of
// the step that sent them; large numbers of kept and receiving objects; damaged data at every length.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Files/File.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/ObjectDestruction.h"
#include "Runtime/GameObjects/Transform.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Testing/SceneObjects.h"

namespace
{
// The alias gives these tests a suite name of their own on the shared player fixture.
typedef PlayerTest PlayerReentryTest;
} // namespace

TEST_F(PlayerReentryTest, LevelLoadedReceiverLoadsAnotherLevel)
{
    StartGame();
    int requests = 0;
    MessageRecorder::OnMessage() = [&](const std::string& message)
    {
        // The post-increment lets only the first OnLevelWasLoaded ask for the second level, so the
        // second load's own message does not ask again.
        if (message == "OnLevelWasLoaded" && requests++ == 0)
        {
            EXPECT_TRUE(LoadLevelLikeScript("Extra", -1, false));
        }
    };
    ASSERT_TRUE(LoadLevelLikeScript("Arena", -1, false));
    Frame(0.02);
    Frame(0.02);
    EXPECT_FALSE(IsLoadingLevel());
    // Extra ends up as the loaded level, and the Arena root did not survive it.
    EXPECT_EQ(2, GetLoadedLevelIndex());
    EXPECT_EQ(nullptr, FindGameObject("Arena Root"));
    // The second load, asked for while the first was being integrated, follows it in the same wait.
    ASSERT_EQ(2u, LoadedLevels().size());
    EXPECT_EQ(1, LoadedLevels()[0].levelIndex);
    EXPECT_EQ(2, LoadedLevels()[1].levelIndex);
}

TEST_F(PlayerReentryTest, LevelLoadedReceiverDestroysEverythingAndRunsAFrame)
{
    StartGame();
    MarkDontDestroyOnLoad(FindGameObject("Hero"));
    MessageRecorder::OnMessage() = [&](const std::string& message)
    {
        if (message != "OnLevelWasLoaded")
            return;
        // A name whose object is already gone is skipped by the null check.
        for (const char* name : {"Hero", "Sword", "Arena Root"})
        {
            if (GameObject* gameObject = FindGameObject(name))
                DestroyObjectImmediate(gameObject);
        }
        // The nested frame is refused, as the console check below shows, yet the call returns
        // true.
        EXPECT_TRUE(PlayerLoop());
    };
    ASSERT_TRUE(LoadLevelLikeScript("Arena", -1, false));
    Frame(0.02);
    EXPECT_TRUE(ConsoleCapture::Contains("PlayerLoop called recursively!"));
    // Marking Hero as kept does not stop an immediate destroy.
    EXPECT_EQ(nullptr, FindGameObject("Hero"));
    // The receiver is cleared so the next load is not taken over by it.
    MessageRecorder::OnMessage() = nullptr;
    ASSERT_TRUE(LoadLevelLikeScript("Title", -1, false));
    Frame(0.02);
    // Loading Title brings back level 0, and a Hero is present again.
    EXPECT_EQ(0, GetLoadedLevelIndex());
    EXPECT_NE(nullptr, FindGameObject("Hero"));
}

TEST_F(PlayerReentryTest, QuitReceiverLoadsALevelDuringShutDown)
{
    StartGame();
    MessageRecorder::OnMessage() = [&](const std::string& message)
    {
        // The load is asked for while the player is shutting down.
        if (message == "OnApplicationQuit")
            LoadLevelLikeScript("Arena", -1, false);
    };
    ShutdownPlayer();
    // The load asked for during the quit is dropped with the loading queue, not left to a manager made anew.
    EXPECT_EQ(nullptr, GetPreloadManagerPtr());
    EXPECT_EQ(nullptr, GetPersistentManagerPtr());
}

TEST_F(PlayerReentryTest, PauseReceiverRunsAFrameAndResumes)
{
    StartGame();
    ASSERT_TRUE(LoadLevelLikeScript("Arena", -1, false));
    MessageRecorder::OnMessage() = [&](const std::string& message)
    {
        if (message == "OnApplicationPause")
        {
            // The receiver is cleared first so it acts only once, even if the nested frame or the
            // resume sends the same message again.
            MessageRecorder::OnMessage() = nullptr;
            PlayerLoop();
            SetEnginePauseState(kPlayerRunning);
        }
    };
    SetEnginePauseState(kPlayerPaused);
    // The pause does not stick, because the receiver resumed from inside it.
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    Frame(0.02);
    // The Arena load asked for before the pause finishes in the next frame.
    EXPECT_EQ(1, GetLoadedLevelIndex());
}

TEST_F(PlayerReentryTest, QuitReceiverDestroysKeptObjects)
{
    StartGame();
    MarkDontDestroyOnLoad(FindGameObject("Hero"));
    MarkDontDestroyOnLoad(FindGameObject("Camp"));
    MessageRecorder::OnMessage() = [&](const std::string& message)
    {
        if (message != "OnApplicationQuit")
            return;
        for (const char* name : {"Hero", "Sword", "Camp", "Tent"})
        {
            if (GameObject* gameObject = FindGameObject(name))
                DestroyObjectImmediate(gameObject);
        }
    };
    ShutdownPlayer();
    // Each recorder goes once, whether the receiver or the shut-down destroyed it.
    const std::vector<std::string> log = TakePlayerLog();
    // The check covers Hero, Sword and Tent: each must be logged as destroyed exactly once.
    for (const char* owner : {"destroyed Hero", "destroyed Sword", "destroyed Tent"})
        EXPECT_EQ(1, std::count(log.begin(), log.end(), owner)) << owner;
}

TEST_F(PlayerReentryTest, ThousandsOfKeptAndReceivingObjects)
{
    StartGame();
    std::vector<GameObject*> made;
    // 3000 kept objects, each with a message recorder, so the level-loaded message fans out to all
    // of them.
    for (int i = 0; i < 3000; ++i)
    {
        GameObject* gameObject = MakeGameObject(("Kept " + std::to_string(i)).c_str());
        gameObject->AddComponent(ClassID(MessageRecorder));
        MarkDontDestroyOnLoad(gameObject);
        made.push_back(gameObject);
    }
    ASSERT_TRUE(LoadLevelLikeScript("Arena", -1, false));
    Frame(0.02);
    EXPECT_EQ(1, GetLoadedLevelIndex());
    EXPECT_NE(nullptr, FindGameObject("Kept 2999"));
    const std::vector<std::string> log = TakePlayerLog();
    // An entry counts if it begins with "Kept " and holds the message for level 1.
    const int kept = int(std::count_if(log.begin(), log.end(),
                                       [](const std::string& entry) {
                                           return entry.compare(0, 5, "Kept ") == 0 &&
                                                  entry.find("OnLevelWasLoaded(1)") != std::string::npos;
                                       }));
    EXPECT_EQ(3000, kept);
    // Destroyed meanwhile, they leave the list at the next load without a word.
    for (GameObject* gameObject : made)
        DestroyObjectImmediate(gameObject);
    ConsoleCapture::Clear();
    ASSERT_TRUE(LoadLevelLikeScript("Title", -1, false));
    Frame(0.02);
    // "rror" matches both "Error" and "error".
    EXPECT_EQ(0, ConsoleCapture::Count("rror")) << ConsoleCapture::Joined();
}

TEST_F(PlayerReentryTest, ManyQueuedLoadsInOneFrame)
{
    StartGame();
    // Thirty loads by index, cycling 0, 1, 2, with the flag set on odd turns.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(LoadLevelLikeScript("", i % 3, i % 2 == 1));
    Frame(0.02);
    EXPECT_FALSE(IsLoadingLevel());
    // All thirty queued loads complete within the one frame.
    EXPECT_EQ(30u, LoadedLevels().size());
}

TEST_F(PlayerReentryTest, LevelIndexesAtTheLimits)
{
    StartGame();
    // -1 asks by name, and the empty name is no level of the build.
    for (int index : {-1, 3, 2147483647, -2147483647 - 1})
    {
        ConsoleCapture::Clear();
        EXPECT_FALSE(LoadLevelLikeScript("", index, false)) << index;
        EXPECT_FALSE(LoadLevelLikeScript("", index, true)) << index;
        // Both calls log the message with the index in it, for 3 "Level '' (3) couldn't be
        // loaded", so the count is 2.
        EXPECT_EQ(2, ConsoleCapture::Count(FormatString("Level '' (%d) couldn't be loaded", index)))
            << ConsoleCapture::Joined();
    }
    EXPECT_FALSE(IsLoadingLevel());
}

TEST_F(PlayerReentryTest, TruncatedMainDataFailsTheStartOrStartsWithoutCrashing)
{
    std::string full;
    ASSERT_TRUE(ReadStringFromFile(&full, m_DataFolder + "/mainData"));
    // Every length through the header and the object table, then a stride through the objects.
    for (size_t length = 0; length < full.size(); length += (length < 128 ? 1 : 37))
    {
        SCOPED_TRACE(length);
        // Each length starts from a freshly set up fixture, so no state from the previous length
        // carries over.
        TearDown();
        SetUp();
        ASSERT_TRUE(WriteBytesToFile(full.data(), length, m_DataFolder + "/mainData"));
        if (!StartPlayer())
        {
            // A start that fails must say where it stopped, in one of the two init messages.
            EXPECT_TRUE(ConsoleCapture::Contains("PlayerInitEngineNoGraphics settings: ") ||
                        ConsoleCapture::Contains("PlayerInitEngineGraphics: "))
                << ConsoleCapture::Joined();
            continue;
        }
        RunStartUpFrames();
        // A player that starts with cut data must still survive a load and a frame.
        LoadLevelLikeScript("Arena", -1, false);
        Frame(0.02);
    }
}
