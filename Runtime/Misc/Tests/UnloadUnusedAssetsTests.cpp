// Unloading unused assets: what survives (renderers' materials, objects kept by hide flag 4, game managers, the
// managed heap), what leaf classes do, assets from a built file coming back under the same instance ID, the report
// lines, script objects being told, and marking that loads objects.
#include <gtest/gtest.h>

#include <regex>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/File.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameObjects/Transform.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/Tests/UnloadTestSupport.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Resources/ResourceManager.h"
#include "Runtime/Testing/ObjectCoreSetup.h"
#include "Runtime/Testing/SceneObjects.h"
#include "Tools/DataBuilder/DataBuilder.h"

using namespace unloadtest;

namespace
{
// The exact text counted in the loading test.
const char* const kLoadingError =
    "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.";

// Messages recorded with the error console type, whatever their text.
int CountErrors()
{
    int errors = 0;
    for (const CapturedMessage& message : ConsoleCapture::Messages())
        errors += message.consoleType == kConsoleError ? 1 : 0;
    return errors;
}
} // namespace

// Traced: the renderer is a scene component and so a root; it keeps the material, which keeps
// used, while loose has no referrer and, as a non-persistent asset, is no root, so it alone goes.
TEST_F(UnloadTest, ATextureNothingUsesIsUnloadedAndOneARendererDrawsWithSurvives)
{
    Texture2D* loose = Make<Texture2D>("loose");
    Texture2D* used = Make<Texture2D>("used");
    Material* material = Make<Material>("material");
    material->m_Refs = {used};
    GameObject* ship = MakeGameObject("Ship");
    MeshRenderer* renderer = MakeRenderer(*ship);
    renderer->m_Materials = {material};
    // The ship and its transform are scene objects, which the unload never removes.
    const int kept[] = {used->GetInstanceID(), material->GetInstanceID(), ship->GetInstanceID(),
                        ship->QueryTransform()->GetInstanceID(), renderer->GetInstanceID()};
    const int looseID = loose->GetInstanceID();
    const int before = LoadedCount();
    // Clears earlier output so only the unload's messages remain.
    ConsoleCapture::Clear();

    UnloadUnusedAssets(kUnloadAssetsDefault);

    EXPECT_FALSE(IsLoaded(looseID));
    for (int id : kept)
        EXPECT_TRUE(IsLoaded(id)) << id;
    EXPECT_EQ(before - 1, LoadedCount());
    EXPECT_EQ(0, CountErrors()) << ConsoleCapture::Joined();

    // The persistent manager's line about its files comes first, then the two lines of the unload.
    const std::vector<CapturedMessage> messages = ConsoleCapture::Messages();
    // Exactly three messages: any extra warning or error fails the test.
    ASSERT_EQ(3u, messages.size()) << ConsoleCapture::Joined();
    EXPECT_EQ(0u, messages[0].text.find("Unloading 0 Unused Serialized files"));
    // The count line starts and ends with a newline and reports what is loaded after deleting.
    EXPECT_EQ("\nUnloading 1 unused Assets to reduce memory usage. Loaded Objects now: " +
                  std::to_string(before - 1) + ".\n",
              messages[1].text);
    // Five timings with six decimals each; the report has two spaces before DeleteObjects and ends
    // in two newlines.
    const std::regex total("Total: [0-9]+\\.[0-9]{6} ms \\(FindLiveObjects: [0-9]+\\.[0-9]{6} ms CreateObjectMapping: "
                           "[0-9]+\\.[0-9]{6} ms MarkObjects: [0-9]+\\.[0-9]{6} ms  DeleteObjects: [0-9]+\\.[0-9]{6} "
                           "ms\\)\n\n");
    EXPECT_TRUE(std::regex_match(messages[2].text, total)) << messages[2].text;
}

