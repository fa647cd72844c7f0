// Marking of the asset unloader (listing, mapping and marking; nothing is deleted) over a random graph of materials,
// textures and scene renderers, beside a plain mark pass that follows the same references from the same roots with
// a std::unordered_set of instance IDs and the engine's instance-ID lookup. The comparison runs both on the same
// graph in the same process and reports ours / plain as the counter "ratio".
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <unordered_set>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/GameObjectClasses.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/Tests/UnloadStandIns.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Testing/ObjectCoreSetup.h"
#include "Runtime/Testing/SceneObjects.h"

using namespace unloadtest;

namespace
{
enum
{
    kRuntimeIDs = 0,    // negative IDs: the dense hash map
    kSmallFileIDs = 1,  // positive IDs below 64000: the direct table
};

void StartObjectCoreOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    InitializeObjectCore();
    RegisterGameObjectClasses();
    RegisterUnloadStandIns();
    InitializeClassesAndMessages();
}

// `count` objects: one in twenty a scene game object with its transform and a renderer (the roots, two materials
// each), the rest materials with three references (to materials and textures) and textures, 60:40.
struct World
{
    explicit World(int count, int idMode)
    {
        StartObjectCoreOnce();
        std::mt19937 random(2024);
        const int sceneObjects = count / 20;
        const int assets = count - 3 * sceneObjects;
        int nextID = 2;
        std::vector<Object*> materialsAndTextures;
        for (int i = 0; i < assets; ++i)
        {
            const int classID = random() % 5 < 3 ? ClassID(Material) : ClassID(Texture2D);
            const int id = idMode == kSmallFileIDs ? (nextID += 2) - 2 : 0;
            Object* asset = Object::CreateObjectOfClass(classID, id, kMemBaseObjectId, kCreateDefault);
            if (classID == ClassID(Material))
                materials.push_back(static_cast<Material*>(asset));
            materialsAndTextures.push_back(asset);
        }
        auto any = [&]() { return PPtr<Object>(materialsAndTextures[random() % materialsAndTextures.size()]); };
        for (Material* material : materials)
            material->m_Refs = {any(), any(), any()};
        for (int i = 0; i < sceneObjects; ++i)
        {
            GameObject* gameObject = MakeGameObject("Scene", false);
            MeshRenderer* renderer =
                static_cast<MeshRenderer*>(gameObject->ProduceComponent(ClassID(MeshRenderer)));
            renderer->m_Materials = {any(), any()};
            gameObjects.push_back(gameObject);
        }
    }
    ~World() { DestroyEveryLiveObject(); }

    std::vector<Material*> materials;
    std::vector<GameObject*> gameObjects;
};

// The collector's marking: everything of an unload but the deletion. Returns how many objects are marked.
int CollectorMark()
{
    GenericSlowGarbageCollector collector(false);
    collector.FindLiveObjects();
    collector.CreateObjectMapping();
    collector.MarkObjects();
    return int(collector.GetEntryCount());
}

// The plain pass: the same roots (components and objects kept by hide flag 4; scene game objects and transforms left
// out), the same references through the same remap visitor, leaves not scanned; visited IDs in an unordered set and
// objects found through the instance-ID map.
class PlainMarker : public GenerateIDFunctor
{
public:
    PlainMarker() : m_Transfer(0x2002000, false) { m_Transfer.SetGenerateIDFunctor(this); }

    int Mark()
    {
        m_Marked.clear();
        m_Marked.reserve(GetInstanceIDMap()->size());
        for (const auto& pair : *GetInstanceIDMap())
        {
            Object* object = pair.second;
            if (object == nullptr || !Listed(*object))
                continue;
            const bool root = (object->GetHideFlags() & 4) != 0 ||
                              (!object->IsPersistent() && object->IsDerivedFrom(ClassID(Component)));
            if (root)
                Reach(object);
        }
        while (!m_Stack.empty())
        {
            Object* object = m_Stack.back();
            m_Stack.pop_back();
            object->VirtualRedirectTransfer(m_Transfer);
        }
        return int(m_Marked.size());
    }

