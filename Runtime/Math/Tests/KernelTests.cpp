// The vector-transform kernels: every vector form against its plain form bit for bit on random input, the plain
// forms against the scalar matrix operations, exact output extents, and the stream chooser's routing.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Simd/MatrixKernels.h"
#include "Runtime/Math/Simd/SkinningKernels.h"
#include "Runtime/Math/Simd/TransformVerticesKernels.h"

namespace
{
// Filled after the expected output, so any byte a kernel writes past its last vertex shows up as a
// changed guard.
const uint8_t kGuard = 0xCD;

// The tests seed each generator with a fixed value, so every run sees the same inputs.
std::vector<float> RandomFloats(std::mt19937& rng, size_t count, float range = 10.0f)
{
    std::uniform_real_distribution<float> dist(-range, range);
    std::vector<float> values(count);
    for (float& v : values)
        v = dist(rng);
    return values;
}

// Entries lie within ±3. RandomMatrix takes the 16 values in m_Data order.
Matrix4x4f RandomMatrix(std::mt19937& rng)
{
    std::vector<float> v = RandomFloats(rng, 16, 3.0f);
    return Matrix4x4f(v.data());
}

// Matrices 16-byte aligned, as the skinning kernels expect of their bone array.
struct alignas(16) AlignedMatrix
{
    Matrix4x4f m;
};

// Vector equality compares sizes and every byte, including the guard bytes after the output.
bool SameBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    return a == b;
}
} // namespace

// The vector forms must match their plain forms exactly, so memcmp is used. The glm product is
// only checked within 1e-4, since it may add in a different order.
TEST(MatrixKernels, VectorFormsAreBitIdenticalToPlainForms)
{
    std::mt19937 rng(100);
    const int kCount = 33;
    std::vector<Matrix4x4f> a(kCount), b(kCount), outVector(kCount), outScalar(kCount);
    for (int i = 0; i < kCount; ++i)
    {
        a[i] = RandomMatrix(rng);
        b[i] = RandomMatrix(rng);
    }
    Matrix4x4f base = RandomMatrix(rng);

    MultiplyMatrixArrays(a.data(), b.data(), outVector.data(), kCount);
    MultiplyMatrixArraysScalar(a.data(), b.data(), outScalar.data(), kCount);
    EXPECT_EQ(0, std::memcmp(outVector.data(), outScalar.data(), kCount * sizeof(Matrix4x4f)));

    MultiplyMatrixArrayByBase(&base, a.data(), b.data(), outVector.data(), kCount);
    MultiplyMatrixArrayByBaseScalar(&base, a.data(), b.data(), outScalar.data(), kCount);
    EXPECT_EQ(0, std::memcmp(outVector.data(), outScalar.data(), kCount * sizeof(Matrix4x4f)));

    for (int i = 0; i < kCount; ++i)
    {
        Matrix4x4f v, s;
        MultiplyMatrices4x4(&a[i], &b[i], &v);
        MultiplyMatrices4x4Scalar(&a[i], &b[i], &s);
        EXPECT_EQ(0, std::memcmp(&v, &s, sizeof(v)));
        glm::mat4 expected = glm::make_mat4(a[i].m_Data) * glm::make_mat4(b[i].m_Data);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(v.m_Data[k], glm::value_ptr(expected)[k], 1e-4f);

        TransposeMatrix4x4(&a[i], &v);
        TransposeMatrix4x4Scalar(&a[i], &s);
        EXPECT_EQ(0, std::memcmp(&v, &s, sizeof(v)));
        // Transposing swaps rows and columns, so element (1, 3) of the result is element (3, 1) of
        // the input.
        EXPECT_EQ(v.Get(1, 3), a[i].Get(3, 1));
    }
}