TEST_F(UnloadTest, HideFlag4KeepsAnObjectAndWhatItReferences)
{
    // Only bit 4 matters: with it, other bits and either persistence still keep the objects;
    // without it neither flag 1 nor flag 2 keeps them.
    const struct
    {
        bool persistent;
        int hideFlags;
        bool kept;
    } cases[] = {
        {false, 4, true}, {true, 4, true}, {false, 4 | 1, true}, {true, 4 | 2, true},
        {false, 1, false}, {true, 2, false}, {true, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "persistent " << c.persistent << " hide flags " << c.hideFlags);
        // A loose material is not a root, so without the flag all three objects go.
        Material* material = Make<Material>("kept across the level load");
        Texture2D* texture = Make<Texture2D>("its texture");
        // The texture has no flag; it lives only because the kept material is scanned.
        material->m_Refs = {texture};
        material->SetIsPersistent(c.persistent);
        material->SetHideFlags(c.hideFlags);
        // A script object without a game object is an asset: the flag is all that can keep it.
        MonoBehaviour* script = MakeScript(false);
        script->SetHideFlags(c.hideFlags);
        const int ids[] = {material->GetInstanceID(), texture->GetInstanceID(), script->GetInstanceID()};

        UnloadUnusedAssets(kUnloadAssetsDefault);
        for (int id : ids)
            EXPECT_EQ(c.kept, IsLoaded(id));
        // Each case starts from an empty registry.
        DestroyEveryLiveObject();
    }
}

TEST_F(UnloadTest, LeafClassesAreKeptButTheirReferencesKeepNothing)
{
    GameObject* ship = MakeGameObject("Ship");
    Material* material = Make<Material>("material");
    // The renderer roots the material, which references both leaves below.
    MakeRenderer(*ship)->m_Materials = {material};
    // The texture stand-in has a reference field: a leaf is never scanned, so it keeps nothing alive.
    Texture2D* texture = Make<Texture2D>("texture");
    Material* behindTexture = Make<Material>("only reachable through a leaf");
    texture->m_Refs = {behindTexture};
    ScriptAsset* script = Make<ScriptAsset>("script");
    Material* behindScript = Make<Material>("only reachable through a script asset");
    script->m_Refs = {behindScript};
    material->m_Refs = {texture, script};
    const int behindTextureID = behindTexture->GetInstanceID();
    const int behindScriptID = behindScript->GetInstanceID();

    // The resource manager lists every resource asset and is a leaf too: what only it lists goes.
    ResourceManager* resources = Make<ResourceManager>("resources");
    Texture2D* resource = Make<Texture2D>("resource");
    resources->AddResource("textures/resource", resource);
    // In the resource manager slot it survives as a manager, but as a leaf what it lists is not
    // kept.
    SetManagerPtrInContext(ManagerContext::kResourceManager, resources);
    // Any other manager is scanned: its references keep assets.
    Material* settings = Make<Material>("level manager stand-in");
    Texture2D* settingsTexture = Make<Texture2D>("used by a level manager");
    settings->m_Refs = {settingsTexture};
    SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
    const int resourceID = resource->GetInstanceID();
    std::vector<int> kept;
    // Kept: the material and both leaves through the renderer, the two managers, and the texture
    // the scanned manager references.
    for (Object* object : std::vector<Object*>{material, texture, script, resources, settings, settingsTexture})
        kept.push_back(object->GetInstanceID());

    UnloadUnusedAssets(kUnloadAssetsDefault);

    for (int id : kept)
        EXPECT_TRUE(IsLoaded(id)) << id;
    EXPECT_FALSE(IsLoaded(behindTextureID));
    EXPECT_FALSE(IsLoaded(behindScriptID));
    EXPECT_FALSE(IsLoaded(resourceID));
}

// IsLeafClass is checked against fixed class ID lists; negative, zero and very large values must
// report non-leaf.
TEST_F(UnloadTest, MarkingTellsLeavesFromTheRestByClassID)
{
    const int leaves[] = {27, 28, 43, 78, 84, 89, 94, 115, 117, 142, 147, 149, 150, 158};
    for (int id : leaves)
        EXPECT_TRUE(GenericSlowGarbageCollector::IsLeafClass(id)) << id;
    const int scanned[] = {-1, 0, 1, 4, 21, 23, 33, 48, 64, 65, 83, 114, 116, 148, 255, 256, 100000};
    for (int id : scanned)
        EXPECT_FALSE(GenericSlowGarbageCollector::IsLeafClass(id)) << id;
}

