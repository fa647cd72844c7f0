// View-frustum geometry: corner points, sub-ranges, the spot-light pyramid, the hull of a frustum inside scene
// bounds extruded along a direction, and the bounding sphere. Corners come in this order: near face (clip z = -1)
// at clip (x, y) = (-1, -1), (+1, -1), (+1, +1), (-1, +1), then the far face in the same order.
#pragma once

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"

// The clip-space cube's corners through the clip-to-world matrix with the homogeneous divide; a corner whose
// |w| is not above 1e-7 becomes the origin.
void GetFrustumCornerPoints(const Matrix4x4f& clipToWorld, Vector3f outCorners[8]);
// The sub-frustum between depth fractions nearFraction and farFraction. out may be corners.
void LerpFrustumCorners(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f outCorners[8]);
// Apex at the matrix's translation, base of half size distance / ratio at distance along the z axis.
void BuildPyramidFromMatrix(float distance, float ratio, const Matrix4x4f& matrix, Vector3f outPoints[5]);
// Appends the frustum's part inside the bounds plus, for each such point, where the ray from it against the
// direction leaves the bounds. Leaves out unchanged when nothing of the frustum lies inside.
void GetFrustumHullInBounds(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& bounds,
                            dynamic_array<Vector3f>& out);
// A sphere around corners 0, 3, 5 and 7: a diameter sphere when it holds the other two, else the circumsphere (for
// coplanar corners, which have none, a sphere around their centroid).
void GetFrustumBoundingSphere(const Vector3f corners[8], Vector3f* center, float* radius);

// Scratch limits of the hull clipping: polygons and points per buffer, and on-plane points per pass.
enum
{
    kFrustumHullMaxPolygons = 128,
    kFrustumHullMaxPoints = 256,
};
