// Box, sphere, plane, ray and segment queries.
#include <gtest/gtest.h>

#include <random>

#include "Runtime/Geometry/Intersection.h"

TEST(AABB, CornersEncapsulateAndTheMinMaxOrder)
{
    // Centre (1, 2, 3) with an equal extent spans (0, 0, 0) to (2, 4, 6). AABB corners are indexed
    // by bits, with x in bit 0, y in bit 1 and z in bit 2, so index 6 is (min x, max y, max z).
    AABB box(Vector3f(1, 2, 3), Vector3f(1, 2, 3));
    Vector3f corners[8];
    box.GetCorners(corners);
    EXPECT_EQ(corners[0], Vector3f(0, 0, 0));
    EXPECT_EQ(corners[1], Vector3f(2, 0, 0));
    EXPECT_EQ(corners[6], Vector3f(0, 4, 6));
    EXPECT_EQ(corners[7], Vector3f(2, 4, 6));

    MinMaxAABB minMax(Vector3f(0, 0, 0), Vector3f(2, 4, 6));
    minMax.GetCorners(corners);
    // MinMaxAABB lists its corners in the frustum order instead: round the min-z face, then round
    // the max-z face.
    const Vector3f expected[8] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 4, 0), Vector3f(0, 4, 0),
                                  Vector3f(0, 0, 6), Vector3f(2, 0, 6), Vector3f(2, 4, 6), Vector3f(0, 4, 6)};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(corners[i], expected[i]) << i;

    // Only coordinates outside the box grow it, so min x moves to -2 and max z to 10. The second
    // point is already inside and changes nothing.
    box.Encapsulate(Vector3f(-2, 1, 10));
    EXPECT_EQ(box.GetMin(), Vector3f(-2, 0, 0));
    EXPECT_EQ(box.GetMax(), Vector3f(2, 4, 10));
    box.Encapsulate(Vector3f(0, 1, 1));
    EXPECT_EQ(box.GetMax(), Vector3f(2, 4, 10));
}

TEST(MinMaxAABB, UnionSkipsEmptyBoxes)
{
    const MinMaxAABB empty;
    const MinMaxAABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), b(Vector3f(-1, 0.5f, 0.5f), Vector3f(0.5f, 3, 0.5f));
    // out starts as a real box, so each call shows that it is overwritten rather than grown.
    MinMaxAABB out(Vector3f(5, 5, 5), Vector3f(6, 6, 6));

    // Two empty inputs give the empty box, with its minimum at +infinity.
    MinMaxAABB::Union(out, empty, empty);
    EXPECT_FALSE(out.IsValid());
    EXPECT_EQ(out.m_Min, Vector3f::infinityVec);
    // An empty side is ignored, so the result equals the other box.
    MinMaxAABB::Union(out, empty, b);
    EXPECT_EQ(out.m_Min, b.m_Min);
    EXPECT_EQ(out.m_Max, b.m_Max);
    MinMaxAABB::Union(out, a, empty);
    EXPECT_EQ(out.m_Max, a.m_Max);
    // The union takes the per-axis minimum of the minimums and the per-axis maximum of the
    // maximums.
    MinMaxAABB::Union(out, a, b);
    EXPECT_EQ(out.m_Min, Vector3f(-1, 0, 0));
    EXPECT_EQ(out.m_Max, Vector3f(1, 3, 1));
}

