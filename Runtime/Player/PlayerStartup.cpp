// Engine start-up in stages, pause and resume, and the quit request. Shut-down is in PlayerShutdown.cpp.
#include "Runtime/Player/PlayerStartup.h"

#include <cstdlib>
#include <string>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Containers/RegistrationTables.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/GameManagers/GameManagerLoading.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameObjects/SceneQueries.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Loading/PreloadLevelOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Player/EngineClasses.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerState.h"
#include "Runtime/Resources/BuiltinResourceManager.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
const char kEngineVersionText[] = "4.3.4f1 (e444f76e01cd)";
// The global-manager file: PlayerInitEngineNoGraphics checks that it exists before creating
// anything, both preload stages read it, and PlayerLoadFirstLevel uses it as the level path of
// level 0.
const char kMainDataFile[] = "mainData";

// Main thread only.
bool g_RuntimeInitialized = false;
// Set only at the end of InitializeEngineGraphics and cleared only by MarkEngineGraphicsCleanedUp,
// so the graphics start runs again after CleanupEngine but not twice in a row.
bool g_EngineGraphicsInitialized = false;
// Starts as running. SetEnginePauseState moves it only between kPlayerRunning and kPlayerPaused,
// while SetPlayerPauseDirectly stores whatever value it is given.
int g_PauseState = kPlayerRunning;

