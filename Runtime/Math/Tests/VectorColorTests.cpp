// Vector helpers, colours, the colour space and the layouts shared with managed code.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

// The offsets show each float member follows the previous one with no padding: with 4-byte floats,
// z at 8 in Vector3f and the fourth member at 12 in the four-float types mean no gaps. The
// packed-word check expects r in the low byte, which holds on a little-endian host.
TEST(MathLayout, FieldsAreBackToBack)
{
    EXPECT_EQ(offsetof(Vector3f, z), 8u);
    EXPECT_EQ(offsetof(Vector4f, w), 12u);
    EXPECT_EQ(offsetof(ColorRGBAf, a), 12u);
    EXPECT_EQ(offsetof(Rectf, height), 12u);

    // r is the low byte of the little-endian word, a the high byte.
    ColorRGBA32 c(0x11, 0x22, 0x33, 0x44);
    uint32_t word;
    // memcpy reads the four colour bytes as one word without casting the struct's address to
    // another type.
    std::memcpy(&word, &c, 4);
    EXPECT_EQ(word, 0x44332211u);
    EXPECT_EQ(c.GetUInt32(), word);
    EXPECT_EQ(ColorRGBA32::FromUInt32(word), c);
}

// The loop checks only unit length and perpendicularity for each case. The exact checks after it
// pin down the two fallback branches.
TEST(OrthoNormalize, MakesAnOrthonormalPair)
{
    struct Case
    {
        Vector3f a, b;
    };
    const Case cases[] = {
        {Vector3f(3, 0, 0), Vector3f(1, 1, 0)},         {Vector3f(1, 2, 3), Vector3f(-2, 0.5f, 4)},
        {Vector3f(0, 0, 0), Vector3f(0, 5, 0)},         // zero first vector becomes (1, 0, 0)
        {Vector3f(0, 0, 2), Vector3f(0, 0, -7)},        // parallel: b becomes OrthoNormalVector(a)
        {Vector3f(0.000005f, 0, 0), Vector3f(1, 1, 1)}, // too short to normalise
    };
    for (const Case& c : cases)
    {
        Vector3f a = c.a, b = c.b;
        OrthoNormalize(&a, &b);
        EXPECT_NEAR(Magnitude(a), 1.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(b), 1.0f, 1e-6f);
        EXPECT_NEAR(Dot(a, b), 0.0f, 1e-6f);
    }

    // A zero a takes the fallback (1, 0, 0). Then b = (0, 5, 0) has no part along a, so it is only
    // divided by 5.
    Vector3f a = Vector3f::zero, b(0, 5, 0);
    OrthoNormalize(&a, &b);
    EXPECT_EQ(a, Vector3f(1, 0, 0));
    EXPECT_EQ(b, Vector3f(0, 1, 0));

    // Trace: a = (0, 0, 2) becomes (0, 0, 1). Then b = (0, 0, -7) minus a * -7 gives (0, 0, 0),
    // whose length is below epsilon, so b = OrthoNormalVector(a) = (0, -1, 0).
    Vector3f parallelA(0, 0, 2), parallelB(0, 0, -7);
    OrthoNormalize(&parallelA, &parallelB);
    EXPECT_EQ(parallelB, OrthoNormalVector(parallelA));
}

// The first two inputs have |z| above 0.7071 and take the y-z branch. The other two take the x-y
// branch.
TEST(OrthoNormalVector, IsPerpendicularOnBothBranches)
{
    const Vector3f inputs[] = {Vector3f(0, 0, 1), Vector3f(0, 0.8f, -0.9f), Vector3f(1, 0, 0),
                               Vector3f(0.3f, -0.4f, 0.5f)};
    for (const Vector3f& n : inputs)
    {
        Vector3f p = OrthoNormalVector(n);
        EXPECT_NEAR(Magnitude(p), 1.0f, 1e-6f);
        EXPECT_NEAR(Dot(p, n), 0.0f, 1e-6f);
    }
    EXPECT_EQ(OrthoNormalVector(Vector3f(0, 0, 1)), Vector3f(0, -1, 0));
    // (1, 0, 0) gives (-0, 1, 0); -0 compares equal to 0, so the exact check holds.
    EXPECT_EQ(OrthoNormalVector(Vector3f(1, 0, 0)), Vector3f(0, 1, 0));
}

// Trace of the large case: the dominant axis is z, so a = -3e30 / 4e30 = -0.75 and b = 0. Then r =
// 1 / sqrt(0.5625 + 1) = 0.8, giving (-0.6, 0, 0.8) and invLength = 0.8 / 4e30 = 2e-31.
TEST(NormalizeByLargestComponent, SurvivesHugeAndTinyVectors)
{
    struct Case
    {
        Vector3f v;
        Vector3f expected;
        double length;
    };
    const Case cases[] = {
        {Vector3f(3, 4, 0), Vector3f(0.6f, 0.8f, 0), 5.0},
        {Vector3f(-3e30f, 0, 4e30f), Vector3f(-0.6f, 0, 0.8f), 5e30}, // |v|^2 would overflow
        {Vector3f(0, -2, 0), Vector3f(0, -1, 0), 2.0},
        {Vector3f(1e-3f, 1e-3f, 1e-3f), Normalize(Vector3f(1, 1, 1)), 1.7320508e-3},
    };
    for (const Case& c : cases)
    {
        // Seeding invLength with -1 makes the check fail if the call never writes it.
        float invLength = -1.0f;
        Vector3f n = NormalizeByLargestComponent(c.v, &invLength);
        EXPECT_TRUE(CompareApproximately(n, c.expected, 1e-6f)) << n.x << "," << n.y << "," << n.z;
        // The check is done in double because length reaches 5e30.
        EXPECT_NEAR(invLength * c.length, 1.0, 1e-6);
    }

    // Components below 0.00001 count as zero; all of them zero gives (0, 1, 0) and 0.
    float invLength = -1.0f;
    // Both 0.000009 components snap to zero, so the largest component is 0.
    EXPECT_EQ(NormalizeByLargestComponent(Vector3f(0.000009f, -0.000009f, 0), &invLength), Vector3f(0, 1, 0));
    EXPECT_EQ(invLength, 0.0f);
    // The y component snaps to zero, so a = b = 0 and r = 1, and the result is exactly the x axis.
    EXPECT_EQ(NormalizeByLargestComponent(Vector3f(5, 0.000009f, 0), &invLength), Vector3f(1, 0, 0));
}

