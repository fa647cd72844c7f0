// Skinning kernels in plain and SSE2 forms. Per vertex the blended matrix is ((B0 w0 + B1 w1) + B2 w2) + B3 w3
// element by element, the position ((c0 x + c1 y) + c2 z) + c3, normals and tangents ((c0 x + c1 y) + c2 z); both
// forms keep that order so their results agree to the bit.
#include "Runtime/Math/Simd/SkinningKernels.h"

#include <cstdint>
#include <cstring>

namespace
{
// The layout value is also the column of the kernel tables. The order P < PN < PNT lets the
// kernels test kLayout >= kLayoutPN for a normal.
enum SkinLayout
{
    kLayoutP = 0,
    kLayoutPN = 1,
    kLayoutPNT = 2,
};

// Bytes per vertex: 3 floats for P, 6 for PN, and 10 for PNT (position, normal, tangent xyzw).
constexpr int VertexSize(int layout)
{
    return layout == kLayoutP ? 12 : layout == kLayoutPN ? 24 : 40;
}
// Bytes per influence record: a lone 4-byte index for one bone, or weights then indexes for two
// bones (16) or any other count (32).
constexpr int InfluenceSize(int bones)
{
    return bones == 1 ? 4 : bones == 2 ? 16 : 32;
}

// Indexes follow the weights, so they start at bones * 4 bytes, except for one bone, where the
// record is only the index. With four bones, index 2 lies at 16 + 8 = 24. memcpy avoids assuming
// the record is aligned.
inline int32_t ReadIndex(const uint8_t* record, int bones, int i)
{
    int32_t index;
    std::memcpy(&index, record + (bones == 1 ? 0 : bones * 4) + i * 4, 4);
    return index;
}
// Weights sit at the start of the record, one float each.
inline float ReadWeight(const uint8_t* record, int i)
{
    float weight;
    std::memcpy(&weight, record + i * 4, 4);
    return weight;
}

// With one bone the matrix is copied unweighted, since that record holds no weight; two bones
// blend two matrices and four bones blend four.
template <int kBones> inline void BlendScalar(const Matrix4x4f* bones, const uint8_t* record, float* m)
{
    const float* b0 = bones[ReadIndex(record, kBones, 0)].m_Data;
    if (kBones == 1)
    {
        std::memcpy(m, b0, sizeof(float) * 16);
        return;
    }
    const float* b1 = bones[ReadIndex(record, kBones, 1)].m_Data;
    float w0 = ReadWeight(record, 0), w1 = ReadWeight(record, 1);
    if (kBones == 2)
    {
        for (int e = 0; e < 16; ++e)
            m[e] = b0[e] * w0 + b1[e] * w1;
        return;
    }
    const float* b2 = bones[ReadIndex(record, kBones, 2)].m_Data;
    const float* b3 = bones[ReadIndex(record, kBones, 3)].m_Data;
    float w2 = ReadWeight(record, 2), w3 = ReadWeight(record, 3);
    // Summed left to right as ((b0 w0 + b1 w1) + b2 w2) + b3 w3, the same order as Weighted
    // followed by Accumulate in the vector form.
    for (int e = 0; e < 16; ++e)
        m[e] = b0[e] * w0 + b1[e] * w1 + b2[e] * w2 + b3[e] * w3;
}

// Applies only the upper 3x3 part and leaves out the translation column.
inline void TransformVectorScalar(const float* m, const float* v, float* out)
{
    float x = v[0], y = v[1], z = v[2];
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z;
}

template <int kBones, int kLayout>
void SkinScalar(const Matrix4x4f* bones, const void* inBegin, const void* inEnd, const void* influences, void* out)
{
    const uint8_t* src = static_cast<const uint8_t*>(inBegin);
    const uint8_t* end = static_cast<const uint8_t*>(inEnd);
    const uint8_t* record = static_cast<const uint8_t*>(influences);
    uint8_t* dst = static_cast<uint8_t*>(out);
    // The loop is bottom-tested: the first vertex is processed before src is compared with end,
    // which is why callers must pass at least one vertex.
    do
    {
        float m[16];
        BlendScalar<kBones>(bones, record, m);

        // The buffers are sized for PNT, the largest layout (10 floats); only VertexSize bytes are
        // read and written.
        float in[10], result[10];
        std::memcpy(in, src, VertexSize(kLayout));
        for (int r = 0; r < 3; ++r)
            result[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r];
        if (kLayout >= kLayoutPN)
            TransformVectorScalar(m, in + 3, result + 3);
        if (kLayout == kLayoutPNT)
        {
            TransformVectorScalar(m, in + 6, result + 6);
            // The tangent's w is passed through unchanged.
            result[9] = in[9];
        }
        std::memcpy(dst, result, VertexSize(kLayout));

        src += VertexSize(kLayout);
        dst += VertexSize(kLayout);
        // Source, output and influence pointers advance in step, one vertex and one record per
        // pass.
        record += InfluenceSize(kBones);
    } while (src < end);
}

#if CORVANE_SIMD_SSE2

struct Columns
{
    __m128 c0, c1, c2, c3;
};

inline Columns LoadBone(const Matrix4x4f& m)
{
    const float* p = m.m_Data;
    return Columns{_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _mm_loadu_ps(p + 8), _mm_loadu_ps(p + 12)};
}

// Multiply then add, as separate steps, so each lane rounds like the matching term of the scalar
// sum.
inline void Accumulate(Columns& sum, const Columns& bone, __m128 weight)
{
    sum.c0 = _mm_add_ps(sum.c0, _mm_mul_ps(bone.c0, weight));
    sum.c1 = _mm_add_ps(sum.c1, _mm_mul_ps(bone.c1, weight));
    sum.c2 = _mm_add_ps(sum.c2, _mm_mul_ps(bone.c2, weight));
    sum.c3 = _mm_add_ps(sum.c3, _mm_mul_ps(bone.c3, weight));
}

inline Columns Weighted(const Columns& bone, __m128 weight)
{
    return Columns{_mm_mul_ps(bone.c0, weight), _mm_mul_ps(bone.c1, weight), _mm_mul_ps(bone.c2, weight),
                   _mm_mul_ps(bone.c3, weight)};
}

// One bone returns the matrix unweighted, matching BlendScalar; two bones weight two matrices, and
// four bones add the other two.
template <int kBones> inline Columns BlendSSE2(const Matrix4x4f* bones, const uint8_t* record)
{
    Columns b0 = LoadBone(bones[ReadIndex(record, kBones, 0)]);
    if (kBones == 1)
        return b0;
    Columns sum = Weighted(b0, _mm_set1_ps(ReadWeight(record, 0)));
    Accumulate(sum, LoadBone(bones[ReadIndex(record, kBones, 1)]), _mm_set1_ps(ReadWeight(record, 1)));
    if (kBones == 4)
    {
        Accumulate(sum, LoadBone(bones[ReadIndex(record, kBones, 2)]), _mm_set1_ps(ReadWeight(record, 2)));
        Accumulate(sum, LoadBone(bones[ReadIndex(record, kBones, 3)]), _mm_set1_ps(ReadWeight(record, 3)));
    }
    return sum;
}

inline __m128 TransformVectorSSE2(const Columns& m, const float* v)
{
    // Lane 3 takes the matrix's fourth row. Store3 drops that lane, and for the tangent it is
    // replaced by the input w.
    __m128 r = _mm_add_ps(_mm_mul_ps(m.c0, _mm_set1_ps(v[0])), _mm_mul_ps(m.c1, _mm_set1_ps(v[1])));
    return _mm_add_ps(r, _mm_mul_ps(m.c2, _mm_set1_ps(v[2])));
}

// Writes lanes x, y, z: exactly 12 bytes.
inline void Store3(float* out, __m128 v)
{
    // Stores x and y, then moves z into lane 0 and stores that one float. A 16-byte store would
    // write 4 bytes past a P vertex, which on the last vertex lies beyond the output.
    _mm_storel_pi(reinterpret_cast<__m64*>(out), v);
    _mm_store_ss(out + 2, _mm_movehl_ps(v, v));
}

template <int kBones, int kLayout>
void SkinSSE2(const Matrix4x4f* bones, const void* inBegin, const void* inEnd, const void* influences, void* out)
{
    const uint8_t* src = static_cast<const uint8_t*>(inBegin);
    const uint8_t* end = static_cast<const uint8_t*>(inEnd);
    const uint8_t* record = static_cast<const uint8_t*>(influences);
    float* dst = static_cast<float*>(out);
    // _mm_set_epi32 lists lanes from high to low, so lanes x, y and z are all ones and lane w is
    // zero.
    const __m128 keepXYZ = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));

    // The blend of the next vertex does not depend on the current one, so the processor overlaps them.
    Columns m = BlendSSE2<kBones>(bones, record);
    do
    {
        // Hints to fetch data about 256 bytes ahead. A prefetch never faults, even past the end of
        // the buffers.
        _mm_prefetch(reinterpret_cast<const char*>(src) + 256, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(record) + 256, _MM_HINT_T0);
        const float* in = reinterpret_cast<const float*>(src);
        // Advanced before the work, so that src < end below already tells whether another vertex
        // follows, and record already points at that vertex's influences.
        src += VertexSize(kLayout);
        record += InfluenceSize(kBones);

        __m128 position = _mm_add_ps(TransformVectorSSE2(m, in), m.c3);
        __m128 normal, tangent;
        if (kLayout >= kLayoutPN)
            normal = TransformVectorSSE2(m, in + 3);
        if (kLayout == kLayoutPNT)
        {
            __m128 t = TransformVectorSSE2(m, in + 6);
            __m128 w = _mm_set1_ps(in[9]);
            // Takes x, y and z from the transformed tangent and w from the input, matching the
            // scalar result[6..9].
            tangent = _mm_or_ps(_mm_and_ps(keepXYZ, t), _mm_andnot_ps(keepXYZ, w));
        }
        // The next blend starts only when another vertex exists, so no record beyond the last one
        // is read. m is overwritten only after this vertex's values are computed.
        if (src < end)
            m = BlendSSE2<kBones>(bones, record);

        Store3(dst, position);
        if (kLayout >= kLayoutPN)
            Store3(dst + 3, normal);
        if (kLayout == kLayoutPNT)
            _mm_storeu_ps(dst + 6, tangent);
        // dst counts floats: 3, 6 or 10 per vertex.
        dst += VertexSize(kLayout) / 4;
    } while (src < end);
}

