// Vertex welding: agreement with a brute-force weld on random meshes, the quad case and refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/GameObjects/WeldVertices.h"

namespace
{
struct Weld
{
    // True when at least one vertex was merged; the weld reports no change otherwise.
    bool changed = false;
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> triangles;
    // One entry per input vertex, holding the index of the kept vertex it maps to.
    std::vector<uint16_t> remap;
};

// Exact float comparison, so -0 equals +0 and a NaN component never matches, not even itself.
bool SamePosition(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The weld by its definition: each vertex maps to the first earlier kept vertex at an equal position.
Weld BruteForceWeld(const std::vector<Vector3f>& vertices, const std::vector<uint16_t>& triangles)
{
    // Quadratic search, fine for the sizes tested, and independent of how WeldVertices finds its
    // matches.
    Weld out;
    for (const Vector3f& v : vertices)
    {
        size_t k = 0;
        while (k < out.vertices.size() && !SamePosition(out.vertices[k], v))
            ++k;
        // No earlier kept vertex matched, so this one is kept and its new index is the old size.
        if (k == out.vertices.size())
            out.vertices.push_back(v);
        out.remap.push_back(uint16_t(k));
    }
    out.changed = out.vertices.size() < vertices.size();
    for (uint16_t i : triangles)
        out.triangles.push_back(out.changed ? out.remap[i] : i);
    if (!out.changed)
        out.vertices = vertices;
    return out;
}

// The remap is filled with the given contents beforehand, so refused input can be shown to leave
// it untouched.
Weld RunWeld(const std::vector<Vector3f>& vertices, const std::vector<uint16_t>& triangles,
             std::vector<uint16_t> remapBefore = {})
{
    dynamic_array<Vector3f> v;
    v.assign(vertices.begin(), vertices.end());
    dynamic_array<uint16_t> t;
    t.assign(triangles.begin(), triangles.end());
    dynamic_array<uint16_t> r;
    r.assign(remapBefore.begin(), remapBefore.end());
    Weld out;
    // The return value reports whether anything was welded; vertices, triangles and remap are read
    // back from the arrays WeldVertices was given.
    out.changed = WeldVertices(v, t, r);
    out.vertices.assign(v.begin(), v.end());
    out.triangles.assign(t.begin(), t.end());
    out.remap.assign(r.begin(), r.end());
    return out;
}

// Bitwise, so that NaN positions compare as themselves.
void ExpectSameVertices(const std::vector<Vector3f>& expected, const std::vector<Vector3f>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    // memcmp compares bit patterns, so vertex order and signed zeros must also match exactly.
    EXPECT_EQ(0, std::memcmp(expected.data(), actual.data(), expected.size() * sizeof(Vector3f)));
}

struct RandomMeshCase
{
    unsigned seed;
    int vertexCount;
    int distinctValues; // per component; few values give many duplicates
};

// With few distinct values the pool's first entries dominate. Case {1, 3, 2} draws only +0 and -0,
// so all three vertices are equal and weld to one.
const RandomMeshCase kRandomMeshCases[] = {
    {1, 3, 2},    {2, 6, 2},     {3, 17, 3},    {4, 64, 4},    {5, 100, 1000}, {6, 257, 5},
    {7, 1000, 6}, {8, 1000, 50}, {9, 4096, 12}, {10, 5000, 3}, {11, 9999, 30}, {12, 1, 1},
};

std::vector<Vector3f> RandomVertices(std::mt19937& random, int count, int distinctValues)
{
    // Signed zeros and NaN are among the values: -0 equals +0, NaN equals nothing.
    std::vector<float> pool = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f, -1.0f};
    // Values past the first five are spread out, for example index 5 gives 5 * 0.37 - 3 = -1.15.
    while (int(pool.size()) < distinctValues)
        pool.push_back(float(int(pool.size())) * 0.37f - 3.0f);
    // Only the first distinctValues pool entries can be drawn.
    std::uniform_int_distribution<int> pick(0, distinctValues - 1);
    std::vector<Vector3f> vertices;
    for (int i = 0; i < count; ++i)
        vertices.emplace_back(pool[size_t(pick(random))], pool[size_t(pick(random))], pool[size_t(pick(random))]);
    return vertices;
}
} // namespace

