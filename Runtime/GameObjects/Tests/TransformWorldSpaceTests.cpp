// Transform world space checked against an independent computation (GLM), the matrix cache and its deep-chain
// rebuild, combined scale classes, and the edge cases of the world-space reads and writes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#define GLM_FORCE_CTOR_INIT
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Runtime/GameObjects/Tests/SceneTestSupport.h"

namespace
{
glm::quat ToGlm(const Quaternionf& q)
{
    return glm::quat(q.w, q.x, q.y, q.z);
}
glm::vec3 ToGlm(const Vector3f& v)
{
    return glm::vec3(v.x, v.y, v.z);
}
// Builds T * R * S from the local fields alone, so a point is scaled first, then rotated, then
// moved, and no cached matrix of the transform is involved.
glm::mat4 LocalGlm(const Transform& t)
{
    return glm::translate(glm::mat4(1.0f), ToGlm(t.GetLocalPosition())) * glm::mat4_cast(ToGlm(t.GetLocalRotation())) *
           glm::scale(glm::mat4(1.0f), ToGlm(t.GetLocalScale()));
}
// Each ancestor's local matrix is multiplied on the left while walking up, giving root * ... *
// parent * local, which serves as the reference that the cache is checked against.
glm::mat4 WorldGlm(const Transform& t)
{
    glm::mat4 m = LocalGlm(t);
    for (const Transform* a = t.GetParent(); a != nullptr; a = a->GetParent())
        m = LocalGlm(*a) * m;
    return m;
}
// Composes only the local rotations up the chain and ignores every scale, which is the rotation
// that GetRotation is expected to report even under negative or non-uniform parent scale.
glm::quat WorldRotationGlm(const Transform& t)
{
    glm::quat q = ToGlm(t.GetLocalRotation());
    for (const Transform* a = t.GetParent(); a != nullptr; a = a->GetParent())
        q = ToGlm(a->GetLocalRotation()) * q;
    return q;
}

::testing::AssertionResult MatrixNear(const Matrix4x4f& ours, const glm::mat4& reference, float tolerance)
{
    // glm matrices are indexed [column][row], while Get takes (row, column), so the loops read the
    // same element from both sides.
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 4; ++r)
        {
            const float expected = reference[c][r];
            // The tolerance is absolute below magnitude 1 and relative above it: for an expected
            // value of 10 and tolerance 1e-4, a difference of up to 1e-3 passes.
            if (std::fabs(ours.Get(r, c) - expected) > tolerance * std::max(1.0f, std::fabs(expected)))
                return ::testing::AssertionFailure()
                       << "element (" << r << ", " << c << "): " << ours.Get(r, c) << " vs " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}
::testing::AssertionResult VectorNear(const Vector3f& ours, const glm::vec3& reference, float tolerance)
{
    for (int i = 0; i < 3; ++i)
    {
        // Uses the same absolute-or-relative tolerance as MatrixNear, one component at a time.
        if (std::fabs(ours[i] - reference[i]) > tolerance * std::max(1.0f, std::fabs(reference[i])))
            return ::testing::AssertionFailure() << "component " << i << ": " << ours[i] << " vs " << reference[i];
    }
    return ::testing::AssertionSuccess();
}

// Adds a seeded random hierarchy builder to the scene fixture so that tests can cover arbitrary
// trees reproducibly.
class TransformWorldSpaceTest : public SceneTest
{
  protected:
    // A random hierarchy: each new transform hangs below a random earlier one (or is a root).
    std::vector<Transform*> MakeRandomHierarchy(int count, unsigned seed, bool negativeScales)
    {
        // A fixed seed gives the same tree, poses and scales on every run.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_real_distribution<float> scale(0.5f, 2.0f);
        std::vector<Transform*> all;
        for (int i = 0; i < count; ++i)
        {
            // Node 0 is always a root, and the short-circuit stops all.size() from being zero in
            // the modulo. Later nodes become roots one time in five; otherwise they hang below a
            // random earlier node, so parents always exist before their children.
            Transform* parent = (i == 0 || random() % 5 == 0) ? nullptr : all[random() % all.size()];
            Transform* t = MakeTransform("Node", parent);
            // Each position component falls in [-4, 4].
            t->SetLocalPosition(Vector3f(unit(random), unit(random), unit(random)) * 4.0f);
            // The random axis is normalized with the y axis as the fallback argument, and the
            // angle falls in [-3, 3] radians.
            t->SetLocalRotation(AxisAngleToQuaternion(
                NormalizeSafe(Vector3f(unit(random), unit(random), unit(random)), Vector3f::yAxis), unit(random) * 3));
            Vector3f s(scale(random), scale(random), scale(random));
            // One node in three gets equal scale on all axes, so both uniform and non-uniform
            // scale classes appear in the tree.
            if (random() % 3 == 0)
                s = Vector3f(s.x, s.x, s.x);
            // Flipping a single axis makes the determinant negative, so the odd-negative scale
            // class is exercised as well.
            if (negativeScales && random() % 4 == 0)
                s.y = -s.y;
            t->SetLocalScale(s);
            all.push_back(t);
        }
        return all;
    }
};
} // namespace

