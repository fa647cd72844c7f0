// Stream kernels in plain and SSE2 forms, their tables and the chooser. Both forms compute the position as
// ((c0 x + c1 y) + c2 z) + c3 and vectors as (c0 x + c1 y) + c2 z, so their results agree to the bit.
#include "Runtime/Math/Simd/TransformVerticesKernels.h"

#include <cstring>

namespace
{
// Output bytes before the pass-through words and the tangent.
template <bool kNormal> constexpr int VectorBytes()
{
    // With a normal the kernels read 24 bytes from the vertex start, so the normal must sit in the
    // 12 bytes right after the position; the same count is the output size before the copied
    // words.
    return kNormal ? 24 : 12;
}

// Plain form of every table kernel. Each vertex reads position (and normal) at src, the copied
// words at copy and the tangent at tan, and all three pointers advance by the same stride. Output
// is packed, so out advances only by what was written. kWords, kNormal and kTangent are template
// constants, so the untaken branches fold away. The matrix is read as columns: m[c * 4 + r] is row
// r of column c.
template <int kWords, bool kNormal, bool kTangent>
void TransformScalar(const void* srcBegin, const void* srcEnd, const void* passThrough, const Matrix4x4f& matrix,
                     void* dst, int stride, const void* tangent)
{
    const float* m = matrix.m_Data;
    const uint8_t* src = static_cast<const uint8_t*>(srcBegin);
    const uint8_t* end = static_cast<const uint8_t*>(srcEnd);
    const uint8_t* copy = static_cast<const uint8_t*>(passThrough);
    const uint8_t* tan = static_cast<const uint8_t*>(tangent);
    uint8_t* out = static_cast<uint8_t*>(dst);
    do
    {
        float in[6], result[6];
        // memcpy instead of a float pointer, so the source vertex needs no alignment.
        std::memcpy(in, src, VectorBytes<kNormal>());
        for (int r = 0; r < 3; ++r)
            result[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r];
        if (kNormal)
            for (int r = 0; r < 3; ++r)
                result[3 + r] = m[r] * in[3] + m[4 + r] * in[4] + m[8 + r] * in[5];
        std::memcpy(out, result, VectorBytes<kNormal>());
        out += VectorBytes<kNormal>();

        if (kWords > 0)
        {
            // One block copy of kWords * 4 bytes, which is why the chooser requires the
            // pass-through channels to be contiguous.
            std::memcpy(out, copy, kWords * 4);
            out += kWords * 4;
            copy += stride;
        }
        if (kTangent)
        {
            float t[4], tr[4];
            // The tangent is four floats. xyz get the 3x3 part, and w is stored back unchanged.
            std::memcpy(t, tan, 16);
            for (int r = 0; r < 3; ++r)
                tr[r] = m[r] * t[0] + m[4 + r] * t[1] + m[8 + r] * t[2];
            tr[3] = t[3];
            std::memcpy(out, tr, 16);
            out += 16;
            tan += stride;
        }
        // Bottom-tested: the first vertex runs even if src already equals end. The loop stops once
        // src reaches or passes end. With end = begin + stride + 1, the second vertex still runs,
        // because begin + stride < end.
        src += stride;
    } while (src < end);
}

// Plain form of the constant-colour kernel. Each 24-byte output vertex is the transformed
// position, then the same colour word, then 8 bytes of texture coordinate read at texCoord, which
// advances by stride alongside the position.
void TransformConstantColorScalar(const void* srcBegin, const void* srcEnd, const void* texCoord,
                                  const Matrix4x4f& matrix, void* dst, int stride, uint32_t color)
{
    const float* m = matrix.m_Data;
    const uint8_t* src = static_cast<const uint8_t*>(srcBegin);
    const uint8_t* end = static_cast<const uint8_t*>(srcEnd);
    const uint8_t* uv = static_cast<const uint8_t*>(texCoord);
    uint8_t* out = static_cast<uint8_t*>(dst);
    do
    {
        float in[3], result[3];
        std::memcpy(in, src, 12);
        for (int r = 0; r < 3; ++r)
            result[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r];
        std::memcpy(out, result, 12);
        std::memcpy(out + 12, &color, 4);
        std::memcpy(out + 16, uv, 8);
        out += 24;
        src += stride;
        uv += stride;
    } while (src < end);
}

#if CORVANE_SIMD_SSE2

// The four matrix columns, one per register. Lanes 0 to 2 are rows x, y, z; lane 3 holds the
// fourth row, and Store3 never writes it.
struct Columns
{
    __m128 c0, c1, c2, c3;
};

// Broadcasts each component and scales its column. The additions run in the same order as the
// scalar loop, so the x, y and z lanes match it bit for bit.
inline __m128 TransformVector(const Columns& m, const float* v)
{
    __m128 r = _mm_add_ps(_mm_mul_ps(m.c0, _mm_set1_ps(v[0])), _mm_mul_ps(m.c1, _mm_set1_ps(v[1])));
    return _mm_add_ps(r, _mm_mul_ps(m.c2, _mm_set1_ps(v[2])));
}

// Writes exactly 12 bytes: lanes 0 and 1 go out as one 8-byte store, and lane 2 is moved down and
// stored alone. A full 16-byte store would put lane 3 onto the next output field or past the end
// of the buffer.
inline void Store3(uint8_t* out, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(out), v);
    _mm_store_ss(reinterpret_cast<float*>(out + 8), _mm_movehl_ps(v, v));
}

