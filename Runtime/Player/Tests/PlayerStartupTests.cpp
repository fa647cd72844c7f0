// Engine start-up and shut-down: a game made by the data builder starts and shows level 0; failed stages print
// their reason and stop; pause and resume, quit and its cancellation, the runtime's once-only start and clean-up,
// and the object passes of the shut-down.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Containers/RegistrationTables.h"
#include "Runtime/Files/File.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
// The log entries that start with the text.
std::vector<std::string> Entries(const std::vector<std::string>& log, const std::string& prefix)
{
    // Matches by prefix with compare(0, prefix.size(), prefix), so an empty prefix matches every
    // entry and Entries(log, "") counts the whole log. An entry shorter than the prefix never
    // matches.
    std::vector<std::string> found;
    for (const std::string& entry : log)
    {
        if (entry.compare(0, prefix.size(), prefix) == 0)
            found.push_back(entry);
    }
    return found;
}

class PlayerStartup : public PlayerTest
{
  protected:
    // The base SetUp builds the standard game into a fresh data folder. RecordLoadedLevels then
    // empties LoadedLevels() and installs its callback, so the list holds only loads made by this
    // test.
    void SetUp() override
    {
        PlayerTest::SetUp();
        RecordLoadedLevels();
    }
};
} // namespace

TEST_F(PlayerStartup, BuiltGameStartsAndShowsLevelZero)
{
    // On failure this prints everything the console captured, which usually holds the stage's
    // reason.
    ASSERT_TRUE(StartPlayer()) << ConsoleCapture::Joined();
    EXPECT_TRUE(ConsoleCapture::Contains("Initialize engine version: 4.3.4f1 (e444f76e01cd)"));
    EXPECT_FALSE(ConsoleCapture::Contains("Loading manager failed")) << ConsoleCapture::Joined();
    EXPECT_EQ(0, GetLoadedLevelIndex());
    EXPECT_EQ("Title", GetLoadedLevelName());
    // Start-up loads exactly one level: build index 0, read from mainData rather than from a
    // levelN file.
    ASSERT_EQ(1u, LoadedLevels().size());
    EXPECT_EQ(2, LoadedLevels()[0].loadMode);
    EXPECT_EQ(0, LoadedLevels()[0].levelIndex);
    EXPECT_EQ("Title", LoadedLevels()[0].levelName);
    EXPECT_EQ("mainData", LoadedLevels()[0].levelPath);

    GameObject* hero = FindGameObject("Hero");
    ASSERT_NE(nullptr, hero);
    EXPECT_TRUE(hero->IsActive());
    ASSERT_NE(nullptr, FindGameObject("Tent"));
    // The shared assets' preload list brought the asset the scene refers to.
    EXPECT_EQ(1, CountObjectsOfClass(ClassID(PlayerTestAsset)));
    EXPECT_NE(nullptr, GetGraphicsSettingsPtr());
    EXPECT_NE(nullptr, GetBuildSettingsPtr());
    // This is three because the BuildSettings levels list in the standard mainData has three
    // scenes.
    EXPECT_EQ(3, GetLevelCount());
    EXPECT_NE(nullptr, GetJobScheduler());
    // The scripting manager is read from the file; without a running runtime it loads nothing.
    EXPECT_NE(nullptr, GetManagerPtrFromContext(ManagerContext::kMonoManager));
    EXPECT_FALSE(IsLoadingLevel());

    const uint32_t framesBefore = GetPlayerFrameCount();
    RunStartUpFrames();
    EXPECT_TRUE(Frame(0.02));
    // Each PlayerLoop call counts one frame, including the zero-second first frame: two from
    // RunStartUpFrames plus this one.
    EXPECT_EQ(framesBefore + 3, GetPlayerFrameCount());
}