// std::atexit takes a function with no arguments and no result. RuntimeCleanup's own guard makes
// this call do nothing when the shell has already cleaned up.
void RunRuntimeCleanupAtExit()
{
    RuntimeCleanup();
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Runtime
// ---------------------------------------------------------------------------------------------------------------

void InitializeRuntime()
{
    if (g_RuntimeInitialized)
        return;
    // The flag is set before the allocators and static initialisers run, so a call made from
    // inside them returns at the guard.
    SetCurrentThreadAsMainThread();
    g_RuntimeInitialized = true;
    GetMemoryManager().ThreadInitializeMain();
    RunStaticInitializers();
    // Once per process: a runtime started again after a clean-up must not run the clean-up twice at exit.
    static bool registeredAtExit = false;
    if (!registeredAtExit)
    {
        registeredAtExit = true;
        std::atexit(&RunRuntimeCleanupAtExit);
    }
}

bool IsRuntimeInitialized()
{
    return g_RuntimeInitialized;
}

void RuntimeCleanup()
{
    if (!g_RuntimeInitialized)
        return;
    // Cleared first, so a second call (the one at exit after an explicit clean-up) returns at the
    // guard. The main thread's allocators are cleaned last, after the registered clean-ups and a
    // frame maintenance pass with a true argument.
    g_RuntimeInitialized = false;
    RunRegisteredCleanups();
    ClearBaseDirectory();
    GetMemoryManager().FrameMaintenance(true);
    GetMemoryManager().ThreadCleanupMain();
}

// ---------------------------------------------------------------------------------------------------------------
// Engine start
// ---------------------------------------------------------------------------------------------------------------

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder)
{
    // Nothing is created before this check, so a folder without mainData leaves no persistent
    // manager or base directory behind.
    if (!IsFileCreated(AppendPathName(dataFolder, kMainDataFile)))
    {
        PrintConsole("No mainData file was found, quitting player!\n");
        return false;
    }
    // An existing persistent manager is kept, and only a start without one creates it.
    if (GetPersistentManagerPtr() == nullptr)
        CreatePathNamePersistentManager();
    SetBaseDirectory(dataFolder);
    RegisterBuiltinResourceFiles(applicationFolder);
    InitializeEngine();

    // PreloadGlobalManagers reports failure only through this text. A non-empty text ends the
    // stage with InitializeEngine already run.
    std::string error;
    PreloadGlobalManagers(error, kMainDataFile);
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool InitializeEngine()
{
    SetCurrentThreadAsMainThread();
    // Classes are registered and initialised before the message handler and the manager context's
    // class IDs. The services hook runs before the class initialise callbacks, and level
    // integration is installed last.
    RegisterEngineClasses();
    InitializeAllClasses();
    CreateMessageHandler();
    GetManagerContext().InitializeClassIDs();
    if (PlayerLoopFunction* create = GetPlayerLoopSubsystemHooks().createEngineServices)
        create();
    CallInitializeClassCallbacks();
    InstallLevelIntegration();
    return true;
}

bool InitializeEngineGraphics()
{
    // When the stage has already run, this returns true without printing or starting anything.
    if (g_EngineGraphicsInitialized)
        return true;
    PrintConsole("Initialize engine version: %s\n", kEngineVersionText);
    // The job scheduler starts before the post-initialise callbacks and the built-in resources.
    // The shader-system hook runs last, and the flag is set only after it.
    StartJobScheduler();
    const PlayerLoopSubsystemHooks& hooks = GetPlayerLoopSubsystemHooks();
    CallPostInitializeClassCallbacks();
    InitializeMessageHandlers();
    InitializeBuiltinResources();
    if (hooks.startShaderSystem != nullptr)
        hooks.startShaderSystem();
    g_EngineGraphicsInitialized = true;
    return true;
}

bool PlayerInitEngineGraphics()
{
    // The result is not checked because InitializeEngineGraphics always returns true. The hardware
    // survey runs before the global managers load, and the default font is set only after a load
    // without error.
    InitializeEngineGraphics();
    const PlayerLoopSubsystemHooks& hooks = GetPlayerLoopSubsystemHooks();
    if (hooks.sendHardwareStatistics != nullptr)
        hooks.sendHardwareStatistics();
    std::string error;
    PlayerLoadGlobalManagers(error, kMainDataFile);
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    if (hooks.setDefaultGUIFont != nullptr)
        hooks.setDefaultGUIFont();
    return true;
}

void PlayerLoadFirstLevel()
{
    // Level state is reset to index 0 and level managers are collected from an empty queue before
    // the load of mainData with sharedassets0.assets is queued.
    ResetLevelState(0);
    AwakeFromLoadQueue noObjects;
    CollectLevelGameManagers(noObjects);
    PreloadLevelOperation* operation =
        CreateLevelLoadOperation(kMainDataFile, "sharedassets0.assets", 0, PreloadLevelOperation::kLoadFirstLevel, true);
    // Blocks until every queued operation has finished, not only this one. The operation may be
    // null, and it is released only after the wait.
    GetPreloadManager().WaitForAllOperations();
    if (operation != nullptr)
        operation->Release();
    // Time is reset after the level is integrated, so the loading time does not count as game
    // time.
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime();
}

void MarkEngineGraphicsCleanedUp()
{
    g_EngineGraphicsInitialized = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Pause and quit
// ---------------------------------------------------------------------------------------------------------------

void SetEnginePauseState(int state)
{
    // Only 0 and 2 are accepted. Any other value, 1 included, is reported and ignored.
    if (state != kPlayerRunning && state != kPlayerPaused)
    {
        ErrorString(FormatString("SetEnginePauseState: %d is neither running (0) nor paused (2)", state));
        return;
    }
    // Repeating the current state does nothing, so OnApplicationPause is sent once per change.
    // Before the build settings exist, the request is dropped without storing the state.
    if (state == g_PauseState || GetBuildSettingsPtr() == nullptr)
        return;
    const bool pause = state == kPlayerPaused;
    if (IAudio* audio = GetIAudio())
        audio->SetPause(pause);
    // The resume flag is set on pausing as well as on resuming.
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetResumeFlag();
    // Only pausing resets the cursor. The state is stored before the message, so handlers that
    // read GetPlayerPause see the new value.
    if (pause)
        ResetCursorState();
    g_PauseState = state;
    SendMessageToAllGameObjects(kOnApplicationPause, kMessageParamBool, pause ? 1 : 0);
}

int GetPlayerPause()
{
    return g_PauseState;
}

void SetPlayerPauseDirectly(int state)
{
    // Used during shut-down. The value is stored without validation, audio, time or messages.
    g_PauseState = state;
}

void ResetCursorState()
{
    const PlayerLoopSubsystemHooks& hooks = GetPlayerLoopSubsystemHooks();
    // Both hooks are optional; a missing one is skipped.
    if (hooks.setCursorInsideWindow != nullptr)
        hooks.setCursorInsideWindow(false);
    if (hooks.setAllowCursorLock != nullptr)
        hooks.setAllowCursorLock(false);
}

void RequestApplicationQuit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(true);
}

void CancelApplicationQuit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(false);
}

bool IsApplicationQuitRequested()
{
    InputManager* input = GetInputManagerPtr();
    // Without an input manager the request reads as false.
    return input != nullptr && input->ShouldQuit();
}

bool GetRunInBackground()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->runInBackground;
}

void SetRunInBackground(bool value)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return;
    settings->runInBackground = value;
    // Turning the flag on resumes a paused engine. Turning it off does not pause one.
    if (value)
        SetEnginePauseState(kPlayerRunning);
}
