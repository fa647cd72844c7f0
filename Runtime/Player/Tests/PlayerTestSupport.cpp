// Stand-ins, test classes, recording device and host, data folders and the fixture of the player tests.
#include "Runtime/Player/Tests/PlayerTestSupport.h"

#include <cstdlib>
#include <set>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PersistentObjectSource.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/GameCode/Tests/GameCodeTestSupport.h"
#include "Runtime/GameManagers/GameManagerLoading.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameManagers/TagManager.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/Loading/LoadingHooks.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Player/EngineClasses.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PlayerState.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Testing/ObjectCoreSetup.h"
#include "Runtime/Testing/StandInClass.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Time/TimeManager.h"
#include "Tools/DataBuilder/DataBuilder.h"

// Both names refer to one vector, so clearing or swapping PlayerLog also empties RunLog.
std::vector<std::string>& PlayerLog()
{
    // One log with the recording behaviours' Update, FixedUpdate and LateUpdate entries.
    return RunLog();
}

std::vector<std::string> TakePlayerLog()
{
    // The swap hands over the whole log without copying and leaves the shared log empty for the
    // next steps.
    std::vector<std::string> taken;
    taken.swap(PlayerLog());
    return taken;
}

// ---------------------------------------------------------------------------------------------------------------
// Test classes
// ---------------------------------------------------------------------------------------------------------------

namespace playertest
{
IMPLEMENT_ABSTRACT_CLASS(Renderer)
IMPLEMENT_OBJECT_SERIALIZE(Renderer)
template <class TransferFunction> void Renderer::Transfer(TransferFunction& transfer)
{
    // Base fields first, then the lightmap index, in the same order for reading and writing.
    Super::Transfer(transfer);
    TRANSFER(m_LightmapIndex);
}

// MeshRenderer adds no fields to Renderer. LightmapSettings serializes its lightmap list and its
// mode.
IMPLEMENT_STAND_IN_CLASS(MeshRenderer, )
IMPLEMENT_STAND_IN_CLASS(LightmapSettings, TRANSFER(m_Lightmaps); TRANSFER(m_LightmapsMode);)
IMPLEMENT_CLASS(MonoBehaviour)

namespace
{
void ReceiveShiftLightmapIndex(Object* receiver, int, MessageData& data)
{
    // The receiver is cast to Component; with no game object the entry is "?:
    // ShiftLightmapIndex(n)".
    GameObject* gameObject = static_cast<Component*>(receiver)->GetGameObjectPtr();
    PlayerLog().push_back(std::string(gameObject != nullptr ? gameObject->GetName() : "?") + ": ShiftLightmapIndex(" +
                          std::to_string(data.GetInt()) + ")");
}
} // namespace

void MonoBehaviour::InitializeClass()
{
    // The handler is registered with an int parameter, which data.GetInt() reads as the shift.
    GameObject::RegisterMessageHandler(ClassID(MonoBehaviour), kShiftLightmapIndex, &ReceiveShiftLightmapIndex,
                                       kMessageParamInt);
}

namespace
{
int GetLightmapCount(Object& settings)
{
    return int(static_cast<LightmapSettings&>(settings).m_Lightmaps.size());
}

int GetLightmapsMode(Object& settings)
{
    return static_cast<LightmapSettings&>(settings).m_LightmapsMode;
}

// Only current grows; loaded is left unchanged. For example, [7, 8] plus [9] gives [7, 8, 9].
void AppendLightmaps(Object& current, Object& loaded)
{
    std::vector<int32_t>& to = static_cast<LightmapSettings&>(current).m_Lightmaps;
    const std::vector<int32_t>& from = static_cast<LightmapSettings&>(loaded).m_Lightmaps;
    to.insert(to.end(), from.begin(), from.end());
}

void ShiftRendererLightmapIndex(Object& renderer, int offset)
{
    Renderer& r = static_cast<Renderer&>(renderer);
    // Only indices below 254 are shifted. For example, 1 with offset 2 becomes 3, while 254 and
    // 255 stay as they are.
    if (r.m_LightmapIndex < 254)
        r.m_LightmapIndex += offset;
}
} // namespace

// PlayerTest::SetUp installs these four functions for every test, and TearDown replaces them with
// an empty LevelLightmapFunctions.
void InstallLightmapFunctions()
{
    LevelLightmapFunctions functions;
    functions.getLightmapCount = &GetLightmapCount;
    functions.getLightmapsMode = &GetLightmapsMode;
    functions.appendLightmaps = &AppendLightmaps;
    functions.shiftRendererLightmapIndex = &ShiftRendererLightmapIndex;
    SetLevelLightmapFunctions(functions);
}
} // namespace playertest

