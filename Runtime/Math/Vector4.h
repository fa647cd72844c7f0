// Four-component float vector (x, y, z, w): 16 bytes, shared with the managed Vector4.
#pragma once

#include "Runtime/Math/Vector3.h"

// Four contiguous floats with no padding, which the 16-byte assertion at the end enforces.
struct Vector4f
{
    float x, y, z, w;

    Vector4f() = default;
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    // Widens a Vector3f with an explicit w; xyz() drops w again.
    constexpr Vector4f(const Vector3f& v, float inW) : x(v.x), y(v.y), z(v.z), w(inW) {}
    explicit Vector4f(const float* v) : x(v[0]), y(v[1]), z(v[2]), w(v[3]) {}

    void Set(float inX, float inY, float inZ, float inW)
    {
        x = inX;
        y = inY;
        z = inZ;
        w = inW;
    }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // Indexing counts from &x and relies on the four floats being contiguous. i must be 0 to 3; it
    // is not checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    Vector3f xyz() const { return Vector3f(x, y, z); }

    Vector4f& operator+=(const Vector4f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    Vector4f& operator-=(const Vector4f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }
    Vector4f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    Vector4f operator-() const { return Vector4f(-x, -y, -z, -w); }
    bool operator==(const Vector4f& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vector4f& v) const { return !(*this == v); }

    CORVANE_MATH_TRANSFER("Vector4f", true)

    static const Vector4f zero;
    static const Vector4f one;
};

// Fields are written in x, y, z, w order under those names after the flag, matching the member
// order.
template <class TransferFunction> void Vector4f::Transfer(TransferFunction& transfer)
{
    AddMathRecordMetaFlag(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
}

inline constexpr Vector4f Vector4f::zero = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
inline constexpr Vector4f Vector4f::one = Vector4f(1.0f, 1.0f, 1.0f, 1.0f);

inline Vector4f operator+(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Vector4f operator-(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Vector4f operator*(const Vector4f& v, float s)
{
    return Vector4f(v.x * s, v.y * s, v.z * s, v.w * s);
}
// Forwards to v * s, so both operand orders give the same result.
inline Vector4f operator*(float s, const Vector4f& v)
{
    return v * s;
}
inline Vector4f operator/(const Vector4f& v, float s)
{
    return Vector4f(v.x / s, v.y / s, v.z / s, v.w / s);
}

// All four components count, so w affects Dot, the magnitudes and CompareApproximately.
inline float Dot(const Vector4f& a, const Vector4f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float SqrMagnitude(const Vector4f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector4f& v)
{
    return std::sqrt(Dot(v, v));
}
inline Vector4f Lerp(const Vector4f& from, const Vector4f& to, float t)
{
    return from + (to - from) * t;
}
inline Vector4f Scale(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
}
inline bool CompareApproximately(const Vector4f& a, const Vector4f& b, float maxDist = 0.00001f)
{
    // Compares squared 4D distance with maxDist squared, strictly. For example, a w difference of
    // 0.00001 alone is not within the default.
    return SqrMagnitude(a - b) < maxDist * maxDist;
}

static_assert(sizeof(Vector4f) == 16, "Vector4f is shared with managed code");