TEST(WeldVertices, AgreesWithBruteForceOnRandomMeshes)
{
    for (const RandomMeshCase& c : kRandomMeshCases)
    {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        std::mt19937 random(c.seed);
        const std::vector<Vector3f> vertices = RandomVertices(random, c.vertexCount, c.distinctValues);
        std::uniform_int_distribution<int> index(0, c.vertexCount - 1);
        std::vector<uint16_t> triangles;
        // Three indices per vertex, all in range, so the input is never refused.
        for (int i = 0; i < c.vertexCount * 3; ++i)
            triangles.push_back(uint16_t(index(random)));

        const Weld expected = BruteForceWeld(vertices, triangles);
        const Weld actual = RunWeld(vertices, triangles);
        EXPECT_EQ(expected.changed, actual.changed);
        EXPECT_EQ(expected.remap, actual.remap);
        EXPECT_EQ(expected.triangles, actual.triangles);
        ExpectSameVertices(expected.vertices, actual.vertices);
    }
}

TEST(WeldVertices, QuadOfTwoSeparateTrianglesKeepsFourVertices)
{
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0);
    // The shared edge b-c appears twice, so vertices 3 and 4 weld onto 2 and 1.
    const Weld weld = RunWeld({a, b, c, c, b, d}, {0, 1, 2, 3, 4, 5});
    EXPECT_TRUE(weld.changed);
    ExpectSameVertices({a, b, c, d}, weld.vertices);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), weld.triangles);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), weld.remap);
}

TEST(WeldVertices, MeshWithoutDuplicatesIsLeftAlone)
{
    const std::vector<Vector3f> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const std::vector<uint16_t> triangles = {2, 1, 0, 1, 2, 3};
    const Weld weld = RunWeld(vertices, triangles);
    EXPECT_FALSE(weld.changed);
    ExpectSameVertices(vertices, weld.vertices);
    EXPECT_EQ(triangles, weld.triangles);
    // The remap is filled with the identity even when nothing changed.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3}), weld.remap);
}

TEST(WeldVertices, LargestRemappableMeshIsWelded)
{
    // 65536 vertices: every remap entry still fits 16 bits. Pairs of equal positions halve the count.
    std::vector<Vector3f> vertices;
    // Vertices 2k and 2k+1 are equal, so 65536 inputs keep 32768 vertices.
    for (int i = 0; i < 65536; ++i)
        vertices.emplace_back(float(i / 2), 0.5f, -float(i / 2));
    // Index 65535 maps to 65535 / 2 = 32767, and indices 0 and 1 both map to 0.
    const Weld weld = RunWeld(vertices, {65535, 0, 1});
    EXPECT_TRUE(weld.changed);
    EXPECT_EQ(32768u, weld.vertices.size());
    EXPECT_EQ((std::vector<uint16_t>{32767, 0, 0}), weld.triangles);
}

TEST(WeldVertices, InputThatCannotBeWeldedIsRefusedUnchanged)
{
    const Vector3f p(1, 2, 3);
    struct Case
    {
        const char* what;
        std::vector<Vector3f> vertices;
        std::vector<uint16_t> triangles;
    };
    // Each case breaks one precondition: an index equal to or past the vertex count, more vertices
    // than a 16-bit remap can hold, or an empty mesh.
    const std::vector<Case> cases = {
        {"index equal to the vertex count", {p, p, p}, {0, 1, 3}},
        {"index far past the end", {p, p, p}, {65535, 0, 1}},
        {"more vertices than a 16-bit remap can name", std::vector<Vector3f>(65537, p), {0, 1, 2}},
        {"no vertices", {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The sentinel remap must come back unchanged, showing that refusal writes nothing.
        const std::vector<uint16_t> remapBefore = {7, 7};
        const Weld weld = RunWeld(c.vertices, c.triangles, remapBefore);
        EXPECT_FALSE(weld.changed);
        ExpectSameVertices(c.vertices, weld.vertices);
        EXPECT_EQ(c.triangles, weld.triangles);
        EXPECT_EQ(remapBefore, weld.remap);
    }
}