// Each kernel is run with its output pointer equal to one of its inputs, and must still give the
// result computed into a separate matrix.
TEST(MatrixKernels, OutputMayAliasInputs)
{
    std::mt19937 rng(101);
    Matrix4x4f a = RandomMatrix(rng), b = RandomMatrix(rng), expected;
    MultiplyMatrices4x4Scalar(&a, &b, &expected);

    Matrix4x4f left = a;
    MultiplyMatrices4x4(&left, &b, &left);
    EXPECT_EQ(left, expected);
    Matrix4x4f right = b;
    MultiplyMatrices4x4(&a, &right, &right);
    EXPECT_EQ(right, expected);
    Matrix4x4f leftScalar = a;
    MultiplyMatrices4x4Scalar(&leftScalar, &b, &leftScalar);
    EXPECT_EQ(leftScalar, expected);

    Matrix4x4f t = a, tExpected;
    TransposeMatrix4x4Scalar(&a, &tExpected);
    TransposeMatrix4x4(&t, &t);
    EXPECT_EQ(t, tExpected);

    // The skinned-mesh code overwrites its bone matrices with the result.
    Matrix4x4f base = RandomMatrix(rng);
    std::vector<Matrix4x4f> bones = {RandomMatrix(rng), RandomMatrix(rng)},
                            binds = {RandomMatrix(rng), RandomMatrix(rng)};
    std::vector<Matrix4x4f> separate(2);
    MultiplyMatrixArrayByBase(&base, bones.data(), binds.data(), separate.data(), 2);
    // The bone array is both input and output here, and must end up equal to the separate result.
    MultiplyMatrixArrayByBase(&base, bones.data(), binds.data(), bones.data(), 2);
    EXPECT_EQ(0, std::memcmp(bones.data(), separate.data(), 2 * sizeof(Matrix4x4f)));

    Matrix4x4f copy;
    CopyMatrix4x4(&a, &copy);
    EXPECT_EQ(copy, a);
}

TEST(MatrixKernels, IdentityBaseAndTranslateAfterScale)
{
    std::mt19937 rng(102);
    Matrix4x4f a = RandomMatrix(rng), b = RandomMatrix(rng), withBase, product;
    // With the identity as base, the base form must equal the plain product exactly.
    MultiplyMatrixArrayByBase(&Matrix4x4f::identity, &a, &b, &withBase, 1);
    MultiplyMatrices4x4(&a, &b, &product);
    EXPECT_EQ(withBase, product);

    Matrix4x4f translate, scale, out;
    translate.SetTranslate(Vector3f(1, 2, 3));
    scale.SetScale(Vector3f(2, 3, 4));
    MultiplyMatrices4x4(&Matrix4x4f::identity, &scale, &out);
    EXPECT_EQ(out, scale);
    MultiplyMatrices4x4(&translate, &scale, &out);
    // The scale maps (1, 1, 1) to (2, 3, 4), then the translation adds (1, 2, 3), giving (3, 5,
    // 7). This also checks the order in which the product applies the two matrices.
    EXPECT_EQ(out.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(3, 5, 7));
}

namespace
{
// vertexFloats is 3 for a position, 6 with a normal, and 10 with a four-float tangent as well.
struct SkinCase
{
    int bones;
    bool normal, tangent;
    int vertexFloats;
};

const SkinCase kSkinCases[] = {
    {1, false, false, 3}, {1, true, false, 6},  {1, true, true, 10}, {2, false, false, 3}, {2, true, false, 6},
    {2, true, true, 10},  {4, false, false, 3}, {4, true, false, 6}, {4, true, true, 10},
};

// Influence records as the kernels read them, built from indexes and weights.
std::vector<uint8_t> MakeInfluences(int bones, const std::vector<int>& indexes, const std::vector<float>& weights,
                                    int vertexCount)
{
    // One bone uses a single 4-byte index. More bones use all weights followed by all indexes, 8
    // bytes per bone: 4 bones give 16 bytes of weights and then 16 bytes of indexes.
    int recordSize = bones == 1 ? 4 : bones * 8;
    std::vector<uint8_t> records(vertexCount * recordSize);
    for (int v = 0; v < vertexCount; ++v)
    {
        uint8_t* r = records.data() + v * recordSize;
        if (bones == 1)
        {
            std::memcpy(r, &indexes[v], 4);
            continue;
        }
        std::memcpy(r, &weights[v * bones], bones * 4);
        std::memcpy(r + bones * 4, &indexes[v * bones], bones * 4);
    }
    return records;
}

// Runs a kernel into a buffer with guard bytes after the last vertex.
std::vector<uint8_t> RunSkin(SkinVerticesFunc kernel, const AlignedMatrix* bones, const std::vector<float>& in,
                             const std::vector<uint8_t>& influences, size_t outBytes)
{
    // Sixteen guard bytes follow the expected output.
    std::vector<uint8_t> out(outBytes + 16, kGuard);
    // Kernels get the first bone matrix, the input float range and the influence records. The
    // output uses the same float layout as the input.
    kernel(&bones[0].m, in.data(), in.data() + in.size(), influences.data(), out.data());
    return out;
}
} // namespace

