// Three-component float vector (x, y, z): 12 bytes, shared with the managed Vector3. Also the vector helpers
// OrthoNormalize, OrthoNormalVector and NormalizeByLargestComponent (Vector3.cpp).
#pragma once

#include <limits>

#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/MathTransfer.h"

struct Vector3f
{
    float x, y, z;

    Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    explicit Vector3f(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    void Set(float inX, float inY, float inZ)
    {
        x = inX;
        y = inY;
        z = inZ;
    }
    void Set(const float* v)
    {
        x = v[0];
        y = v[1];
        z = v[2];
    }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector3f& operator+=(const Vector3f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3f& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    constexpr Vector3f operator-() const { return Vector3f(-x, -y, -z); }
    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    CORVANE_MATH_TRANSFER("Vector3f", true)

    // Vectors shorter than this are too short to normalise.
    static const float epsilon;
    static const float infinity;
    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
    static const Vector3f infinityVec;
};

template <class TransferFunction> void Vector3f::Transfer(TransferFunction& transfer)
{
    AddMathRecordMetaFlag(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
}

inline constexpr float Vector3f::epsilon = 0.00001f;
inline constexpr float Vector3f::infinity = std::numeric_limits<float>::infinity();
inline constexpr Vector3f Vector3f::zero = Vector3f(0.0f, 0.0f, 0.0f);
inline constexpr Vector3f Vector3f::one = Vector3f(1.0f, 1.0f, 1.0f);
inline constexpr Vector3f Vector3f::xAxis = Vector3f(1.0f, 0.0f, 0.0f);
inline constexpr Vector3f Vector3f::yAxis = Vector3f(0.0f, 1.0f, 0.0f);
inline constexpr Vector3f Vector3f::zAxis = Vector3f(0.0f, 0.0f, 1.0f);
inline constexpr Vector3f Vector3f::infinityVec =
    Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
             std::numeric_limits<float>::infinity());

inline Vector3f operator+(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3f operator-(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3f operator*(const Vector3f& v, float s)
{
    return Vector3f(v.x * s, v.y * s, v.z * s);
}
inline Vector3f operator*(float s, const Vector3f& v)
{
    return Vector3f(v.x * s, v.y * s, v.z * s);
}
inline Vector3f operator/(const Vector3f& v, float s)
{
    return Vector3f(v.x / s, v.y / s, v.z / s);
}

inline Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}
inline float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(Dot(v, v));
}
// Unguarded: the caller knows the vector is long enough.
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}
// Falls back when the vector is not longer than the epsilon.
inline Vector3f NormalizeSafe(const Vector3f& v, const Vector3f& fallback = Vector3f::zero)
{
    float mag = Magnitude(v);
    return mag > Vector3f::epsilon ? v / mag : fallback;
}
inline bool IsNormalized(const Vector3f& v, float epsilon = Vector3f::epsilon)
{
    return Abs(SqrMagnitude(v) - 1.0f) <= epsilon;
}
inline Vector3f Lerp(const Vector3f& from, const Vector3f& to, float t)
{
    return from + (to - from) * t;
}
inline Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(FloatMin(a.x, b.x), FloatMin(a.y, b.y), FloatMin(a.z, b.z));
}
inline Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(FloatMax(a.x, b.x), FloatMax(a.y, b.y), FloatMax(a.z, b.z));
}
inline Vector3f Abs(const Vector3f& v)
{
    return Vector3f(Abs(v.x), Abs(v.y), Abs(v.z));
}
inline Vector3f Project(const Vector3f& v, const Vector3f& onto)
{
    return onto * (Dot(v, onto) / Dot(onto, onto));
}
inline Vector3f ReflectVector(const Vector3f& v, const Vector3f& normal)
{
    return v - normal * (2.0f * Dot(normal, v));
}
inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float maxDist = 0.00001f)
{
    return SqrMagnitude(a - b) < maxDist * maxDist;
}
inline bool IsFinite(const Vector3f& v)
{
    return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z);
}

// a becomes unit length ((1, 0, 0) when not longer than 0.00001); b becomes the unit part of b perpendicular to a,
// or OrthoNormalVector(a) when that part is too short.
void OrthoNormalize(Vector3f* a, Vector3f* b);
// A unit vector perpendicular to n.
Vector3f OrthoNormalVector(const Vector3f& n);
// v / |v| computed without forming |v|^2 of the raw components (no overflow or underflow for very long or short
// vectors); *invLength receives 1 / |v|. A vector whose components are all below 0.00001 gives (0, 1, 0) and 0.
Vector3f NormalizeByLargestComponent(const Vector3f& v, float* invLength);

static_assert(sizeof(Vector3f) == 12, "Vector3f is shared with managed code");