    int GenerateInstanceID(int instanceID, TransferMetaFlags) override
    {
        if (instanceID != 0)
        {
            Object* object = Object::LookupObjectByInstanceID(instanceID);
            if (object != nullptr && Listed(*object))
                Reach(object);
        }
        return instanceID;
    }

private:
    static bool Listed(const Object& object)
    {
        return object.IsPersistent() ||
               (object.GetClassID() != ClassID(GameObject) && object.GetClassID() != ClassID(Transform));
    }
    void Reach(Object* object)
    {
        if (m_Marked.insert(object->GetInstanceID()).second &&
            !GenericSlowGarbageCollector::IsLeafClass(object->GetClassID()))
            m_Stack.push_back(object);
    }

    RemapPPtrTransfer m_Transfer;
    std::unordered_set<int> m_Marked;
    std::vector<Object*> m_Stack;
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_CollectorMark(benchmark::State& state)
{
    World world(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CollectorMark());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(GetInstanceIDMap()->size()));
}
BENCHMARK(BM_CollectorMark)->Args({100000, kRuntimeIDs})->Args({30000, kSmallFileIDs})->Unit(benchmark::kMillisecond);

void BM_UnorderedSetMark(benchmark::State& state)
{
    World world(int(state.range(0)), int(state.range(1)));
    PlainMarker plain;
    for (auto _ : state)
        benchmark::DoNotOptimize(plain.Mark());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(GetInstanceIDMap()->size()));
}
BENCHMARK(BM_UnorderedSetMark)
    ->Args({100000, kRuntimeIDs})
    ->Args({30000, kSmallFileIDs})
    ->Unit(benchmark::kMillisecond);

// Both passes in turn on the same graph; the iteration time is ours, "ratio" is ours / plain over all iterations.
void BM_CollectorVersusUnorderedSet(benchmark::State& state)
{
    World world(int(state.range(0)), int(state.range(1)));
    PlainMarker plain;
    {
        // Both sides must agree on what they mark, or the comparison means nothing.
        GenericSlowGarbageCollector collector(false);
        collector.FindLiveObjects();
        collector.CreateObjectMapping();
        collector.MarkObjects();
        if (collector.CountMarked() != plain.Mark())
        {
            state.SkipWithError("the two passes mark different objects");
            return;
        }
    }
    double ours = 0.0;
    double theirs = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const int collected = CollectorMark();
        const auto middle = std::chrono::steady_clock::now();
        const int marked = plain.Mark();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(collected + marked);
        ours += Seconds(middle - start);
        theirs += Seconds(end - middle);
        state.SetIterationTime(Seconds(middle - start));
    }
    state.counters["objects"] = double(GetInstanceIDMap()->size());
    state.counters["plain_ms"] = theirs * 1000.0 / double(state.iterations());
    state.counters["ratio"] = theirs > 0.0 ? ours / theirs : 0.0;
}
BENCHMARK(BM_CollectorVersusUnorderedSet)
    ->Args({100000, kRuntimeIDs})
    ->Args({30000, kSmallFileIDs})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Where the collector's time goes: the three phases in milliseconds per run.
void BM_CollectorPhases(benchmark::State& state)
{
    World world(int(state.range(0)), int(state.range(1)));
    double find = 0.0;
    double map = 0.0;
    double mark = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        GenericSlowGarbageCollector collector(false);
        collector.FindLiveObjects();
        const auto listed = std::chrono::steady_clock::now();
        collector.CreateObjectMapping();
        const auto mapped = std::chrono::steady_clock::now();
        collector.MarkObjects();
        const auto marked = std::chrono::steady_clock::now();
        find += Seconds(listed - start);
        map += Seconds(mapped - listed);
        mark += Seconds(marked - mapped);
    }
    const double perRun = 1000.0 / double(state.iterations());
    state.counters["find_ms"] = find * perRun;
    state.counters["map_ms"] = map * perRun;
    state.counters["mark_ms"] = mark * perRun;
}
BENCHMARK(BM_CollectorPhases)->Args({100000, kRuntimeIDs})->Unit(benchmark::kMillisecond);
} // namespace
