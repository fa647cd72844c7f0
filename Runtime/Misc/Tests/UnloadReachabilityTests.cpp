// Random object graphs (assets with reference fields, scene game objects with renderers and scripts, persistent
// prefab hierarchies, managers, objects kept by hide flag 4 and a managed heap around them): what survives an unload
// is exactly what a plain walk from the roots reaches, for runtime IDs, small and large file IDs and a mix of them.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameObjects/Transform.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/Tests/UnloadTestSupport.h"
#include "Runtime/Testing/SceneObjects.h"

using namespace unloadtest;

namespace
{
// Which ranges NextAssetID draws asset instance IDs from; the order matters, because kMixedIDs
// casts Roll(3) to this enum, so 0, 1 and 2 pick runtime, small and large.
enum IDMode
{
    kRuntimeIDs,   // negative, from the runtime counter: the hash map
    kSmallFileIDs, // positive below 64000: the direct table beside the hash map
    kLargeFileIDs, // positive from 64000 on: everything in the hash map
    // Each asset picks one of the three modes above at random, so one graph mixes all three kinds
    // of ID.
    kMixedIDs,
};

// One parameterised run: the seed makes the graph reproducible, assetCount sets how many loose
// assets BuildGraph makes (hierarchies and managed objects scale with it), ids picks the ID ranges
// and scanManagedHeap selects both the unload option and which script rules the walk applies.
struct GraphCase
{
    unsigned seed;
    int assetCount;
    IDMode ids;
    bool scanManagedHeap;
};

// Lets gtest print a failing case's parameter readably; the ID mode prints as its number.
std::ostream& operator<<(std::ostream& out, const GraphCase& c)
{
    return out << "seed " << c.seed << ", " << c.assetCount << " assets, id mode " << int(c.ids) << ", managed scan "
               << c.scanManagedHeap;
}

// Each ID mode with and without the managed scan; the one-asset case gives the smallest graph (one
// asset, one scene and one prefab hierarchy), the 5000-asset cases the largest.
const GraphCase kGraphCases[] = {
    {1, 40, kRuntimeIDs, false},     {2, 40, kRuntimeIDs, true},      {3, 300, kSmallFileIDs, false},
    {4, 300, kSmallFileIDs, true},   {5, 300, kLargeFileIDs, false},  {6, 300, kLargeFileIDs, true},
    {7, 2000, kMixedIDs, false},     {8, 2000, kMixedIDs, true},      {9, 2000, kRuntimeIDs, true},
    {10, 5000, kMixedIDs, true},     {11, 1, kSmallFileIDs, false},   {12, 5000, kSmallFileIDs, false},
};

// What the walk needs to know of an object besides its own fields.
struct Made
{
    // Not owned here: after the unload it may point at a deleted object, which is why the test
    // copies instance IDs beforehand.
    Object* object;
    // The walk needs this because only a script on a game object is a root; a loose script is an
    // asset like any other.
    bool onGameObject = false; // a script component made on a game object
};

// Builds a random graph from the parameter and computes, independently of the collector, which
// objects must outlive the unload; BuildGraph must run before ExpectedSurvivors, and both before
// the unload, since the walk reads live objects.
class ReachabilityTest : public UnloadTest, public testing::WithParamInterface<GraphCase>
{
protected:
    // Seeded in BuildGraph, so the graph depends only on the seed and on the order of the draws;
    // moving any Roll or Chance call changes every object made after it.
    std::mt19937 m_Random;
    // Every object made, in the order Add was called; AnyReference draws from it.
    std::vector<Made> m_Made;
    // Instance ID to index into m_Made, so the walk can resolve a reference; IDs missing from it,
    // such as the unknown ones AnyReference makes, are ignored.
    std::map<int, size_t> m_ByID;
    // The script assets a behaviour can be given as its script.
    std::vector<ScriptAsset*> m_ScriptAssets;
    // Every managed object, wrappers and plain ones, for AnyManaged to pick from.
    std::vector<FakeScriptingHost::ManagedObject*> m_Managed;
    // Small file IDs are handed out as 2, 4, 6 and so on; even the 5000-asset small case ends at
    // 10000, well under the direct table limit.
    int m_NextSmallID = 2;
    // Large IDs start from the direct table limit; each step adds an even 2 to 100, so the first
    // is between the limit plus 2 and the limit plus 100.
    int m_NextLargeID = GenericSlowGarbageCollector::kDirectTableLimit;