// The collector picks the direct table by the largest positive instance ID loaded: 2 and 63998 use
// it, 64000 and above do not.
TEST_F(UnloadTest, PositiveIDsMapThroughADirectTableBelow64000AndThroughTheHashMapAbove)
{
    const struct
    {
        int largestID;
        bool directTable;
    } cases[] = {{2, true}, {63998, true}, {64000, false}, {1000000, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.largestID);
        // Loaded objects with file-range IDs, mixed with runtime (negative) ones.
        auto makeWithID = [](int classID, int instanceID) {
            return Object::CreateObjectOfClass(classID, instanceID, kMemBaseObjectId, kCreateDefault);
        };
        // The object with the case's largest file ID; only it, 40 and 62 have positive IDs.
        Material* large = static_cast<Material*>(makeWithID(ClassID(Material), c.largestID));
        // With largestID 2 nothing may exceed it, so the small texture and 62 are made only in the
        // larger cases.
        Texture2D* small = c.largestID > 2 ? static_cast<Texture2D*>(makeWithID(ClassID(Texture2D), 40)) : nullptr;
        if (small != nullptr)
            makeWithID(ClassID(Material), 62); // referenced by nothing
        Material* runtime = Make<Material>("runtime");
        Texture2D* runtimeUnused = Make<Texture2D>("runtime, unused");
        // A chain from the renderer to the runtime material, to the large one, to the small
        // texture, crossing both ID ranges.
        runtime->m_Refs = {large};
        if (small != nullptr)
            large->m_Refs = {small};
        GameObject* ship = MakeGameObject("Ship");
        MakeRenderer(*ship)->m_Materials = {runtime};
        const int runtimeID = runtime->GetInstanceID();
        const int runtimeUnusedID = runtimeUnused->GetInstanceID();

        {
            // A collector run by hand in the order the unload reports its steps; the scope ends it
            // before the real unload.
            GenericSlowGarbageCollector collector(false);
            collector.FindLiveObjects();
            collector.CreateObjectMapping();
            // CreateObjectMapping makes the table choice, before marking.
            EXPECT_EQ(c.directTable, collector.UsesDirectTable());
            collector.MarkObjects();
            // Roots (the renderer) plus the runtime material, the large one and the small texture.
            EXPECT_EQ(2 + (small != nullptr ? 2 : 1), collector.CountMarked());
        }
        // The real unload keeps the chain and drops the unused runtime texture and 62.
        UnloadUnusedAssets(kUnloadAssetsDefault);
        EXPECT_TRUE(IsLoaded(c.largestID));
        EXPECT_TRUE(IsLoaded(runtimeID));
        EXPECT_FALSE(IsLoaded(runtimeUnusedID));
        if (small != nullptr)
        {
            EXPECT_TRUE(IsLoaded(40));
            EXPECT_FALSE(IsLoaded(62));
        }
        DestroyEveryLiveObject();
    }
}

// Managed heap

namespace
{
// Expected outcome per unload option; livenessScans is how many times the host's liveness scan
// must run.
struct ManagedCase
{
    int options;
    bool managedKept;     // what only the managed heap references
    bool serializedKept;  // what only a script's serialized fields reference
    int livenessScans;
};
// With the scan only managed references keep assets; without it only serialized fields do.
const ManagedCase kManagedCases[] = {
    {kUnloadAssetsScanManagedHeap, true, false, 1},
    {kUnloadAssetsDefault, false, true, 0},
};
} // namespace

