// Colours: ColorRGBAf (four floats r, g, b, a; 16 bytes) and ColorRGBA32 (four bytes r, g, b, a in memory order,
// so r is the low byte of the little-endian word; 4 bytes), shared with the managed Color and Color32. Also the
// gamma-to-linear conversion.
#pragma once

#include <cstdint>

#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/MathTransfer.h"

// The four floats sit back to back in r, g, b, a order; GetPtr, operator[] and the float-pointer
// constructor depend on that and on the 16-byte size asserted at the end.
struct ColorRGBAf
{
    float r, g, b, a;

    ColorRGBAf() = default;
    // Alpha defaults to 1, so a three-argument colour is opaque.
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}
    // Reads c[0] to c[3]; the caller must supply four floats.
    explicit ColorRGBAf(const float* c) : r(c[0]), g(c[1]), b(c[2]), a(c[3]) {}

    void Set(float inR, float inG, float inB, float inA)
    {
        r = inR;
        g = inG;
        b = inB;
        a = inA;
    }
    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }
    // i must be 0 to 3, mapping to r, g, b, a.
    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }

    ColorRGBAf& operator+=(const ColorRGBAf& c)
    {
        r += c.r;
        g += c.g;
        b += c.b;
        a += c.a;
        return *this;
    }
    ColorRGBAf& operator-=(const ColorRGBAf& c)
    {
        r -= c.r;
        g -= c.g;
        b -= c.b;
        a -= c.a;
        return *this;
    }
    ColorRGBAf& operator*=(const ColorRGBAf& c)
    {
        r *= c.r;
        g *= c.g;
        b *= c.b;
        a *= c.a;
        return *this;
    }
    ColorRGBAf& operator*=(float s)
    {
        r *= s;
        g *= s;
        b *= s;
        a *= s;
        return *this;
    }
    // Exact float comparison: any NaN channel makes a colour unequal even to itself;
    // CompareApproximately gives a tolerance.
    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }

    // The weights sum to 1 and alpha is ignored: white gives 1.0, pure red 0.3, pure green 0.59.
    float GreyScaleValue() const { return r * 0.3f + g * 0.59f + b * 0.11f; }

    // Both colour types are serialized under one type name.
    CORVANE_MATH_TRANSFER("ColorRGBA", true)
};

// Marks the type-tree node with the math flag, then writes the four channels in memory order.
template <class TransferFunction> void ColorRGBAf::Transfer(TransferFunction& transfer)
{
    AddMathRecordMetaFlag(transfer);
    transfer.Transfer(r, "r", 0x1);
    transfer.Transfer(g, "g", 0x1);
    transfer.Transfer(b, "b", 0x1);
    transfer.Transfer(a, "a", 0x1);
}

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a);
}
inline ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a);
}
inline ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a);
}
inline ColorRGBAf operator*(const ColorRGBAf& c, float s)
{
    return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s);
}
inline ColorRGBAf operator*(float s, const ColorRGBAf& c)
{
    return c * s;
}
inline ColorRGBAf operator/(const ColorRGBAf& c, float s)
{
    return ColorRGBAf(c.r / s, c.g / s, c.b / s, c.a / s);
}
// t is not clamped: 0.5 between black and white gives 0.5 grey, and t outside 0..1 extrapolates.
inline ColorRGBAf Lerp(const ColorRGBAf& from, const ColorRGBAf& to, float t)
{
    return from + (to - from) * t;
}
inline ColorRGBAf Clamp01(const ColorRGBAf& c)
{
    return ColorRGBAf(clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a));
}
// Absolute tolerance per channel; all four must be within epsilon.
inline bool CompareApproximately(const ColorRGBAf& x, const ColorRGBAf& y, float epsilon = 0.000001f)
{
    return CompareApproximately(x.r, y.r, epsilon) && CompareApproximately(x.g, y.g, epsilon) &&
           CompareApproximately(x.b, y.b, epsilon) && CompareApproximately(x.a, y.a, epsilon);
}

