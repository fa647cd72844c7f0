// Distance, overlap and culling tests on points, boxes, spheres, planes, rays and segments. No test reports
// errors: degenerate input (parallel rays, empty boxes) gives the documented "no" answer.
#pragma once

#include <cstdint>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Geometry/Sphere.h"

// One segment of a batch segment cast: 28 bytes.
struct SegmentRecord
{
    uint32_t identifier;
    Vector3f start;
    Vector3f end;
};
static_assert(sizeof(SegmentRecord) == 28, "SegmentRecord layout is fixed");

// The point clamped to the box and its squared distance (0 inside).
void ClosestPointOnAABB(const Vector3f& point, const AABB& aabb, Vector3f& outPoint, float& outSqrDistance);
float SqrDistancePointAABB(const Vector3f& point, const AABB& aabb);
// 0.5 |(b - a) x (c - a)|.
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// Strict on every axis: touching boxes do not intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
// Touching boxes intersect.
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
// Squared distance from the centre to the box strictly below radius^2.
bool IntersectSphereAABB(const AABB& aabb, const Sphere& sphere);
inline bool IntersectSphereAABB(const AABB& aabb, const Vector3f& center, float radius)
{
    return IntersectSphereAABB(aabb, Sphere(center, radius));
}
// False at the first plane with the whole box on its outer side; a box touching a plane is kept.
bool IntersectAABBPlanes(const AABB& aabb, const Plane* planes, int planeCount);
inline bool IntersectAABBFrustum(const AABB& aabb, const Plane* frustumPlanes)
{
    return IntersectAABBPlanes(aabb, frustumPlanes, 6);
}
// The same test for the planes whose bit is set (plane k is bit 1 << k); mask 0 reads no plane.
bool IntersectAABBPlaneMask(const AABB& aabb, const Plane* planes, uint32_t planeMask);
// The distance to the nearest plane whose outer side holds the point, as a positive number; 0 when the point is on
// the inner side of all planes (or there are none).
float PointDistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int planeCount);

// False when the ray runs parallel to the plane (|dot(direction, n)| < 1e-6); otherwise *t is written and the result
// is t > 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* t);
// The point where segment a-b crosses the plane; false when parallel or when the crossing lies outside the segment.
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f* result);

// The segment's bounding box tested inclusively against each box; true at the first overlap.
bool SegmentBoundsIntersectAABBs(const SegmentRecord& segment, const AABB* boxes, int boxCount);
// The box around both end points of every segment; the empty box when there are none.
void GetSegmentsBoundingBox(const dynamic_array<SegmentRecord>& segments, MinMaxAABB& out);