TEST(TransformAABB, AgreesWithTheCornerMethodForAffineMatrices)
{
    // A fixed seed, so the 50 random boxes and transforms repeat on every run.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-3.0f, 3.0f);
    for (int i = 0; i < 50; ++i)
    {
        AABB box(Vector3f(dist(rng), dist(rng), dist(rng)), Abs(Vector3f(dist(rng), dist(rng), dist(rng))));
        Vector3f position(dist(rng), dist(rng), dist(rng));
        Quaternionf rotation = Normalize(Quaternionf(dist(rng), dist(rng), dist(rng), dist(rng)));
        Matrix4x4f m;
        // With non-uniform scale and rotation, the fast transform must match transforming all
        // eight corners.
        m.SetTRS(position, rotation, Vector3f(1.5f, 0.5f, 2.0f));

        AABB fast, slow;
        TransformAABB(box, m, fast);
        TransformAABBSlow(box, m, slow);
        EXPECT_TRUE(CompareApproximately(fast.m_Center, slow.m_Center, 1e-4f));
        EXPECT_TRUE(CompareApproximately(fast.m_Extent, slow.m_Extent, 1e-4f));

        AABB byRotation, by3x3, rigid;
        Matrix3x3f r;
        QuaternionToMatrix(rotation, r);
        Matrix4x4f tr;
        // With rotation and translation only, the quaternion and 3x3 variants must agree with the
        // general matrix path, and the 3x3 path must match the quaternion path exactly.
        tr.SetTR(position, rotation);
        TransformAABB(box, tr, rigid);
        TransformAABBByPositionRotation(box, position, rotation, byRotation);
        TransformAABBByPositionMatrix3x3(box, position, r, by3x3);
        EXPECT_TRUE(CompareApproximately(byRotation.m_Center, rigid.m_Center, 1e-5f));
        EXPECT_TRUE(CompareApproximately(byRotation.m_Extent, rigid.m_Extent, 1e-5f));
        EXPECT_EQ(by3x3, byRotation);

        AABB inPlace = box;
        // Using the same box as input and output must equal the result written to a separate box.
        TransformAABB(inPlace, m, inPlace);
        EXPECT_EQ(inPlace, fast);
    }
}

TEST(ClosestPointOnAABB, ClampsPerAxis)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    struct Case
    {
        Vector3f point, closest;
        float sqrDistance;
    };
    const Case cases[] = {
        {Vector3f(0.5f, -1, 2), Vector3f(0.5f, -1, 2), 0.0f},
        {Vector3f(3, 0, 0), Vector3f(1, 0, 0), 4.0f},
        {Vector3f(-2, 4, -5), Vector3f(-1, 2, -3), 1 + 4 + 4},
        {Vector3f(1, 2, 3), Vector3f(1, 2, 3), 0.0f},
    };
    // The first point lies inside (|y| = 1 < 2) and the last sits on a corner, so both return
    // themselves at distance 0. The third point is outside on every axis, by 1, 2 and 2.
    for (const Case& c : cases)
    {
        Vector3f closest;
        float sqrDistance = -1.0f;
        ClosestPointOnAABB(c.point, box, closest, sqrDistance);
        EXPECT_EQ(closest, c.closest);
        EXPECT_EQ(sqrDistance, c.sqrDistance);
        EXPECT_EQ(SqrDistancePointAABB(c.point, box), c.sqrDistance);
    }
}

TEST(IntersectAABBAABB, TouchingBoxesCountOnlyInclusively)
{
    const AABB unit(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    struct Case
    {
        Vector3f otherCenter;
        bool strict, inclusive;
    };
    // Each box has extent 0.5. A centre offset of 1 on x or y makes the faces touch, 0.99 on every
    // axis overlaps, and 1.01 on z separates the boxes.
    const Case cases[] = {
        {Vector3f(1, 0, 0), false, true},
        {Vector3f(0, -1, 0.3f), false, true},
        {Vector3f(0.99f, 0.99f, 0.99f), true, true},
        {Vector3f(0, 0, 1.01f), false, false},
    };
    for (const Case& c : cases)
    {
        AABB other(c.otherCenter, unit.m_Extent);
        EXPECT_EQ(IntersectAABBAABB(unit, other), c.strict) << c.otherCenter.x;
        EXPECT_EQ(IntersectAABBAABBInclusive(unit, other), c.inclusive) << c.otherCenter.x;
    }
}

TEST(IntersectSphereAABB, StrictRadiusTest)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // A centre inside the box gives a squared distance of 0, which is below 0.001 squared but not
    // below 0 squared.
    EXPECT_TRUE(IntersectSphereAABB(box, Vector3f(0.2f, 0, 0), 0.001f));
    EXPECT_FALSE(IntersectSphereAABB(box, Vector3f(0.2f, 0, 0), 0.0f));
    // From (3, 0, 0) the closest point is (1, 0, 0), at squared distance 4, which equals 2
    // squared, so the strict test fails.
    EXPECT_FALSE(IntersectSphereAABB(box, Vector3f(3, 0, 0), 2.0f)); // touching
    EXPECT_TRUE(IntersectSphereAABB(box, Vector3f(3, 0, 0), 2.001f));
}

