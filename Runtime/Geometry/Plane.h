// Plane (normal, distance d): signed distance of p is dot(normal, p) + d; the side with distance >= 0 is the kept
// (inner) side. 16 bytes.
#pragma once

#include "Runtime/Math/Vector3.h"

class Plane
{
  public:
    Vector3f normal;
    float distance;

    Plane() = default;
    constexpr Plane(const Vector3f& n, float d) : normal(n), distance(d) {}
    constexpr Plane(float a, float b, float c, float d) : normal(a, b, c), distance(d) {}

    const Vector3f& GetNormal() const { return normal; }
    float GetDistance() const { return distance; }
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
    bool GetSide(const Vector3f& p) const { return GetDistanceToPoint(p) >= 0.0f; }

    void SetABCD(float a, float b, float c, float d)
    {
        normal.Set(a, b, c);
        distance = d;
    }
    // The plane through p with the given (unit) normal.
    void SetNormalAndPosition(const Vector3f& n, const Vector3f& p)
    {
        normal = n;
        distance = -Dot(n, p);
    }
    // The plane through three points, normal (b - a) x (c - a) normalised.
    void Set3Points(const Vector3f& a, const Vector3f& b, const Vector3f& c)
    {
        normal = Normalize(Cross(b - a, c - a));
        distance = -Dot(normal, a);
    }
    // Divides normal and distance by the normal's length (for planes taken from a matrix).
    void NormalizeRobust()
    {
        float inv = 1.0f / Magnitude(normal);
        normal *= inv;
        distance *= inv;
    }
};

static_assert(sizeof(Plane) == 16, "Plane layout is fixed");
