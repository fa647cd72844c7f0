// Matrix kernels in plain and SSE2 forms. Column j of a * b is
// ((a.col0 * b(0,j) + a.col1 * b(1,j)) + a.col2 * b(2,j)) + a.col3 * b(3,j) in both forms, in that order, so the
// results agree to the bit.
#include "Runtime/Math/Simd/MatrixKernels.h"

#include <cstring>

void CopyMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
{
    // Raw copy of the sixteen floats of m_Data, in the storage order that the multiply kernels
    // read as columns: row r, column c lies at c * 4 + r.
    std::memcpy(destination->m_Data, source->m_Data, sizeof(float) * 16);
}

void TransposeMatrix4x4Scalar(const Matrix4x4f* source, Matrix4x4f* destination)
{
    // The transpose is built in a temporary first, so source and destination may be the same
    // matrix without reading entries that were already overwritten.
    float t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[r * 4 + c] = source->m_Data[c * 4 + r];
    std::memcpy(destination->m_Data, t, sizeof(t));
}

void MultiplyMatrices4x4Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    const float* A = a->m_Data;
    const float* B = b->m_Data;
    // The whole product is formed in result before out is written, so out may be a or b.
    float result[16];
    for (int j = 0; j < 4; ++j)
        for (int r = 0; r < 4; ++r)
            result[j * 4 + r] =
                A[r] * B[j * 4 + 0] + A[4 + r] * B[j * 4 + 1] + A[8 + r] * B[j * 4 + 2] + A[12 + r] * B[j * 4 + 3];
    std::memcpy(out->m_Data, result, sizeof(result));
}

void MultiplyMatrixArraysScalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
        MultiplyMatrices4x4Scalar(&a[i], &b[i], &out[i]);
}

void MultiplyMatrixArrayByBaseScalar(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                     int count)
{
    for (int i = 0; i < count; ++i)
    {
        // A separate temporary keeps a[i] * b[i] intact while base * product is written, so out
        // may be the same array as a or b.
        Matrix4x4f product;
        MultiplyMatrices4x4Scalar(&a[i], &b[i], &product);
        MultiplyMatrices4x4Scalar(base, &product, &out[i]);
    }
}

#if CORVANE_SIMD_SSE2

namespace
{
// One matrix held as four column registers, filled by unaligned loads so that no alignment of
// m_Data is assumed.
struct Columns
{
    __m128 c0, c1, c2, c3;
};

inline Columns LoadColumns(const Matrix4x4f* m)
{
    const float* p = m->m_Data;
    return Columns{_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _mm_loadu_ps(p + 8), _mm_loadu_ps(p + 12)};
}

inline __m128 Splat(const float* p)
{
    return _mm_set1_ps(*p);
}

// a's columns weighted by the four entries of one column of b.
inline __m128 CombineColumn(const Columns& a, const float* bColumn)
{
    // Multiplies and adds stay separate steps in the order of the scalar loop, so no fused or
    // reordered rounding changes the result.
    __m128 sum = _mm_add_ps(_mm_mul_ps(a.c0, Splat(bColumn)), _mm_mul_ps(a.c1, Splat(bColumn + 1)));
    sum = _mm_add_ps(sum, _mm_mul_ps(a.c2, Splat(bColumn + 2)));
    return _mm_add_ps(sum, _mm_mul_ps(a.c3, Splat(bColumn + 3)));
}

// All four result columns are computed before the first store, so out may point at b's data or at
// the matrix a was loaded from.
inline void Multiply(const Columns& a, const float* b, float* out)
{
    __m128 r0 = CombineColumn(a, b);
    __m128 r1 = CombineColumn(a, b + 4);
    __m128 r2 = CombineColumn(a, b + 8);
    __m128 r3 = CombineColumn(a, b + 12);
    _mm_storeu_ps(out, r0);
    _mm_storeu_ps(out + 4, r1);
    _mm_storeu_ps(out + 8, r2);
    _mm_storeu_ps(out + 12, r3);
}
} // namespace

void TransposeMatrix4x4SSE2(const Matrix4x4f* source, Matrix4x4f* destination)
{
    Columns m = LoadColumns(source);
    // Transposes within the registers; all loads come before the stores, so source and destination
    // may be the same matrix.
    _MM_TRANSPOSE4_PS(m.c0, m.c1, m.c2, m.c3);
    float* p = destination->m_Data;
    _mm_storeu_ps(p, m.c0);
    _mm_storeu_ps(p + 4, m.c1);
    _mm_storeu_ps(p + 8, m.c2);
    _mm_storeu_ps(p + 12, m.c3);
}

void MultiplyMatrices4x4SSE2(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    // Every product is formed in registers before the first store, so out may alias a or b.
    Multiply(LoadColumns(a), b->m_Data, out->m_Data);
}

void MultiplyMatrixArraysSSE2(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
        Multiply(LoadColumns(&a[i]), b[i].m_Data, out[i].m_Data);
}

void MultiplyMatrixArrayByBaseSSE2(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                   int count)
{
    // base is loaded once for the whole array, and each product goes through a stack buffer so
    // that out[i] may be a[i].
    Columns baseColumns = LoadColumns(base);
    for (int i = 0; i < count; ++i)
    {
        float product[16];
        Multiply(LoadColumns(&a[i]), b[i].m_Data, product);
        Multiply(baseColumns, product, out[i].m_Data);
    }
}

// With SSE2 the unsuffixed entry points forward to the vector forms.
void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
{
    TransposeMatrix4x4SSE2(source, destination);
}
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    MultiplyMatrices4x4SSE2(a, b, out);
}
void MultiplyMatrixArrays(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    MultiplyMatrixArraysSSE2(a, b, out, count);
}
void MultiplyMatrixArrayByBase(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                               int count)
{
    MultiplyMatrixArrayByBaseSSE2(base, a, b, out, count);
}

#else

// Without SSE2, or with CORVANE_NO_SIMD defined, the unsuffixed entry points forward to the plain
// forms.
void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
{
    TransposeMatrix4x4Scalar(source, destination);
}
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    MultiplyMatrices4x4Scalar(a, b, out);
}
void MultiplyMatrixArrays(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    MultiplyMatrixArraysScalar(a, b, out, count);
}
void MultiplyMatrixArrayByBase(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                               int count)
{
    MultiplyMatrixArrayByBaseScalar(base, a, b, out, count);
}

#endif