TEST(SkinningKernels, VectorFormsAreBitIdenticalAndWriteExactlyTheirVertices)
{
    std::mt19937 rng(200);
    const int kBoneCount = 12;
    std::vector<AlignedMatrix> bones(kBoneCount);
    for (AlignedMatrix& b : bones)
        b.m = RandomMatrix(rng);
    std::uniform_int_distribution<int> boneIndex(0, kBoneCount - 1);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);

    for (const SkinCase& c : kSkinCases)
    {
        // One vertex checks the bottom-tested loop's single pass, two checks the step to the next
        // vertex, and 37 a longer stream.
        for (int vertexCount : {1, 2, 37})
        {
            std::vector<float> in = RandomFloats(rng, vertexCount * c.vertexFloats);
            std::vector<int> indexes(vertexCount * c.bones);
            std::vector<float> weights(vertexCount * c.bones);
            for (int& i : indexes)
                i = boneIndex(rng);
            for (float& w : weights)
                w = weight(rng);
            std::vector<uint8_t> influences = MakeInfluences(c.bones, indexes, weights, vertexCount);
            // Output has as many floats per vertex as the input.
            size_t outBytes = vertexCount * c.vertexFloats * 4;

            SkinVerticesFunc vectorForm = GetSkinVerticesKernel(c.bones, c.normal, c.tangent);
            SkinVerticesFunc plainForm = GetSkinVerticesKernelScalar(c.bones, c.normal, c.tangent);
            ASSERT_NE(vectorForm, nullptr);
            ASSERT_NE(plainForm, nullptr);
            std::vector<uint8_t> v = RunSkin(vectorForm, bones.data(), in, influences, outBytes);
            std::vector<uint8_t> s = RunSkin(plainForm, bones.data(), in, influences, outBytes);
            EXPECT_TRUE(SameBytes(v, s)) << c.bones << " bones, " << c.vertexFloats << " floats, " << vertexCount;
            for (size_t k = outBytes; k < v.size(); ++k)
                ASSERT_EQ(v[k], kGuard) << "vector form wrote past the last vertex";
            for (size_t k = outBytes; k < s.size(); ++k)
                ASSERT_EQ(s[k], kGuard) << "plain form wrote past the last vertex";

            // The plain form against the blended matrix applied with the ordinary matrix operations.
            for (int vi = 0; vi < vertexCount; ++vi)
            {
                // Reference: the weighted sum of the chosen bone matrices. A single bone has
                // weight 1, since its record carries no weight.
                Matrix4x4f blended = Matrix4x4f::zero;
                for (int b = 0; b < c.bones; ++b)
                {
                    float w = c.bones == 1 ? 1.0f : weights[vi * c.bones + b];
                    for (int k = 0; k < 16; ++k)
                        blended.m_Data[k] += bones[indexes[vi * c.bones + b]].m.m_Data[k] * w;
                }
                const float* src = in.data() + vi * c.vertexFloats;
                float dst[10];
                std::memcpy(dst, s.data() + vi * c.vertexFloats * 4, c.vertexFloats * 4);
                EXPECT_TRUE(CompareApproximately(Vector3f(dst), blended.MultiplyPoint3(Vector3f(src)), 1e-3f));
                if (c.normal)
                {
                    EXPECT_TRUE(
                        CompareApproximately(Vector3f(dst + 3), blended.MultiplyVector3(Vector3f(src + 3)), 1e-3f));
                }
                if (c.tangent)
                {
                    EXPECT_TRUE(
                        CompareApproximately(Vector3f(dst + 6), blended.MultiplyVector3(Vector3f(src + 6)), 1e-3f));
                    // Tangent w must come through exactly.
                    EXPECT_EQ(dst[9], src[9]);
                }
            }
        }
    }
}