TEST(GammaToLinearSpace, PiecewiseCurve)
{
    struct Case
    {
        float in, expected;
    };
    // 0.04045 expects the linear segment (in / 12.92), 0.5 expects the power segment, and 2.0
    // shows that inputs above 1 are not clamped.
    const Case cases[] = {
        {0.0f, 0.0f}, {0.04045f, 0.04045f / 12.92f}, {0.5f, std::pow((0.5f + 0.055f) / 1.055f, 2.4f)},
        {1.0f, 1.0f}, {2.0f, std::pow(2.0f, 2.4f)},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(GammaToLinearSpace(c.in), c.expected) << c.in;

    // The colour overload leaves alpha untouched, which is why the check is exact, while 0.5 in
    // red is converted.
    ColorRGBAf linear = GammaToLinearSpace(ColorRGBAf(0.5f, 1.0f, 0.0f, 0.5f));
    EXPECT_EQ(linear.a, 0.5f);
    EXPECT_FLOAT_EQ(linear.g, 1.0f);
    for (float c : {0.01f, 0.2f, 0.5f, 0.9f})
        EXPECT_NEAR(LinearToGammaSpace(GammaToLinearSpace(c)), c, 1e-4f);
}

TEST(ColorRGBA32, ConversionFromFloatRoundsAndClamps)
{
    // -1 clamps to 0, 2 to 255, and NaN ends up 0. 0.5 * 255 = 127.5 rounds up to 128.
    ColorRGBA32 c(ColorRGBAf(-1.0f, 0.5f, 2.0f, std::nanf("")));
    EXPECT_EQ(c, ColorRGBA32(0, 128, 255, 0));
    // 0.498 * 255 = 126.99 rounds to 127. 0.002 * 255 = 0.51 rounds to 1.
    EXPECT_EQ(ColorRGBA32(ColorRGBAf(1.0f / 255.0f, 0.498f, 0.002f, 1.0f)), ColorRGBA32(1, 127, 1, 255));
    ColorRGBAf back = ColorRGBA32(255, 0, 51, 255);
    EXPECT_TRUE(CompareApproximately(back, ColorRGBAf(1.0f, 0.0f, 0.2f, 1.0f)));
}

namespace
{
// The test installs StoredColorSpace as the query and changes this value between calls, so the
// query's answer follows it.
int s_StoredColorSpace = kLinearColorSpace;
int StoredColorSpace()
{
    return s_StoredColorSpace;
}
} // namespace

// With no query installed, the result is -1 even when linear is supported. If linear is
// unsupported, the result is forced to gamma; otherwise it is the stored setting. The last two
// calls clear the query and the flag for later tests.
TEST(GetActiveColorSpace, NeedsPlayerSettingsAndLinearSupport)
{
    SetPlayerSettingsColorSpaceQuery(nullptr);
    SetLinearColorSpaceSupported(true);
    EXPECT_EQ(GetActiveColorSpace(), -1);

    SetPlayerSettingsColorSpaceQuery(StoredColorSpace);
    SetLinearColorSpaceSupported(false);
    EXPECT_EQ(GetActiveColorSpace(), kGammaColorSpace);
    SetLinearColorSpaceSupported(true);
    EXPECT_EQ(GetActiveColorSpace(), kLinearColorSpace);
    s_StoredColorSpace = kGammaColorSpace;
    EXPECT_EQ(GetActiveColorSpace(), kGammaColorSpace);

    SetPlayerSettingsColorSpaceQuery(nullptr);
    SetLinearColorSpaceSupported(false);
}

// Rect (x, y, width, height): the maxima are 1 + 3 and 2 + 4. Contains includes the min edge but
// not the max edge. The overlap with (3, 5, 10, 10) spans x 3..4 and y 5..6.
TEST(Rectf, EdgesAndIntersection)
{
    Rectf r(1, 2, 3, 4);
    EXPECT_EQ(r.GetXMax(), 4.0f);
    EXPECT_EQ(r.GetYMax(), 6.0f);
    EXPECT_TRUE(r.Contains(1, 2));
    EXPECT_FALSE(r.Contains(4, 2));
    EXPECT_EQ(Intersection(r, Rectf(3, 5, 10, 10)), Rectf(3, 5, 1, 1));
    EXPECT_TRUE(Intersection(r, Rectf(10, 10, 1, 1)).IsEmpty());
}
