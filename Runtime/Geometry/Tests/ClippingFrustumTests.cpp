// Polygon clipping, clipped-polygon screen bounds and the frustum helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Geometry/PolygonClipping.h"

namespace
{
// A square of half size 1 in the z = 0 plane, wound in the same corner order as a frustum face.
const Vector3f kSquare[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};

// clip-to-world of a camera at the origin looking down -z.
Matrix4x4f PerspectiveClipToWorld(float fov, float aspect, float zNear, float zFar)
{
    // The inverse of the projection, so clip-space corners map to view-space points with the near
    // plane at z = -zNear and the far plane at z = -zFar.
    Matrix4x4f projection, inverse;
    projection.SetPerspective(fov, aspect, zNear, zFar);
    InvertMatrix4x4Full(projection, inverse);
    return inverse;
}

// Checks each axis with some slack, since extruded exit points sit on a face and carry rounding
// error.
bool InsideBounds(const Vector3f& p, const MinMaxAABB& b, float tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (p[i] < b.m_Min[i] - tolerance || p[i] > b.m_Max[i] + tolerance)
            return false;
    return true;
}
} // namespace

TEST(ClipPolygonByPlane, KeepsTheInnerSideAndReportsCrossings)
{
    Vector3f out[8], onPlane[8];
    int outCount = -1, onPlaneCount = 0;

    // Wholly inside: every vertex kept, starting from the end of the first edge.
    EXPECT_TRUE(ClipPolygonByPlane(4, kSquare, Plane(0, 0, 1, 1), outCount, out, 8, onPlaneCount, onPlane, 8));
    // The plane z + 1 >= 0 holds the whole square. Because each edge emits its end, out starts at
    // kSquare[1] and wraps round to kSquare[0].
    ASSERT_EQ(outCount, 4);
    EXPECT_EQ(out[0], kSquare[1]);
    EXPECT_EQ(out[3], kSquare[0]);
    EXPECT_EQ(onPlaneCount, 0);

    // Cut through the middle by x >= 0.
    EXPECT_TRUE(ClipPolygonByPlane(4, kSquare, Plane(1, 0, 0, 0), outCount, out, 8, onPlaneCount, onPlane, 8));
    // x >= 0 keeps (0, -1), (1, -1), (1, 1) and (0, 1): two original corners plus the crossings on
    // the bottom and top edges. onPlaneCount was left at 0 by the previous call, which found no
    // crossing.
    ASSERT_EQ(outCount, 4);
    ASSERT_EQ(onPlaneCount, 2);
    for (int i = 0; i < outCount; ++i)
        EXPECT_GE(out[i].x, 0.0f);
    EXPECT_EQ(onPlane[0], Vector3f(0, -1, 0));
    EXPECT_EQ(onPlane[1], Vector3f(0, 1, 0));

    // Wholly outside, and too few vertices.
    const Vector3f triangle[3] = {Vector3f(0, 0, -1), Vector3f(1, 0, -1), Vector3f(0, 1, -2)};
    onPlaneCount = 0;
    EXPECT_FALSE(ClipPolygonByPlane(3, triangle, Plane(0, 0, 1, 0), outCount, out, 8, onPlaneCount, onPlane, 8));
    // z >= 0 rejects every vertex of the triangle, so nothing is emitted. The two-vertex call
    // returns before any clipping but still resets outCount.
    EXPECT_EQ(outCount, 0);
    EXPECT_EQ(onPlaneCount, 0);
    EXPECT_FALSE(ClipPolygonByPlane(2, kSquare, Plane(0, 0, 1, 1), outCount, out, 8, onPlaneCount, onPlane, 8));
    EXPECT_EQ(outCount, 0);
}

TEST(ClipPolygonByPlane, NeverWritesPastItsBuffers)
{
    // A 200-gon cut in half gives about 100 vertices: far more than the room given.
    std::vector<Vector3f> circle(200);
    for (int i = 0; i < 200; ++i)
        circle[i] = Vector3f(std::cos(i * kTwoPI / 200), std::sin(i * kTwoPI / 200), 0);
    // Each buffer gets one extra slot holding a sentinel beyond the capacities 16 and 1. The plane
    // x + 0.01 >= 0 keeps roughly half the circle, so both buffers fill up and the sentinels must
    // survive.
    Vector3f out[17], onPlane[2];
    const Vector3f sentinel(7, 7, 7);
    out[16] = sentinel;
    onPlane[1] = sentinel;
    int outCount = 0, onPlaneCount = 0;
    EXPECT_TRUE(
        ClipPolygonByPlane(200, circle.data(), Plane(1, 0, 0, 0.01f), outCount, out, 16, onPlaneCount, onPlane, 1));
    EXPECT_EQ(outCount, 16);
    EXPECT_EQ(onPlaneCount, 1);
    EXPECT_EQ(out[16], sentinel);
    EXPECT_EQ(onPlane[1], sentinel);
}

