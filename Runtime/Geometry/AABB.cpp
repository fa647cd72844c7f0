// Box corners, growth and union.
#include "Runtime/Geometry/AABB.h"

// Converts to min and max, grows there and converts back, so a point outside moves the centre too:
// centre (0,0,0) with extent (1,1,1) and p (3,0,0) gives min (-1,-1,-1) and max (3,1,1), so centre
// (1,0,0) and extent (2,1,1).
void AABB::Encapsulate(const Vector3f& p)
{
    MinMaxAABB box(*this);
    box.Encapsulate(p);
    FromMinMaxAABB(box);
}

void AABB::GetCorners(Vector3f outCorners[8]) const
{
    for (int i = 0; i < 8; ++i)
    {
        // For example i = 5 has bits 0 and 2 set and gives (cx + ex, cy - ey, cz + ez).
        outCorners[i] = Vector3f(i & 1 ? m_Center.x + m_Extent.x : m_Center.x - m_Extent.x,
                                 i & 2 ? m_Center.y + m_Extent.y : m_Center.y - m_Extent.y,
                                 i & 4 ? m_Center.z + m_Extent.z : m_Center.z - m_Extent.z);
    }
}

bool AABB::IsInside(const Vector3f& p) const
{
    // Per-axis distance from the centre against the extent; points on the surface count as inside.
    Vector3f d = Abs(p - m_Center);
    return d.x <= m_Extent.x && d.y <= m_Extent.y && d.z <= m_Extent.z;
}

void MinMaxAABB::GetCorners(Vector3f outCorners[8]) const
{
    for (int face = 0; face < 2; ++face)
    {
        float z = face == 0 ? m_Min.z : m_Max.z;
        // Face 1 writes into the second half, so corners 4 to 7 repeat the bottom face's x/y order
        // at max.z.
        Vector3f* c = outCorners + face * 4;
        c[0] = Vector3f(m_Min.x, m_Min.y, z);
        c[1] = Vector3f(m_Max.x, m_Min.y, z);
        c[2] = Vector3f(m_Max.x, m_Max.y, z);
        c[3] = Vector3f(m_Min.x, m_Max.y, z);
    }
}

void MinMaxAABB::Union(MinMaxAABB& out, const MinMaxAABB& a, const MinMaxAABB& b)
{
    // Starts as the empty box, so an empty a leaves b alone to decide: min(+inf, b.min) is b.min,
    // and two empty inputs give an empty result.
    MinMaxAABB result;
    if (a.IsValid())
        result = a;
    if (b.IsValid())
    {
        result.m_Min = Min(result.m_Min, b.m_Min);
        result.m_Max = Max(result.m_Max, b.m_Max);
    }
    // Built in a local first, so out may be a or b.
    out = result;
}

namespace
{
// Shared by the TransformAABB family: rotation part r(row, column) and a translation.
template <class Matrix>
void TransformAABBByParts(const AABB& aabb, const Matrix& r, const Vector3f& translation, AABB& out)
{
    // Copied before any write, so out may be the input box.
    const Vector3f c = aabb.m_Center;
    const Vector3f e = aabb.m_Extent;
    Vector3f center, extent;
    for (int i = 0; i < 3; ++i)
    {
        center[i] = r.Get(i, 0) * c.x + r.Get(i, 1) * c.y + r.Get(i, 2) * c.z + translation[i];
        // Each output extent takes absolute values so that every corner fits: a 90-degree turn
        // about z with row 0 = (0, -1, 0) and extent (2, 1, 1) gives extent.x = 1.
        extent[i] = Abs(r.Get(i, 0) * e.x) + Abs(r.Get(i, 1) * e.y) + Abs(r.Get(i, 2) * e.z);
    }
    out.m_Center = center;
    out.m_Extent = extent;
}
} // namespace

void TransformAABB(const AABB& aabb, const Matrix4x4f& matrix, AABB& out)
{
    // Only Get(i, 0..2) is read, the upper-left 3x3; the translation comes from the matrix's
    // position.
    TransformAABBByParts(aabb, matrix, matrix.GetPosition(), out);
}

void TransformAABBByPositionRotation(const AABB& aabb, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    TransformAABBByParts(aabb, m, position, out);
}

void TransformAABBByPositionMatrix3x3(const AABB& aabb, const Vector3f& position, const Matrix3x3f& rotation, AABB& out)
{
    TransformAABBByParts(aabb, rotation, position, out);
}

void TransformAABBSlow(const AABB& aabb, const Matrix4x4f& matrix, AABB& out)
{
    Vector3f corners[8];
    aabb.GetCorners(corners);
    MinMaxAABB bounds;
    for (const Vector3f& corner : corners)
        bounds.Encapsulate(matrix.MultiplyPoint3(corner));
    out.FromMinMaxAABB(bounds);
}