// A recorder serializes its m_Target reference, and the asset serializes m_Ref.
IMPLEMENT_STAND_IN_CLASS(MessageRecorder, TRANSFER(m_Target);)
IMPLEMENT_STAND_IN_CLASS(PlayerTestAsset, TRANSFER(m_Ref);)

namespace
{
void Record(Object* receiver, const std::string& message, const std::string& argument)
{
    // The entry reads like "Hero: OnApplicationPause(true)". The hook runs after logging, so it
    // can act on the message, for example by cancelling a quit.
    MessageRecorder* recorder = static_cast<MessageRecorder*>(receiver);
    GameObject* gameObject = recorder->GetGameObjectPtr();
    PlayerLog().push_back(std::string(gameObject != nullptr ? gameObject->GetName() : "?") + ": " + message + "(" +
                          argument + ")");
    if (MessageRecorder::OnMessage())
        MessageRecorder::OnMessage()(message);
}

void ReceivePause(Object* receiver, int, MessageData& data)
{
    Record(receiver, "OnApplicationPause", data.GetBool() ? "true" : "false");
}

void ReceiveQuit(Object* receiver, int, MessageData&)
{
    Record(receiver, "OnApplicationQuit", "");
}

void ReceiveLevelLoaded(Object* receiver, int, MessageData& data)
{
    Record(receiver, "OnLevelWasLoaded", std::to_string(data.GetInt()));
}
} // namespace

MessageRecorder::~MessageRecorder()
{
    // The name comes from m_Owner, which AwakeAfterLoad filled, not from the game object. It stays
    // empty for a recorder that had no game object.
    PlayerLog().push_back("destroyed " + m_Owner);
}

void MessageRecorder::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (GameObject* gameObject = GetGameObjectPtr())
        m_Owner = gameObject->GetName();
}

void MessageRecorder::InitializeClass()
{
    // Pause carries a bool, quit carries no parameter, and level loaded carries the level index as
    // an int.
    GameObject::RegisterMessageHandler(ClassID(MessageRecorder), kOnApplicationPause, &ReceivePause, kMessageParamBool);
    GameObject::RegisterMessageHandler(ClassID(MessageRecorder), kOnApplicationQuit, &ReceiveQuit, 0);
    GameObject::RegisterMessageHandler(ClassID(MessageRecorder), kOnLevelWasLoaded, &ReceiveLevelLoaded,
                                       kMessageParamInt);
}

std::function<void(const std::string&)>& MessageRecorder::OnMessage()
{
    // One hook shared across tests. PlayerTest::SetUp and TearDown set it to nullptr so it never
    // leaks into the next test.
    static std::function<void(const std::string&)> hook;
    return hook;
}