TEST(GetClippedPolygonsScreenBounds, ProjectsKeptPartsAndClampsXY)
{
    Matrix4x4f projection;
    projection.SetPerspective(90, 1, 1, 100);
    // A quad at depth 2 spanning x in [-1, 1] and a huge one behind it; the plane keeps x >= 0.
    const Vector3f points[8] = {Vector3f(-1, -1, -2),  Vector3f(1, -1, -2),     Vector3f(1, 1, -2),
                                Vector3f(-1, 1, -2),   Vector3f(-50, -50, -10), Vector3f(50, -50, -10),
                                Vector3f(50, 50, -10), Vector3f(-50, 50, -10)};
    const uint8_t counts[2] = {4, 4};
    MinMaxAABB bounds;
    // A 90-degree projection with aspect 1 divides x and y by the depth 2. The kept half, x in [0,
    // 1] and y in [-1, 1], therefore maps to [0, 0.5] by [-0.5, 0.5].
    GetClippedPolygonsScreenBounds(points, counts, 1, Plane(1, 0, 0, 0), projection, bounds);
    EXPECT_NEAR(bounds.m_Min.x, 0.0f, 1e-6f);
    EXPECT_NEAR(bounds.m_Max.x, 0.5f, 1e-6f);
    EXPECT_NEAR(bounds.m_Min.y, -0.5f, 1e-6f);
    EXPECT_NEAR(bounds.m_Max.y, 0.5f, 1e-6f);

    // bounds is reused, so the far quad's projection is added to the first result. Its x of 50 at
    // depth 10 projects to 5 and is limited to 1, and y is limited to -1 and 1 in the same way.
    GetClippedPolygonsScreenBounds(points, counts, 2, Plane(1, 0, 0, 0), projection, bounds);
    EXPECT_EQ(bounds.m_Max.x, 1.0f);
    EXPECT_EQ(bounds.m_Min.y, -1.0f);
    EXPECT_EQ(bounds.m_Max.y, 1.0f);
    EXPECT_GT(bounds.m_Max.z, 0.0f); // depth is not clamped to the box

    // Nothing kept: the box stays empty.
    MinMaxAABB empty;
    // x - 100 >= 0 keeps no vertex of either quad, so nothing is ever added to the box.
    GetClippedPolygonsScreenBounds(points, counts, 2, Plane(1, 0, 0, -100), projection, empty);
    EXPECT_FALSE(empty.IsValid());
}

TEST(GetClippedPolygonsScreenBounds, ManyVerticesStayWithinTheScratchBuffer)
{
    // 255-vertex polygons overflow a 128-vertex scratch; the bounds must still come out and nothing may overrun.
    std::vector<Vector3f> points;
    std::vector<uint8_t> counts;
    for (int p = 0; p < 3; ++p)
    {
        for (int i = 0; i < 255; ++i)
            points.push_back(Vector3f(std::cos(i * kTwoPI / 255), std::sin(i * kTwoPI / 255), -2.0f - p));
        counts.push_back(255);
    }
    Matrix4x4f projection;
    projection.SetPerspective(90, 1, 1, 100);
    MinMaxAABB bounds;
    GetClippedPolygonsScreenBounds(points.data(), counts.data(), 3, Plane(0, 0, -1, 0), projection, bounds);
    EXPECT_TRUE(bounds.IsValid());
    EXPECT_LE(bounds.m_Max.x, 0.5f + 1e-6f);
    EXPECT_GE(bounds.m_Min.x, -0.5f - 1e-6f);
}