// Half of bone 1 plus half of bone 1 is exactly bone 1 in float, because halving and the sum are
// exact. So the one-bone and two-bone kernels must agree to the bit.
TEST(SkinningKernels, TwoEqualHalfWeightsEqualOneBoneAndTangentWIsKept)
{
    std::vector<AlignedMatrix> bones(3);
    bones[0].m.SetTRS(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f)), Vector3f(1, 1, 1));
    bones[1].m.SetScale(Vector3f(2, 2, 2));
    bones[2].m.SetTranslate(Vector3f(-5, 0, 0));
    // Position (1, 0.5, -2), normal (0, 1, 0), tangent (1, 0, 0) with w = -1.
    const float in[10] = {1, 0.5f, -2, 0, 1, 0, 1, 0, 0, -1};
    const int one[1] = {1};
    struct
    {
        float w[2];
        int i[2];
    } two = {{0.5f, 0.5f}, {1, 1}};

    float outOne[10], outTwo[10];
    SkinVertices1BonePNT(&bones[0].m, in, in + 10, one, outOne);
    SkinVertices2BonesPNT(&bones[0].m, in, in + 10, &two, outTwo);
    EXPECT_EQ(0, std::memcmp(outOne, outTwo, sizeof(outOne)));
    // Index 1 selects the uniform scale of 2, so (1, 0.5, -2) becomes (2, 1, -4).
    EXPECT_EQ(Vector3f(outOne), Vector3f(2, 1, -4));
    EXPECT_EQ(outOne[9], -1.0f);
}

namespace
{
struct StreamCase
{
    int code;
    bool normal, tangent;
};

// A source vertex: position, normal, colour, uv0, uv1, tangent; stride 60 bytes.
const int kSourceStride = 60;
// Colour at 24, uv0 at 28, uv1 at 36, then the 16-byte tangent from 44 up to the 60-byte stride.
const int kPassThroughOffset = 24;
const int kTangentOffset = 44;

// The pass-through block always starts at the colour offset, so code k copies k words from byte 24
// of each vertex, whichever channels those words belong to.
std::vector<uint8_t> RunStream(const StreamCase& c, bool plain, const std::vector<uint8_t>& src, int vertexCount,
                               const Matrix4x4f& m, size_t outBytes)
{
    std::vector<uint8_t> out(outBytes + 16, kGuard);
    const uint8_t* begin = src.data();
    const uint8_t* end = begin + vertexCount * kSourceStride;
    const uint8_t* passThrough = begin + kPassThroughOffset;
    if (!c.normal)
        (plain ? gTransformVerticesPScalar : gTransformVerticesP)[c.code](begin, end, passThrough, m, out.data(),
                                                                          kSourceStride);
    else if (!c.tangent)
        (plain ? gTransformVerticesPNScalar : gTransformVerticesPN)[c.code](begin, end, passThrough, m, out.data(),
                                                                            kSourceStride);
    else
        (plain ? gTransformVerticesPNTScalar : gTransformVerticesPNT)[c.code](begin, end, passThrough, m, out.data(),
                                                                              kSourceStride, begin + kTangentOffset);
    return out;
}
} // namespace