// Only MessageRecorder and MonoBehaviour get initialize callbacks, which register their message
// handlers. Both BuildData and StartPlayer call this.
void RegisterPlayerTestClasses()
{
    RegisterClassCallbacks(ClassID(MeshRenderer), &playertest::MeshRenderer::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(LightmapSettings), &playertest::LightmapSettings::RegisterClass, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(ClassID(MessageRecorder), &MessageRecorder::RegisterClass, &MessageRecorder::InitializeClass,
                           nullptr, nullptr);
    RegisterClassCallbacks(ClassID(PlayerTestAsset), &PlayerTestAsset::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(MonoBehaviour), &playertest::MonoBehaviour::RegisterClass,
                           &playertest::MonoBehaviour::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(RecordingBehaviour), &RecordingBehaviour::RegisterClass, nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// Recording device and host
// ---------------------------------------------------------------------------------------------------------------

void RecordingGfxDevice::BeginFrame()
{
    // Each device call is logged before it is forwarded, so the log shows frame order among the
    // other entries.
    PlayerLog().push_back("BeginFrame");
    NullGfxDevice::BeginFrame();
}

void RecordingGfxDevice::EndFrame()
{
    PlayerLog().push_back("EndFrame");
    NullGfxDevice::EndFrame();
}

void RecordingGfxDevice::PresentFrame()
{
    PlayerLog().push_back("PresentFrame");
    const FrameTimingTotals& totals = GetFrameTimingTotals();
    // One snapshot per presented frame: kTotalCount timing totals followed by fixedStepCount as
    // the last element.
    std::vector<uint64_t> seen(totals.totals, totals.totals + FrameTimingTotals::kTotalCount);
    seen.push_back(totals.fixedStepCount);
    presentedTotals.push_back(seen);
    NullGfxDevice::PresentFrame();
}

void RecordingGfxDevice::ResetFrameStats()
{
    // This is logged but not forwarded to NullGfxDevice.
    PlayerLog().push_back("ResetFrameStats");
}

bool RecordingGfxDevice::HandleInvalidState()
{
    // Each attempt is counted. The state becomes valid only when recovers is set, and the same
    // flag is the return value.
    ++recoveryAttempts;
    if (recovers)
        valid = true;
    return recovers;
}

MonoScript* PlayerScriptingHost::GetBehaviourScript(Component& behaviour)
{
    (void)behaviour;
    // Every behaviour gets the same script, whatever the argument.
    return Ptr(everyBehavioursScript);
}

void PlayerScriptingHost::CollectGarbage()
{
    ++garbageCollections;
}

void PlayerScriptingHost::SendMouseEvents(int mouseUsed, int second)
{
    PlayerLog().push_back(FormatString("mouse events %d %d", mouseUsed, second));
}

void PlayerScriptingHost::CleanupScriptingRuntime()
{
    ++runtimeCleanups;
}

namespace
{
void RecordLoadedLevel(const LevelLoadedInfo& info)
{
    LoadedLevels().push_back(info);
}
} // namespace

std::vector<LevelLoadedInfo>& LoadedLevels()
{
    // A function-local static that lives across tests; RecordLoadedLevels clears it.
    static std::vector<LevelLoadedInfo> levels;
    return levels;
}

void RecordLoadedLevels()
{
    LoadedLevels().clear();
    // From here on, every level-loaded notification is appended to LoadedLevels().
    SetLevelLoadedCallback(&RecordLoadedLevel);
}

// ---------------------------------------------------------------------------------------------------------------
// Data
// ---------------------------------------------------------------------------------------------------------------

namespace
{
// One manager object per line, which MainData relies on when it drops a line. The trailing comma
// lets kTitleScene's objects follow in the same array.
const char* const kGlobalManagers = R"(
    {"class": "PlayerSettings"},
    {"class": "InputManager"},
    {"class": "BuildSettings", "fields": {"levels": ["Scenes/Title.scene", "Scenes/Arena.scene", "Levels/Extra.unity"]}},
    {"class": "GraphicsSettings"},
    {"class": "QualitySettings"},
    {"class": "TimeManager"},
    {"class": "DelayedCallManager"},
    {"class": "TagManager"},
    {"class": "ResourceManager"},
    {"class": "MonoManager"},)";

// The Title scene: "Hero" refers to "Sword", "Sword" to the shared asset "Banner"; "Camp" has a child "Tent".
const char* const kTitleScene = R"(
    {"name": "hero", "class": "GameObject", "fields": {"m_IsActive": true, "m_Name": "Hero", "m_Component": [
      {"first": 4, "second": "heroTransform"}, {"first": 222, "second": "heroRecorder"}]}},
    {"name": "heroTransform", "class": "Transform", "fields": {"m_GameObject": "hero"}},
    {"name": "heroRecorder", "class": "MessageRecorder", "fields": {"m_GameObject": "hero", "m_Target": "sword"}},
    {"name": "sword", "class": "GameObject", "fields": {"m_IsActive": true, "m_Name": "Sword", "m_Component": [
      {"first": 4, "second": "swordTransform"}, {"first": 222, "second": "swordRecorder"}]}},
    {"name": "swordTransform", "class": "Transform", "fields": {"m_GameObject": "sword"}},
    {"name": "swordRecorder", "class": "MessageRecorder", "fields": {"m_GameObject": "sword",
      "m_Target": {"file": "sharedassets0.assets", "pathID": 2}}},
    {"name": "camp", "class": "GameObject", "fields": {"m_IsActive": true, "m_Name": "Camp", "m_Component": [
      {"first": 4, "second": "campTransform"}]}},
    {"name": "campTransform", "class": "Transform", "fields": {"m_GameObject": "camp",
      "m_Children": ["tentTransform"]}},
    {"name": "tent", "class": "GameObject", "fields": {"m_IsActive": true, "m_Name": "Tent", "m_Component": [
      {"first": 4, "second": "tentTransform"}, {"first": 222, "second": "tentRecorder"}]}},
    {"name": "tentTransform", "class": "Transform", "fields": {"m_GameObject": "tent", "m_Father": "campTransform"}},
    {"name": "tentRecorder", "class": "MessageRecorder", "fields": {"m_GameObject": "tent"}})";

std::string SceneWithRecorder(const std::string& name)
{
    // The name is inserted unescaped into the JSON text, so it must not contain a double quote.
    return FormatString(R"({"objects": [
    {"name": "root", "class": "GameObject", "fields": {"m_IsActive": true, "m_Name": "%s", "m_Component": [
      {"first": 4, "second": "rootTransform"}, {"first": 222, "second": "rootRecorder"}]}},
    {"name": "rootTransform", "class": "Transform", "fields": {"m_GameObject": "root"}},
    {"name": "rootRecorder", "class": "MessageRecorder", "fields": {"m_GameObject": "root"}}]})",
                        name.c_str());
}