TEST(GetFrustumCornerPoints, InverseOrthoGivesTheBoxCorners)
{
    Matrix4x4f ortho, inverse;
    ortho.SetOrtho(-2, 4, -1, 3, 1, 11);
    ASSERT_TRUE(InvertMatrix4x4Full(ortho, inverse));
    Vector3f corners[8];
    // SetOrtho spans x from -2 to 4, y from -1 to 3 and depths 1 to 11, so the inverse sends clip
    // z = -1 to z = -1 and clip z = +1 to z = -11.
    GetFrustumCornerPoints(inverse, corners);
    MinMaxAABB box(Vector3f(-2, -1, -11), Vector3f(4, 3, -1));
    const Vector3f expected[8] = {Vector3f(-2, -1, -1), Vector3f(4, -1, -1),   Vector3f(4, 3, -1),
                                  Vector3f(-2, 3, -1),  Vector3f(-2, -1, -11), Vector3f(4, -1, -11),
                                  Vector3f(4, 3, -11),  Vector3f(-2, 3, -11)};
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(CompareApproximately(corners[i], expected[i], 1e-5f)) << i;

    // w of zero makes a corner the origin.
    Matrix4x4f degenerate = Matrix4x4f::identity;
    degenerate.Get(3, 3) = 0.0f;
    degenerate.Get(3, 2) = 1.0f; // w = z: 0 for no corner, but +-1
    degenerate.Get(3, 0) = 1.0f; // w = x + z: 0 for corners 1 and 4 only
    GetFrustumCornerPoints(degenerate, corners);
    // Corner 0 has w = -1 + -1 = -2 and is divided normally, so only the two corners with w = 0
    // become the origin.
    EXPECT_EQ(corners[1], Vector3f::zero);
    EXPECT_EQ(corners[4], Vector3f::zero);
    EXPECT_NE(corners[0], Vector3f::zero);
}

TEST(LerpFrustumCorners, SubRangesOfDepth)
{
    Vector3f corners[8];
    GetFrustumCornerPoints(PerspectiveClipToWorld(60, 1.5f, 1, 101), corners);
    Vector3f same[8], slice[8];
    // Fractions 0 and 1 must reproduce the corners within rounding.
    LerpFrustumCorners(corners, 0.0f, 1.0f, same);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(CompareApproximately(same[i], corners[i], 1e-4f));
    LerpFrustumCorners(corners, 0.25f, 0.5f, slice);
    // Depth runs from 1 to 101, so fraction 0.25 lies at 1 + 25 = 26 and 0.5 at 1 + 50 = 51 along
    // -z. The interpolation is linear in view-space distance, not in clip depth.
    EXPECT_NEAR(slice[0].z, -26.0f, 1e-3f);
    EXPECT_NEAR(slice[6].z, -51.0f, 1e-3f);
    // Passing corners as both input and output must give the same result as writing to a separate
    // buffer.
    LerpFrustumCorners(corners, 0.25f, 0.5f, corners);
    EXPECT_EQ(corners[6], slice[6]);
}

TEST(BuildPyramidFromMatrix, ApexAndBaseAlongZ)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    Vector3f points[5];
    // A ratio of 4 over a distance of 2 gives a half size of 0.5, so the base sits at z = 3 + 2
    // around (1, 2), in the frustum corner order.
    BuildPyramidFromMatrix(2.0f, 4.0f, m, points);
    const Vector3f expected[5] = {Vector3f(1, 2, 3), Vector3f(0.5f, 1.5f, 5), Vector3f(1.5f, 1.5f, 5),
                                  Vector3f(1.5f, 2.5f, 5), Vector3f(0.5f, 2.5f, 5)};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(points[i], expected[i]) << i;
}