TEST_F(TransformWorldSpaceTest, WorldStateMatchesAnIndependentComputation)
{
    // 60 nodes with negative scales allowed, checked against the glm reference built from local
    // state alone.
    const std::vector<Transform*> all = MakeRandomHierarchy(60, 1234, true);
    const Vector3f point(0.3f, -1.2f, 2.5f);
    const Vector3f direction = Normalize(Vector3f(1, 2, -0.5f));
    int deepest = 0;
    for (Transform* t : all)
    {
        // The deepest level seen is checked at the end, so the test fails if the random tree stays
        // too shallow to exercise long chains.
        deepest = std::max(deepest, t->GetDepth());
        const glm::mat4 world = WorldGlm(*t);
        const glm::quat rotation = WorldRotationGlm(*t);
        EXPECT_TRUE(MatrixNear(t->GetLocalToWorldMatrix(), world, 1e-4f));
        // The inverse gets a looser tolerance because inverting amplifies rounding error, most of
        // all on nodes with small scales.
        EXPECT_TRUE(MatrixNear(t->GetWorldToLocalMatrix(), glm::inverse(world), 1e-3f));
        // Column 3 of the reference matrix is the world translation.
        EXPECT_TRUE(VectorNear(t->GetPosition(), glm::vec3(world[3]), 1e-4f));
        EXPECT_TRUE(
            CompareApproximately(t->GetRotation(), Quaternionf(rotation.x, rotation.y, rotation.z, rotation.w), 1e-4f));
        EXPECT_TRUE(VectorNear(t->TransformPoint(point), glm::vec3(world * glm::vec4(ToGlm(point), 1.0f)), 1e-4f));
        // Round trip through the forward and inverse point transforms must give back the original
        // point.
        EXPECT_TRUE(VectorNear(t->InverseTransformPoint(t->TransformPoint(point)), ToGlm(point), 1e-3f));
        // Directions are only rotated, so the reference uses the scale-free world rotation.
        EXPECT_TRUE(VectorNear(t->TransformDirection(direction), rotation * ToGlm(direction), 1e-4f));
        EXPECT_TRUE(
            VectorNear(t->InverseTransformDirection(t->TransformDirection(direction)), ToGlm(direction), 1e-4f));
        // Lossy scale: the diagonal of R^-1 * (world rotation-and-scale).
        const glm::mat3 scaleAndShear = glm::mat3_cast(glm::inverse(rotation)) * glm::mat3(world);
        EXPECT_TRUE(VectorNear(t->GetWorldScaleLossy(),
                               glm::vec3(scaleAndShear[0][0], scaleAndShear[1][1], scaleAndShear[2][2]), 1e-4f));

        // The renderer's split: world = TR(world pose) * scale part, whichever way the class chose.
        Matrix4x4f drawMatrix, scaleMatrix;
        float uniformScale = 0;
        // Returns the combined scale class and fills the pose matrix and the scale matrix that the
        // renderer would use.
        const int scaleClass = t->CalculateTransformMatrixWithScale(drawMatrix, scaleMatrix, uniformScale);
        Matrix4x4f uniform;
        uniform.SetScale(Vector3f(uniformScale, uniformScale, uniformScale));
        // Only a non-uniform class needs the separate scale matrix multiplied back in; in every
        // other class the draw matrix alone must already equal the world matrix.
        const Matrix4x4f rebuilt = (scaleClass & kScaleNonUniform) ? drawMatrix * scaleMatrix : drawMatrix;
        EXPECT_TRUE(MatrixNear(rebuilt, world, 1e-4f));
        // The standalone class computation must agree with the class returned together with the
        // matrices.
        EXPECT_EQ(t->CalculateCombinedScaleClass(), scaleClass);
        Matrix4x4f worldScaleMatrix;
        t->GetWorldScaleMatrix(worldScaleMatrix);
        // The scale-free world matrix times the world scale matrix must rebuild the full world
        // matrix.
        EXPECT_TRUE(MatrixNear(t->GetLocalToWorldMatrixNoScale() * worldScaleMatrix, world, 1e-4f));
    }
    EXPECT_GE(deepest, 4);
}