std::string SharedAssets(const std::string& assetName)
{
    // The PreloadData at pathID 1 lists pathID 2, the PlayerTestAsset. The Sword's recorder
    // targets pathID 2 in sharedassets0.assets.
    return FormatString(R"({"objects": [
    {"class": "PreloadData", "pathID": 1, "fields": {"m_Assets": [{"pathID": 2}]}},
    {"class": "PlayerTestAsset", "pathID": 2, "fields": {"m_Name": "%s"}}]})",
                        assetName.c_str());
}

// The Extra level: lightmap settings, a lit and an unlit renderer, a script component.
const char* const kExtraLevel = R"({"objects": [
    {"class": "LightmapSettings", "fields": {"m_Lightmaps": %s, "m_LightmapsMode": %d}},
    {"name": "lamp", "class": "GameObject", "fields": {"m_IsActive": true, "m_Name": "Lamp", "m_Component": [
      {"first": 4, "second": "lampTransform"}, {"first": 23, "second": "lampRenderer"}]}},
    {"name": "lampTransform", "class": "Transform", "fields": {"m_GameObject": "lamp"}},
    {"name": "lampRenderer", "class": "MeshRenderer", "fields": {"m_GameObject": "lamp", "m_LightmapIndex": 1}},
    {"name": "rock", "class": "GameObject", "fields": {"m_IsActive": true, "m_Name": "Rock", "m_Component": [
      {"first": 4, "second": "rockTransform"}, {"first": 23, "second": "rockRenderer"}]}},
    {"name": "rockTransform", "class": "Transform", "fields": {"m_GameObject": "rock"}},
    {"name": "rockRenderer", "class": "MeshRenderer", "fields": {"m_GameObject": "rock"}},
    {"name": "ground", "class": "GameObject", "fields": {"m_IsActive": true, "m_Name": "Ground", "m_Component": [
      {"first": 4, "second": "groundTransform"}, {"first": 114, "second": "groundScript"}]}},
    {"name": "groundTransform", "class": "Transform", "fields": {"m_GameObject": "ground"}},
    {"name": "groundScript", "class": "MonoBehaviour", "fields": {"m_GameObject": "ground"}}]})";

