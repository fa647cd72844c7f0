// Scalar helpers shared by all math code: constants, clamping, interpolation, rounding and approximate comparison.
#pragma once

#include <cmath>
#include <cstdint>

const float kPI = 3.14159265358979323846f;
const float kTwoPI = 6.28318530717958647692f;  // 6.2831855 as a float
const float kHalfPI = 1.57079632679489661923f; // 1.5707964 as a float
const float kDeg2Rad = kPI / 180.0f;
const float kRad2Deg = 180.0f / kPI;

inline float Deg2Rad(float degrees)
{
    return degrees * kDeg2Rad;
}
inline float Rad2Deg(float radians)
{
    return radians * kRad2Deg;
}

inline float Abs(float v)
{
    return std::fabs(v);
}
inline double Abs(double v)
{
    return std::fabs(v);
}
inline int Abs(int v)
{
    return v < 0 ? -v : v;
}
inline float Sqr(float v)
{
    return v * v;
}
inline double Sqr(double v)
{
    return v * v;
}
inline float Sign(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

template <class T> inline T clamp(T value, T lo, T hi)
{
    if (value < lo)
        return lo;
    if (value > hi)
        return hi;
    return value;
}
inline float clamp01(float v)
{
    return clamp(v, 0.0f, 1.0f);
}

template <class T> inline T FloatMin(T a, T b)
{
    return a < b ? a : b;
}
template <class T> inline T FloatMax(T a, T b)
{
    return a > b ? a : b;
}

inline float Lerp(float from, float to, float t)
{
    return from + (to - from) * t;
}
inline float InverseLerp(float from, float to, float value)
{
    return from == to ? 0.0f : (value - from) / (to - from);
}

// Absolute comparison: true when |a - b| < epsilon.
inline bool CompareApproximately(float a, float b, float epsilon = 0.000001f)
{
    return Abs(a - b) < epsilon;
}

inline bool IsFinite(float v)
{
    return std::isfinite(v);
}
inline bool IsNAN(float v)
{
    return std::isnan(v);
}

inline int FloorfToInt(float v)
{
    return (int)std::floor(v);
}
inline int CeilfToInt(float v)
{
    return (int)std::ceil(v);
}
inline int RoundfToInt(float v)
{
    return (int)std::floor(v + 0.5f);
}

// A normalised channel to its byte: floor(clamp(c, 0, 1) * 255 + 0.5); NaN counts as 0.
inline uint8_t NormalizedToByte(float c)
{
    if (!(c > 0.0f))
        return 0;
    if (c >= 1.0f)
        return 255;
    return (uint8_t)std::floor(c * 255.0f + 0.5f);
}
inline float ByteToNormalized(uint8_t b)
{
    return b * (1.0f / 255.0f);
}

// A normalised time to its 16-bit fixed-point form: floor(clamp(t, 0, 1) * 65535 + 0.5); NaN counts as 0.
inline uint16_t NormalizedToWord(float t)
{
    if (!(t > 0.0f))
        return 0;
    if (t >= 1.0f)
        return 65535;
    return (uint16_t)std::floor(t * 65535.0f + 0.5f);
}

// Wraps a value into [0, length).
inline float Repeat(float t, float length)
{
    return t - std::floor(t / length) * length;
}
