// Frustum corners, sub-frusta, spot-light pyramids, the frustum hull inside scene bounds and bounding spheres.
#include "Runtime/Geometry/Frustum.h"

#include <cstdint>

#include "Runtime/Geometry/PolygonClipping.h"

void GetFrustumCornerPoints(const Matrix4x4f& clipToWorld, Vector3f outCorners[8])
{
    // Clip-space cube corners: the four at z = -1 first, then the four at z = +1, in matching
    // order, so corner i and corner i + 4 lie on the same edge.
    static const float kClipCorners[8][3] = {
        {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
    };
    const Matrix4x4f& m = clipToWorld;
    for (int i = 0; i < 8; ++i)
    {
        float sx = kClipCorners[i][0], sy = kClipCorners[i][1], sz = kClipCorners[i][2];
        // The w row of clipToWorld times (sx, sy, sz, 1); corners with w near zero get the zero
        // vector instead of a divide.
        float w = sx * m.Get(3, 0) + sy * m.Get(3, 1) + sz * m.Get(3, 2) + m.Get(3, 3);
        if (Abs(w) > 1.0e-7f)
        {
            // The x, y and z of the same product, built from the matrix columns, then divided by
            // w.
            Vector3f p = m.GetAxisX() * sx + m.GetAxisY() * sy + m.GetAxisZ() * sz + m.GetPosition();
            outCorners[i] = p / w;
        }
        else
            outCorners[i] = Vector3f::zero;
    }
}

void LerpFrustumCorners(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f outCorners[8])
{
    for (int i = 0; i < 4; ++i)
    {
        // Fraction 0 is the near corner and 1 the far one: nearFraction 0.25 puts the new near
        // corner at 0.75 near + 0.25 far.
        Vector3f nearCorner = corners[i], farCorner = corners[i + 4];
        outCorners[i] = nearCorner * (1.0f - nearFraction) + farCorner * nearFraction;
        outCorners[i + 4] = nearCorner * (1.0f - farFraction) + farCorner * farFraction;
    }
}

void BuildPyramidFromMatrix(float distance, float ratio, const Matrix4x4f& matrix, Vector3f outPoints[5])
{
    Vector3f x = matrix.GetAxisX(), y = matrix.GetAxisY(), z = matrix.GetAxisZ();
    Vector3f apex = matrix.GetPosition();
    Vector3f base = apex + z * distance;
    // Half the side of the square base: distance 10 and ratio 2 give s = 5, so points 1 to 4 sit
    // at base ± 5x ± 5y, going round the square.
    float s = distance / ratio;
    outPoints[0] = apex;
    outPoints[1] = base + (-x - y) * s;
    outPoints[2] = base + (x - y) * s;
    outPoints[3] = base + (x + y) * s;
    outPoints[4] = base + (y - x) * s;
}

namespace
{
// A list of polygons in fixed storage. Writes beyond the limits are dropped rather than overrunning the buffers.
struct PolygonList
{
    Vector3f points[kFrustumHullMaxPoints];
    uint8_t counts[kFrustumHullMaxPolygons];
    // Number of points used in the packed points array; polygon i's points follow polygon i - 1's.
    int pointCount = 0;
    int polygonCount = 0;

    int PointRoom() const { return kFrustumHullMaxPoints - pointCount; }
    bool HasPolygonRoom() const { return polygonCount < kFrustumHullMaxPolygons; }
    // A polygon's vertex count lives in one byte.
    static int MaxPolygonSize() { return 255; }
};

// The ray p + dir t (t over all reals) against the box by the slab method, axes z, y, x. False when it misses.
bool RaySlabs(const Vector3f& p, const Vector3f& dir, const MinMaxAABB& box, float& tEnter, float& tExit)
{
    // A large finite value rather than infinity, so the min/max comparisons stay ordinary.
    const float kInfinity = 1e30f;
    tEnter = -kInfinity;
    tExit = kInfinity;
    for (int axis = 2; axis >= 0; --axis)
    {
        // A ray parallel to this slab either lies between its planes for every t or misses the
        // box.
        if (Abs(dir[axis]) <= 1e-10f)
        {
            if (p[axis] < box.m_Min[axis] || p[axis] > box.m_Max[axis])
                return false;
            continue;
        }
        float t1 = (box.m_Min[axis] - p[axis]) / dir[axis];
        float t2 = (box.m_Max[axis] - p[axis]) / dir[axis];
        // With a negative direction component the max plane is crossed first; the swap keeps t1 as
        // the entry.
        if (t1 > t2)
            std::swap(t1, t2);
        tEnter = FloatMax(tEnter, t1);
        tExit = FloatMin(tExit, t2);
        // The intervals from the axes share no t, so the line misses the box.
        if (tEnter > tExit)
            return false;
    }
    return true;
}
} // namespace

void GetFrustumHullInBounds(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& bounds,
                            dynamic_array<Vector3f>& out)
{
    // The six frustum faces as quads of corner indices into the eight-corner order.
    static const int kFaces[6][4] = {
        {0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2},
    };

    // Two lists that alternate between passes, plus the crossing points of the current pass: about 7 KB of stack.
    PolygonList lists[2];
    Vector3f onPlane[kFrustumHullMaxPoints];

    PolygonList* current = &lists[0];
    for (const auto& face : kFaces)
    {
        for (int v = 0; v < 4; ++v)
            current->points[current->pointCount++] = corners[face[v]];
        current->counts[current->polygonCount++] = 4;
    }

    // One plane per face of bounds, the normal pointing into the box: for example y - min.y on the
    // first and max.y - y on the second.
    const Plane planes[6] = {
        Plane(Vector3f(0, 1, 0), -bounds.m_Min.y), Plane(Vector3f(0, -1, 0), bounds.m_Max.y),
        Plane(Vector3f(1, 0, 0), -bounds.m_Min.x), Plane(Vector3f(-1, 0, 0), bounds.m_Max.x),
        Plane(Vector3f(0, 0, 1), -bounds.m_Min.z), Plane(Vector3f(0, 0, -1), bounds.m_Max.z),
    };

    for (int p = 0; p < 6; ++p)
    {
        // Each pass clips every polygon of current into the other list, which is emptied first.
        PolygonList* next = current == &lists[0] ? &lists[1] : &lists[0];
        next->pointCount = 0;
        next->polygonCount = 0;
        int onPlaneCount = 0;

        // Walks the packed points, advanced by each polygon's count whether or not it was kept.
        const Vector3f* polygon = current->points;
        for (int i = 0; i < current->polygonCount; ++i)
        {
            int count = current->counts[i];
            // Output is limited both by the points left and by the one-byte count.
            int room = FloatMin(next->PointRoom(), PolygonList::MaxPolygonSize());
            int clippedCount = 0;
            // A polygon is kept only when a polygon slot is free and the clip reports a result;
            // otherwise it is dropped from the hull.
            if (next->HasPolygonRoom() &&
                ClipPolygonByPlane(count, polygon, planes[p], clippedCount, next->points + next->pointCount, room,
                                   onPlaneCount, onPlane, kFrustumHullMaxPoints))
            {
                next->pointCount += clippedCount;
                next->counts[next->polygonCount++] = (uint8_t)clippedCount;
            }
            polygon += count;
        }

        // The cap that closes the cut; the last plane's cap adds no vertex the polygons do not already have.
        if (p < 5 && onPlaneCount > 0 && next->HasPolygonRoom())
        {
            // Clamped like the polygons, so a full list gets a truncated cap.
            int capCount = FloatMin(onPlaneCount, FloatMin(next->PointRoom(), PolygonList::MaxPolygonSize()));
            for (int i = 0; i < capCount; ++i)
                next->points[next->pointCount + i] = onPlane[i];
            next->pointCount += capCount;
            next->counts[next->polygonCount++] = (uint8_t)capCount;
        }
        current = next;
    }

    // Nothing survived the clipping: out is left as it was.
    if (current->polygonCount == 0)
        return;

    // Each hull point adds itself and at most one point along the direction.
    out.reserve(out.size() + (size_t)current->pointCount * 2);
    const Vector3f towardSource = -direction;
    for (int i = 0; i < current->pointCount; ++i)
    {
        const Vector3f& point = current->points[i];
        out.push_back(point);
        float tEnter, tExit;
        // The line through the point against the bounds, for sweeping the hull back toward the
        // source along -direction.
        if (RaySlabs(point, towardSource, bounds, tEnter, tExit))
        {
            if (tExit >= 0.0f)
                out.push_back(point + towardSource * tExit);
            else if (tEnter >= 0.0f)
                out.push_back(point + towardSource * tEnter);
        }
    }
}

void GetFrustumBoundingSphere(const Vector3f corners[8], Vector3f* center, float* radius)
{
    // Corners 0 and 3 come from the first four, 5 and 7 from the last four.
    const Vector3f p0 = corners[0], p1 = corners[3], p2 = corners[5], p3 = corners[7];

    // A sphere on the diameter a-b, accepted when c and d lie within it.
    auto tryDiameter = [&](const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& d)
    {
        Vector3f middle = (a + b) * 0.5f;
        float sqrRadius = SqrMagnitude(b - a) * 0.25f;
        if (SqrMagnitude(c - middle) <= sqrRadius && SqrMagnitude(d - middle) <= sqrRadius)
        {
            *center = middle;
            *radius = std::sqrt(sqrRadius);
            return true;
        }
        return false;
    };
    // Tries the last-four pair as the diameter first, then the first-four pair; the first that
    // holds the other two points wins.
    if (tryDiameter(p2, p3, p0, p1) || tryDiameter(p0, p1, p2, p3))
        return;

    // The sphere through all four points, by Cramer's rule on |p|^2 = 2 c.p + k.
    const Vector3f p[4] = {p0, p1, p2, p3};
    float s[4];
    // Squared lengths, the |p|^2 side of each equation.
    for (int i = 0; i < 4; ++i)
        s[i] = SqrMagnitude(p[i]);
    auto determinant = [&](auto row)
    {
        Matrix4x4f m;
        for (int i = 0; i < 4; ++i)
        {
            Vector4f r = row(i);
            for (int c = 0; c < 4; ++c)
                m.Get(i, c) = r[c];
        }
        return m.GetDeterminant();
    };
    double a = determinant([&](int i) { return Vector4f(p[i].x, p[i].y, p[i].z, 1.0f); });
    double dx = determinant([&](int i) { return Vector4f(s[i], p[i].y, p[i].z, 1.0f); });
    double dy = determinant([&](int i) { return Vector4f(p[i].x, s[i], p[i].z, 1.0f); });
    double dz = determinant([&](int i) { return Vector4f(p[i].x, p[i].y, s[i], 1.0f); });
    double c = determinant([&](int i) { return Vector4f(s[i], p[i].x, p[i].y, p[i].z); });

    // Only an exactly zero determinant takes this path.
    if (a == 0.0)
    {
        // Coplanar points have no circumsphere; rather than divide by zero, take a sphere around their centroid
        // that still holds all four.
        Vector3f centroid = (p0 + p1 + p2 + p3) * 0.25f;
        float sqrRadius = 0.0f;
        for (const Vector3f& q : p)
            sqrRadius = FloatMax(sqrRadius, SqrMagnitude(q - centroid));
        *center = centroid;
        *radius = std::sqrt(sqrRadius);
        return;
    }

    // Cramer's rule: each centre component is its determinant over 2a; the radius squared is
    // |centre|^2 - c/a, clamped at zero.
    Vector3f result((float)(dx / (2.0 * a)), (float)(dy / (2.0 * a)), (float)(dz / (2.0 * a)));
    *center = result;
    *radius = std::sqrt((float)FloatMax((double)SqrMagnitude(result) - c / a, 0.0));
}