#define CORVANE_SKIN_VECTOR_FORM SkinSSE2
#else
#define CORVANE_SKIN_VECTOR_FORM SkinScalar
#endif
} // namespace

// Defines each variant twice: name calls the vector form and name##Scalar calls the plain one,
// with bones and layout fixed at compile time.
#define CORVANE_DEFINE_SKINNING_KERNEL(name, bones, layout)                                                            \
    void name(const Matrix4x4f* b, const void* inBegin, const void* inEnd, const void* influences, void* out)          \
    {                                                                                                                  \
        CORVANE_SKIN_VECTOR_FORM<bones, layout>(b, inBegin, inEnd, influences, out);                                   \
    }                                                                                                                  \
    void name##Scalar(const Matrix4x4f* b, const void* inBegin, const void* inEnd, const void* influences, void* out)  \
    {                                                                                                                  \
        SkinScalar<bones, layout>(b, inBegin, inEnd, influences, out);                                                 \
    }

CORVANE_DEFINE_SKINNING_KERNEL(SkinVertices1BoneP, 1, kLayoutP)
CORVANE_DEFINE_SKINNING_KERNEL(SkinVertices1BonePN, 1, kLayoutPN)
CORVANE_DEFINE_SKINNING_KERNEL(SkinVertices1BonePNT, 1, kLayoutPNT)
CORVANE_DEFINE_SKINNING_KERNEL(SkinVertices2BonesP, 2, kLayoutP)
CORVANE_DEFINE_SKINNING_KERNEL(SkinVertices2BonesPN, 2, kLayoutPN)
CORVANE_DEFINE_SKINNING_KERNEL(SkinVertices2BonesPNT, 2, kLayoutPNT)
CORVANE_DEFINE_SKINNING_KERNEL(SkinVertices4BonesP, 4, kLayoutP)
CORVANE_DEFINE_SKINNING_KERNEL(SkinVertices4BonesPN, 4, kLayoutPN)
CORVANE_DEFINE_SKINNING_KERNEL(SkinVertices4BonesPNT, 4, kLayoutPNT)