TEST_F(PlayerStartup, ShutDownTakesEverythingDown)
{
    ASSERT_TRUE(StartPlayer());
    RunStartUpFrames();
    // This discards the start-up entries, so the next TakePlayerLog returns only what the
    // shut-down logged.
    TakePlayerLog();
    ShutdownPlayer();
    const std::vector<std::string> log = TakePlayerLog();
    // The quit message reaches every active game object, then every object goes.
    EXPECT_EQ(3u, Entries(log, "Hero: OnApplicationQuit").size() + Entries(log, "Sword: OnApplicationQuit").size() +
                      Entries(log, "Tent: OnApplicationQuit").size());
    // Each of the three MessageRecorders logs "destroyed <owner>" from its destructor.
    EXPECT_EQ(3u, Entries(log, "destroyed").size());
    EXPECT_EQ(0, CountObjectsOfClass(ClassID(Object)));
    EXPECT_EQ(nullptr, GetPersistentManagerPtr());
    EXPECT_EQ(nullptr, GetPreloadManagerPtr());
    EXPECT_EQ(nullptr, GetJobScheduler());
    EXPECT_EQ(1, host.runtimeCleanups);
    // The shut-down leaves the player paused. PlayerTest::SetUp sets it back to running for the
    // next test.
    EXPECT_EQ(kPlayerPaused, GetPlayerPause());
    // Every manager context slot must be emptied, not only the managers checked above.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(nullptr, GetManagerPtrFromContext(slot)) << slot;
}

namespace
{
struct FailedStartCase
{
    // Shown by SCOPED_TRACE, so a failing expectation names its case.
    const char* name;
    // Changes the standard game before the start.
    std::function<void(DataDescriptions&)> change;
    // What the stage prints, and whether anything was created.
    const char* printed;
    // The expected value of GetPersistentManagerPtr() != nullptr after the failed start.
    bool persistentManagerCreated;
};
} // namespace

TEST_F(PlayerStartup, FailedStagesPrintTheirReasonAndStop)
{
    // Each case removes one input: the mainData file, or one global manager from it. The i= value
    // follows the order of the first five managers in kGlobalManagers.
    const FailedStartCase cases[] = {
        {"no mainData", [](DataDescriptions& d) { d.erase("mainData"); },
         "No mainData file was found, quitting player!\n", false},
        {"no player settings", [](DataDescriptions& d) { d["mainData"] = MainDataWithout("PlayerSettings"); },
         "PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #0   i=0\n", true},
        {"no input manager", [](DataDescriptions& d) { d["mainData"] = MainDataWithout("InputManager"); },
         "PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #1   i=1\n", true},
        {"no build settings", [](DataDescriptions& d) { d["mainData"] = MainDataWithout("BuildSettings"); },
         "PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #10   i=2\n", true},
        {"no graphics settings", [](DataDescriptions& d) { d["mainData"] = MainDataWithout("GraphicsSettings"); },
         "PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #6   i=3\n", true},
        {"no quality settings", [](DataDescriptions& d) { d["mainData"] = MainDataWithout("QualitySettings"); },
         "PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #11   i=4\n", true},
    };
    for (const FailedStartCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh engine and data folder. The first pass also tears down the
        // fixture's own set-up, and the fixture's TearDown later cleans up the last case.
        TearDown();
        SetUp();
        DataDescriptions game = StandardGame();
        c.change(game);
        // BuildData empties the data folder first, so an entry erased from the description leaves
        // no file behind.
        BuildData(game);
        EXPECT_FALSE(StartPlayer());
        std::vector<CapturedMessage> messages = ConsoleCapture::Messages();
        ASSERT_FALSE(messages.empty());
        // The reason must be the last console message, so nothing is printed after the failing
        // stage.
        EXPECT_EQ(c.printed, messages.back().text);
        EXPECT_EQ(c.persistentManagerCreated, GetPersistentManagerPtr() != nullptr);
    }
}

TEST_F(PlayerStartup, MainDataThatIsNoSerializedFileFailsThePreload)
{
    const char garbage[] = "this is not a serialized file at all, not even close";
    // sizeof includes the terminating null byte, which is also written.
    ASSERT_TRUE(WriteBytesToFile(garbage, sizeof(garbage), m_DataFolder + "/mainData"));
    EXPECT_FALSE(StartPlayer());
    // Unreadable data fails at the first manager (i=0), the same way a missing PlayerSettings
    // does.
    EXPECT_TRUE(ConsoleCapture::Contains("PlayerInitEngineNoGraphics settings: Could..... not preload global game "
                                         "manager #0   i=0"));
}