TEST(GetFrustumBoundingSphere, HoldsTheFourChosenCorners)
{
    struct Case
    {
        float fov, aspect, zNear, zFar;
    };
    const Case cases[] = {{60, 1.0f, 0.3f, 1000}, {90, 2.0f, 1, 3}, {30, 0.5f, 5, 6}, {120, 1.0f, 1, 1.5f}};
    for (const Case& c : cases)
    {
        Vector3f corners[8];
        GetFrustumCornerPoints(PerspectiveClipToWorld(c.fov, c.aspect, c.zNear, c.zFar), corners);
        Vector3f center;
        float radius = -1;
        GetFrustumBoundingSphere(corners, &center, &radius);
        // The frusta range from depth 0.3 to 1000, so containment is checked with a relative
        // slack.
        ASSERT_TRUE(std::isfinite(radius)) << c.fov;
        for (int i : {0, 3, 5, 7})
            EXPECT_LE(Magnitude(corners[i] - center), radius * (1 + 1e-4f)) << c.fov << " corner " << i;
    }

    // Corners whose long diagonal holds the others take the diameter sphere.
    Vector3f box[8];
    // Corners 3 (0, 2, 0) and 5 (2, 0, 2) are the two ends of a long diagonal. Their midpoint (1,
    // 1, 1) is sqrt(3) away from corners 0 and 7 as well.
    MinMaxAABB(Vector3f(0, 0, 0), Vector3f(2, 2, 2)).GetCorners(box);
    Vector3f center;
    float radius;
    GetFrustumBoundingSphere(box, &center, &radius);
    EXPECT_TRUE(CompareApproximately(center, Vector3f(1, 1, 1), 1e-6f));
    EXPECT_NEAR(radius, std::sqrt(3.0f), 1e-6f);

    // Four points where neither diameter sphere holds the others: the circumsphere, equally far from all four.
    Vector3f skew[8] = {};
    // Taking corners 0 and 3 as a diameter gives radius 1 about the origin, which corner 5 misses
    // at sqrt(1.04). Taking corners 5 and 7 gives a radius of about 1.011, which corner 0 misses
    // at about 1.059.
    skew[0] = Vector3f(1, 0, 0);
    skew[3] = Vector3f(-1, 0, 0);
    skew[5] = Vector3f(0, 1, 0.2f);
    skew[7] = Vector3f(0, -1, 0.5f);
    GetFrustumBoundingSphere(skew, &center, &radius);
    for (int i : {0, 3, 5, 7})
        EXPECT_NEAR(Magnitude(skew[i] - center), radius, 1e-5f) << i;

    // Coplanar corners where neither diameter sphere fits: no circumsphere, yet a finite sphere holding them.
    skew[5] = Vector3f(0.2f, 1, 0);
    skew[7] = Vector3f(0.1f, -1, 0);
    GetFrustumBoundingSphere(skew, &center, &radius);
    ASSERT_TRUE(std::isfinite(radius));
    EXPECT_TRUE(IsFinite(center));
    for (int i : {0, 3, 5, 7})
        EXPECT_LE(Magnitude(skew[i] - center), radius * (1 + 1e-6f)) << i;
}

TEST(GetFrustumHullInBounds, ClipsToTheBoundsAndExtrudesAgainstTheDirection)
{
    Vector3f corners[8];
    // A frustum from depth 1 to 30 with a 60-degree field of view.
    GetFrustumCornerPoints(PerspectiveClipToWorld(60, 1, 1, 30), corners);
    const Vector3f direction = Normalize(Vector3f(0.3f, -1, 0.2f));

    struct Case
    {
        const char* name;
        MinMaxAABB bounds;
        bool expectPoints;
    };
    const Case cases[] = {
        {"frustum inside", MinMaxAABB(Vector3f(-100, -100, -100), Vector3f(100, 100, 100)), true},
        {"frustum cut", MinMaxAABB(Vector3f(-5, -3, -12), Vector3f(5, 2, -4)), true},
        {"frustum outside", MinMaxAABB(Vector3f(50, 50, 50), Vector3f(60, 60, 60)), false},
    };
    for (const Case& c : cases)
    {
        dynamic_array<Vector3f> out;
        // A sentinel in the first slot checks that the function appends to out rather than
        // clearing it.
        out.push_back(Vector3f(-999, -999, -999));
        GetFrustumHullInBounds(corners, direction, c.bounds, out);
        if (!c.expectPoints)
        {
            EXPECT_EQ(out.size(), 1u) << c.name;
            continue;
        }
        ASSERT_GT(out.size(), 1u) << c.name;
        int extruded = 0;
        for (size_t i = 1; i < out.size(); ++i)
        {
            // Every appended point, whether kept or an exit point, must lie within the bounds.
            // Exit points lie on a face, so at least half of the points must touch one.
            EXPECT_TRUE(InsideBounds(out[i], c.bounds, 1e-3f)) << c.name << " point " << i;
            bool onFace = false;
            for (int a = 0; a < 3; ++a)
                onFace |=
                    std::abs(out[i][a] - c.bounds.m_Min[a]) < 1e-3f || std::abs(out[i][a] - c.bounds.m_Max[a]) < 1e-3f;
            extruded += onFace;
        }
        // Every kept point is followed by where its ray towards the light leaves the bounds.
        EXPECT_GE(extruded, (int)(out.size() - 1) / 2) << c.name;
    }

    // A fresh array without the sentinel, so its size counts only the hull points.
    dynamic_array<Vector3f> inside;
    GetFrustumHullInBounds(corners, direction, cases[0].bounds, inside);
    EXPECT_EQ(inside.size(), 48u); // six quads, each vertex with its exit point
}