// All six codes times three channel sets times three vertex counts, each through the vector table
// and the plain table.
TEST(TransformVerticesKernels, EveryTableEntryMatchesItsPlainFormAndTheOutputLayout)
{
    std::mt19937 rng(300);
    Matrix4x4f m = RandomMatrix(rng);
    for (int code = 0; code < 6; ++code)
    {
        for (StreamCase c :
             {StreamCase{code, false, false}, StreamCase{code, true, false}, StreamCase{code, true, true}})
        {
            for (int vertexCount : {1, 3, 50})
            {
                // Random floats fill every source byte, including the pass-through words and the
                // tangent.
                std::vector<float> floats = RandomFloats(rng, vertexCount * kSourceStride / 4);
                std::vector<uint8_t> src(floats.size() * 4);
                std::memcpy(src.data(), floats.data(), src.size());

                // For example, code 5 with normal and tangent gives 24 + 20 + 16 = 60 bytes.
                int outStride = (c.normal ? 24 : 12) + code * 4 + (c.tangent ? 16 : 0);
                size_t outBytes = (size_t)vertexCount * outStride;
                // Both forms write into guarded buffers, so the byte comparison below also covers
                // any write past the last vertex.
                std::vector<uint8_t> v = RunStream(c, false, src, vertexCount, m, outBytes);
                std::vector<uint8_t> s = RunStream(c, true, src, vertexCount, m, outBytes);
                ASSERT_TRUE(SameBytes(v, s)) << "code " << code << " normal " << c.normal << " tangent " << c.tangent;
                for (size_t k = outBytes; k < v.size(); ++k)
                    ASSERT_EQ(v[k], kGuard);

                for (int i = 0; i < vertexCount; ++i)
                {
                    const uint8_t* sv = src.data() + i * kSourceStride;
                    const uint8_t* ov = s.data() + i * outStride;
                    Vector3f p, expected = m.MultiplyPoint3(Vector3f(reinterpret_cast<const float*>(sv)));
                    std::memcpy(&p, ov, 12);
                    EXPECT_TRUE(CompareApproximately(p, expected, 1e-3f));
                    int offset = 12;
                    if (c.normal)
                    {
                        Vector3f n;
                        std::memcpy(&n, ov + 12, 12);
                        EXPECT_TRUE(CompareApproximately(
                            n, m.MultiplyVector3(Vector3f(reinterpret_cast<const float*>(sv + 12))), 1e-3f));
                        offset = 24;
                    }
                    // Copied words must equal the source bytes from offset 24 exactly, with no
                    // conversion.
                    EXPECT_EQ(0, std::memcmp(ov + offset, sv + kPassThroughOffset, code * 4));
                    if (c.tangent)
                    {
                        float t[4], st[4];
                        std::memcpy(t, ov + offset + code * 4, 16);
                        std::memcpy(st, sv + kTangentOffset, 16);
                        EXPECT_TRUE(CompareApproximately(Vector3f(t), m.MultiplyVector3(Vector3f(st)), 1e-3f));
                        EXPECT_EQ(t[3], st[3]);
                    }
                }
            }
        }
    }
}

// Each 20-byte source vertex is a position (3 floats) followed by a texture coordinate (2 floats),
// read through a pointer 3 floats in.
TEST(TransformVerticesKernels, ConstantColorWritesTheSameWordIntoEveryVertex)
{
    std::mt19937 rng(301);
    Matrix4x4f m = RandomMatrix(rng);
    const int kCount = 9, kStride = 20;
    std::vector<float> src = RandomFloats(rng, kCount * kStride / 4);
    const uint32_t color = ColorRGBA32(10, 20, 30, 40).GetUInt32();
    // Each output vertex is 24 bytes, followed by 8 guard bytes.
    std::vector<uint8_t> v(kCount * 24 + 8, kGuard), s(kCount * 24 + 8, kGuard);
    const float* end = src.data() + kCount * kStride / 4;
    TransformVerticesPConstantColor(src.data(), end, src.data() + 3, m, v.data(), kStride, color);
    TransformVerticesPConstantColorScalar(src.data(), end, src.data() + 3, m, s.data(), kStride, color);
    EXPECT_TRUE(SameBytes(v, s));
    for (int i = 0; i < kCount; ++i)
    {
        uint32_t word;
        std::memcpy(&word, v.data() + i * 24 + 12, 4);
        EXPECT_EQ(word, color);
        // Vertex i's texture coordinate starts at float i * 5 + 3, which is byte i * 20 + 12.
        EXPECT_EQ(0, std::memcmp(v.data() + i * 24 + 16, src.data() + i * 5 + 3, 8));
    }
    EXPECT_EQ(v[kCount * 24], kGuard);
}

