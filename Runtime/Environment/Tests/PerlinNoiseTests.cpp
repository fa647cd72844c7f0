// Perlin noise: the permutation table terrain expects, and the 2D reduction against the 3D reference method.
#include "Runtime/Environment/PerlinNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The reference 3D improved noise, in double precision, with its 512-entry table.
double ReferenceNoise3D(double x, double y, double z)
{
    const unsigned char* perm = PerlinNoise::GetPermutation();
    // Taking the index modulo 256 reads the 256-entry table as if doubled to 512; indices here
    // reach at most 511.
    auto p = [perm](int i) { return int(perm[i % 256]); };
    // The 6t^5 - 15t^4 + 10t^3 fade curve, which has zero first and second derivatives at t = 0
    // and t = 1.
    auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    auto lerp = [](double t, double a, double b) { return a + t * (b - a); };
    auto grad = [](int hash, double gx, double gy, double gz) {
        // The low four bits pick which two offsets form the gradient dot product (u, v) and,
        // through bits 0 and 1, their signs.
        int h = hash & 15;
        double u = h < 8 ? gx : gy;
        double v = h < 4 ? gy : (h == 12 || h == 14 ? gx : gz);
        return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
    };
    // Lattice coordinates wrap at 256, so the pattern repeats every 256 units; the coordinates
    // then keep only their fractional part in [0, 1).
    int X = int(std::floor(x)) & 255, Y = int(std::floor(y)) & 255, Z = int(std::floor(z)) & 255;
    x -= std::floor(x);
    y -= std::floor(y);
    z -= std::floor(z);
    double u = fade(x), v = fade(y), w = fade(z);
    int A = p(X) + Y, AA = p(A) + Z, AB = p(A + 1) + Z;
    int B = p(X + 1) + Y, BA = p(B) + Z, BB = p(B + 1) + Z;
    return lerp(w,
                lerp(v, lerp(u, grad(p(AA), x, y, z), grad(p(BA), x - 1, y, z)),
                     lerp(u, grad(p(AB), x, y - 1, z), grad(p(BB), x - 1, y - 1, z))),
                lerp(v, lerp(u, grad(p(AA + 1), x, y, z - 1), grad(p(BA + 1), x - 1, y, z - 1)),
                     lerp(u, grad(p(AB + 1), x, y - 1, z - 1), grad(p(BB + 1), x - 1, y - 1, z - 1))));
}
} // namespace

TEST(PerlinNoise, PermutationIsTheReferenceTable)
{
    const unsigned char* perm = PerlinNoise::GetPermutation();
    // Sorting and matching 0..255 proves every value appears exactly once.
    std::vector<int> sorted(perm, perm + 256);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(sorted[i], i) << "not a permutation of 0..255";
    // Fixed values at the start and end of the table pin it to the one terrain expects, not just
    // any permutation.
    const int head[] = {151, 160, 137, 91, 90, 15, 131, 13};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(perm[i], head[i]);
    EXPECT_EQ(perm[254], 156);
    EXPECT_EQ(perm[255], 180);
}

TEST(PerlinNoise, MatchesTheThreeDimensionalMethodAtZeroDepth)
{
    for (int i = 0; i < 400; ++i)
    {
        const float x = 0.173f * float(i) + 0.05f;
        const float y = 0.291f * float(i % 37) + 0.4f;
        // Samples x up to about 69 and y up to about 10.9; the tolerance covers the gap between
        // float and double arithmetic.
        ASSERT_NEAR(PerlinNoise::Noise2D(x, y), ReferenceNoise3D(x, y, 0.0), 1e-5) << x << ", " << y;
    }
    // Far out the lattice wraps every 256 units.
    EXPECT_NEAR(PerlinNoise::Noise2D(1000.25f, 3.5f), ReferenceNoise3D(1000.25, 3.5, 0.0), 1e-4);
}

TEST(PerlinNoise, ZeroOnTheLatticeMirroredAtTheAxesAndBounded)
{
    for (int x = -3; x <= 300; x += 7)
        EXPECT_EQ(PerlinNoise::Noise2D(float(x), float(x / 2)), 0.0f) << x;
    float lo = 0.0f, hi = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        const float x = 0.0371f * float(i), y = 0.0913f * float(i % 211);
        const float n = PerlinNoise::Noise2D(x, y);
        // Exact equality: mirroring must reproduce the same float, not just a close one.
        EXPECT_EQ(PerlinNoise::Noise2D(-x, y), n);
        EXPECT_EQ(PerlinNoise::Noise2D(x, -y), n);
        lo = std::min(lo, n);
        hi = std::max(hi, n);
    }
    // lo and hi start at 0, so the bounds check also covers the spread of values found.
    EXPECT_GE(lo, -1.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_LT(lo, -0.3f); // it does vary
    EXPECT_GT(hi, 0.3f);
    // NaN and infinite inputs both yield exactly 0.
    EXPECT_EQ(PerlinNoise::Noise2D(std::nanf(""), 1.5f), 0.0f);
    EXPECT_EQ(PerlinNoise::Noise2D(INFINITY, 1.5f), 0.0f);
}
