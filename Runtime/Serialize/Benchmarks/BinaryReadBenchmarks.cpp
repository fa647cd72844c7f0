// Read throughput of an array-heavy object through the binary read visitor, against a plain memcpy of the same
// bytes; the ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"

namespace
{
// Three floats with nothing between them, 12 bytes per element.
struct Vertex
{
    DECLARE_TRANSFER_PLAIN_DATA(Vertex)
    float x, y, z;
};
template<class TransferFunction>
void Vertex::Transfer(TransferFunction& transfer)
{
    TRANSFER(x);
    TRANSFER(y);
    TRANSFER(z);
}

// Elements read field by field (a bool and padding in each).
struct Keyframe
{
    DECLARE_TRANSFER_NO_PPTR(Keyframe)
    float time, value, inSlope, outSlope;
    bool tangentsLocked;
};
template<class TransferFunction>
void Keyframe::Transfer(TransferFunction& transfer)
{
    TRANSFER(time);
    TRANSFER(value);
    TRANSFER(inSlope);
    TRANSFER(outSlope);
    TRANSFER(tangentsLocked);
    // The four floats and the bool take 17 bytes, and aligning pads each keyframe to 20. The write
    // visitor runs the same Transfer, so both sides agree on the padding.
    transfer.Align();
}

// Shaped like a mesh with an animation track: large plain arrays plus a few thousand small records.
struct HeavyObject
{
    DECLARE_TRANSFER_NO_PPTR(HeavyObject)
    std::string name;
    dynamic_array<Vertex> vertices;
    dynamic_array<Vertex> normals;
    std::vector<float> uvs;
    std::vector<uint16_t> indices;
    std::vector<Keyframe> keys;
    std::vector<std::string> boneNames;
};
template<class TransferFunction>
void HeavyObject::Transfer(TransferFunction& transfer)
{
    TRANSFER(name);
    TRANSFER(vertices);
    TRANSFER(normals);
    TRANSFER(uvs);
    TRANSFER(indices);
    // uint16 indices leave the position at 2 mod 4 whenever their count is odd. This padding puts
    // the keyframe count back on a multiple of 4.
    transfer.Align();
    TRANSFER(keys);
    TRANSFER(boneNames);
}

// Builds the object once and keeps its bytes in a function-local static. Later calls, including
// main's size printout, return the cached buffer. The arrays alone come to about 3.9 million bytes
// (1.2M vertices, 1.2M normals, 0.8M uvs, 0.6M indices, 0.1M keys).
const dynamic_array<uint8_t>& SerializedHeavyObject()
{
    static dynamic_array<uint8_t> bytes;
    if (!bytes.empty())
        return bytes;
    HeavyObject object;
    object.name = "heavy";
    for (int i = 0; i < 100000; ++i)
    {
        object.vertices.push_back(Vertex{float(i), float(i) * 2, float(i) * 3});
        object.normals.push_back(Vertex{0, 1, 0});
        object.uvs.push_back(float(i) / 100000.0f);
        object.uvs.push_back(1.0f - float(i) / 100000.0f);
    }
    for (int i = 0; i < 300000; ++i)
        object.indices.push_back(uint16_t(i % 65536));
    for (int i = 0; i < 5000; ++i)
        object.keys.push_back(Keyframe{float(i), float(i), 0, 0, (i & 1) != 0});
    for (int i = 0; i < 64; ++i)
        object.boneNames.push_back("Bone_" + std::to_string(i));

    // The writer is started on the sink before the transfer and completed after it, mirroring
    // InitRead and End on the read side.
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().InitWrite(sink);
    transfer.Transfer(object, "Base");
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Reads the whole buffer from offset 0 in the same field order it was written. The read visitor
// clears or resizes each container first, so reusing one object across iterations refills it
// rather than appending.
void ReadThrough(CacheReaderBase& source, size_t size, HeavyObject& object)
{
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().InitRead(source, 0, size);
    transfer.Transfer(object, "Base");
    transfer.GetCachedReader().End();
}

void BM_BinaryReadFromBuffer(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = SerializedHeavyObject();
    HeavyObject object;
    for (auto _ : state)
    {
        // A fresh reader each pass, so every iteration starts at position 0.
        MemoryCacheReader source(bytes);
        ReadThrough(source, bytes.size(), object);
        benchmark::DoNotOptimize(object.vertices.data());
    }
    // Throughput is counted in serialized bytes, the same measure BM_Memcpy uses, which makes the
    // printed ratios comparable.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_BinaryReadFromBuffer);

// The persistent manager's memory files: 102400-byte blocks.
void BM_BinaryReadFromMemoryBlocks(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = SerializedHeavyObject();
    const size_t blockSize = 102400;
    std::vector<std::vector<uint8_t>> storage;
    std::vector<uint8_t*> blocks;
    // Splits the buffer into 102400-byte blocks; the last one is zero-filled past the data. For a
    // 250000-byte buffer: three blocks, the last holding 45200 valid bytes. The inner vectors keep
    // their heap buffers when the outer vector grows, so the saved pointers stay valid.
    for (size_t start = 0; start < bytes.size(); start += blockSize)
    {
        storage.emplace_back(blockSize, 0);
        std::memcpy(storage.back().data(), bytes.data() + start, std::min(blockSize, bytes.size() - start));
        blocks.push_back(storage.back().data());
    }
    HeavyObject object;
    for (auto _ : state)
    {
        // The total length is the serialized size, so the zero padding in the last block is never
        // read.
        MemoryCacherReadBlocks source(blocks.data(), bytes.size(), blockSize);
        ReadThrough(source, bytes.size(), object);
        benchmark::DoNotOptimize(object.vertices.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_BinaryReadFromMemoryBlocks);

void BM_Memcpy(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = SerializedHeavyObject();
    std::vector<uint8_t> destination(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(destination.data());
        // ClobberMemory makes the copied bytes count as observed, so the copy cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Memcpy);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Records each run's adjusted real time by benchmark name before the normal console output. A
    // repeated name keeps the last value reported.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto memcpyTime = reporter.times.find("BM_Memcpy");
    // Ratios are printed only if BM_Memcpy ran with a nonzero time. For example, 3.0 ms for a read
    // against 0.5 ms for memcpy prints 6.00.
    if (memcpyTime != reporter.times.end() && memcpyTime->second > 0)
    {
        std::printf("Serialized object: %zu bytes\n", SerializedHeavyObject().size());
        for (const char* name : {"BM_BinaryReadFromBuffer", "BM_BinaryReadFromMemoryBlocks"})
        {
            auto it = reporter.times.find(name);
            if (it != reporter.times.end())
                std::printf("%s / memcpy: %.2f\n", name, it->second / memcpyTime->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