TEST_F(UnloadTest, ATextureOnlyAManagedStaticHoldsSurvivesOnlyWhenTheManagedHeapIsScanned)
{
    for (const ManagedCase& c : kManagedCases)
    {
        SCOPED_TRACE(c.options);
        // The texture's only holder is a managed static: the static holder references the wrapper
        // carrying the texture's ID.
        Texture2D* texture = Make<Texture2D>("held by a static");
        FakeScriptingHost::ManagedObject* wrapper =
            Host().AddManagedObject(Host().CommonClass(ClassID(Texture2D)), texture->GetInstanceID());
        FakeScriptingHost::ManagedObject* holder = Host().AddManagedObject(Host().AddClass("Cache"));
        holder->references = {wrapper};
        Host().statics = {holder};
        // Reset so each case counts only its own scans.
        Host().livenessScans = 0;
        const int textureID = texture->GetInstanceID();

        UnloadUnusedAssets(c.options);
        EXPECT_EQ(c.managedKept, IsLoaded(textureID));
        EXPECT_EQ(c.livenessScans, Host().livenessScans);
        // Statics are cleared before the objects go, so the next case starts without the old
        // holder.
        Host().statics.clear();
        DestroyEveryLiveObject();
    }
}

TEST_F(UnloadTest, AScriptKeepsItsInstancesAndCoroutinesReferencesWithTheManagedScanAndItsFieldsWithout)
{
    for (const ManagedCase& c : kManagedCases)
    {
        SCOPED_TRACE(c.options);
        // On a game object, so the behaviour is a root in both modes.
        MonoBehaviour* behaviour = MakeScript(true);
        ScriptAsset* scriptAsset = Make<ScriptAsset>("PlayerController");
        FakeScriptingHost::Script* script = Host().AddScript("PlayerController", Host().AddClass("PlayerController"));
        script->instanceID = scriptAsset->GetInstanceID();
        Host().behaviourScripts[behaviour->GetInstanceID()] = script;
        // Both routes to the script asset are set, so it survives with and without the scan.
        behaviour->m_Script = scriptAsset;

        Material* fromInstance = Make<Material>("held by the script's instance");
        Texture2D* fromCoroutine = Make<Texture2D>("held by a running coroutine");
        Material* fromField = Make<Material>("held by a serialized field");
        behaviour->m_Refs = {fromField};
        // The behaviour's managed instance is the object made with its instance ID; it holds the
        // material's wrapper.
        FakeScriptingHost::ManagedObject* instance =
            Host().AddManagedObject(Host().behaviourClass, behaviour->GetInstanceID());
        instance->references = {Host().AddManagedObject(Host().CommonClass(ClassID(Material)),
                                                        fromInstance->GetInstanceID())};
        FakeScriptingHost::ManagedObject* coroutine = Host().AddManagedObject(Host().AddClass("Enumerator"));
        coroutine->references = {Host().AddManagedObject(Host().CommonClass(ClassID(Texture2D)),
                                                         fromCoroutine->GetInstanceID())};
        Host().coroutines[behaviour->GetInstanceID()] = {coroutine};
        const int kept[] = {behaviour->GetInstanceID(), scriptAsset->GetInstanceID()};
        const int managed[] = {fromInstance->GetInstanceID(), fromCoroutine->GetInstanceID()};
        const int serialized = fromField->GetInstanceID();

        UnloadUnusedAssets(c.options);
        for (int id : kept)
            EXPECT_TRUE(IsLoaded(id));
        for (int id : managed)
            EXPECT_EQ(c.managedKept, IsLoaded(id));
        EXPECT_EQ(c.serializedKept, IsLoaded(serialized));
        // Host maps keyed by instance ID are emptied before the objects are destroyed, so no entry
        // reaches the next case.
        Host().managedObjects.clear();
        Host().coroutines.clear();
        Host().behaviourScripts.clear();
        DestroyEveryLiveObject();
    }
}