TEST_F(TransformWorldSpaceTest, CacheFollowsEveryChangeUpTheChain)
{
    // Negative scales are off here, so every mismatch comes from a stale cache and not from sign
    // handling.
    const std::vector<Transform*> all = MakeRandomHierarchy(30, 99, false);
    // Every cache is filled first, so the checks below test invalidation and not a first
    // computation.
    for (Transform* t : all)
        t->GetLocalToWorldMatrix();
    struct Step
    {
        // A plain function pointer works because the lambdas below capture nothing.
        void (*change)(Transform*);
    };
    const Step steps[] = {
        {[](Transform* t) { t->SetLocalPosition(Vector3f(1, 2, 3)); }},
        {[](Transform* t) { t->SetRotation(AxisAngleToQuaternion(Vector3f::xAxis, 0.3f)); }},
        {[](Transform* t) { t->SetLocalScale(Vector3f(1, 3, 1)); }},
        {[](Transform* t) { t->RotateAround(Vector3f(0, 1, 1), 0.5f); }},
        {[](Transform* t) { t->SetParent(nullptr); }},
    };
    for (const Step& step : steps)
    {
        // all[1] is either a root or a child of all[0], since only node 0 exists when it is
        // created. Each step changes it in a different way, and the last step detaches it.
        step.change(all[1]);
        // Every node is checked, not just the descendants of all[1], so unrelated branches must
        // also stay correct.
        for (Transform* t : all)
            EXPECT_TRUE(MatrixNear(t->GetLocalToWorldMatrix(), WorldGlm(*t), 1e-4f));
    }
}

TEST_F(TransformWorldSpaceTest, DeepChainRebuildUsesTheIterativeRoutineBeyondThirtyOneTransforms)
{
    std::vector<Transform*> chain;
    for (int i = 0; i < 40; ++i)
    {
        Transform* t = MakeTransform("Link", chain.empty() ? nullptr : chain.back());
        // The varying position, growing rotation and occasional scale make each link's local
        // matrix differ from the others.
        t->SetLocalPosition(Vector3f(0.5f, float(i % 3), 0));
        t->SetLocalRotation(AxisAngleToQuaternion(Vector3f::zAxis, 0.05f * float(i)));
        t->SetLocalScale(i % 7 == 0 ? Vector3f(1.1f, 1.1f, 1.1f) : Vector3f::one);
        chain.push_back(t);
    }
    // Every link is the child of the one before, so invalidating the front clears all 40 caches.
    chain.front()->InvalidateHierarchy();
    for (Transform* t : chain)
        ASSERT_FALSE(t->IsMatrixCacheValid());

    // Reading the deepest link triggers the rebuild of the whole uncached chain above it.
    const Matrix4x4f deepest = chain.back()->GetLocalToWorldMatrix();
    EXPECT_TRUE(MatrixNear(deepest, WorldGlm(*chain.back()), 1e-4f));
    // The deepest 31 and the one the iterative routine produced are cached; the 8 above it are not.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(i >= 8, chain[size_t(i)]->IsMatrixCacheValid()) << "link " << i;
    // Links 9 to 39 are the deepest 31, and link 8 comes from the iterative routine, so 32 links
    // must hold correct cached matrices.
    for (int i = 8; i < 40; ++i)
    {
        Matrix4x4f cached;
        chain[size_t(i)]->CalculateLocalToWorldMatrix(cached);
        EXPECT_TRUE(MatrixNear(cached, WorldGlm(*chain[size_t(i)]), 1e-4f)) << "link " << i;
    }
    // A change high up invalidates all below it.
    chain[10]->SetLocalPosition(Vector3f(2, 0, 0));
    // Invalidation only travels downward, so link 9, the parent of the changed link, keeps its
    // cache.
    EXPECT_TRUE(chain[9]->IsMatrixCacheValid());
    EXPECT_FALSE(chain[10]->IsMatrixCacheValid());
    EXPECT_FALSE(chain.back()->IsMatrixCacheValid());
    // Reading after the change must rebuild from link 10 down and match the reference again.
    EXPECT_TRUE(MatrixNear(chain.back()->GetLocalToWorldMatrix(), WorldGlm(*chain.back()), 1e-4f));
}