// Unaligned loads, so the matrix needs no 16-byte alignment.
inline Columns LoadMatrix(const Matrix4x4f& matrix)
{
    const float* p = matrix.m_Data;
    return Columns{_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _mm_loadu_ps(p + 8), _mm_loadu_ps(p + 12)};
}

template <int kWords, bool kNormal, bool kTangent>
void TransformSSE2(const void* srcBegin, const void* srcEnd, const void* passThrough, const Matrix4x4f& matrix,
                   void* dst, int stride, const void* tangent)
{
    // The matrix stays in registers for the whole stream.
    const Columns m = LoadMatrix(matrix);
    // _mm_set_epi32 lists lanes from high to low, so lanes 0 to 2 are all ones and lane 3 is zero.
    // This mask picks the transformed xyz and the copied w.
    const __m128 keepXYZ = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const uint8_t* src = static_cast<const uint8_t*>(srcBegin);
    const uint8_t* end = static_cast<const uint8_t*>(srcEnd);
    const uint8_t* copy = static_cast<const uint8_t*>(passThrough);
    const uint8_t* tan = static_cast<const uint8_t*>(tangent);
    uint8_t* out = static_cast<uint8_t*>(dst);
    do
    {
        // Only a hint, 512 bytes ahead of the current vertex; prefetches do not fault past the end
        // of the stream.
        _mm_prefetch(reinterpret_cast<const char*>(src) + 512, _MM_HINT_T0);
        // Components are read one float at a time through _mm_set1_ps, so the source needs no
        // 16-byte alignment.
        const float* in = reinterpret_cast<const float*>(src);
        // The translation column is added last, which keeps the scalar order ((c0 x + c1 y) + c2
        // z) + c3.
        Store3(out, _mm_add_ps(TransformVector(m, in), m.c3));
        if (kNormal)
            Store3(out + 12, TransformVector(m, in + 3));
        out += VectorBytes<kNormal>();

        if (kWords > 0)
        {
            std::memcpy(out, copy, kWords * 4);
            out += kWords * 4;
            copy += stride;
        }
        if (kTangent)
        {
            const float* t = reinterpret_cast<const float*>(tan);
            // Lane 3 of xyz holds the fourth matrix row. The mask blend replaces it with the
            // source w, so one unaligned 16-byte store writes the whole tangent.
            __m128 xyz = TransformVector(m, t);
            __m128 w = _mm_set1_ps(t[3]);
            _mm_storeu_ps(reinterpret_cast<float*>(out),
                          _mm_or_ps(_mm_and_ps(keepXYZ, xyz), _mm_andnot_ps(keepXYZ, w)));
            out += 16;
            tan += stride;
        }
        src += stride;
    } while (src < end);
}

