// Vertices per second of the transform kernels: vector form, plain form and a naive per-vertex loop over the
// matrix operations, on the same data.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Math/Simd/MatrixKernels.h"
#include "Runtime/Math/Simd/SkinningKernels.h"
#include "Runtime/Math/Simd/TransformVerticesKernels.h"

namespace
{
// Every benchmark reports iterations times this count as items processed, so the items-per-second
// figure is vertices per second (or bones' vertices for skinning).
const int kVertexCount = 16384;

// One interleaved stream of 60-byte vertices, built once and shared by the transform benchmarks,
// so the vector, plain and naive variants all run over identical bytes.
struct StreamData
{
    // The calls below read the position at byte 0 and the normal at byte 12, pass byte 24 as the
    // start of the remaining channels and byte 44 as the extra pointer of the tangent kernel,
    // which leaves 16 bytes up to the 60-byte stride.
    std::vector<float> source; // 60-byte vertices: position, normal, colour, uv0, uv1, tangent
    // Sized for the 60-byte output stride the kernels are given; the naive loop fills only 36
    // bytes per vertex of it.
    std::vector<uint8_t> destination;
    Matrix4x4f matrix;

    // 16384 * 15 floats is 983040 bytes, the same byte count as the destination.
    StreamData() : source(kVertexCount * 15), destination(kVertexCount * 60)
    {
        // A fixed seed keeps the data identical from run to run, so timings are comparable.
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> dist(-10.0f, 10.0f);
        for (float& v : source)
            v = dist(rng);
        // Translation, rotation and non-uniform scale together, so the kernels do the full matrix
        // work.
        matrix.SetTRS(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.3f, 0.5f, 0.7f)), Vector3f(1, 2, 3));
    }
    // The kernels take byte pointers plus a stride, so the float storage is viewed as bytes.
    const uint8_t* Begin() const { return reinterpret_cast<const uint8_t*>(source.data()); }
    // 16384 vertices * 60 bytes past Begin, exactly the end of source.
    const uint8_t* End() const { return Begin() + kVertexCount * 60; }
};

// The function-local static is built on first use and then reused by every benchmark that calls
// it.
StreamData& Stream()
{
    static StreamData data;
    return data;
}