TEST_F(TransformWorldSpaceTest, CombinedScaleClass)
{
    struct Row
    {
        Vector3f parent;
        Vector3f child;
        int combined;
    };
    // Signs combine across levels. Parent (-1, 1, 1) with child (1, -1, 1) has two negatives that
    // cancel, so the result is non-uniform but not odd-negative. With (-2, -2, -2), a uniform
    // negative scale counts as non-uniform with an odd negative.
    const Row rows[] = {
        {{2, 2, 2}, {1, 1, 1}, kScaleUniform},
        {{-1, 1, 1}, {1, -1, 1}, kScaleNonUniform},
        {{-1, 1, 1}, {1, 1, 1}, kScaleNonUniform | kScaleOddNegative},
        {{2, 2, 2}, {1, 2, 1}, kScaleNonUniform},
        {{1, 1, 1}, {1, 1, 1}, kScaleNone},
        {{-2, -2, -2}, {3, 3, 3}, kScaleNonUniform | kScaleOddNegative},
    };
    Transform* parent = MakeTransform("Parent");
    Transform* child = MakeTransform("Child", parent);
    for (const Row& row : rows)
    {
        parent->SetLocalScale(row.parent);
        child->SetLocalScale(row.child);
        Matrix4x4f m;
        // The return value of the matrix computation is the combined class of the whole chain, not
        // the child's local class.
        EXPECT_EQ(row.combined, child->CalculateLocalToWorldMatrix(m));
        Vector3f p;
        Quaternionf q;
        // The pose query must report the same combined class.
        EXPECT_EQ(row.combined, child->GetPositionAndRotationWithScaleClass(p, q));
    }
}

TEST_F(TransformWorldSpaceTest, ZeroScaleAxisGivesZerosInsteadOfInfinities)
{
    Transform* parent = MakeTransform("Parent");
    parent->SetLocalPosition(Vector3f(1, 2, 3));
    Transform* t = MakeTransform("Flat", parent);
    // A zero x scale makes the world matrix singular.
    t->SetLocalScale(Vector3f(0, 1, 1));
    const Matrix4x4f worldToLocal = t->GetWorldToLocalMatrix();
    // Instead of infinities, the inverse has an all-zero row 0, so the collapsed axis maps
    // everything to 0.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(0.0f, worldToLocal.Get(0, c));
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(worldToLocal.m_Data[i]));
    const Vector3f local = t->InverseTransformPoint(Vector3f(5, 5, 5));
    EXPECT_EQ(0.0f, local.x);
    // The child kept its world origin when attached: its local position is (-1, -2, -3).
    EXPECT_TRUE(CompareApproximately(local, Vector3f(0, 5, 5), 1e-5f));
}

TEST_F(TransformWorldSpaceTest, RotationWritesNormalizeOrNot)
{
    Transform* parent = MakeTransform("Parent");
    parent->SetLocalRotation(AxisAngleToQuaternion(Vector3f::yAxis, 1.0f));
    Transform* t = MakeTransform("Child", parent);
    // A zero quaternion cannot be normalized, so both the world and local writes are expected to
    // leave the identity.
    t->SetRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(Quaternionf::identity, t->GetLocalRotation());
    t->SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(Quaternionf::identity, t->GetLocalRotation());

    // As computed: conj(parent) * given, length kept.
    const Quaternionf given(0, 0, 0, 2);
    t->SetRotationUnnormalized(given);
    const Quaternionf expected = Conjugate(parent->GetRotation()) * given;
    EXPECT_TRUE(CompareApproximately(expected, t->GetLocalRotation(), 1e-6f));
    // The unnormalized write keeps length 2 in the stored local rotation.
    EXPECT_NEAR(2.0f, Magnitude(t->GetLocalRotation()), 1e-5f);
}

TEST_F(TransformWorldSpaceTest, ZeroAxisRotationChangesNothingAndSendsNothing)
{
    Transform* t = MakeTransform("Still");
    // The recording component puts any change message into SceneLog, so an empty log means nothing
    // was sent.
    AddComponent<RecordingComponent>(t->GetGameObject());
    t->SetLocalRotation(AxisAngleToQuaternion(Vector3f::xAxis, 0.4f));
    const Quaternionf before = t->GetLocalRotation();
    SceneLog().clear();
    // A zero axis must leave the rotation untouched and send no message.
    t->RotateAround(Vector3f::zero, 1.0f);
    // A very short axis is treated the same way as a zero axis.
    t->RotateAroundLocal(Vector3f(0.001f, 0, 0), 1.0f);
    EXPECT_EQ(before, t->GetLocalRotation());
    EXPECT_TRUE(SceneLog().empty());

    // A real turn: local axis turns on the left, world axis (taken into the own frame) on the right.
    t->RotateAroundLocal(Vector3f(0, 0, 2), 0.5f);
    // The axis of length 2 still gives a 0.5-radian turn about z. Because t is a root, its world
    // and local frames coincide, so both turns below are expected as left products.
    EXPECT_TRUE(
        CompareApproximately(AxisAngleToQuaternion(Vector3f::zAxis, 0.5f) * before, t->GetLocalRotation(), 1e-5f));
    const Quaternionf mid = t->GetLocalRotation();
    t->RotateAround(Vector3f::yAxis, 0.25f);
    EXPECT_TRUE(
        CompareApproximately(AxisAngleToQuaternion(Vector3f::yAxis, 0.25f) * mid, t->GetLocalRotation(), 1e-5f));
}