// SSE2 form of the constant-colour kernel. It has the same output layout and bottom-tested loop as
// the plain form.
void TransformConstantColorSSE2(const void* srcBegin, const void* srcEnd, const void* texCoord,
                                const Matrix4x4f& matrix, void* dst, int stride, uint32_t color)
{
    const Columns m = LoadMatrix(matrix);
    const uint8_t* src = static_cast<const uint8_t*>(srcBegin);
    const uint8_t* end = static_cast<const uint8_t*>(srcEnd);
    const uint8_t* uv = static_cast<const uint8_t*>(texCoord);
    uint8_t* out = static_cast<uint8_t*>(dst);
    do
    {
        _mm_prefetch(reinterpret_cast<const char*>(src) + 512, _MM_HINT_T0);
        Store3(out, _mm_add_ps(TransformVector(m, reinterpret_cast<const float*>(src)), m.c3));
        std::memcpy(out + 12, &color, 4);
        std::memcpy(out + 16, uv, 8);
        out += 24;
        src += stride;
        uv += stride;
    } while (src < end);
}

// SSE2 builds route the public kernels to the vector forms; other builds route both names to the
// plain forms.
#define CORVANE_TRANSFORM_VECTOR_FORM TransformSSE2
#define CORVANE_CONSTANT_COLOR_VECTOR_FORM TransformConstantColorSSE2
#else
#define CORVANE_TRANSFORM_VECTOR_FORM TransformScalar
#define CORVANE_CONSTANT_COLOR_VECTOR_FORM TransformConstantColorScalar
#endif
} // namespace

// Defines the public kernel and its Scalar twin for one word count and normal setting; both pass a
// null tangent, which the kTangent = false branch never reads.
#define CORVANE_DEFINE_TRANSFORM_VERTICES(name, words, normal)                                                         \
    void name(const void* srcBegin, const void* srcEnd, const void* passThrough, const Matrix4x4f& matrix, void* dst,  \
              int stride)                                                                                              \
    {                                                                                                                  \
        CORVANE_TRANSFORM_VECTOR_FORM<words, normal, false>(srcBegin, srcEnd, passThrough, matrix, dst, stride,        \
                                                            nullptr);                                                  \
    }                                                                                                                  \
    void name##Scalar(const void* srcBegin, const void* srcEnd, const void* passThrough, const Matrix4x4f& matrix,     \
                      void* dst, int stride)                                                                           \
    {                                                                                                                  \
        TransformScalar<words, normal, false>(srcBegin, srcEnd, passThrough, matrix, dst, stride, nullptr);            \
    }
// Tangent kernels always carry a normal, matching the chooser's rule that a tangent needs a
// normal.
#define CORVANE_DEFINE_TRANSFORM_VERTICES_TANGENT(name, words)                                                         \
    void name(const void* srcBegin, const void* srcEnd, const void* passThrough, const Matrix4x4f& matrix, void* dst,  \
              int stride, const void* tangent)                                                                         \
    {                                                                                                                  \
        CORVANE_TRANSFORM_VECTOR_FORM<words, true, true>(srcBegin, srcEnd, passThrough, matrix, dst, stride, tangent); \
    }                                                                                                                  \
    void name##Scalar(const void* srcBegin, const void* srcEnd, const void* passThrough, const Matrix4x4f& matrix,     \
                      void* dst, int stride, const void* tangent)                                                      \
    {                                                                                                                  \
        TransformScalar<words, true, true>(srcBegin, srcEnd, passThrough, matrix, dst, stride, tangent);               \
    }

