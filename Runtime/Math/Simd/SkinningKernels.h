// CPU skinning kernels: vertices blended by one, two or four bone matrices, in the packed layouts P (position,
// 12 bytes), PN (position, normal: 24 bytes) and PNT (position, normal, tangent xyzw: 40 bytes). Influence records,
// one per vertex: 1 bone: int32 index; 2 bones: float weight[2], int32 boneIndex[2] (16 bytes); 4 bones: float
// weight[4], int32 boneIndex[4] (32 bytes). Weights are used as given.
//
// Every kernel takes (bones, input begin, input end, influences, output) and needs at least one vertex: the loops
// are bottom-tested. Indexes must lie within the bone array; nothing is checked. Exactly the output vertices are
// written. Reentrant; concurrent calls must not share output memory.
#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Simd/SimdConfig.h"

typedef void (*SkinVerticesFunc)(const Matrix4x4f* bones, const void* inBegin, const void* inEnd,
                                 const void* influences, void* out);

#define CORVANE_DECLARE_SKINNING_KERNELS(suffix)                                                                       \
    void SkinVertices1BoneP##suffix(const Matrix4x4f* bones, const void* inBegin, const void* inEnd,                   \
                                    const void* influences, void* out);                                                \
    void SkinVertices1BonePN##suffix(const Matrix4x4f* bones, const void* inBegin, const void* inEnd,                  \
                                     const void* influences, void* out);                                               \
    void SkinVertices1BonePNT##suffix(const Matrix4x4f* bones, const void* inBegin, const void* inEnd,                 \
                                      const void* influences, void* out);                                              \
    void SkinVertices2BonesP##suffix(const Matrix4x4f* bones, const void* inBegin, const void* inEnd,                  \
                                     const void* influences, void* out);                                               \
    void SkinVertices2BonesPN##suffix(const Matrix4x4f* bones, const void* inBegin, const void* inEnd,                 \
                                      const void* influences, void* out);                                              \
    void SkinVertices2BonesPNT##suffix(const Matrix4x4f* bones, const void* inBegin, const void* inEnd,                \
                                       const void* influences, void* out);                                             \
    void SkinVertices4BonesP##suffix(const Matrix4x4f* bones, const void* inBegin, const void* inEnd,                  \
                                     const void* influences, void* out);                                               \
    void SkinVertices4BonesPN##suffix(const Matrix4x4f* bones, const void* inBegin, const void* inEnd,                 \
                                      const void* influences, void* out);                                              \
    void SkinVertices4BonesPNT##suffix(const Matrix4x4f* bones, const void* inBegin, const void* inEnd,                \
                                       const void* influences, void* out);

// The kernels callers use: the vector forms where the build has them.
CORVANE_DECLARE_SKINNING_KERNELS()
// Plain forms, bit-identical to the vector forms.
CORVANE_DECLARE_SKINNING_KERNELS(Scalar)

// Picks the kernel by bones per vertex (1, 2 or 4) and channels: normal and tangent give PNT, normal alone PN,
// otherwise P. Null for tangents without normals or an unsupported bone count (the caller's general path).
SkinVerticesFunc GetSkinVerticesKernel(int bonesPerVertex, bool hasNormal, bool hasTangent);
SkinVerticesFunc GetSkinVerticesKernelScalar(int bonesPerVertex, bool hasNormal, bool hasTangent);