TEST(IntersectAABBPlanes, RejectsOnlyBoxesWhollyOutside)
{
    // Planes of the box [-10, 10]^3, normals inward.
    const Plane planes[6] = {Plane(1, 0, 0, 10),  Plane(-1, 0, 0, 10), Plane(0, 1, 0, 10),
                             Plane(0, -1, 0, 10), Plane(0, 0, 1, 10),  Plane(0, 0, -1, 10)};
    // These boxes have extent 1. A centre at x = 11 reaches x = 10, giving -1 + 1 = 0, which is
    // not below 0, while 11.01 gives -0.01. A centre at y = -10.5 still reaches y = -9.5, which is
    // inside.
    const Vector3f extent(1, 1, 1);
    struct Case
    {
        Vector3f center;
        bool kept;
    };
    const Case cases[] = {
        {Vector3f(0, 0, 0), true},       {Vector3f(11, 0, 0), true}, // touches x = 10 from outside: kept
        {Vector3f(11.01f, 0, 0), false}, {Vector3f(0, -10.5f, 0), true}, {Vector3f(0, 0, -12), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IntersectAABBFrustum(AABB(c.center, extent), planes), c.kept) << c.center.x << "," << c.center.z;
        // 0x3F sets bits 0 to 5, which selects the same six planes.
        EXPECT_EQ(IntersectAABBPlaneMask(AABB(c.center, extent), planes, 0x3F), c.kept);
    }
    // With no planes, nothing can reject the box.
    EXPECT_TRUE(IntersectAABBPlanes(AABB(Vector3f(50, 0, 0), extent), planes, 0));

    // A rotated plane: dot(|n|, extent) is the reach of the box towards it.
    Plane diagonal(Normalize(Vector3f(1, 1, 0)), 0.0f);
    // The reach is sqrt(2) / 2 + sqrt(2) / 2 = sqrt(2). Moving the centre exactly that far behind
    // the plane would leave the box touching it, so 0.999 keeps the box and 1.001 rejects it.
    float reach = Dot(Abs(diagonal.normal), extent);
    EXPECT_TRUE(IntersectAABBPlanes(AABB(-diagonal.normal * reach * 0.999f, extent), &diagonal, 1));
    EXPECT_FALSE(IntersectAABBPlanes(AABB(-diagonal.normal * reach * 1.001f, extent), &diagonal, 1));
}

TEST(IntersectAABBPlaneMask, TestsOnlyTheMaskedPlanes)
{
    // Mask 0 ends the loop before any plane is read, so a null array is accepted.
    EXPECT_TRUE(IntersectAABBPlaneMask(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), nullptr, 0));

    // Only plane 2 is valid memory worth reading; planes 0 and 1 would reject the box.
    const Plane planes[3] = {Plane(1, 0, 0, -100), Plane(1, 0, 0, -100), Plane(0, 1, 0, 0)};
    // Mask 4 tests only plane 2, y >= 0. The box at y = 2 spans 1 to 3 and is kept, while the one
    // at y = -2 spans -3 to -1 and is rejected.
    EXPECT_TRUE(IntersectAABBPlaneMask(AABB(Vector3f(0, 2, 0), Vector3f(1, 1, 1)), planes, 4));
    EXPECT_FALSE(IntersectAABBPlaneMask(AABB(Vector3f(0, -2, 0), Vector3f(1, 1, 1)), planes, 4));
    // Mask 5 adds plane 0, x >= 100, which rejects the box.
    EXPECT_FALSE(IntersectAABBPlaneMask(AABB(Vector3f(0, 2, 0), Vector3f(1, 1, 1)), planes, 5));
}

TEST(PointDistanceOutsidePlanes, NearestOuterPlaneWins)
{
    const Plane planes[3] = {Plane(1, 0, 0, 0), Plane(0, 1, 0, 0), Plane(0, 0, 1, 0)};
    // The distances to the planes x, y and z = 0 are -3, -1 and 5, so the nearest outer plane is 1
    // away.
    EXPECT_EQ(PointDistanceOutsidePlanes(Vector3f(-3, -1, 5), planes, 3), 1.0f);
    // Only the x distance is negative, so the result is 3.
    EXPECT_EQ(PointDistanceOutsidePlanes(Vector3f(-3, 2, 5), planes, 3), 3.0f);
    EXPECT_EQ(PointDistanceOutsidePlanes(Vector3f(3, 2, 5), planes, 3), 0.0f);
    EXPECT_EQ(PointDistanceOutsidePlanes(Vector3f(-3, -1, -5), planes, 0), 0.0f);
    // A negative count runs no iteration and returns 0.
    EXPECT_EQ(PointDistanceOutsidePlanes(Vector3f(-3, -1, -5), planes, -1), 0.0f);
}