TEST_F(TransformWorldSpaceTest, SilentWritesLeaveTheCacheUntilInvalidated)
{
    Transform* parent = MakeTransform("Parent");
    parent->SetLocalScale(Vector3f(2, 2, 2));
    Transform* t = MakeTransform("Body", parent);
    AddComponent<RecordingComponent>(t->GetGameObject());
    const Matrix4x4f before = t->GetLocalToWorldMatrix();
    t->SetHasChanged(false);
    SceneLog().clear();

    t->SetPositionSilently(Vector3f(4, 0, 0));
    t->SetRotationSilently(AxisAngleToQuaternion(Vector3f::yAxis, 0.5f));
    t->SetPositionAndRotationSilently(Vector3f(6, 0, 0), AxisAngleToQuaternion(Vector3f::yAxis, 0.5f));
    // Silent writes leave the cached matrix as it was, so the old world matrix is still returned.
    EXPECT_EQ(before, t->GetLocalToWorldMatrix());
    EXPECT_FALSE(t->GetHasChanged());
    EXPECT_TRUE(SceneLog().empty());
    // The local state did change: the world x of 6 divided by the parent scale of 2 gives a local
    // x of 3.
    EXPECT_TRUE(CompareApproximately(Vector3f(3, 0, 0), t->GetLocalPosition(), 1e-6f));

    // Only an explicit invalidation makes the world read reflect the silent writes.
    t->InvalidateHierarchy();
    EXPECT_TRUE(VectorNear(t->GetLocalToWorldMatrix().GetPosition(), glm::vec3(6, 0, 0), 1e-6f));
    // Invalidation changes flags only and sends no message.
    EXPECT_TRUE(SceneLog().empty());
}

TEST_F(TransformWorldSpaceTest, WorldWritesLandWhereAsked)
{
    Transform* parent = MakeTransform("Parent");
    parent->SetLocalPosition(Vector3f(1, -2, 0.5f));
    parent->SetLocalRotation(AxisAngleToQuaternion(Normalize(Vector3f(1, 1, 1)), 1.1f));
    // A non-uniform parent scale together with a rotation makes the world-to-local conversion
    // non-trivial.
    parent->SetLocalScale(Vector3f(2, 0.5f, 3));
    Transform* t = MakeTransform("Child", parent);
    const Vector3f target(4, 5, 6);
    const Quaternionf rotation = AxisAngleToQuaternion(Vector3f::xAxis, 0.8f);

    t->SetPosition(target);
    EXPECT_TRUE(CompareApproximately(target, t->GetPosition(), 1e-4f));
    t->SetPositionAndRotation(Vector3f(-1, 0, 2), rotation);
    EXPECT_TRUE(CompareApproximately(Vector3f(-1, 0, 2), t->GetPosition(), 1e-4f));
    EXPECT_TRUE(CompareApproximately(rotation, t->GetRotation(), 1e-5f));
    // The rotation is scaled to length 3, and the world rotation read back is still the unit
    // rotation.
    t->SetPositionAndRotationFromSimulation(target, rotation * 3.0f);
    EXPECT_TRUE(CompareApproximately(rotation, t->GetRotation(), 1e-5f));

    const Vector3f localPoint(0.5f, 0.5f, -1);
    // Moves t so that its local point lands on the world target, and leaves its rotation
    // unchanged.
    t->MoveSoLocalPointIsAt(target, localPoint);
    EXPECT_TRUE(CompareApproximately(target, t->TransformPoint(localPoint), 1e-4f));

    // Euler angles round trip.
    t->SetLocalEulerAngles(Vector3f(90, 0, 0));
    EXPECT_TRUE(CompareApproximately(Vector3f(90, 0, 0), t->GetLocalEulerAngles(), 1e-3f));
    t->SetLocalEulerAngles(Vector3f(10, 20, 30));
    EXPECT_TRUE(CompareApproximately(Vector3f(10, 20, 30), t->GetLocalEulerAngles(), 1e-3f));
}