std::string MainData(const std::string& leaveOut)
{
    std::string managers;
    // One manager per line in kGlobalManagers: leave out the line naming the class.
    std::string text = kGlobalManagers;
    size_t start = 0;
    // The leading empty line and the last line, which has no newline, are kept like the others.
    // Setting start to end + 1 past the text ends the loop.
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        // The name is matched with its quotes, so "TagManager" drops only {"class": "TagManager"}.
        // An empty leaveOut keeps every line.
        if (leaveOut.empty() || line.find("\"" + leaveOut + "\"") == std::string::npos)
            managers += line + "\n";
        start = end + 1;
    }
    // Only the manager lines are filtered; the title scene is always appended after them.
    return std::string(R"({"externals": [{"path": "sharedassets0.assets"}], "objects": [)") + managers + kTitleScene +
           "]}";
}

// Frame timing ticks: every read moves the counter on by one, so each timed step counts 1.
uint64_t g_Ticks = 0;
uint64_t FakeTicks()
{
    return ++g_Ticks;
}

double g_Clock = 50.0;
double FakeClock()
{
    // Only Frame and Clock() move this value, so game time advances only when a test says so.
    return g_Clock;
}
} // namespace

DataDescriptions StandardGame()
{
    DataDescriptions game;
    game["mainData"] = MainData(std::string());
    game["sharedassets0.assets"] = SharedAssets("Banner");
    game["level0"] = SceneWithRecorder("Arena Root");
    game["sharedassets1.assets"] = SharedAssets("Arena Flag");
    // The extra level gets two lightmaps, [7, 8], and mode 1.
    game["level1"] = ExtraLevel("[7, 8]", 1);
    game["sharedassets2.assets"] = SharedAssets("Extra Flag");
    return game;
}

std::string MainDataWithout(const std::string& className)
{
    return MainData(className);
}

std::string ExtraLevel(const std::string& lightmaps, int mode)
{
    // The lightmaps argument is inserted as raw JSON array text and the mode as an int.
    return FormatString(kExtraLevel, lightmaps.c_str(), mode);
}

// ---------------------------------------------------------------------------------------------------------------
// Fixture
// ---------------------------------------------------------------------------------------------------------------

double& PlayerTest::Clock()
{
    // Returning a reference lets a test add wall time without running a frame, as the pause test
    // does with 30 s.
    return g_Clock;
}

uint64_t& PlayerTest::Ticks()
{
    return g_Ticks;
}

void PlayerTest::SetUp()
{
    // Capture starts first, so messages from the whole set-up and build are available to the test.
    ConsoleCapture::Start();
    PlayerLog().clear();
    MessageRecorder::OnMessage() = nullptr;
    // The fake clock and tick counter are reset and installed before the engine starts, so every
    // test sees the same time.
    g_Clock = 50.0;
    g_Ticks = 0;
    TimeManager::SetClock(&FakeClock);
    SetPlayerLoopTickClock(&FakeTicks);
    ResetPlayerLoopHooks();
    ResetManagerContext();
    // The previous test's shut-down left the engine paused, as a process would end.
    SetPlayerPauseDirectly(kPlayerRunning);
    RestartObjectCore();
    SetScriptingHost(&host);
    playertest::InstallLightmapFunctions();

    // mkdtemp needs a writable array ending in XXXXXX and replaces that suffix in place.
    char folder[] = "/tmp/corvane-player-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    m_AppFolder = folder;
    m_DataFolder = m_AppFolder + "/Data";
    ASSERT_TRUE(CreateDirectory(m_DataFolder));
    // Every test starts with the standard game; a test can call BuildData again to replace it.
    BuildData(StandardGame());
}