TEST_F(PlayerStartup, ManagerMissingFromMainDataIsCreatedFromCode)
{
    DataDescriptions game = StandardGame();
    game["mainData"] = MainDataWithout("TagManager");
    BuildData(game);
    ASSERT_TRUE(StartPlayer()) << ConsoleCapture::Joined();
    // A missing TagManager is not fatal: start-up logs this line and still fills the slot.
    EXPECT_TRUE(ConsoleCapture::Contains("Loading manager failed, creating from code 78"));
    EXPECT_NE(nullptr, GetManagerPtrFromContext(ManagerContext::kTagManager));
}

// ---------------------------------------------------------------------------------------------------------------
// Pause and resume
// ---------------------------------------------------------------------------------------------------------------

TEST_F(PlayerStartup, PauseTwiceSendsOnePauseAndResumeAdvancesByTheFixedStepTimesScale)
{
    ASSERT_TRUE(StartPlayer());
    RunStartUpFrames();
    Frame(0.02);
    TimeManager& time = GetTimeManager();
    // With scale 0.5, a 0.02 s fixed step advances game time by 0.01 s.
    time.SetTimeScale(0.5f);
    Frame(0.02);
    TakePlayerLog();

    SetEnginePauseState(kPlayerPaused);
    SetEnginePauseState(kPlayerPaused);
    EXPECT_EQ(kPlayerPaused, GetPlayerPause());
    std::vector<std::string> log = TakePlayerLog();
    // Three entries in total, one per recorder (Hero, Sword, Tent), so the second pause request
    // sent nothing.
    EXPECT_EQ(3u, Entries(log, "").size()) << testing::PrintToString(log);
    EXPECT_EQ(1u, Entries(log, "Hero: OnApplicationPause(true)").size());
    EXPECT_EQ(1u, Entries(log, "Tent: OnApplicationPause(true)").size());

    // However long the pause, the first frame after it moves game time by 0.02 s x scale.
    Clock() += 30.0;
    SetEnginePauseState(kPlayerRunning);
    SetEnginePauseState(kPlayerRunning);
    log = TakePlayerLog();
    EXPECT_EQ(3u, Entries(log, "").size());
    EXPECT_EQ(1u, Entries(log, "Sword: OnApplicationPause(false)").size());
    const double before = time.GetCurTime();
    Frame(0.0);
    // Game time advances by 0.02 × 0.5 = 0.01, not by the 30 s spent paused.
    EXPECT_NEAR(0.01, time.GetCurTime() - before, 1e-6);
}

TEST_F(PlayerStartup, PauseRequestsThatAreIgnored)
{
    // Before the managers exist nothing happens.
    SetEnginePauseState(kPlayerPaused);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());

    ASSERT_TRUE(StartPlayer());
    TakePlayerLog();
    // 1 is neither running nor paused: the request is rejected with a message and no pause message
    // is sent.
    SetEnginePauseState(1);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_TRUE(ConsoleCapture::Contains("SetEnginePauseState: 1 is neither running (0) nor paused (2)"));
    EXPECT_TRUE(TakePlayerLog().empty());
}

TEST_F(PlayerStartup, RunInBackground)
{
    EXPECT_FALSE(GetRunInBackground());
    SetRunInBackground(true); // no player settings yet: nothing to store
    EXPECT_FALSE(GetRunInBackground());

    ASSERT_TRUE(StartPlayer());
    SetEnginePauseState(kPlayerPaused);
    // Turning the option off while paused stores it but leaves the player paused.
    SetRunInBackground(false);
    EXPECT_FALSE(GetRunInBackground());
    EXPECT_EQ(kPlayerPaused, GetPlayerPause());
    SetRunInBackground(true);
    EXPECT_TRUE(GetRunInBackground());
    EXPECT_TRUE(GetPlayerSettings().runInBackground);
    // Turning it on also resumes a paused player.
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
}

// ---------------------------------------------------------------------------------------------------------------
// Quit
// ---------------------------------------------------------------------------------------------------------------