    // A value in [0, count); count must be positive, so callers only roll over collections that
    // are not empty.
    int Roll(int count) { return int(m_Random() % unsigned(count)); }
    // True for percent of the 100 possible rolls: Chance(20) holds for rolls 0 to 19.
    bool Chance(int percent) { return Roll(100) < percent; }

    // The index is taken before the push, so it is the new element's position in m_Made.
    void Add(Object* object, bool onGameObject = false)
    {
        m_ByID[object->GetInstanceID()] = m_Made.size();
        m_Made.push_back(Made{object, onGameObject});
    }

    // The ID to create the next asset with: 0 in runtime mode, otherwise the next value of the
    // small or large counter.
    int NextAssetID()
    {
        IDMode mode = GetParam().ids;
        if (mode == kMixedIDs)
            mode = IDMode(Roll(3));
        if (mode == kSmallFileIDs)
            return (m_NextSmallID += 2) - 2;
        if (mode == kLargeFileIDs)
            return m_NextLargeID += 2 * (1 + Roll(50));
        return 0;
    }

    Object* MakeAsset(int classID)
    {
        // Instance ID 0 takes the next runtime ID.
        Object* object = Object::CreateObjectOfClass(classID, NextAssetID(), kMemBaseObjectId, kCreateDefault);
        // About a fifth of the assets are persistent; assets of either kind are never roots in the
        // walk, so they live only if reached or flagged.
        object->SetIsPersistent(Chance(20));
        // About one asset in twenty is kept by hide flag 4 whatever else holds it.
        if (Chance(5))
            object->SetHideFlags(4);
        Add(object);
        return object;
    }

    // A reference to any object made so far, now and then to none that exists.
    PPtr<Object> AnyReference()
    {
        if (Chance(3))
        {
            // Unknown IDs in both ranges, and the hash map's empty key.
            const int unknown[] = {999999998, -999999998, -1};
            return PPtr<Object>::FromInstanceID(unknown[Roll(3)]);
        }
        // Draws uniformly from everything made, itself and scene objects included, so cycles
        // occur; m_Made is not empty here because references are set only after every object
        // exists.
        return PPtr<Object>(m_Made[size_t(Roll(int(m_Made.size())))].object);
    }
    // Between 0 and most references, each drawn by AnyReference.
    std::vector<PPtr<Object>> References(int most)
    {
        std::vector<PPtr<Object>> references;
        for (int i = Roll(most + 1); i > 0; --i)
            references.push_back(AnyReference());
        return references;
    }

    // A scene game object, or a persistent prefab hierarchy (a root, sometimes a child), with a renderer and a script.
    void MakeHierarchy(bool persistent)
    {
        GameObject* root = MakeGameObject(persistent ? "Prefab" : "Scene");
        std::vector<GameObject*> gameObjects{root};
        if (Chance(40))
        {
            GameObject* child = MakeGameObject("Child");
            // Parenting links the transforms both ways, which the walk follows as children and
            // parent.
            child->QueryTransform()->SetParent(root->QueryTransform());
            gameObjects.push_back(child);
        }
        for (GameObject* gameObject : gameObjects)
        {
            // A renderer on 60% of game objects and a script on 50%, independently.
            if (Chance(60))
                MakeRenderer(*gameObject);
            if (Chance(50))
                gameObject->ProduceComponent(ClassID(MonoBehaviour));
            // Every component of the game object, the transform included, is recorded as on a game
            // object; components enter m_Made before their game object.
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            {
                Component& component = gameObject->GetComponentAtIndex(i);
                // A prefab's components must be persistent like the prefab: non-persistent
                // components are roots in the walk, so a mismatch would keep the prefab.
                component.SetIsPersistent(persistent);
                Add(&component, true);
            }
            gameObject->SetIsPersistent(persistent);
            // Only prefab game objects get hide flag 4; scene game objects are never listed, so
            // the flag would change nothing in the walk.
            if (persistent && Chance(5))
                gameObject->SetHideFlags(4);
            Add(gameObject);
        }
    }

    // Never called on an empty list: the plain objects are added before any reference or static is
    // drawn.
    FakeScriptingHost::ManagedObject* AnyManaged() { return m_Managed[size_t(Roll(int(m_Managed.size())))]; }