void BM_TransformVerticesPN3(benchmark::State& state)
{
    StreamData& d = Stream();
    // Both variants take the same table entry, so only the implementation differs between the two
    // rows.
    TransformVerticesFunc kernel = state.range(0) ? gTransformVerticesPN[3] : gTransformVerticesPNScalar[3];
    for (auto _ : state)
    {
        // Arguments: stream begin and end, start of the channels after position and normal,
        // matrix, output, and the 60-byte output stride.
        kernel(d.Begin(), d.End(), d.Begin() + 24, d.matrix, d.destination.data(), 60);
        // Keeps the optimiser from treating the destination writes as dead and dropping the timed
        // work.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
    // The label tells apart the two rows registered with Arg(1) and Arg(0).
    state.SetLabel(state.range(0) ? "vector" : "plain");
}
BENCHMARK(BM_TransformVerticesPN3)->Arg(1)->Arg(0);

// What a caller writes without kernels: per vertex, the matrix operations and a copy of the other channels.
void BM_TransformVerticesPN3NaiveLoop(benchmark::State& state)
{
    StreamData& d = Stream();
    for (auto _ : state)
    {
        // Both cursors restart each iteration so every pass covers the whole stream.
        const uint8_t* src = d.Begin();
        uint8_t* dst = d.destination.data();
        // Input advances by the 60-byte vertex, output by 36 packed bytes: position, normal and 12
        // copied bytes.
        for (int i = 0; i < kVertexCount; ++i, src += 60, dst += 36)
        {
            Vector3f p, n;
            // memcpy reads the floats out of the byte stream without alignment or aliasing
            // assumptions.
            std::memcpy(&p, src, 12);
            std::memcpy(&n, src + 12, 12);
            p = d.matrix.MultiplyPoint3(p);
            n = d.matrix.MultiplyVector3(n);
            std::memcpy(dst, &p, 12);
            std::memcpy(dst + 12, &n, 12);
            // The 12 bytes at offset 24 are copied through untransformed.
            std::memcpy(dst + 24, src + 24, 12);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_TransformVerticesPN3NaiveLoop);

void BM_TransformVerticesPNT5(benchmark::State& state)
{
    StreamData& d = Stream();
    TransformVerticesTangentFunc kernel = state.range(0) ? gTransformVerticesPNT[5] : gTransformVerticesPNTScalar[5];
    for (auto _ : state)
    {
        // Same call shape as the PN variant, plus byte 44 as the last argument.
        kernel(d.Begin(), d.End(), d.Begin() + 24, d.matrix, d.destination.data(), 60, d.Begin() + 44);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
    state.SetLabel(state.range(0) ? "vector" : "plain");
}
BENCHMARK(BM_TransformVerticesPNT5)->Arg(1)->Arg(0);

// 32 bone matrices, 16384 vertices of position and normal, and four influences per vertex; seed 2
// keeps it reproducible.
struct SkinData
{
    // Wrapping the matrix keeps each bone on a 16-byte boundary; the kernel receives a pointer to
    // the first bone's matrix.
    struct alignas(16) Bone
    {
        Matrix4x4f m;
    };
    std::vector<Bone> bones;
    // Six floats per vertex: position at i * 6, normal at i * 6 + 3.
    std::vector<float> source; // PN vertices
    std::vector<float> destination;
    // Four weights followed by four bone indices, 32 bytes per vertex.
    struct Influence
    {
        float weight[4];
        int32_t boneIndex[4];
    };
    std::vector<Influence> influences;

    SkinData() : bones(32), source(kVertexCount * 6), destination(kVertexCount * 6), influences(kVertexCount)
    {
        std::mt19937 rng(2);
        std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
        // 0..31 matches the 32 bones, so every index drawn is in range.
        std::uniform_int_distribution<int> index(0, 31);
        for (Bone& b : bones)
            b.m.SetTRS(Vector3f(dist(rng), dist(rng), dist(rng)),
                       EulerToQuaternion(Vector3f(dist(rng), dist(rng), dist(rng))), Vector3f(1, 1, 1));
        for (float& v : source)
            v = dist(rng);
        for (Influence& inf : influences)
            for (int k = 0; k < 4; ++k)
            {
                // Four weights of 0.25 sum to 1, so each blend is the average of four bone
                // matrices.
                inf.weight[k] = 0.25f;
                inf.boneIndex[k] = index(rng);
            }
    }
};

SkinData& Skin()
{
    static SkinData data;
    return data;
}

void BM_SkinVertices4BonesPN(benchmark::State& state)
{
    SkinData& d = Skin();
    SkinVerticesFunc kernel = state.range(0) ? SkinVertices4BonesPN : SkinVertices4BonesPNScalar;
    for (auto _ : state)
    {
        // The end pointer is 16384 * 6 = 98304 floats past the start.
        kernel(&d.bones[0].m, d.source.data(), d.source.data() + d.source.size(), d.influences.data(),
               d.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
    state.SetLabel(state.range(0) ? "vector" : "plain");
}
BENCHMARK(BM_SkinVertices4BonesPN)->Arg(1)->Arg(0);

void BM_SkinVertices4BonesPNNaiveLoop(benchmark::State& state)
{
    SkinData& d = Skin();
    for (auto _ : state)
    {
        for (int i = 0; i < kVertexCount; ++i)
        {
            const SkinData::Influence& inf = d.influences[i];
            // Starts from zero and adds each bone matrix scaled by its weight, entry by entry,
            // across all 16 entries.
            Matrix4x4f m = Matrix4x4f::zero;
            for (int k = 0; k < 4; ++k)
                for (int e = 0; e < 16; ++e)
                    m.m_Data[e] += d.bones[inf.boneIndex[k]].m.m_Data[e] * inf.weight[k];
            Vector3f p = m.MultiplyPoint3(Vector3f(&d.source[i * 6]));
            Vector3f n = m.MultiplyVector3(Vector3f(&d.source[i * 6 + 3]));
            std::memcpy(&d.destination[i * 6], &p, 12);
            std::memcpy(&d.destination[i * 6 + 3], &n, 12);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_SkinVertices4BonesPNNaiveLoop);

// 256 pairs: a[i] has translation (i, 0, 0) and scale (1, 2, 3), b[i] translation (0, i, 0), base
// translation (1, 1, 1).
void BM_MultiplyMatrixArrayByBase(benchmark::State& state)
{
    const int kMatrices = 256;
    std::vector<Matrix4x4f> a(kMatrices), b(kMatrices), out(kMatrices);
    for (int i = 0; i < kMatrices; ++i)
    {
        a[i].SetTRS(Vector3f(i, 0, 0), Quaternionf::identity, Vector3f(1, 2, 3));
        b[i].SetTranslate(Vector3f(0, i, 0));
    }
    Matrix4x4f base;
    base.SetTranslate(Vector3f(1, 1, 1));
    for (auto _ : state)
    {
        // The branch sits inside the timed loop for both rows, so it adds the same cost to each.
        if (state.range(0))
            MultiplyMatrixArrayByBase(&base, a.data(), b.data(), out.data(), kMatrices);
        else
            MultiplyMatrixArrayByBaseScalar(&base, a.data(), b.data(), out.data(), kMatrices);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
    state.SetLabel(state.range(0) ? "vector" : "plain");
}
BENCHMARK(BM_MultiplyMatrixArrayByBase)->Arg(1)->Arg(0);
} // namespace