TEST(IntersectRayPlane, ParameterAndDegenerateCases)
{
    const Plane ground(0, 1, 0, -2); // y = 2
    struct Case
    {
        Ray ray;
        bool hit;
        float t;
    };
    const Case cases[] = {
        {Ray(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), true, 3.0f},
        {Ray(Vector3f(0, 5, 0), Vector3f(0, 1, 0)), false, -3.0f}, // behind: t written, result false
        {Ray(Vector3f(1, 2, 1), Vector3f(0, -1, 0)), false, 0.0f}, // origin on the plane
    };
    // The plane y = 2 is reached after 3 units downward. Going upward still writes t = -3, and an
    // origin on the plane gives t = 0, which is not above 0.
    for (const Case& c : cases)
    {
        float t = 99.0f;
        EXPECT_EQ(IntersectRayPlane(c.ray, ground, &t), c.hit);
        EXPECT_FLOAT_EQ(t, c.t);
    }
    float t = 99.0f;
    // The y component 9e-7 is below the 1e-6 threshold, so the ray counts as parallel and t keeps
    // 99.
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 5, 0), Vector3f(1, 0.0000009f, 0)), ground, &t));
    EXPECT_EQ(t, 99.0f);
}

TEST(IntersectSegmentPlane, CrossingsEndpointsAndMisses)
{
    const Plane plane(0, 0, 1, -1); // z = 1
    Vector3f hit(9, 9, 9);
    // t = 0.5 on a segment from z = 0 to z = 2 gives its midpoint.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(2, 4, 2), plane, &hit));
    EXPECT_EQ(hit, Vector3f(1, 2, 1));
    // An endpoint on z = 1 is a hit at t = 0 or at t = 1, whichever way round the segment runs.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(3, 4, 1), Vector3f(0, 0, 5), plane, &hit));
    EXPECT_EQ(hit, Vector3f(3, 4, 1));
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 0, 5), Vector3f(3, 4, 1), plane, &hit));
    EXPECT_EQ(hit, Vector3f(3, 4, 1));

    hit = Vector3f(9, 9, 9);
    // Both ends above the plane give t = -1, and the segment along x is parallel to the plane.
    // Neither case writes hit.
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 2), Vector3f(0, 0, 3), plane, &hit));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(5, 0, 0), plane, &hit));
    EXPECT_EQ(hit, Vector3f(9, 9, 9));
}

TEST(Segments, BoundsAndBoxTests)
{
    dynamic_array<SegmentRecord> segments;
    MinMaxAABB bounds(Vector3f(1, 1, 1), Vector3f(2, 2, 2));
    // A non-empty box passed in is replaced by the empty box.
    GetSegmentsBoundingBox(segments, bounds);
    EXPECT_FALSE(bounds.IsValid());

    segments.push_back(SegmentRecord{7, Vector3f(0, 0, 0), Vector3f(1, -2, 3)});
    segments.push_back(SegmentRecord{8, Vector3f(-1, 5, 1), Vector3f(0, 0, 0)});
    GetSegmentsBoundingBox(segments, bounds);
    // The minimum and maximum are taken over all four end points.
    EXPECT_EQ(bounds.m_Min, Vector3f(-1, -2, 0));
    EXPECT_EQ(bounds.m_Max, Vector3f(1, 5, 3));

    const AABB boxes[2] = {AABB(Vector3f(10, 10, 10), Vector3f(1, 1, 1)), AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1))};
    // Segment 0's box is [0, 1] x [-2, 0] x [0, 3], and the second box spans x from 1 to 3, so
    // they share only the face x = 1.
    EXPECT_TRUE(SegmentBoundsIntersectAABBs(segments[0], boxes, 2)); // touches the second box at x = 1
    // With a count of 1, only the far box is tested.
    EXPECT_FALSE(SegmentBoundsIntersectAABBs(segments[0], boxes, 1));
    // Segment 1's box reaches only x = 0, short of both boxes.
    EXPECT_FALSE(SegmentBoundsIntersectAABBs(segments[1], boxes, 2));
}

TEST(TriangleArea, HalfTheCrossProduct)
{
    // A right triangle with legs 4 and 3 has area 6, while collinear points give a zero cross
    // product.
    EXPECT_EQ(TriangleArea(Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 3, 0)), 6.0f);
    EXPECT_EQ(TriangleArea(Vector3f(1, 1, 1), Vector3f(2, 2, 2), Vector3f(3, 3, 3)), 0.0f);
}