TEST_F(UnloadTest, TheManagedScanWithoutAManagedHeapKeepsWhatTheSceneReferences)
{
    // The do-nothing host: no liveness scan state, no managed instances, no scripts.
    SetScriptingHost(nullptr);
    MonoBehaviour* behaviour = MakeScript(true);
    Material* material = Make<Material>("held by a serialized field");
    behaviour->m_Refs = {material};
    GameObject* ship = MakeGameObject("Ship");
    Texture2D* texture = Make<Texture2D>("drawn");
    // A renderer may list a texture; it is kept without any host.
    MakeRenderer(*ship)->m_Materials = {texture};
    const int kept[] = {behaviour->GetInstanceID(), texture->GetInstanceID()};
    const int materialID = material->GetInstanceID();

    UnloadUnusedAssets(kUnloadAssetsScanManagedHeap);

    for (int id : kept)
        EXPECT_TRUE(IsLoaded(id));
    // With the managed scan a script's references come from its managed instance, and there is none.
    EXPECT_FALSE(IsLoaded(materialID));
    // The fixture's host is put back, as SetUp left it.
    SetScriptingHost(m_Host.get());
}

namespace
{
// Destroys another object from inside the unload notification, as script code may.
class DestroyingHost : public FakeScriptingHost
{
public:
    // Instance ID of the object to destroy; set after the host is installed.
    int victim = 0;
    // Records the notification through the base class first, then destroys victim while the unload
    // is still running.
    void ScriptObjectUnloadNotification(Object& object) override
    {
        FakeScriptingHost::ScriptObjectUnloadNotification(object);
        DestroySingleObject(Object::LookupObjectByInstanceID(victim));
    }
};
} // namespace

TEST_F(UnloadTest, UnusedScriptObjectsAreToldFirstAndObjectsTheyDestroyAreSkipped)
{
    DestroyingHost host;
    SetScriptingHost(&host);
    // A loose script is an unused asset, so it is notified and unloaded; the one on a game object
    // is a root and is neither.
    const int unusedID = MakeScript(false)->GetInstanceID();
    const int inSceneID = MakeScript(true)->GetInstanceID();
    // The material is unused too, so the unload would delete it, but the notification destroys it
    // first and the unload must skip it.
    host.victim = Make<Material>("destroyed by the notification")->GetInstanceID();
    const int before = LoadedCount();
    ConsoleCapture::Clear();

    UnloadUnusedAssets(kUnloadAssetsDefault);

    // Only script objects being unloaded are told: the material gets no notification.
    EXPECT_EQ(std::vector<int>{unusedID}, host.unloadNotifications);
    EXPECT_FALSE(IsLoaded(unusedID));
    EXPECT_FALSE(IsLoaded(host.victim));
    EXPECT_TRUE(IsLoaded(inSceneID));
    int unloaded = 0;
    int now = 0;
    ASSERT_TRUE(ReadUnloadLine(unloaded, now));
    // Whatever went away counts, whoever destroyed it.
    EXPECT_EQ(2, unloaded);
    EXPECT_EQ(before - 2, now);
    // The local host dies with this test, so the fixture's host is reinstalled before returning.
    SetScriptingHost(m_Host.get());
}

TEST_F(UnloadTest, MarkingThatLoadsAnObjectIsReportedAndTheLoadedObjectStays)
{
    // A level file with an object at file ID 1, not yet loaded.
    ASSERT_TRUE(WriteTestFile(Path("level"), {{1, "on disk", 10}}));
    // Its instance ID is assigned without loading it.
    const int onDisk = GetPersistentManager().GetInstanceIDFromPathAndFileID("level", 1);
    LoadingAsset* loader = Make<LoadingAsset>("loads what it refers to");
    loader->m_Ref = PPtr<Object>::FromInstanceID(onDisk);
    // Hide flag 4 makes the loader a root, so marking scans it and its transfer loads the on-disk
    // object.
    loader->SetHideFlags(4);
    // An ordinary unused asset, to show the run still deletes.
    const int unusedID = Make<Texture2D>("unused")->GetInstanceID();
    const int before = LoadedCount();
    ConsoleCapture::Clear();

    UnloadUnusedAssets(kUnloadAssetsDefault);

    // The load is reported once per run.
    EXPECT_EQ(1, ConsoleCapture::Count(kLoadingError));
    // Neither listed nor deleted: the object loaded during marking stays, the run still unloads the rest.
    EXPECT_TRUE(IsLoaded(onDisk));
    EXPECT_FALSE(IsLoaded(unusedID));
    int unloaded = 0;
    int now = 0;
    ASSERT_TRUE(ReadUnloadLine(unloaded, now));
    // The report's count is the change in loaded objects, not the number of deletions.
    EXPECT_EQ(before - LoadedCount(), unloaded);
    EXPECT_EQ(0, unloaded); // one deleted, one loaded

    // Once loaded, the same run marks nothing new: no second report.
    ConsoleCapture::Clear();
    // The reference now resolves to a loaded object, so the pass loads nothing and reports
    // nothing.
    UnloadUnusedAssets(kUnloadAssetsDefault);
    EXPECT_EQ(0, ConsoleCapture::Count(kLoadingError));
}