    // Makes every object first, then references, managers and the managed heap, so a reference can
    // target any object; every draw comes from the one seeded generator.
    void BuildGraph()
    {
        m_Random.seed(GetParam().seed);
        const int count = GetParam().assetCount;
        for (int i = 0; i < count; ++i)
        {
            // Of the 100 rolls: 0 to 49 give a Material, 50 to 74 a Texture2D, 75 to 84 a script
            // asset and 85 to 99 a loose MonoBehaviour.
            const int kind = Roll(100);
            if (kind < 50)
                MakeAsset(ClassID(Material));
            else if (kind < 75)
                MakeAsset(ClassID(Texture2D));
            else if (kind < 85)
                m_ScriptAssets.push_back(static_cast<ScriptAsset*>(MakeAsset(ClassID(MonoScript))));
            else
                MakeAsset(ClassID(MonoBehaviour)); // a script object without a game object
        }
        // count/10 + 1 scene hierarchies and count/20 + 1 prefabs: 40 assets give 5 and 3, a
        // single asset gives 1 and 1.
        for (int i = 0; i < count / 10 + 1; ++i)
            MakeHierarchy(false);
        for (int i = 0; i < count / 20 + 1; ++i)
            MakeHierarchy(true);

        // The scripts' scripts, as the host knows them.
        std::map<int, FakeScriptingHost::Script*> scriptRecords;
        // One host script record per script asset, tied to it by instance ID, so the managed walk
        // can reach the asset from a behaviour's record.
        for (ScriptAsset* asset : m_ScriptAssets)
        {
            FakeScriptingHost::Script* record = Host().AddScript("Script", Host().AddClass("Script"));
            record->instanceID = asset->GetInstanceID();
            scriptRecords[asset->GetInstanceID()] = record;
        }

        // References, once every object exists.
        for (const Made& made : m_Made)
        {
            // Only classes with a reference field get references; game objects and transforms link
            // only through components and parenting.
            switch (made.object->GetClassID())
            {
            case ClassID(Material):
                static_cast<Material*>(made.object)->m_Refs = References(3);
                break;
            case ClassID(Texture2D):
                // Leaves get references too, so the check covers that an unload ignores them.
                static_cast<Texture2D*>(made.object)->m_Refs = References(1);
                break;
            case ClassID(MonoScript):
                static_cast<ScriptAsset*>(made.object)->m_Refs = References(1);
                break;
            case ClassID(MeshRenderer):
                static_cast<MeshRenderer*>(made.object)->m_Materials = References(2);
                break;
            case ClassID(MonoBehaviour):
            {
                MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(made.object);
                behaviour.m_Refs = References(2);
                // The serialized m_Script and the host's record name the same asset, so both walk
                // modes agree on the script; a behaviour without one has neither.
                if (!m_ScriptAssets.empty() && Chance(80))
                {
                    ScriptAsset* asset = m_ScriptAssets[size_t(Roll(int(m_ScriptAssets.size())))];
                    behaviour.m_Script = asset;
                    Host().behaviourScripts[behaviour.GetInstanceID()] = scriptRecords[asset->GetInstanceID()];
                }
                break;
            }
            default:
                break;
            }
        }

        // Managers: a few random objects in random slots.
        for (int i = 0; i < 3; ++i)
            SetManagerPtrInContext(Roll(ManagerContext::kManagerCount), AnyReference().Dereference());

        // The managed heap: wrappers of some engine objects (a script's wrapper is its instance), plain objects,
        // references among them, statics and coroutines.
        for (const Made& made : m_Made)
        {
            // About 30% of objects get a wrapper carrying their instance ID; a MonoBehaviour's
            // wrapper is what the walk later finds as its managed instance.
            if (Chance(30))
                m_Managed.push_back(Host().AddManagedObject(Host().CommonClass(made.object->GetClassID()),
                                                            made.object->GetInstanceID()));
        }
        // Plain managed objects are made without an engine object's ID, so marking through them
        // reaches nothing by themselves.
        FakeScriptingHost::Class* plain = Host().AddClass("Plain");
        // count/5 + 1 plain objects, at least one, so AnyManaged always has a choice.
        for (int i = 0; i < count / 5 + 1; ++i)
            m_Managed.push_back(Host().AddManagedObject(plain));
        for (FakeScriptingHost::ManagedObject* managed : m_Managed)
        {
            // Zero to two references each, possibly to itself or repeated, so the managed graph
            // has cycles the walk's seen set must stop.
            for (int i = Roll(3); i > 0; --i)
                managed->references.push_back(AnyManaged());
        }
        // Three statics, repeats allowed; they are the managed heap's roots.
        for (int i = 0; i < 3; ++i)
            Host().statics.push_back(AnyManaged());
        for (const Made& made : m_Made)
        {
            // About a fifth of script objects, loose or on game objects, get one coroutine holding
            // a random managed object.
            if (made.object->GetClassID() == ClassID(MonoBehaviour) && Chance(20))
                Host().coroutines[made.object->GetInstanceID()] = {AnyManaged()};
        }
    }