namespace
{
// Returns the column of the kernel tables, or -1 for tangents without normals.
int LayoutFor(bool hasNormal, bool hasTangent)
{
    if (hasTangent)
        return hasNormal ? kLayoutPNT : -1;
    return hasNormal ? kLayoutPN : kLayoutP;
}

// Returns the row of the kernel tables: 1, 2 and 4 bones map to 0, 1 and 2, and any other count
// gives -1.
int BoneSlot(int bonesPerVertex)
{
    return bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 4 ? 2 : -1;
}
} // namespace

SkinVerticesFunc GetSkinVerticesKernel(int bonesPerVertex, bool hasNormal, bool hasTangent)
{
    static const SkinVerticesFunc kKernels[3][3] = {
        {SkinVertices1BoneP, SkinVertices1BonePN, SkinVertices1BonePNT},
        {SkinVertices2BonesP, SkinVertices2BonesPN, SkinVertices2BonesPNT},
        {SkinVertices4BonesP, SkinVertices4BonesPN, SkinVertices4BonesPNT},
    };
    int slot = BoneSlot(bonesPerVertex), layout = LayoutFor(hasNormal, hasTangent);
    // For example, (4, true, false) gives slot 2 and layout kLayoutPN, selecting
    // SkinVertices4BonesPN; a -1 from either helper gives null.
    return slot < 0 || layout < 0 ? nullptr : kKernels[slot][layout];
}

SkinVerticesFunc GetSkinVerticesKernelScalar(int bonesPerVertex, bool hasNormal, bool hasTangent)
{
    static const SkinVerticesFunc kKernels[3][3] = {
        {SkinVertices1BonePScalar, SkinVertices1BonePNScalar, SkinVertices1BonePNTScalar},
        {SkinVertices2BonesPScalar, SkinVertices2BonesPNScalar, SkinVertices2BonesPNTScalar},
        {SkinVertices4BonesPScalar, SkinVertices4BonesPNScalar, SkinVertices4BonesPNTScalar},
    };
    int slot = BoneSlot(bonesPerVertex), layout = LayoutFor(hasNormal, hasTangent);
    return slot < 0 || layout < 0 ? nullptr : kKernels[slot][layout];
}