// Assets from a file made by the data builder

namespace
{
// A resource table, a texture it lists, and a prefab: a root with a renderer and one child, the renderer's material
// and its texture.
const char* const kSharedAssets = R"({
  "objects": [
    {"name": "resources", "class": "ResourceManager", "pathID": 1,
     "fields": {"m_Container": [{"first": "textures/stone", "second": "stone"}]}},
    {"name": "stone", "class": "Texture2D", "pathID": 2, "fields": {"m_Name": "Stone"}},
    {"name": "prefab", "class": "GameObject", "pathID": 3,
     "fields": {"m_Name": "Prefab", "m_Component": [{"first": 4, "second": "prefabTransform"},
                                                    {"first": 23, "second": "prefabRenderer"}]}},
    {"name": "prefabTransform", "class": "Transform", "pathID": 4,
     "fields": {"m_GameObject": "prefab", "m_Children": ["childTransform"]}},
    {"name": "prefabRenderer", "class": "MeshRenderer", "pathID": 5,
     "fields": {"m_GameObject": "prefab", "m_Materials": ["brickMaterial"]}},
    {"name": "child", "class": "GameObject", "pathID": 6,
     "fields": {"m_Name": "Child", "m_Component": [{"first": 4, "second": "childTransform"}]}},
    {"name": "childTransform", "class": "Transform", "pathID": 7,
     "fields": {"m_GameObject": "child", "m_Father": "prefabTransform"}},
    {"name": "brickMaterial", "class": "Material", "pathID": 8, "fields": {"m_Refs": ["brick"]}},
    {"name": "brick", "class": "Texture2D", "pathID": 9, "fields": {"m_Name": "Brick"}}
  ]
})";
// Every object of the prefab in path ID order; LoadPrefab returns IDs in this order, so ids[0] is
// the root game object (3), ids[1] its transform (4) and ids[4] the child's transform (7).
const int kPrefabPathIDs[] = {3, 4, 5, 6, 7, 8, 9};

// Builds shared.assets from kSharedAssets before each test; its objects load from it on demand.
class UnloadBuiltFileTest : public UnloadTest
{
protected:
    void SetUp() override
    {
        UnloadTest::SetUp();
        dynamic_array<uint8_t> image;
        // On failure the first recorded message says why.
        ASSERT_TRUE(BuildSerializedFileFromText(kSharedAssets, "shared.json", image)) << ConsoleCapture::First();
        ASSERT_TRUE(WriteBytesToFile(image.data(), image.size(), Path("shared.assets")));
        // Drops the builder's messages so tests see only their own.
        ConsoleCapture::Clear();
    }

    // The instance ID for a path ID in shared.assets; the tests check it is the same after an
    // unload.
    static int IDOf(int pathID)
    {
        return GetPersistentManager().GetInstanceIDFromPathAndFileID("shared.assets", pathID);
    }
    // Loads the object if it is not loaded.
    static Object* Load(int pathID) { return InstanceIDToObject(IDOf(pathID)); }
    // Loads the whole prefab, checks each object arrived persistent and returns their instance
    // IDs.
    std::vector<int> LoadPrefab()
    {
        std::vector<int> ids;
        for (int pathID : kPrefabPathIDs)
        {
            Object* object = Load(pathID);
            EXPECT_NE(nullptr, object) << pathID;
            EXPECT_TRUE(object != nullptr && object->IsPersistent()) << pathID;
            ids.push_back(IDOf(pathID));
        }
        return ids;
    }
};
} // namespace