    // The walk, written from the rules and not from the collector: which objects an unload must keep.
    std::set<int> ExpectedSurvivors()
    {
        const bool managedScan = GetParam().scanManagedHeap;
        // Whether the unload considers an object at all: scene game objects and transforms never
        // are and always survive; anything persistent or of another class can be unloaded.
        auto listed = [](Object* o) {
            return o->IsPersistent() ||
                   (o->GetClassID() != ClassID(GameObject) && o->GetClassID() != ClassID(Transform));
        };
        std::set<int> marked;
        std::vector<Object*> stack;
        // Marks an object once and queues it for scanning unless it is a leaf; unknown IDs and
        // unlisted objects are ignored, so the walk never passes through a scene game object or
        // transform.
        auto mark = [&](int id) {
            auto found = m_ByID.find(id);
            if (found == m_ByID.end())
                return;
            Object* object = m_Made[found->second].object;
            if (!listed(object) || !marked.insert(id).second)
                return;
            // The leaf classes among the graph's classes.
            if (object->GetClassID() != ClassID(Texture2D) && object->GetClassID() != ClassID(MonoScript))
                stack.push_back(object);
        };
        // Shared by every walkManaged call, so each managed object is visited once in the whole
        // walk even when statics, instances and coroutines overlap.
        std::set<FakeScriptingHost::ManagedObject*> managedSeen;
        // Depth-first over managed references from one object, marking each visited object's
        // instanceID; only IDs found in m_ByID mark anything.
        auto walkManaged = [&](FakeScriptingHost::ManagedObject* from) {
            std::vector<FakeScriptingHost::ManagedObject*> pending{from};
            while (!pending.empty())
            {
                FakeScriptingHost::ManagedObject* managed = pending.back();
                pending.pop_back();
                // Null references and objects already visited end the branch, which is what stops
                // managed cycles.
                if (managed == nullptr || !managedSeen.insert(managed).second)
                    continue;
                mark(managed->instanceID);
                pending.insert(pending.end(), managed->references.begin(), managed->references.end());
            }
        };

        // Roots: any object with hide flag 4, plus non-persistent listed components, where a
        // MonoBehaviour counts only on a game object; other non-persistent assets and persistent
        // objects without the flag are not roots. A scene MeshRenderer is a root, a scene Material
        // is not.
        for (const Made& made : m_Made)
        {
            Object* o = made.object;
            const bool keep = (o->GetHideFlags() & 4) != 0;
            bool root = keep;
            if (!o->IsPersistent() && listed(o))
                root = keep || (o->GetClassID() == ClassID(MonoBehaviour) ? made.onGameObject
                                                                           : o->IsDerivedFrom(ClassID(Component)));
            if (root)
                mark(o->GetInstanceID());
        }
        // Every manager slot holding an object is a root, whatever its class.
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        {
            if (Object* manager = GetManagerPtrFromContext(slot))
                mark(manager->GetInstanceID());
        }
        // With the managed scan, statics are roots; instances and coroutines are reached only
        // through scanned behaviours.
        if (managedScan)
        {
            for (FakeScriptingHost::ManagedObject* managed : Host().statics)
                walkManaged(managed);
        }
        // Scans queued objects until none remain; each mark inside the loop may queue more.
        while (!stack.empty())
        {
            Object* o = stack.back();
            stack.pop_back();
            switch (o->GetClassID())
            {
            case ClassID(GameObject):
            {
                GameObject& gameObject = *static_cast<GameObject*>(o);
                for (int i = 0; i < gameObject.GetComponentCount(); ++i)
                    mark(gameObject.GetComponentAtIndex(i).GetInstanceID());
                break;
            }
            case ClassID(Transform):
            {
                Transform& transform = *static_cast<Transform*>(o);
                // A transform keeps its game object, children and parent, so reaching any part of
                // a hierarchy keeps all of it.
                mark(transform.GetGameObjectInstanceID());
                for (uint32_t i = 0; i < transform.GetChildrenCount(); ++i)
                    mark(transform.GetChild(i)->GetInstanceID());
                if (transform.GetParent() != nullptr)
                    mark(transform.GetParent()->GetInstanceID());
                break;
            }
            case ClassID(Material):
                for (const PPtr<Object>& r : static_cast<Material*>(o)->m_Refs)
                    mark(r.GetInstanceID());
                break;
            case ClassID(MeshRenderer):
                // A renderer keeps its game object and every material it lists.
                mark(static_cast<Component*>(o)->GetGameObjectInstanceID());
                for (const PPtr<Object>& r : static_cast<MeshRenderer*>(o)->m_Materials)
                    mark(r.GetInstanceID());
                break;
            case ClassID(MonoBehaviour):
            {
                MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(o);
                // A script keeps its game object in both modes.
                mark(behaviour.GetGameObjectInstanceID());
                // With the managed scan a script's references come from the host: its script
                // record, its managed instance found by its instance ID, and its coroutines;
                // m_Script and m_Refs are not read.
                if (managedScan)
                {
                    auto record = Host().behaviourScripts.find(behaviour.GetInstanceID());
                    if (record != Host().behaviourScripts.end() && record->second != nullptr)
                        mark(record->second->instanceID);
                    auto instance = Host().managedObjects.find(behaviour.GetInstanceID());
                    if (instance != Host().managedObjects.end())
                        walkManaged(instance->second);
                    // operator[] adds an empty list for scripts without coroutines, and the host
                    // keeps those entries.
                    for (FakeScriptingHost::ManagedObject* coroutine : Host().coroutines[behaviour.GetInstanceID()])
                        walkManaged(coroutine);
                }
                else
                {
                    // Without the scan the serialized fields decide: m_Script and every m_Refs
                    // entry.
                    mark(behaviour.m_Script.GetInstanceID());
                    for (const PPtr<Object>& r : behaviour.m_Refs)
                        mark(r.GetInstanceID());
                }
                break;
            }
            default:
                // A non-leaf class with no rule here fails the test, so any class added to the
                // graph needs a rule.
                ADD_FAILURE() << "no rule for class " << o->GetClassID();
            }
        }

        // Survivors are the marked objects plus every unlisted one, since the unload never deletes
        // those.
        std::set<int> survivors = marked;
        for (const Made& made : m_Made)
        {
            if (!listed(made.object))
                survivors.insert(made.object->GetInstanceID());
        }
        return survivors;
    }
};
} // namespace

