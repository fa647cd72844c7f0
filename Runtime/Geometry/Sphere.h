// Sphere (centre, radius).
#pragma once

#include "Runtime/Math/Vector3.h"

class Sphere
{
  public:
    Vector3f m_Center;
    float m_Radius;

    Sphere() = default;
    constexpr Sphere(const Vector3f& center, float radius) : m_Center(center), m_Radius(radius) {}

    const Vector3f& GetCenter() const { return m_Center; }
    float GetRadius() const { return m_Radius; }
    void Set(const Vector3f& center, float radius)
    {
        m_Center = center;
        m_Radius = radius;
    }
    // Compares squared lengths, so no square root is taken. A point exactly on the surface counts
    // as inside, unlike the strict sphere-box intersection test.
    bool IsInside(const Vector3f& p) const { return SqrMagnitude(p - m_Center) <= m_Radius * m_Radius; }
};