TEST_F(UnloadBuiltFileTest, AnAssetOnlyTheResourceTableListsIsUnloadedAndComesBackUnderTheSameInstanceID)
{
    ResourceManager* resources = static_cast<ResourceManager*>(Load(1));
    ASSERT_NE(nullptr, resources);
    // In the resource manager slot the table is a root, but as a leaf it keeps nothing it lists.
    SetManagerPtrInContext(ManagerContext::kResourceManager, resources);
    std::vector<Object*> found;
    // Loads the stone texture through the table.
    resources->LoadResources("textures/stone", ClassID(Texture2D), found);
    ASSERT_EQ(1u, found.size());
    const int stoneID = found[0]->GetInstanceID();
    EXPECT_EQ(IDOf(2), stoneID);

    UnloadUnusedAssets(kUnloadAssetsDefault);

    // Only the table lists it, so it goes while the table stays.
    EXPECT_FALSE(IsLoaded(stoneID));
    EXPECT_TRUE(IsLoaded(resources->GetInstanceID()));
    // Unloading is not destruction: the file identity stays, and the unused file was closed.
    EXPECT_TRUE(GetPersistentManager().GetRemapper().IsInstanceIDKnown(stoneID));
    EXPECT_EQ(0, GetPersistentManager().GetOpenFileCount());

    found.clear();
    // Loading again reads it from the file under the same instance ID, with its name from the
    // file.
    resources->LoadResources("textures/stone", ClassID(Texture2D), found);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(stoneID, found[0]->GetInstanceID());
    EXPECT_STREQ("Stone", found[0]->GetName());
    EXPECT_EQ(stoneID, IDOf(2));
    EXPECT_EQ(0, CountErrors()) << ConsoleCapture::Joined();
}

TEST_F(UnloadBuiltFileTest, AnUnreferencedPrefabGoesWithItsComponentsAndComesBackByItsInstanceIDs)
{
    const std::vector<int> ids = LoadPrefab();
    const int before = LoadedCount();
    ConsoleCapture::Clear();

    // All seven objects are persistent and referenced by nothing kept, so all go and unloaded is
    // 7.
    UnloadUnusedAssets(kUnloadAssetsDefault);

    for (int id : ids)
        EXPECT_FALSE(IsLoaded(id)) << id;
    int unloaded = 0;
    int now = 0;
    ASSERT_TRUE(ReadUnloadLine(unloaded, now));
    EXPECT_EQ(int(ids.size()), unloaded);
    EXPECT_EQ(before - unloaded, now);

    // Loading the root by instance ID brings back its transform and the child link under the old
    // IDs.
    GameObject* prefab = static_cast<GameObject*>(InstanceIDToObject(ids[0]));
    ASSERT_NE(nullptr, prefab);
    EXPECT_STREQ("Prefab", prefab->GetName());
    Transform* transform = prefab->QueryTransform();
    ASSERT_NE(nullptr, transform);
    EXPECT_EQ(ids[1], transform->GetInstanceID());
    ASSERT_EQ(1u, transform->GetChildrenCount());
    EXPECT_EQ(ids[4], transform->GetChild(0)->GetInstanceID());
}

TEST_F(UnloadBuiltFileTest, APrefabAScriptFieldReferencesSurvivesWithItsWholeHierarchy)
{
    const std::vector<int> ids = LoadPrefab();
    // The script names only the child's transform: transforms lead to their game objects, children and parents.
    MonoBehaviour* script = MakeScript(true);
    // Traced: the script, a root, reaches the child transform, then the child game object and the
    // parent transform, the prefab, its renderer, the material and the brick texture.
    script->m_Refs = {PPtr<Object>::FromInstanceID(ids[4])};

    UnloadUnusedAssets(kUnloadAssetsDefault);

    for (int id : ids)
        EXPECT_TRUE(IsLoaded(id)) << id;
    EXPECT_EQ(0, CountErrors()) << ConsoleCapture::Joined();
}