// Builds the graph, predicts the survivors, unloads once with the case's option and compares
// object by object, then checks counts and the report.
TEST_P(ReachabilityTest, SurvivorsAreExactlyWhatAWalkFromTheRootsReaches)
{
    BuildGraph();
    const std::set<int> expected = ExpectedSurvivors();
    // Instance IDs are copied now, because pointers to unloaded objects are not usable afterwards.
    std::vector<int> made;
    for (const Made& m : m_Made)
        made.push_back(m.object->GetInstanceID());
    const int before = LoadedCount();
    // The graph must be everything loaded, so the count comparisons below concern only its
    // objects.
    ASSERT_EQ(int(made.size()), before);
    // Clears earlier output so the report and the error count come from this unload alone.
    ConsoleCapture::Clear();

    UnloadUnusedAssets(GetParam().scanManagedHeap ? kUnloadAssetsScanManagedHeap : kUnloadAssetsDefault);

    std::ostringstream wrong;
    int mismatches = 0;
    for (int id : made)
    {
        const bool survived = IsLoaded(id);
        // Counts every mismatch but describes only the first ten.
        if (survived != (expected.count(id) != 0) && ++mismatches <= 10)
            wrong << " " << id << (survived ? " survived" : " was unloaded");
    }
    EXPECT_EQ(0, mismatches) << wrong.str();
    // The survivor count must match the prediction as well.
    EXPECT_EQ(int(expected.size()), LoadedCount());
    int unloaded = 0;
    int now = 0;
    // The report must exist and agree: unloaded is the drop in loaded objects and now is what
    // remains.
    ASSERT_TRUE(ReadUnloadLine(unloaded, now));
    EXPECT_EQ(before - LoadedCount(), unloaded);
    EXPECT_EQ(LoadedCount(), now);
    // Marking must not have loaded anything.
    EXPECT_EQ(0, ConsoleCapture::Count("incorrect caused some assets to load"));
}

// One test per kGraphCases entry, printed with operator<< on failure.
INSTANTIATE_TEST_SUITE_P(Seeds, ReachabilityTest, testing::ValuesIn(kGraphCases));