// Word counts 0 to 5, one per pass-through code: colour counts 1, each texture coordinate 2, so
// all three give 5.
CORVANE_DEFINE_TRANSFORM_VERTICES(TransformVerticesP0, 0, false)
CORVANE_DEFINE_TRANSFORM_VERTICES(TransformVerticesP1, 1, false)
CORVANE_DEFINE_TRANSFORM_VERTICES(TransformVerticesP2, 2, false)
CORVANE_DEFINE_TRANSFORM_VERTICES(TransformVerticesP3, 3, false)
CORVANE_DEFINE_TRANSFORM_VERTICES(TransformVerticesP4, 4, false)
CORVANE_DEFINE_TRANSFORM_VERTICES(TransformVerticesP5, 5, false)
CORVANE_DEFINE_TRANSFORM_VERTICES(TransformVerticesPN0, 0, true)
CORVANE_DEFINE_TRANSFORM_VERTICES(TransformVerticesPN1, 1, true)
CORVANE_DEFINE_TRANSFORM_VERTICES(TransformVerticesPN2, 2, true)
CORVANE_DEFINE_TRANSFORM_VERTICES(TransformVerticesPN3, 3, true)
CORVANE_DEFINE_TRANSFORM_VERTICES(TransformVerticesPN4, 4, true)
CORVANE_DEFINE_TRANSFORM_VERTICES(TransformVerticesPN5, 5, true)
CORVANE_DEFINE_TRANSFORM_VERTICES_TANGENT(TransformVerticesPNT0, 0)
CORVANE_DEFINE_TRANSFORM_VERTICES_TANGENT(TransformVerticesPNT1, 1)
CORVANE_DEFINE_TRANSFORM_VERTICES_TANGENT(TransformVerticesPNT2, 2)
CORVANE_DEFINE_TRANSFORM_VERTICES_TANGENT(TransformVerticesPNT3, 3)
CORVANE_DEFINE_TRANSFORM_VERTICES_TANGENT(TransformVerticesPNT4, 4)
CORVANE_DEFINE_TRANSFORM_VERTICES_TANGENT(TransformVerticesPNT5, 5)

void TransformVerticesPConstantColor(const void* srcBegin, const void* srcEnd, const void* texCoord,
                                     const Matrix4x4f& matrix, void* dst, int stride, uint32_t color)
{
    // Resolves to the SSE2 or the plain form, depending on the build.
    CORVANE_CONSTANT_COLOR_VECTOR_FORM(srcBegin, srcEnd, texCoord, matrix, dst, stride, color);
}

void TransformVerticesPConstantColorScalar(const void* srcBegin, const void* srcEnd, const void* texCoord,
                                           const Matrix4x4f& matrix, void* dst, int stride, uint32_t color)
{
    // Always the plain form, so tests can compare it with the public form.
    TransformConstantColorScalar(srcBegin, srcEnd, texCoord, matrix, dst, stride, color);
}

// Indexed by the pass-through code; index k holds the kernel that copies k words, so the code must
// be 0 to 5.
const TransformVerticesFunc gTransformVerticesP[6] = {TransformVerticesP0, TransformVerticesP1, TransformVerticesP2,
                                                      TransformVerticesP3, TransformVerticesP4, TransformVerticesP5};
const TransformVerticesFunc gTransformVerticesPN[6] = {TransformVerticesPN0, TransformVerticesPN1,
                                                       TransformVerticesPN2, TransformVerticesPN3,
                                                       TransformVerticesPN4, TransformVerticesPN5};
const TransformVerticesTangentFunc gTransformVerticesPNT[6] = {TransformVerticesPNT0, TransformVerticesPNT1,
                                                               TransformVerticesPNT2, TransformVerticesPNT3,
                                                               TransformVerticesPNT4, TransformVerticesPNT5};
const TransformVerticesFunc gTransformVerticesPScalar[6] = {TransformVerticesP0Scalar, TransformVerticesP1Scalar,
                                                            TransformVerticesP2Scalar, TransformVerticesP3Scalar,
                                                            TransformVerticesP4Scalar, TransformVerticesP5Scalar};