struct ColorRGBA32
{
    uint8_t r, g, b, a;

    ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    // Each channel through floor(clamp(c, 0, 1) * 255 + 0.5); NaN gives 0.
    explicit ColorRGBA32(const ColorRGBAf& c)
        : r(NormalizedToByte(c.r)), g(NormalizedToByte(c.g)), b(NormalizedToByte(c.b)), a(NormalizedToByte(c.a))
    {
    }
    // r from the low byte, a from the high byte.
    static constexpr ColorRGBA32 FromUInt32(uint32_t word)
    {
        // Example: 0x80402010 gives r 0x10, g 0x20, b 0x40, a 0x80.
        return ColorRGBA32(uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24));
    }

    constexpr uint32_t GetUInt32() const
    {
        // Exact inverse of FromUInt32, built with shifts so it does not depend on host byte order.
        return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
    }
    void Set(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA)
    {
        r = inR;
        g = inG;
        b = inB;
        a = inA;
    }
    uint8_t& operator[](int i) { return (&r)[i]; }
    const uint8_t& operator[](int i) const { return (&r)[i]; }
    // 255 maps to 1.0 and 128 to about 0.502; NormalizedToByte turns 0.502 back into 128, so the
    // round trip keeps the byte.
    ColorRGBAf ToColorRGBAf() const
    {
        return ColorRGBAf(ByteToNormalized(r), ByteToNormalized(g), ByteToNormalized(b), ByteToNormalized(a));
    }
    operator ColorRGBAf() const { return ToColorRGBAf(); }

    // Compares all four channels in one word comparison.
    bool operator==(const ColorRGBA32& c) const { return GetUInt32() == c.GetUInt32(); }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

    // One little-endian 32-bit word, which is exactly the four bytes in memory order.
    CORVANE_MATH_TRANSFER("ColorRGBA", true)
};

template <class TransferFunction> void ColorRGBA32::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // The word is read straight from memory starting at r; only on little-endian does that word
    // equal GetUInt32.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the word form of ColorRGBA32 assumes little-endian");
    transfer.Transfer(*reinterpret_cast<uint32_t*>(&r), "rgba", 0x1);
}

// Per channel c0 + (c1 - c0) * t / 256 for t in 0..256, in integer arithmetic.
inline ColorRGBA32 Lerp(const ColorRGBA32& from, const ColorRGBA32& to, int t256)
{
    // Example: from 0 to 255 with t256 = 128 gives 255 * 128 >> 8 = 127; t256 = 256 reaches 255
    // exactly.
    auto channel = [t256](int c0, int c1) { return uint8_t(c0 + ((c1 - c0) * t256 >> 8)); };
    return ColorRGBA32(channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b), channel(from.a, to.a));
}

// sRGB decoding of one channel: c / 12.92 up to 0.04045, ((c + 0.055) / 1.055)^2.4 below 1, c^2.4 from 1 up.
inline float GammaToLinearSpace(float c)
{
    // Zero and negative inputs stay on the linear branch. Example: 0.5 gives (0.555 / 1.055)^2.4,
    // about 0.214.
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    // Above 1 the plain power is used, and both branches give 1 at c = 1; 2 maps to about 5.28.
    return std::pow(c, 2.4f);
}
// The inverse of GammaToLinearSpace.
inline float LinearToGammaSpace(float c)
{
    // Negative inputs give 0, whereas GammaToLinearSpace carries negatives through its linear
    // branch.
    if (c <= 0.0f)
        return 0.0f;
    // 0.0031308 * 12.92 is about 0.04045, the threshold of the decoding side.
    if (c <= 0.0031308f)
        return 12.92f * c;
    if (c < 1.0f)
        return 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    return std::pow(c, 1.0f / 2.4f);
}
// Red, green and blue converted; alpha unchanged.
inline ColorRGBAf GammaToLinearSpace(const ColorRGBAf& c)
{
    // Alpha passes through unchanged.
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}
inline ColorRGBAf LinearToGammaSpace(const ColorRGBAf& c)
{
    return ColorRGBAf(LinearToGammaSpace(c.r), LinearToGammaSpace(c.g), LinearToGammaSpace(c.b), c.a);
}

static_assert(sizeof(ColorRGBAf) == 16, "ColorRGBAf is shared with managed code");
static_assert(sizeof(ColorRGBA32) == 4, "ColorRGBA32 is shared with managed code");
