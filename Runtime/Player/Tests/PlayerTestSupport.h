// What the player tests share: stand-ins for classes written elsewhere (a renderer, LightmapSettings) and two test
// classes (a component that records the engine messages it receives, an asset), a graphics device and a scripting
// host that record into one log, data folders made by the data builder, and a fixture that starts the player from
// such a folder the way the shell does and shuts it down after the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameManagers/GameManager.h"
#include "Runtime/GameObjects/Component.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Testing/ConsoleCapture.h"
#include "Runtime/Testing/FakeScriptingHost.h"

class GameObject;

enum
{
    CLASS_MessageRecorder = 222,
    CLASS_PlayerTestAsset = 223,
};

// Everything the tests record, in order: engine messages ("Hero: OnApplicationPause(true)"), device calls, hook
// and slot calls, delayed-call stages.
std::vector<std::string>& PlayerLog();
// The log since the last call, emptied.
std::vector<std::string> TakePlayerLog();

namespace playertest
{
// The renderer base and a concrete renderer with a lightmap index (255: no lightmap).
class Renderer : public Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Renderer, Component)
    DECLARE_OBJECT_SERIALIZE()
  public:
    explicit Renderer(MemoryLabel label, CreationMode mode = kCreateDefault) : Component(label, mode) {}
    int32_t m_LightmapIndex = 255;
};

class MeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(MeshRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
  public:
    explicit MeshRenderer(MemoryLabel label, CreationMode mode = kCreateDefault) : Renderer(label, mode) {}
};

// The level's lightmaps (stand-in: a list of lightmap numbers) and their mode.
class LightmapSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(LightmapSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()
  public:
    explicit LightmapSettings(MemoryLabel label, CreationMode mode = kCreateDefault) : LevelGameManager(label, mode) {}
    std::vector<int32_t> m_Lightmaps;
    int32_t m_LightmapsMode = 0;
};

// A script component; logs "<game object>: ShiftLightmapIndex(<n>)" when it receives that message.
class MonoBehaviour : public Behaviour
{
    REGISTER_DERIVED_CLASS(MonoBehaviour, Behaviour)
  public:
    explicit MonoBehaviour(MemoryLabel label, CreationMode mode = kCreateDefault) : Behaviour(label, mode) {}
    static void InitializeClass();

  protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// Installs the level loader's lightmap functions over the stand-ins.
void InstallLightmapFunctions();
} // namespace playertest

// Records "OnApplicationPause", "OnApplicationQuit" and "OnLevelWasLoaded" into the log with its game object's
// name; OnMessage() (if set) runs after each. Holds one reference, for the keep-on-load tests.
class MessageRecorder : public Component
{
    REGISTER_DERIVED_CLASS(MessageRecorder, Component)
    DECLARE_OBJECT_SERIALIZE()
  public:
    explicit MessageRecorder(MemoryLabel label, CreationMode mode = kCreateDefault) : Component(label, mode) {}
    // Logs "destroyed <game object name>".
    ~MessageRecorder() override;
    static void InitializeClass();
    // Remembers its game object's name for the destruction entry.
    void AwakeAfterLoad(AwakeMode mode) override;

    PPtr<Object> m_Target;
    std::string m_Owner;

    // (message name) after the entry is logged.
    static std::function<void(const std::string&)>& OnMessage();
};

// An asset with a name and a reference.
class PlayerTestAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(PlayerTestAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
  public:
    explicit PlayerTestAsset(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {}
    PPtr<Object> m_Ref;
};

// Hands the test classes' callbacks to the class registry (before the engine's classes initialise).
void RegisterPlayerTestClasses();

// Logs BeginFrame, EndFrame, PresentFrame and ResetFrameStats; keeps the frame timing record it sees at each present;
// can be made invalid, with or without recovery.
class RecordingGfxDevice : public NullGfxDevice
{
  public:
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void ResetFrameStats() override;
    bool IsValidState() override { return valid; }
    bool HandleInvalidState() override;

    bool valid = true;
    // What HandleInvalidState does: make the device valid again (true) or give up (false).
    bool recovers = false;
    int recoveryAttempts = 0;
    // Totals 0-6 and the step count read at each present.
    std::vector<std::vector<uint64_t>> presentedTotals;
};

// The fake scripting host with the frame's calls logged. Every script component runs `everyBehavioursScript`.
class PlayerScriptingHost : public FakeScriptingHost
{
  public:
    MonoScript* GetBehaviourScript(Component& behaviour) override;
    void CollectGarbage() override;
    void SendMouseEvents(int mouseUsed, int second) override;
    void CleanupScriptingRuntime() override;

    Script* everyBehavioursScript = nullptr;
    int garbageCollections = 0;
    int runtimeCleanups = 0;
};

// Every level integration reported through the level-loaded notification since the fixture started recording.
std::vector<LevelLoadedInfo>& LoadedLevels();
// Installs the recorder of LoadedLevels() as the level-loaded notification.
void RecordLoadedLevels();

// Description texts by file name, built into a data folder.
typedef std::map<std::string, std::string> DataDescriptions;

// The standard game: "mainData" (the global managers, build settings listing "Scenes/Title.scene",
// "Scenes/Arena.scene" and "Levels/Extra.unity", and the Title scene), "level0" (Arena), "level1" (Extra: lightmap
// settings with lightmaps 7 and 8 in mode 1, a renderer "Lamp" on lightmap 1, an unlit "Rock", a script component
// on "Ground"), and "sharedassets0.assets" to "sharedassets2.assets" with preload data.
DataDescriptions StandardGame();
// The mainData description without the object of the class (a manager the start-up needs).
std::string MainDataWithout(const std::string& className);
// The Extra level with other lightmaps (and mode).
std::string ExtraLevel(const std::string& lightmaps, int mode);

class PlayerTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the descriptions into the data folder (emptied first). Classes are registered for the build only.
    void BuildData(const DataDescriptions& descriptions);
    // The stages of the shell's start: no graphics, the device, graphics, the first level. Stops at the first
    // failed stage (false).
    bool StartPlayer();
    // One frame after the clock moved on by `seconds`.
    bool Frame(double seconds);
    // Starts the game, runs past the start-up frames and starts recording loaded levels; the log and the console
    // are emptied. Fails the test when the start fails.
    void StartGame();
    // The frames after the start that follow the clock (the first after a reset does not advance, the second
    // advances 0.02 s).
    void RunStartUpFrames();

    // The game object of the name, or null.
    static GameObject* FindGameObject(const std::string& name);
    static int CountObjectsOfClass(int classID);

    // The fake clocks: game time in seconds, frame timing in ticks.
    static double& Clock();
    static uint64_t& Ticks();

    std::string m_DataFolder;
    std::string m_AppFolder;
    RecordingGfxDevice* device = nullptr;
    PlayerScriptingHost host;
};
