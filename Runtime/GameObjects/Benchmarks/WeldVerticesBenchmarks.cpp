// Vertex welding of a collision mesh given as separate triangles (each grid point repeated up to six times), beside a
// weld through std::unordered_map keyed by the position bits as the yardstick; both run on the same input in the same
// process, and the ratio of their times is a counter (below 1: the engine's weld is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Runtime/GameObjects/WeldVertices.h"

namespace
{
struct SplitMesh
{
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> triangles;
};

// A side x side grid of quads, every triangle with its own three vertices (up to 65535 vertices).
SplitMesh MakeSplitGrid(int side)
{
    SplitMesh mesh;
    auto point = [](int x, int z)
    { return Vector3f(float(x) * 0.25f, float((x * 7 + z * 3) % 5) * 0.1f, float(z) * 0.25f); };
    for (int z = 0; z < side; ++z)
    {
        for (int x = 0; x < side; ++x)
        {
            const Vector3f corners[6] = {point(x, z),     point(x + 1, z), point(x, z + 1),
                                         point(x, z + 1), point(x + 1, z), point(x + 1, z + 1)};
            for (const Vector3f& c : corners)
            {
                mesh.triangles.push_back(uint16_t(mesh.vertices.size()));
                mesh.vertices.push_back(c);
            }
        }
    }
    return mesh;
}

struct PositionKey
{
    uint32_t bits[3];
    bool operator==(const PositionKey& o) const { return std::memcmp(bits, o.bits, sizeof(bits)) == 0; }
};
struct PositionKeyHash
{
    size_t operator()(const PositionKey& k) const
    {
        return k.bits[0] * 73856093u ^ k.bits[1] * 19349663u ^ k.bits[2] * 83492791u;
    }
};

// The yardstick: the same weld (first occurrence kept, indices rewritten) through a standard hash map.
size_t WeldWithUnorderedMap(std::vector<Vector3f>& vertices, std::vector<uint16_t>& triangles,
                            std::vector<uint16_t>& remap)
{
    std::unordered_map<PositionKey, uint16_t, PositionKeyHash> kept;
    kept.reserve(vertices.size());
    remap.resize(vertices.size());
    size_t count = 0;
    for (size_t j = 0; j < vertices.size(); ++j)
    {
        PositionKey key;
        std::memcpy(key.bits, &vertices[j], sizeof(key.bits));
        auto inserted = kept.emplace(key, uint16_t(count));
        remap[j] = inserted.first->second;
        if (inserted.second)
            vertices[count++] = vertices[j];
    }
    vertices.resize(count);
    for (uint16_t& i : triangles)
        i = remap[i];
    return count;
}

void WeldSplitGrid(benchmark::State& state)
{
    const SplitMesh mesh = MakeSplitGrid(int(state.range(0)));
    double weldSeconds = 0.0;
    double yardstickSeconds = 0.0;
    size_t kept = 0;
    for (auto _ : state)
    {
        dynamic_array<Vector3f> vertices;
        vertices.assign(mesh.vertices.begin(), mesh.vertices.end());
        dynamic_array<uint16_t> triangles;
        triangles.assign(mesh.triangles.begin(), mesh.triangles.end());
        dynamic_array<uint16_t> remap;
        std::vector<Vector3f> yardVertices = mesh.vertices;
        std::vector<uint16_t> yardTriangles = mesh.triangles;
        std::vector<uint16_t> yardRemap;

        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(WeldVertices(vertices, triangles, remap));
        auto middle = std::chrono::steady_clock::now();
        kept = WeldWithUnorderedMap(yardVertices, yardTriangles, yardRemap);
        auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(kept);

        const double weld = std::chrono::duration<double>(middle - start).count();
        weldSeconds += weld;
        yardstickSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(weld);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(mesh.vertices.size()));
    state.counters["vertices"] = double(mesh.vertices.size());
    state.counters["kept"] = double(kept);
    state.counters["weld_per_unordered_map"] = yardstickSeconds > 0.0 ? weldSeconds / yardstickSeconds : 0.0;
}
} // namespace

// Manual time: the reported time is the engine's weld alone; the yardstick's share is in the ratio counter.
BENCHMARK(WeldSplitGrid)->Arg(16)->Arg(64)->Arg(104)->UseManualTime();
