// Instantiate of a 64-game-object hierarchy against building the same hierarchy from code, in one process. Each
// iteration does both on the same hierarchy shape and times each side; the counters give both times and their ratio
// (instantiate / build), aggregated over the repetitions (the median is the figure to quote).
//
// The hierarchy: a root with 3 children, each with 4 children, each with 4 children (1 + 3 + 12 + 48 = 64 game
// objects). Every game object has a Transform and a component with a reference to its parent's transform, a float
// and an array of four floats, so 192 objects are copied per instantiate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/GameObjects/CloneObject.h"
#include "Runtime/GameObjects/ComponentRequirements.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/GameObjectClasses.h"
#include "Runtime/GameObjects/ObjectDestruction.h"
#include "Runtime/GameObjects/Transform.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Testing/ObjectCoreSetup.h"
#include "Runtime/Testing/SceneObjects.h"
#include "Runtime/Testing/StandInClass.h"

namespace instantiatebench
{
enum
{
    CLASS_BenchComponent = 211,
};

// A game-play component of typical size: one reference inside the hierarchy and a few values.
class BenchComponent : public Component
{
    REGISTER_DERIVED_CLASS(BenchComponent, Component)
    DECLARE_OBJECT_SERIALIZE()
  public:
    explicit BenchComponent(MemoryLabel label, CreationMode mode = kCreateDefault) : Component(label, mode) {}

    PPtr<Transform> m_Anchor;
    float m_Speed = 0;
    std::vector<float> m_Weights;
};
IMPLEMENT_STAND_IN_CLASS(BenchComponent, TRANSFER(m_Anchor); TRANSFER(m_Speed); TRANSFER(m_Weights);)
} // namespace instantiatebench

using namespace instantiatebench;

namespace
{
const int kChildrenPerLevel[] = {3, 4, 4};
const int kGameObjectCount = 64;

// One game object made the way game code makes one: created active with a transform, its component added, then
// parented.
Transform* BuildNode(Transform* parent, int index)
{
    GameObject* gameObject = CreateGameObject("Node", {"Transform"});
    Transform* transform = gameObject->QueryTransform();
    BenchComponent* component = static_cast<BenchComponent*>(gameObject->AddComponent(ClassID(BenchComponent)));
    if (parent != nullptr)
        transform->SetParent(parent);
    transform->SetLocalPosition(Vector3f(0.5f * float(index % 5), 1.0f, 0.25f));
    component->m_Anchor = parent;
    component->m_Speed = float(index);
    component->m_Weights.assign({1.0f, 0.5f, 0.25f, float(index)});
    return transform;
}

void BuildChildren(Transform* parent, int level, int& index)
{
    if (level == int(std::size(kChildrenPerLevel)))
        return;
    for (int i = 0; i < kChildrenPerLevel[level]; ++i)
        BuildChildren(BuildNode(parent, index++), level + 1, index);
}

GameObject* BuildHierarchy()
{
    int index = 0;
    Transform* root = BuildNode(nullptr, index++);
    BuildChildren(root, 0, index);
    return &root->GetGameObject();
}

void DestroyHierarchy(Object* gameObject)
{
    DestroyObjectImmediate(gameObject);
}

double Seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

void BM_InstantiateAgainstBuildingFromCode(benchmark::State& state)
{
    StartSceneCoreOnce(&BenchComponent::RegisterClass);
    GameObject* source = BuildHierarchy();
    double buildSeconds = 0;
    double instantiateSeconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        GameObject* built = BuildHierarchy();
        const auto between = std::chrono::steady_clock::now();
        Object* clone = InstantiateObject(source);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(built);
        benchmark::DoNotOptimize(clone);
        buildSeconds += Seconds(between - start);
        instantiateSeconds += Seconds(end - between);

        state.PauseTiming();
        DestroyHierarchy(built);
        DestroyHierarchy(clone);
        state.ResumeTiming();
    }
    DestroyHierarchy(source);
    const double iterations = double(state.iterations());
    state.counters["build_us"] = 1e6 * buildSeconds / iterations;
    state.counters["instantiate_us"] = 1e6 * instantiateSeconds / iterations;
    state.counters["ratio"] = buildSeconds > 0 ? instantiateSeconds / buildSeconds : 0;
    state.counters["game_objects"] = kGameObjectCount;
}
BENCHMARK(BM_InstantiateAgainstBuildingFromCode)->Repetitions(9)->ReportAggregatesOnly(true);

// Each side alone, for profiling one of them.
void BM_BuildFromCode(benchmark::State& state)
{
    StartSceneCoreOnce(&BenchComponent::RegisterClass);
    for (auto _ : state)
    {
        GameObject* built = BuildHierarchy();
        state.PauseTiming();
        DestroyHierarchy(built);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGameObjectCount);
}
BENCHMARK(BM_BuildFromCode);

void BM_Instantiate(benchmark::State& state)
{
    StartSceneCoreOnce(&BenchComponent::RegisterClass);
    GameObject* source = BuildHierarchy();
    for (auto _ : state)
    {
        Object* clone = InstantiateObject(source);
        state.PauseTiming();
        DestroyHierarchy(clone);
        state.ResumeTiming();
    }
    DestroyHierarchy(source);
    state.SetItemsProcessed(int64_t(state.iterations()) * kGameObjectCount);
}
BENCHMARK(BM_Instantiate);
} // namespace

BENCHMARK_MAIN();