TEST_F(PlayerStartup, QuitThenCancelInOneFrameLeavesNoQuit)
{
    EXPECT_FALSE(IsApplicationQuitRequested());
    RequestApplicationQuit(); // no input manager yet: nothing stored
    EXPECT_FALSE(IsApplicationQuitRequested());
    HandleApplicationQuit(); // before the engine started: nothing happens
    EXPECT_TRUE(TakePlayerLog().empty());

    ASSERT_TRUE(StartPlayer());
    RunStartUpFrames();
    // In one frame the request hook runs and then the cancel hook runs. The expectation below
    // shows the later cancel wins.
    GetPlayerLoopSubsystemHooks().firePendingScriptEvents = [] { RequestApplicationQuit(); };
    GetPlayerLoopSubsystemHooks().deliverNativeMessages = [] { CancelApplicationQuit(); };
    Frame(0.02);
    EXPECT_FALSE(IsApplicationQuitRequested());

    // With the cancel hook gone, the request made during the next frame stays.
    GetPlayerLoopSubsystemHooks().deliverNativeMessages = nullptr;
    Frame(0.02);
    EXPECT_TRUE(IsApplicationQuitRequested());
    // Withdrawn between frames, the next request still works.
    CancelApplicationQuit();
    EXPECT_FALSE(IsApplicationQuitRequested());
}

TEST_F(PlayerStartup, CancellingFromOnApplicationQuitDoesNotStopTheShutDown)
{
    ASSERT_TRUE(StartPlayer());
    RunStartUpFrames();
    // The hook runs after Record has logged the message, so each OnApplicationQuit tries to
    // withdraw the quit.
    MessageRecorder::OnMessage() = [](const std::string& message)
    {
        if (message == "OnApplicationQuit")
            CancelApplicationQuit();
    };
    RequestApplicationQuit();
    ShutdownPlayer();
    // The shut-down still destroys every object, despite the cancellations.
    EXPECT_EQ(0, CountObjectsOfClass(ClassID(Object)));
    EXPECT_EQ(nullptr, GetPersistentManagerPtr());
}

// ---------------------------------------------------------------------------------------------------------------
// Object passes of the shut-down
// ---------------------------------------------------------------------------------------------------------------

TEST_F(PlayerStartup, HiddenGameObjectsOutliveTheFirstPassButNotTheLast)
{
    ASSERT_TRUE(StartPlayer());
    GameObject* hero = FindGameObject("Hero");
    ASSERT_NE(nullptr, hero);
    // ORs in one more hide flag and keeps the flags Hero already has.
    hero->SetHideFlags(hero->GetHideFlags() | 4);
    TakePlayerLog();
    DestroyAllObjects();
    const std::vector<std::string> destroyed = Entries(TakePlayerLog(), "destroyed");
    // Without the flag the Hero, first in the file, would go first.
    EXPECT_EQ((std::vector<std::string>{"destroyed Sword", "destroyed Tent", "destroyed Hero"}), destroyed);
    EXPECT_EQ(0, CountObjectsOfClass(ClassID(Object)));
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(nullptr, GetManagerPtrFromContext(slot)) << slot;
}

// ---------------------------------------------------------------------------------------------------------------
// The runtime
// ---------------------------------------------------------------------------------------------------------------

namespace
{
int g_Initialized = 0;
int g_CleanedUp = 0;
void CountInitialize()
{
    ++g_Initialized;
}
void CountCleanup()
{
    ++g_CleanedUp;
}
} // namespace

TEST(PlayerRuntimeDeathTest, RuntimeStartsOnceAndCleansUpOnce)
{
    // The threadsafe style re-runs the test binary for the child instead of forking the current
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a child process: the runtime's clean-up returns the allocators to the fallback heap.
    EXPECT_EXIT(
        {
            SetAsideRegistrationTablesForTests();
            RegisterInitializeAndCleanupCallbacks(nullptr, &CountInitialize, &CountCleanup, 0);
            InitializeRuntime();
            InitializeRuntime();
            const bool startedOnce = g_Initialized == 1 && IsRuntimeInitialized();
            RuntimeCleanup();
            RuntimeCleanup();
            const bool cleanedOnce = g_CleanedUp == 1 && !IsRuntimeInitialized();
            RestoreRegistrationTablesForTests();
            std::_Exit(startedOnce && cleanedOnce ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
