// Stream kernels: transform interleaved vertices by one matrix while copying other channels through. A source
// vertex holds the position (and the normal right after it) at source begin + i * stride; the pass-through channels
// (colour 4 bytes, texture coordinate 0 and 1, 8 bytes each, contiguous and in that order) are read from the
// pass-through source and the tangent from the tangent source, both advancing by the same stride. The pass-through
// code says how many 4-byte words are copied (colour counts 1, each texture coordinate 2; 0 to 5).
//
// Output vertex, packed: position (12), normal (12, when present), the copied words, tangent (16, when present).
// Positions get the 3x4 part of the matrix, normals and tangent xyz the 3x3 part, tangent w is copied; nothing is
// renormalised. The loops are bottom-tested: at least one vertex. Reentrant.
#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Simd/SimdConfig.h"

typedef void (*TransformVerticesFunc)(const void* srcBegin, const void* srcEnd, const void* passThrough,
                                      const Matrix4x4f& matrix, void* dst, int stride);
typedef void (*TransformVerticesTangentFunc)(const void* srcBegin, const void* srcEnd, const void* passThrough,
                                             const Matrix4x4f& matrix, void* dst, int stride, const void* tangent);

#define CORVANE_DECLARE_TRANSFORM_VERTICES(name)                                                                       \
    void name(const void* srcBegin, const void* srcEnd, const void* passThrough, const Matrix4x4f& matrix, void* dst,  \
              int stride);
#define CORVANE_DECLARE_TRANSFORM_VERTICES_TANGENT(name)                                                               \
    void name(const void* srcBegin, const void* srcEnd, const void* passThrough, const Matrix4x4f& matrix, void* dst,  \
              int stride, const void* tangent);
#define CORVANE_DECLARE_TRANSFORM_VERTICES_SET(suffix)                                                                 \
    CORVANE_DECLARE_TRANSFORM_VERTICES(TransformVerticesP0##suffix)                                                    \
    CORVANE_DECLARE_TRANSFORM_VERTICES(TransformVerticesP1##suffix)                                                    \
    CORVANE_DECLARE_TRANSFORM_VERTICES(TransformVerticesP2##suffix)                                                    \
    CORVANE_DECLARE_TRANSFORM_VERTICES(TransformVerticesP3##suffix)                                                    \
    CORVANE_DECLARE_TRANSFORM_VERTICES(TransformVerticesP4##suffix)                                                    \
    CORVANE_DECLARE_TRANSFORM_VERTICES(TransformVerticesP5##suffix)                                                    \
    CORVANE_DECLARE_TRANSFORM_VERTICES(TransformVerticesPN0##suffix)                                                   \
    CORVANE_DECLARE_TRANSFORM_VERTICES(TransformVerticesPN1##suffix)                                                   \
    CORVANE_DECLARE_TRANSFORM_VERTICES(TransformVerticesPN2##suffix)                                                   \
    CORVANE_DECLARE_TRANSFORM_VERTICES(TransformVerticesPN3##suffix)                                                   \
    CORVANE_DECLARE_TRANSFORM_VERTICES(TransformVerticesPN4##suffix)                                                   \
    CORVANE_DECLARE_TRANSFORM_VERTICES(TransformVerticesPN5##suffix)                                                   \
    CORVANE_DECLARE_TRANSFORM_VERTICES_TANGENT(TransformVerticesPNT0##suffix)                                          \
    CORVANE_DECLARE_TRANSFORM_VERTICES_TANGENT(TransformVerticesPNT1##suffix)                                          \
    CORVANE_DECLARE_TRANSFORM_VERTICES_TANGENT(TransformVerticesPNT2##suffix)                                          \
    CORVANE_DECLARE_TRANSFORM_VERTICES_TANGENT(TransformVerticesPNT3##suffix)                                          \
    CORVANE_DECLARE_TRANSFORM_VERTICES_TANGENT(TransformVerticesPNT4##suffix)                                          \
    CORVANE_DECLARE_TRANSFORM_VERTICES_TANGENT(TransformVerticesPNT5##suffix)                                          \
    void TransformVerticesPConstantColor##suffix(const void* srcBegin, const void* srcEnd, const void* texCoord,       \
                                                 const Matrix4x4f& matrix, void* dst, int stride, uint32_t color);

// The kernels (vector forms where the build has them) and their plain forms with the same results.
CORVANE_DECLARE_TRANSFORM_VERTICES_SET()
CORVANE_DECLARE_TRANSFORM_VERTICES_SET(Scalar)

// The three tables indexed by the pass-through code, holding the kernels above, and the same over the plain forms.
extern const TransformVerticesFunc gTransformVerticesP[6];
extern const TransformVerticesFunc gTransformVerticesPN[6];
extern const TransformVerticesTangentFunc gTransformVerticesPNT[6];
extern const TransformVerticesFunc gTransformVerticesPScalar[6];
extern const TransformVerticesFunc gTransformVerticesPNScalar[6];
extern const TransformVerticesTangentFunc gTransformVerticesPNTScalar[6];

// Source channels of an interleaved vertex stream; absent channels are null.
struct TransformVerticesSource
{
    const void* position;
    int stride;
    const void* normal;
    const void* color;
    const void* texCoord0;
    const void* texCoord1;
    const void* tangent;
};

// Routes a stream to the kernel for its channels. Returns false, writing nothing, when the stream needs the general
// path: forced by the flag, colour and texture coordinate 1 without texture coordinate 0, a tangent without a
// normal, or channels not laid out as the kernels read them (normal not right after the position, pass-through
// channels not contiguous). A count of zero or less writes nothing and returns true.
bool TransformVerticesWithKernels(const TransformVerticesSource& source, const Matrix4x4f& matrix, void* dst, int count,
                                  bool forceGeneralPath);
// Output bytes per vertex for the channels above (what the kernel writes).
int GetTransformVerticesOutputStride(const TransformVerticesSource& source);
