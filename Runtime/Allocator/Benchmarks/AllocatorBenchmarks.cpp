// Engine allocators against the system heap on the same workloads, in one process; the ratios are printed at the
// end (engine time / system heap time, below 1 means the engine allocator is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/CorvaneDefaultAllocator.h"
#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Containers/MemoryPool.h"

namespace
{
// Mixed small objects: many sizes (mostly under 256 bytes, a few up to 4 KB), freed in random order while
// about 4096 stay live.
struct MixedWorkload
{
    static const int kSlots = 4096;
    static const int kOperations = 1 << 16;
    std::vector<uint32_t> slot;
    std::vector<uint32_t> size;

    MixedWorkload()
    {
        std::mt19937 random(12345);
        for (int i = 0; i < kOperations; ++i)
        {
            slot.push_back(random() % kSlots);
            uint32_t r = random() % 100;
            size.push_back(r < 70 ? 8 + random() % 56 : r < 95 ? 64 + random() % 192 : 256 + random() % 3840);
        }
    }
};

const MixedWorkload& Workload()
{
    static MixedWorkload workload;
    return workload;
}

struct SystemHeap
{
    void* Allocate(size_t size) { return malloc(size); }
    void Deallocate(void* block) { free(block); }
};

template <class Allocator>
struct EngineHeap
{
    Allocator& allocator;
    void* Allocate(size_t size) { return allocator.Allocate(size, 16); }
    void Deallocate(void* block) { allocator.Deallocate(block); }
};

struct ManagerHeap
{
    MemoryManager& manager;
    void* Allocate(size_t size) { return manager.Allocate(size, 16, kMemDefault, 0, "", 0); }
    void Deallocate(void* block) { manager.Deallocate(block, kMemDefault); }
};

template <class Heap>
void RunMixed(benchmark::State& state, Heap heap)
{
    const MixedWorkload& workload = Workload();
    // The live set: 4096 blocks (larger than the second-level cache) or a few, which leaves the allocator's own
    // work alone.
    const uint32_t mask = static_cast<uint32_t>(state.range(0)) - 1;
    std::vector<void*> live(MixedWorkload::kSlots, nullptr);
    for (auto _ : state)
    {
        for (int i = 0; i < MixedWorkload::kOperations; ++i)
        {
            void*& slot = live[workload.slot[i] & mask];
            heap.Deallocate(slot);
            slot = heap.Allocate(workload.size[i]);
            static_cast<char*>(slot)[0] = char(i);
        }
    }
    for (void* block : live)
        heap.Deallocate(block);
    state.SetItemsProcessed(int64_t(state.iterations()) * MixedWorkload::kOperations);
}

void BM_Mixed_SystemMalloc(benchmark::State& state)
{
    RunMixed(state, SystemHeap{});
}

void BM_Mixed_DynamicHeap(benchmark::State& state)
{
    DynamicHeapAllocator heap(1048576, 0, false, "bench");
    RunMixed(state, EngineHeap<DynamicHeapAllocator>{heap});
}

void BM_Mixed_DynamicHeapLocked(benchmark::State& state)
{
    DynamicHeapAllocator heap(1048576, 0, true, "bench");
    RunMixed(state, EngineHeap<DynamicHeapAllocator>{heap});
}

void BM_Mixed_DefaultAllocator(benchmark::State& state)
{
    CorvaneDefaultAllocator heap("bench");
    RunMixed(state, EngineHeap<CorvaneDefaultAllocator>{heap});
}

void BM_Mixed_ManagerDefaultLabel(benchmark::State& state)
{
    alignas(16) static unsigned char area[MemoryManager::kStaticAreaSize];
    MemoryManager* manager = MemoryManager::CreateInArea(area, sizeof(area));
    manager->ThreadInitializeMain();
    RunMixed(state, ManagerHeap{*manager});
    manager->ThreadCleanupMain();
    manager->~MemoryManager();
}

// Fixed 20-byte blocks (the shared pool's size) freed in random order.
template <class Allocate, class Deallocate>
void RunFixed(benchmark::State& state, Allocate allocate, Deallocate deallocate)
{
    const MixedWorkload& workload = Workload();
    std::vector<void*> live(MixedWorkload::kSlots, nullptr);
    for (auto _ : state)
    {
        for (int i = 0; i < MixedWorkload::kOperations; ++i)
        {
            void*& slot = live[workload.slot[i]];
            if (slot)
                deallocate(slot);
            slot = allocate();
            static_cast<char*>(slot)[0] = char(i);
        }
    }
    for (void* block : live)
        if (block)
            deallocate(block);
    state.SetItemsProcessed(int64_t(state.iterations()) * MixedWorkload::kOperations);
}

void BM_Fixed20_SystemMalloc(benchmark::State& state)
{
    RunFixed(state, [] { return malloc(20); }, [](void* block) { free(block); });
}

void BM_Fixed20_MemoryPool(benchmark::State& state)
{
    MemoryPool pool(true, "bench", 20, 32768, kMemPoolAlloc);
    RunFixed(state, [&pool] { return pool.Allocate(); }, [&pool](void* block) { pool.Deallocate(block); });
}

// Temporary blocks: a few nested scratch buffers allocated and freed last-in first-out.
template <class Heap>
void RunScratch(benchmark::State& state, Heap heap)
{
    static const uint32_t sizes[] = {64, 512, 200, 2000, 48, 1024, 300, 4000};
    for (auto _ : state)
    {
        void* blocks[8];
        for (int i = 0; i < 8; ++i)
        {
            blocks[i] = heap.Allocate(sizes[i]);
            static_cast<char*>(blocks[i])[0] = char(i);
        }
        for (int i = 7; i >= 0; --i)
            heap.Deallocate(blocks[i]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 8);
}

void BM_Scratch_SystemMalloc(benchmark::State& state)
{
    RunScratch(state, SystemHeap{});
}

void BM_Scratch_StackAllocator(benchmark::State& state)
{
    StackAllocator stack(131072, "bench");
    RunScratch(state, EngineHeap<StackAllocator>{stack});
}

BENCHMARK(BM_Mixed_SystemMalloc)->Arg(64)->Arg(4096);
BENCHMARK(BM_Mixed_DynamicHeap)->Arg(64)->Arg(4096);
BENCHMARK(BM_Mixed_DynamicHeapLocked)->Arg(64)->Arg(4096);
BENCHMARK(BM_Mixed_DefaultAllocator)->Arg(64)->Arg(4096);
BENCHMARK(BM_Mixed_ManagerDefaultLabel)->Arg(64)->Arg(4096);
BENCHMARK(BM_Fixed20_SystemMalloc);
BENCHMARK(BM_Fixed20_MemoryPool);
BENCHMARK(BM_Scratch_SystemMalloc);
BENCHMARK(BM_Scratch_StackAllocator);

// Keeps every run's time and prints each engine allocator's ratio to the system heap of its workload.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Single runs, or the median of repeated runs.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration ? runs.size() == 1 || !run.repetitions || run.repetitions == 1
                                                  : run.aggregate_name == "median")
                m_Times[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
                    run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        printf("\nengine / system heap (time ratio, below 1 is faster)\n");
        for (const auto& [name, time] : m_Times)
        {
            // BM_<workload>_<allocator>[/<live blocks>] pairs with BM_<workload>_SystemMalloc[/<live blocks>].
            size_t slash = name.find('/');
            std::string suffix = slash == std::string::npos ? "" : name.substr(slash);
            std::string workload = name.substr(0, name.find('_', 3));
            auto system = m_Times.find(workload + "_SystemMalloc" + suffix);
            if (system == m_Times.end() || system->first == name || system->second <= 0)
                continue;
            printf("  %-32s %.2f\n", name.c_str(), time / system->second);
        }
    }

private:
    std::map<std::string, double> m_Times;
};
} // namespace

// With --second_thread every benchmark runs in a process with a second (parked) thread, where neither the system
// heap nor the locked dynamic heap may skip its locks. A thread cannot be taken back, so this is a mode of the whole
// run rather than a benchmark of its own (it would change every benchmark that runs after it).
bool TakeSecondThreadFlag(int& argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::string(argv[i]) != "--second_thread")
            continue;
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        return true;
    }
    return false;
}

int main(int argc, char** argv)
{
    if (TakeSecondThreadFlag(argc, argv))
    {
        std::thread([] {
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        }).detach();
        printf("with a second thread in the process\n");
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