const TransformVerticesFunc gTransformVerticesPNScalar[6] = {TransformVerticesPN0Scalar, TransformVerticesPN1Scalar,
                                                             TransformVerticesPN2Scalar, TransformVerticesPN3Scalar,
                                                             TransformVerticesPN4Scalar, TransformVerticesPN5Scalar};
const TransformVerticesTangentFunc gTransformVerticesPNTScalar[6] = {
    TransformVerticesPNT0Scalar, TransformVerticesPNT1Scalar, TransformVerticesPNT2Scalar,
    TransformVerticesPNT3Scalar, TransformVerticesPNT4Scalar, TransformVerticesPNT5Scalar};

namespace
{
const uint8_t* Bytes(const void* p)
{
    return static_cast<const uint8_t*>(p);
}

// Colour counts one word and each texture coordinate two. For example, colour plus uv0 gives 3 and
// all three channels give 5. The result also indexes the tables.
int PassThroughCode(const TransformVerticesSource& s)
{
    return (s.color ? 1 : 0) + (s.texCoord0 ? 2 : 0) + (s.texCoord1 ? 2 : 0);
}

// The kernels read the normal right after the position and copy the pass-through words as one block.
bool HasKernelLayout(const TransformVerticesSource& s)
{
    // A normal anywhere other than 12 bytes past the position cannot be read by the kernels'
    // single 24-byte read.
    if (s.normal && Bytes(s.normal) != Bytes(s.position) + 12)
        return false;
    // next is where the following present channel must start. Absent channels are skipped, so
    // colour at 24 and uv0 at 28 pass, while uv0 at 32 after colour at 24 fails.
    const uint8_t* next = nullptr;
    const void* channels[3] = {s.color, s.texCoord0, s.texCoord1};
    const int sizes[3] = {4, 8, 8};
    for (int i = 0; i < 3; ++i)
    {
        if (!channels[i])
            continue;
        if (next && Bytes(channels[i]) != next)
            return false;
        next = Bytes(channels[i]) + sizes[i];
    }
    return true;
}
} // namespace

int GetTransformVerticesOutputStride(const TransformVerticesSource& source)
{
    // 12 for the position, 12 for a normal, 4 per copied word and 16 for a tangent. For example,
    // position, normal, colour and uv0 give 12 + 12 + 12 = 36, and all channels give 12 + 12 + 20
    // + 16 = 60.
    return 12 + (source.normal ? 12 : 0) + PassThroughCode(source) * 4 + (source.tangent ? 16 : 0);
}

bool TransformVerticesWithKernels(const TransformVerticesSource& source, const Matrix4x4f& matrix, void* dst, int count,
                                  bool forceGeneralPath)
{
    // Every rejection returns before dst is touched, so the caller can fall back to the general
    // path on the same buffer.
    if (forceGeneralPath)
        return false;
    if (source.color && source.texCoord1 && !source.texCoord0)
        return false;
    if (source.tangent && !source.normal)
        return false;
    if (!HasKernelLayout(source))
        return false;
    // The kernels always process one vertex; an empty range must not reach them.
    if (count <= 0)
        return true;

    // The pass-through block starts at the first present channel in colour, uv0, uv1 order. It is
    // null only when the code is 0, and then the kernel never reads it.
    const void* passThrough = source.color ? source.color : source.texCoord0 ? source.texCoord0 : source.texCoord1;
    int code = PassThroughCode(source);
    // The product is formed in size_t, so count times stride does not overflow int.
    const void* end = Bytes(source.position) + (size_t)count * source.stride;
    // The normal and tangent flags pick the table, and the code picks the entry; both have already
    // been checked against what the tables cover.
    if (!source.normal)
        gTransformVerticesP[code](source.position, end, passThrough, matrix, dst, source.stride);
    else if (!source.tangent)
        gTransformVerticesPN[code](source.position, end, passThrough, matrix, dst, source.stride);
    else
        gTransformVerticesPNT[code](source.position, end, passThrough, matrix, dst, source.stride, source.tangent);
    return true;
}
