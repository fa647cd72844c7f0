// Ray (origin, direction): 24 bytes, shared with the managed Ray. The direction is normally of unit length.
#pragma once

#include "Runtime/Math/Vector3.h"

class Ray
{
  public:
    Vector3f m_Origin;
    Vector3f m_Direction;

    Ray() = default;
    constexpr Ray(const Vector3f& origin, const Vector3f& direction) : m_Origin(origin), m_Direction(direction) {}

    const Vector3f& GetOrigin() const { return m_Origin; }
    const Vector3f& GetDirection() const { return m_Direction; }
    void SetOrigin(const Vector3f& o) { m_Origin = o; }
    void SetDirection(const Vector3f& d) { m_Direction = d; }
    void SetApproxDirection(const Vector3f& d) { m_Direction = NormalizeSafe(d, Vector3f::zAxis); }
    Vector3f GetPoint(float t) const { return m_Origin + m_Direction * t; }
};

static_assert(sizeof(Ray) == 24, "Ray is shared with managed code");
