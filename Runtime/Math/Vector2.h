// Two-component float vector (x, y): 8 bytes, shared with the managed Vector2.
#pragma once

#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/MathTransfer.h"

// Two contiguous floats with no padding, a layout the size assertion at the end enforces.
struct Vector2f
{
    float x, y;

    Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}
    explicit Vector2f(const float* v) : x(v[0]), y(v[1]) {}

    void Set(float inX, float inY)
    {
        x = inX;
        y = inY;
    }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // Indexing counts from &x and relies on y directly following it. i must be 0 or 1; it is not
    // checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector2f& operator+=(const Vector2f& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vector2f& operator-=(const Vector2f& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vector2f& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    Vector2f& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }
    Vector2f operator-() const { return Vector2f(-x, -y); }
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return !(*this == v); }

    CORVANE_MATH_TRANSFER("Vector2f", true)

    static const float epsilon;
    static const Vector2f zero;
    static const Vector2f one;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
};

// Fields are written in the order x then y, under those names, after the math-record flag is
// added.
template <class TransferFunction> void Vector2f::Transfer(TransferFunction& transfer)
{
    AddMathRecordMetaFlag(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
}

// Threshold for NormalizeSafe: only lengths strictly above it are divided.
inline constexpr float Vector2f::epsilon = 0.00001f;
inline constexpr Vector2f Vector2f::zero = Vector2f(0.0f, 0.0f);
inline constexpr Vector2f Vector2f::one = Vector2f(1.0f, 1.0f);
inline constexpr Vector2f Vector2f::xAxis = Vector2f(1.0f, 0.0f);
inline constexpr Vector2f Vector2f::yAxis = Vector2f(0.0f, 1.0f);

inline Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}
inline Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}
inline Vector2f operator*(const Vector2f& v, float s)
{
    return Vector2f(v.x * s, v.y * s);
}
inline Vector2f operator*(float s, const Vector2f& v)
{
    return Vector2f(v.x * s, v.y * s);
}
inline Vector2f operator/(const Vector2f& v, float s)
{
    return Vector2f(v.x / s, v.y / s);
}

inline Vector2f Scale(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x * b.x, a.y * b.y);
}
inline float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}
inline float SqrMagnitude(const Vector2f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector2f& v)
{
    return std::sqrt(Dot(v, v));
}
// Unguarded: a zero vector divides by zero.
inline Vector2f Normalize(const Vector2f& v)
{
    return v / Magnitude(v);
}
// (0.000006, 0.000008) has length 0.00001, which is not above epsilon, so the fallback is
// returned.
inline Vector2f NormalizeSafe(const Vector2f& v, const Vector2f& fallback = Vector2f::zero)
{
    float mag = Magnitude(v);
    return mag > Vector2f::epsilon ? v / mag : fallback;
}
inline Vector2f Lerp(const Vector2f& from, const Vector2f& to, float t)
{
    return from + (to - from) * t;
}
inline Vector2f Min(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(FloatMin(a.x, b.x), FloatMin(a.y, b.y));
}
inline Vector2f Max(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(FloatMax(a.x, b.x), FloatMax(a.y, b.y));
}
inline Vector2f Abs(const Vector2f& v)
{
    return Vector2f(Abs(v.x), Abs(v.y));
}
inline bool CompareApproximately(const Vector2f& a, const Vector2f& b, float maxDist = 0.00001f)
{
    // Squared distance is compared with maxDist squared, which avoids a sqrt. Because the test is
    // strict, a distance of exactly maxDist is not counted as approximately equal.
    return SqrMagnitude(a - b) < maxDist * maxDist;
}
inline bool IsFinite(const Vector2f& v)
{
    return IsFinite(v.x) && IsFinite(v.y);
}

// Code that copies the struct as two packed floats depends on this size.
static_assert(sizeof(Vector2f) == 8, "Vector2f is shared with managed code");
