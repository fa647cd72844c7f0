// Axis-aligned boxes: AABB (centre and extent, the extent half the size on each axis and never negative; 24 bytes,
// shared with the managed Bounds) and MinMaxAABB (min and max; the empty box has min +inf and max -inf).
#pragma once

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

class MinMaxAABB;

class AABB
{
  public:
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
    explicit AABB(const MinMaxAABB& box) { FromMinMaxAABB(box); }

    Vector3f& GetCenter() { return m_Center; }
    const Vector3f& GetCenter() const { return m_Center; }
    Vector3f& GetExtent() { return m_Extent; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    void SetCenterAndExtent(const Vector3f& c, const Vector3f& e)
    {
        m_Center = c;
        m_Extent = e;
    }
    void FromMinMaxAABB(const MinMaxAABB& box);

    // Grows the box to contain p (through min/max and back).
    void Encapsulate(const Vector3f& p);
    // Corners indexed by bits: bit 0 selects +x, bit 1 +y, bit 2 +z.
    void GetCorners(Vector3f outCorners[8]) const;
    bool IsInside(const Vector3f& p) const;
    void Expand(float amount) { m_Extent += Vector3f(amount, amount, amount); }

    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }
    bool operator!=(const AABB& b) const { return !(*this == b); }

    CORVANE_MATH_TRANSFER("AABB", true)

    // Centre and extent all zero.
    static const AABB zero;
};

template <class TransferFunction> void AABB::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Extent, "m_Extent");
}

inline constexpr AABB AABB::zero = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

class MinMaxAABB
{
  public:
    Vector3f m_Min;
    Vector3f m_Max;

    // The empty box.
    constexpr MinMaxAABB() : m_Min(Vector3f::infinityVec), m_Max(-Vector3f::infinityVec) {}
    constexpr MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    void Init()
    {
        m_Min = Vector3f::infinityVec;
        m_Max = -Vector3f::infinityVec;
    }
    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
    Vector3f GetSize() const { return m_Max - m_Min; }
    // Empty when min is the +inf vector or max the -inf vector.
    bool IsValid() const { return !(m_Min == Vector3f::infinityVec || m_Max == -Vector3f::infinityVec); }
    bool IsEmpty() const { return !IsValid(); }

    void Encapsulate(const Vector3f& p)
    {
        m_Min = Min(m_Min, p);
        m_Max = Max(m_Max, p);
    }
    void Encapsulate(const MinMaxAABB& b)
    {
        if (b.IsValid())
        {
            m_Min = Min(m_Min, b.m_Min);
            m_Max = Max(m_Max, b.m_Max);
        }
    }
    void Expand(float amount)
    {
        m_Min -= Vector3f(amount, amount, amount);
        m_Max += Vector3f(amount, amount, amount);
    }
    bool IsInside(const Vector3f& p) const
    {
        return p.x >= m_Min.x && p.x <= m_Max.x && p.y >= m_Min.y && p.y <= m_Max.y && p.z >= m_Min.z && p.z <= m_Max.z;
    }
    // Corners in frustum order: bottom face (min.z) then top face (max.z), each as (min.x, min.y), (max.x, min.y),
    // (max.x, max.y), (min.x, max.y).
    void GetCorners(Vector3f outCorners[8]) const;

    // out starts empty; takes a unless a is empty, then grows by b unless b is empty.
    static void Union(MinMaxAABB& out, const MinMaxAABB& a, const MinMaxAABB& b);
};

inline void AABB::FromMinMaxAABB(const MinMaxAABB& box)
{
    m_Center = (box.m_Max + box.m_Min) * 0.5f;
    m_Extent = (box.m_Max - box.m_Min) * 0.5f;
}

static_assert(sizeof(AABB) == 24, "AABB is shared with managed code");
static_assert(sizeof(MinMaxAABB) == 24, "MinMaxAABB layout is fixed");

// centre' = matrix * centre; extent'[i] = sum over j of |m(i, j) * extent[j]|. out may be the input box.
void TransformAABB(const AABB& aabb, const Matrix4x4f& matrix, AABB& out);
// As TransformAABB with the quaternion's rotation and the position as translation.
void TransformAABBByPositionRotation(const AABB& aabb, const Vector3f& position, const Quaternionf& rotation,
                                     AABB& out);
// As TransformAABB with the given 3x3 matrix and the position as translation.
void TransformAABBByPositionMatrix3x3(const AABB& aabb, const Vector3f& position, const Matrix3x3f& rotation,
                                      AABB& out);
// The bounds of the eight corners through the matrix's 3x4 part (no perspective divide).
void TransformAABBSlow(const AABB& aabb, const Matrix4x4f& matrix, AABB& out);
