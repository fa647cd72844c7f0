// Distance, overlap and culling tests.
#include "Runtime/Geometry/Intersection.h"

// Clamps each coordinate on its own and adds the squared gap only on axes where the point lies
// outside, so a point inside or on the surface gives 0. For a box centred at the origin with
// extent (1, 2, 3) and point (-2, 4, -5), the gaps are 1, 2 and 2, giving closest (-1, 2, -3) and
// 1 + 4 + 4 = 9.
void ClosestPointOnAABB(const Vector3f& point, const AABB& aabb, Vector3f& outPoint, float& outSqrDistance)
{
    Vector3f minimum = aabb.GetMin(), maximum = aabb.GetMax();
    float sqrDistance = 0.0f;
    Vector3f closest = point;
    for (int i = 0; i < 3; ++i)
    {
        if (point[i] < minimum[i])
        {
            sqrDistance += Sqr(point[i] - minimum[i]);
            closest[i] = minimum[i];
        }
        else if (point[i] > maximum[i])
        {
            sqrDistance += Sqr(point[i] - maximum[i]);
            closest[i] = maximum[i];
        }
    }
    outPoint = closest;
    outSqrDistance = sqrDistance;
}

float SqrDistancePointAABB(const Vector3f& point, const AABB& aabb)
{
    Vector3f closest;
    float sqrDistance;
    ClosestPointOnAABB(point, aabb, closest, sqrDistance);
    return sqrDistance;
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    // Separating-axis test on the three box axes: two boxes overlap on an axis when their centres
    // are closer than the summed half-sizes. Two boxes of extent 0.5 whose centres are 1 apart
    // give d = e = 1, which fails here but passes the inclusive variant.
    Vector3f d = Abs(a.m_Center - b.m_Center);
    Vector3f e = a.m_Extent + b.m_Extent;
    return d.x < e.x && d.y < e.y && d.z < e.z;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    Vector3f d = Abs(a.m_Center - b.m_Center);
    Vector3f e = a.m_Extent + b.m_Extent;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

bool IntersectSphereAABB(const AABB& aabb, const Sphere& sphere)
{
    // The comparison is strict, so a sphere of radius 0 never intersects, even with its centre
    // inside the box, and a sphere that only touches the box does not intersect either.
    return SqrDistancePointAABB(sphere.m_Center, aabb) < sphere.m_Radius * sphere.m_Radius;
}

namespace
{
inline bool BoxOutsidePlane(const AABB& aabb, const Plane& plane)
{
    // reach is how far the box extends along the normal from its centre. The box is wholly on the
    // outer side when even its farthest point towards the inner side has a negative signed
    // distance. Scaling normal and distance together scales both terms alike, so the sign test
    // does not need a unit normal.
    const Vector3f& n = plane.normal;
    float distance = Dot(n, aabb.m_Center) + plane.distance;
    float reach = Abs(n.x) * aabb.m_Extent.x + Abs(n.y) * aabb.m_Extent.y + Abs(n.z) * aabb.m_Extent.z;
    return distance + reach < 0.0f;
}
} // namespace

bool IntersectAABBPlanes(const AABB& aabb, const Plane* planes, int planeCount)
{
    for (int i = 0; i < planeCount; ++i)
        if (BoxOutsidePlane(aabb, planes[i]))
            return false;
    return true;
}

bool IntersectAABBPlaneMask(const AABB& aabb, const Plane* planes, uint32_t planeMask)
{
    uint32_t bit = 1;
    // The loop ends once bit passes the mask's highest set bit, so planes above it are never read,
    // and k < 32 ends the loop after bit 31. With mask 4, only plane 2 is tested, and the loop
    // stops when bit reaches 8.
    for (int k = 0; k < 32 && bit <= planeMask; ++k, bit <<= 1)
        if ((planeMask & bit) && BoxOutsidePlane(aabb, planes[k]))
            return false;
    return true;
}

float PointDistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int planeCount)
{
    // nearest keeps the negative distance closest to zero, and outside records that one was found,
    // so the first negative value replaces the starting 0. For planes x, y and z through the
    // origin and the point (-3, -1, 5), the distances are -3, -1 and 5, so the result is 1. A
    // count of zero or less returns 0.
    float nearest = 0.0f;
    bool outside = false;
    for (int i = 0; i < planeCount; ++i)
    {
        float distance = planes[i].GetDistanceToPoint(point);
        if (distance < 0.0f && (!outside || distance > nearest))
        {
            nearest = distance;
            outside = true;
        }
    }
    return outside ? -nearest : 0.0f;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* t)
{
    // Solves dot(n, origin + t * direction) + d = 0 for t. t is written before the sign check, so
    // a plane behind the origin leaves a negative t with a false result, and an origin on the
    // plane gives t = 0, which is also false.
    float along = Dot(ray.m_Direction, plane.normal);
    if (Abs(along) < 0.000001f)
        return false;
    *t = -(Dot(ray.m_Origin, plane.normal) + plane.distance) / along;
    return *t > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f* result)
{
    // direction is left unnormalised so that t in [0, 1] spans exactly the segment. Both ends are
    // inclusive, so an endpoint lying on the plane is returned.
    Vector3f direction = b - a;
    float along = Dot(direction, plane.normal);
    if (Abs(along) < 0.000001f)
        return false;
    float t = -(Dot(a, plane.normal) + plane.distance) / along;
    if (t < 0.0f || t > 1.0f)
        return false;
    *result = a + direction * t;
    return true;
}

bool SegmentBoundsIntersectAABBs(const SegmentRecord& segment, const AABB* boxes, int boxCount)
{
    // The centre is the midpoint and the extent is half the absolute end-to-end difference, so the
    // order of start and end does not matter.
    AABB bounds((segment.start + segment.end) * 0.5f, Abs(segment.end - segment.start) * 0.5f);
    for (int i = 0; i < boxCount; ++i)
        if (IntersectAABBAABBInclusive(bounds, boxes[i]))
            return true;
    return false;
}

void GetSegmentsBoundingBox(const dynamic_array<SegmentRecord>& segments, MinMaxAABB& out)
{
    // The box is built locally and assigned at the end, so whatever out held before is replaced,
    // and an empty list yields the default empty box.
    MinMaxAABB bounds;
    for (const SegmentRecord& segment : segments)
    {
        bounds.Encapsulate(segment.start);
        bounds.Encapsulate(segment.end);
    }
    out = bounds;
}
