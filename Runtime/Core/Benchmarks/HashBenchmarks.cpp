/*
 * Benchmarks MurmurHash2 and MurmurHash64A over buffers filled with one constant byte, at a short
 * length and at 4096 bytes. Each reports throughput as bytes processed. DoNotOptimize keeps each
 * hash call from being dropped as unused.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/Utilities/Hash.h"

static void BM_MurmurHash2(benchmark::State& state)
{
    std::vector<unsigned char> data(state.range(0), 0x5a);
    for (auto _ : state)
        benchmark::DoNotOptimize(MurmurHash2(data.data(), data.size(), 0));
    // Iterations times the buffer length gives the total bytes hashed, from which the throughput
    // rate is derived.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MurmurHash2)->Arg(16)->Arg(4096);

static void BM_MurmurHash64A(benchmark::State& state)
{
    std::vector<unsigned char> data(state.range(0), 0x5a);
    for (auto _ : state)
        benchmark::DoNotOptimize(MurmurHash64A(data.data(), data.size(), 0xdeadbeef186726feull));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MurmurHash64A)->Arg(12)->Arg(4096);