// Every case uses the 60-byte layout of the stream tests: normal at 12, colour at 24, uv0 at 28,
// uv1 at 36, tangent at 44.
TEST(TransformVerticesWithKernels, RoutesChannelsToTablesOrTheGeneralPath)
{
    std::mt19937 rng(302);
    Matrix4x4f m = RandomMatrix(rng);
    const int kCount = 4;
    std::vector<float> floats = RandomFloats(rng, kCount * kSourceStride / 4);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(floats.data());
    const uint8_t* colour = base + 24;
    const uint8_t* uv0 = base + 28;
    const uint8_t* uv1 = base + 36;
    const uint8_t* tangent = base + 44;

    struct Case
    {
        const char* name;
        const void *normal, *color, *texCoord0, *texCoord1, *tangent;
        bool force;
        bool handled;
        int outStride;
    };
    // Expected strides follow the output layout: position with uv1 is 12 + 8 = 20, and normal,
    // colour and uv0 give 12 + 12 + 4 + 8 = 36. The last two rejected cases move the normal to 16
    // and uv0 to 32.
    const Case cases[] = {
        {"position", nullptr, nullptr, nullptr, nullptr, nullptr, false, true, 12},
        {"position uv1", nullptr, nullptr, nullptr, uv1, nullptr, false, true, 20},
        {"normal colour uv0", base + 12, colour, uv0, nullptr, nullptr, false, true, 36},
        {"all channels", base + 12, colour, uv0, uv1, tangent, false, true, 60},
        {"colour and uv1 without uv0", base + 12, colour, nullptr, uv1, nullptr, false, false, 0},
        {"tangent without normal", nullptr, nullptr, uv0, nullptr, tangent, false, false, 0},
        {"forced general path", nullptr, nullptr, nullptr, nullptr, nullptr, true, false, 0},
        {"normal not after position", base + 16, nullptr, nullptr, nullptr, nullptr, false, false, 0},
        {"colour apart from uv0", nullptr, colour, uv0 + 4, nullptr, nullptr, false, false, 0},
    };
    for (const Case& c : cases)
    {
        TransformVerticesSource source = {base, kSourceStride, c.normal, c.color, c.texCoord0, c.texCoord1, c.tangent};
        std::vector<uint8_t> out(kCount * 60 + 4, kGuard);
        bool handled = TransformVerticesWithKernels(source, m, out.data(), kCount, c.force);
        EXPECT_EQ(handled, c.handled) << c.name;
        if (!handled)
        {
            // A rejected stream must leave dst untouched, since the general path writes it
            // afterwards.
            EXPECT_EQ(out[0], kGuard) << c.name << ": the general path case must write nothing";
            continue;
        }
        EXPECT_EQ(GetTransformVerticesOutputStride(source), c.outStride) << c.name;
        // The byte right after the last vertex stays a guard, and the last byte of the last vertex
        // was written.
        EXPECT_EQ(out[kCount * c.outStride], kGuard) << c.name;
        EXPECT_NE(out[kCount * c.outStride - 1], kGuard) << c.name;
        // The pass-through block starts with the first present channel.
        const uint8_t* first = c.color ? colour : c.texCoord0 ? uv0 : c.texCoord1 ? uv1 : nullptr;
        int offset = c.normal ? 24 : 12;
        if (first)
        {
            // Checks the first copied word of vertex kCount / 2 = 2 against the first present
            // channel of source vertex 2.
            EXPECT_EQ(
                0, std::memcmp(out.data() + kCount / 2 * c.outStride + offset, first + kCount / 2 * kSourceStride, 4))
                << c.name;
        }
    }

    // An empty range never reaches the bottom-tested kernels.
    TransformVerticesSource source = {base, kSourceStride, nullptr, nullptr, nullptr, nullptr, nullptr};
    uint8_t untouched[4] = {kGuard, kGuard, kGuard, kGuard};
    EXPECT_TRUE(TransformVerticesWithKernels(source, m, untouched, 0, false));
    EXPECT_EQ(untouched[0], kGuard);
}