void PlayerTest::TearDown()
{
    // The shut-down the shell runs, also after a start that stopped part-way; before anything was made only the
    // test classes' callbacks are there to free.
    if (GetPersistentManagerPtr() != nullptr)
        ShutdownPlayer();
    else
        CallCleanupClassCallbacks();
    DestroyGfxDevice();
    device = nullptr;
    SetLevelLoadedCallback(nullptr);
    SetDisplayLinkFrameRateHook(nullptr);
    SetLevelIntegrationFunctions(LevelIntegrationFunctions());
    SetLevelLightmapFunctions(LevelLightmapFunctions());
    SetSubstanceSystem(nullptr);
    SetIAudio(nullptr);
    ResetPlayerLoopHooks();
    ResetManagerContext();
    CleanupTagManagerTables();
    StopObjectCore();
    SetScriptingHost(nullptr);
    TimeManager::SetClock(nullptr);
    SetPlayerLoopTickClock(nullptr);
    ClearBaseDirectory();
    MessageRecorder::OnMessage() = nullptr;
    // The temporary app folder and everything built into it are removed.
    DeleteFileOrDirectory(m_AppFolder);
    ConsoleCapture::Stop();
}

void PlayerTest::BuildData(const DataDescriptions& descriptions)
{
    std::set<std::string> existing;
    // Files from an earlier build are deleted first, so a file left out of the new description
    // does not stay.
    GetFolderContentsAtPath(m_DataFolder, existing);
    for (const std::string& path : existing)
        DeleteFileOrDirectory(path);

    // The builder knows classes through the registry: register them for the build, then start from a fresh
    // object core as a player process does.
    RegisterEngineClasses();
    RegisterPlayerTestClasses();
    InitializeAllClasses();
    CallInitializeClassCallbacks();
    // One file is written per entry, named by its key. The ".json" name is passed to the builder,
    // and the failure output shows the key.
    for (const auto& entry : descriptions)
    {
        dynamic_array<uint8_t> image;
        ASSERT_TRUE(BuildSerializedFileFromText(entry.second, entry.first + ".json", image))
            << entry.first << ": " << ConsoleCapture::Joined();
        ASSERT_TRUE(WriteBytesToFile(image.data(), image.size(), m_DataFolder + "/" + entry.first));
    }
    // The build's objects and managers are torn down and the object core restarted. The console
    // and log are cleared, so build output never reaches a test's checks.
    CallCleanupClassCallbacks();
    DestroyEveryLiveObject();
    ResetManagerContext();
    CleanupTagManagerTables();
    RestartObjectCore();
    ConsoleCapture::Clear();
    PlayerLog().clear();
}

bool PlayerTest::StartPlayer()
{
    RegisterPlayerTestClasses();
    // A false return leaves whatever was made for TearDown to shut down.
    if (!PlayerInitEngineNoGraphics(m_DataFolder, m_AppFolder))
        return false;
    // The recording device is created only once the no-graphics stage has succeeded.
    device = new RecordingGfxDevice();
    SetGfxDevice(device);
    if (!PlayerInitEngineGraphics())
        return false;
    PlayerLoadFirstLevel();
    return true;
}

bool PlayerTest::Frame(double seconds)
{
    // The fake clock is advanced first, so PlayerLoop measures exactly the given seconds.
    g_Clock += seconds;
    return PlayerLoop();
}

void PlayerTest::StartGame()
{
    ASSERT_TRUE(StartPlayer()) << ConsoleCapture::Joined();
    RunStartUpFrames();
    RecordLoadedLevels();
    TakePlayerLog();
    ConsoleCapture::Clear();
}

void PlayerTest::RunStartUpFrames()
{
    // A zero-length first frame, then one 0.02 s frame.
    Frame(0.0);
    Frame(0.02);
}

GameObject* PlayerTest::FindGameObject(const std::string& name)
{
    std::vector<GameObject*> gameObjects;
    Object::FindObjectsOfType(gameObjects);
    for (GameObject* gameObject : gameObjects)
    {
        // Returns the first game object with that name, or nullptr if there is none.
        if (name == gameObject->GetName())
            return gameObject;
    }
    return nullptr;
}

int PlayerTest::CountObjectsOfClass(int classID)
{
    // Derived classes are counted too, so ClassID(Object) counts every live object.
    return Object::FindObjectsOfDerivedClass(classID, nullptr, false);
}
