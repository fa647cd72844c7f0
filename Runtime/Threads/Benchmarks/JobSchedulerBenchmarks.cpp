// Cost of dispatching one job: reserve, add and wait for a batch of empty jobs, reported per job.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Threads/JobScheduler.h"

namespace
{
// Returns its index, passed as the data pointer, so each job writes a distinct result slot.
int EmptyJob(void* data)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(data));
}

void BM_JobDispatch(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    const int jobs = static_cast<int>(state.range(1));
    // The arguments are the worker count and the batch size. With 0 workers every job runs inside
    // AddJob, and {7, 16} measures a small batch.
    JobScheduler scheduler(workers);
    std::vector<int> results(jobs);
    // Each iteration reserves one group for all jobs, adds them and waits for the group.
    for (auto _ : state)
    {
        JobScheduler::JobGroupID group = scheduler.ReserveGroup(jobs);
        for (int i = 0; i < jobs; ++i)
            scheduler.AddJob(group, EmptyJob, reinterpret_cast<void*>(static_cast<intptr_t>(i)), &results[i]);
        scheduler.WaitGroup(group);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(state.iterations() * jobs);
    // The job count as a rate, inverted, gives elapsed time per job. Real time is used because the
    // workers run on other threads.
    state.counters["ns_per_job"] = benchmark::Counter(static_cast<double>(state.iterations() * jobs),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(BM_JobDispatch)
    ->ArgNames({"workers", "jobs"})
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Args({3, 1000})
    ->Args({7, 1000})
    ->Args({7, 16})
    ->UseRealTime();
