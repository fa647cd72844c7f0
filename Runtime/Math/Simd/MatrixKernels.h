// Matrix kernels: copy, transpose and products of 4x4 matrices and arrays of them. Each exists as a vector form
// (when the build has one) and a plain form with bit-identical results; the unsuffixed names use the vector form.
#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Simd/SimdConfig.h"

void CopyMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination);
// source and destination may be the same matrix.
void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination);
// out = a * b; out may be a or b.
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = a[i] * b[i] for i < count (count at least 1).
void MultiplyMatrixArrays(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
// out[i] = base * (a[i] * b[i]) for i < count (count at least 1); out may be the same array as a.
void MultiplyMatrixArrayByBase(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                               int count);

// Plain forms.
void TransposeMatrix4x4Scalar(const Matrix4x4f* source, Matrix4x4f* destination);
void MultiplyMatrices4x4Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
void MultiplyMatrixArraysScalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
void MultiplyMatrixArrayByBaseScalar(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                     int count);

#if CORVANE_SIMD_SSE2
void TransposeMatrix4x4SSE2(const Matrix4x4f* source, Matrix4x4f* destination);
void MultiplyMatrices4x4SSE2(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
void MultiplyMatrixArraysSSE2(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
void MultiplyMatrixArrayByBaseSSE2(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                   int count);
#endif
