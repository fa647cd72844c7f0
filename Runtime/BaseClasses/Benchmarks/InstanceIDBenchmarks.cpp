// Instance-ID resolution (ID to pointer) with 100k live objects: the lookup on every reference's hot path.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/Object.h"

namespace
{
struct LiveObjects
{
    std::vector<int> ids;
    std::vector<Object*> objects;

    explicit LiveObjects(int count)
    {
        InitializeObjectCore();
        InitializeAllClasses();
        for (int i = 0; i < count; ++i)
        {
            Object* object = NewObjectFromCode<EditorExtension>();
            objects.push_back(object);
            ids.push_back(object->GetInstanceID());
        }
        // Random order, so the benchmark does not walk the table in insertion order.
        std::mt19937 random(1234);
        std::shuffle(ids.begin(), ids.end(), random);
    }
    ~LiveObjects()
    {
        for (Object* object : objects)
            DestroySingleObject(object);
        CleanupObjectCore();
    }
};

void BM_InstanceIDToObject(benchmark::State& state)
{
    LiveObjects live(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(InstanceIDToObject(live.ids[i]));
        if (++i == live.ids.size())
            i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_InstanceIDToObject)->Arg(100000);

void BM_LookupMissingRuntimeID(benchmark::State& state)
{
    LiveObjects live(int(state.range(0)));
    int id = -2000002;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(InstanceIDToObject(id));
        id -= 2;
    }
}
BENCHMARK(BM_LookupMissingRuntimeID)->Arg(100000);

// The same lookups through a plain ordered map, as a yardstick for the hash table.
void BM_StdMapLookup(benchmark::State& state)
{
    LiveObjects live(int(state.range(0)));
    std::map<int, Object*> map;
    for (Object* object : live.objects)
        map[object->GetInstanceID()] = object;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(live.ids[i]));
        if (++i == live.ids.size())
            i = 0;
    }
}
BENCHMARK(BM_StdMapLookup)->Arg(100000);
} // namespace
