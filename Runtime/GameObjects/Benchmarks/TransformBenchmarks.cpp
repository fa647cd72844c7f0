// World-matrix computation over a 10,000-node hierarchy: cold (every cache invalid, rebuilt along the chains) and
// cached, for a bushy tree and for long chains (deeper than the rebuild's fixed buffer); and the matrix-free
// world-position walk for comparison.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/GameObjectClasses.h"
#include "Runtime/GameObjects/Transform.h"
#include "Runtime/Testing/ObjectCoreSetup.h"
#include "Runtime/Testing/SceneObjects.h"

namespace
{
// The value doubles as the benchmark argument and as the index into the static scene array in
// GetScene, so the two enumerators must stay 0 and 1.
enum Shape
{
    kBushy = 0, // each node has up to four children: depth about 7
    kChains = 1 // 100 chains of 100: deeper than the 31-entry rebuild buffer
};

// Nodes are stored in creation order, so a parent always comes before its children. Roots are kept
// apart because invalidating them is how the cold benchmark clears every node's cache.
struct Scene
{
    std::vector<Transform*> nodes;
    std::vector<Transform*> roots;
};

// The local values vary with the index. For example, index 10 gets x = 0.1 * (10 % 7) = 0.3, a
// rotation of 0.01 * (10 % 13) = 0.10 rad about y, and, being a multiple of 5, a scale of 1.01.
Transform* MakeNode(Transform* parent, int index)
{
    GameObject* go = NewObjectFromCode<GameObject>();
    go->SetName("Node");
    Transform* t = static_cast<Transform*>(go->ProduceComponent(ClassID(Transform)));
    go->Activate();
    if (parent != nullptr)
        t->SetParent(parent);
    t->SetLocalPosition(Vector3f(0.1f * float(index % 7), 1.0f, 0.0f));
    t->SetLocalRotation(AxisAngleToQuaternion(Vector3f::yAxis, 0.01f * float(index % 13)));
    if (index % 5 == 0)
        t->SetLocalScale(Vector3f(1.01f, 1.01f, 1.01f));
    return t;
}

const Scene& GetScene(Shape shape)
{
    // One scene per shape, built on first request and shared by all three benchmarks for the rest
    // of the process. An empty node list means the scene is not built yet.
    static Scene scenes[2];
    Scene& scene = scenes[shape];
    if (!scene.nodes.empty())
        return scene;
    // The scene core must be started before any game object is created.
    StartSceneCoreOnce();
    const int count = 10000;
    if (shape == kBushy)
    {
        for (int i = 0; i < count; ++i)
        {
            // Heap-style layout: node i hangs under node (i - 1) / 4. Nodes 1 to 4 sit under node
            // 0, nodes 5 to 8 under node 1, and node 9999 under node 2499.
            Transform* parent = i == 0 ? nullptr : scene.nodes[size_t((i - 1) / 4)];
            scene.nodes.push_back(MakeNode(parent, i));
        }
        scene.roots.push_back(scene.nodes[0]);
    }
    else
    {
        // Each link is parented to the one made just before it. Node index chain * 100 + link
        // keeps the values varying, and each chain's link 0 is its root.
        for (int chain = 0; chain < 100; ++chain)
        {
            Transform* parent = nullptr;
            for (int link = 0; link < 100; ++link)
            {
                parent = MakeNode(parent, chain * 100 + link);
                scene.nodes.push_back(parent);
                if (link == 0)
                    scene.roots.push_back(parent);
            }
        }
    }
    return scene;
}

// Deepest nodes first, as a renderer walking leaves would meet them.
void WorldMatricesCold(benchmark::State& state)
{
    const Scene& scene = GetScene(Shape(state.range(0)));
    Matrix4x4f matrix;
    for (auto _ : state)
    {
        // Invalidation is kept out of the measured time, so only the rebuilds are timed.
        state.PauseTiming();
        for (Transform* root : scene.roots)
            root->InvalidateHierarchy();
        state.ResumeTiming();
        // Walking the vector backwards also puts children before parents in the bushy shape,
        // because every parent has a smaller index than its children.
        for (auto it = scene.nodes.rbegin(); it != scene.nodes.rend(); ++it)
        {
            (*it)->CalculateLocalToWorldMatrix(matrix);
            benchmark::DoNotOptimize(matrix);
        }
    }
    // Each iteration touches every node once, so the items-per-second rate is per node (10,000 per
    // iteration).
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(scene.nodes.size()));
}

void WorldMatricesCached(benchmark::State& state)
{
    const Scene& scene = GetScene(Shape(state.range(0)));
    Matrix4x4f matrix;
    // This untimed pass fills every node's cache first, so the loop below measures cached reads
    // only.
    for (Transform* t : scene.nodes)
        t->CalculateLocalToWorldMatrix(matrix);
    for (auto _ : state)
    {
        for (Transform* t : scene.nodes)
        {
            t->CalculateLocalToWorldMatrix(matrix);
            benchmark::DoNotOptimize(matrix);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(scene.nodes.size()));
}

void WorldPositionWalk(benchmark::State& state)
{
    const Scene& scene = GetScene(Shape(state.range(0)));
    for (auto _ : state)
    {
        for (Transform* t : scene.nodes)
            benchmark::DoNotOptimize(t->GetPosition());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(scene.nodes.size()));
}
} // namespace

// Each argument is a Shape value, read back in the benchmark through state.range(0).
BENCHMARK(WorldMatricesCold)->Arg(kBushy)->Arg(kChains)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorldMatricesCached)->Arg(kBushy)->Arg(kChains)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorldPositionWalk)->Arg(kBushy)->Arg(kChains)->Unit(benchmark::kMicrosecond);
