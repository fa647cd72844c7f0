// Quaternion conversions, Euler angles, interpolation, look and from-to rotations, checked against Eigen and GLM.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <random>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
Eigen::Quaternionf ToEigen(const Quaternionf& q)
{
    // Eigen's constructor takes w first, while Quaternionf keeps w as its fourth component.
    return Eigen::Quaternionf(q.w, q.x, q.y, q.z);
}

// Ry(y) * Rx(x) * Rz(z): z applied first.
Eigen::Quaternionf EigenEuler(const Vector3f& e)
{
    // Each component of e is an angle in radians about the matching axis.
    return Eigen::AngleAxisf(e.y, Eigen::Vector3f::UnitY()) * Eigen::AngleAxisf(e.x, Eigen::Vector3f::UnitX()) *
           Eigen::AngleAxisf(e.z, Eigen::Vector3f::UnitZ());
}

void ExpectSameRotation(const Quaternionf& q, const Eigen::Quaternionf& expected, float tolerance = 1e-5f)
{
    // q and -q are the same rotation, so expected is negated when the 4D dot product is negative.
    // For q = (0, 0, 0, -1) against identity, the dot is -1 and q is compared with (0, 0, 0, -1).
    float sign = q.w * expected.w() + q.x * expected.x() + q.y * expected.y() + q.z * expected.z() < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(q.x, sign * expected.x(), tolerance);
    EXPECT_NEAR(q.y, sign * expected.y(), tolerance);
    EXPECT_NEAR(q.z, sign * expected.z(), tolerance);
    EXPECT_NEAR(q.w, sign * expected.w(), tolerance);
}

void ExpectMatrixNear(const Matrix3x3f& m, const Eigen::Matrix3f& expected, float tolerance)
{
    // Get(r, c) and Eigen's (r, c) both take row first, then column.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.Get(r, c), expected(r, c), tolerance) << r << "," << c;
}

Quaternionf RandomRotation(std::mt19937& rng)
{
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    return Normalize(Quaternionf(dist(rng), dist(rng), dist(rng), dist(rng)));
}
} // namespace

TEST(Quaternionf, ProductAndRotationFollowHamiltonConvention)
{
    std::mt19937 rng(1);
    for (int i = 0; i < 50; ++i)
    {
        Quaternionf a = RandomRotation(rng), b = RandomRotation(rng);
        // Eigen's quaternion product is the Hamilton product, so matching it fixes the convention
        // of operator*.
        ExpectSameRotation(a * b, ToEigen(a) * ToEigen(b));
        Vector3f v(1.0f, -2.0f, 0.5f);
        Eigen::Vector3f expected = ToEigen(a) * Eigen::Vector3f(v.x, v.y, v.z);
        // Eigen's quaternion-times-vector rotates the vector, so RotateVectorByQuat must give the
        // same result.
        Vector3f rotated = RotateVectorByQuat(a, v);
        EXPECT_NEAR(rotated.x, expected.x(), 1e-5f);
        EXPECT_NEAR(rotated.y, expected.y(), 1e-5f);
        EXPECT_NEAR(rotated.z, expected.z(), 1e-5f);
        // q1 * q2 applies q2 first.
        EXPECT_TRUE(
            CompareApproximately(RotateVectorByQuat(a * b, v), RotateVectorByQuat(a, RotateVectorByQuat(b, v)), 1e-4f));
    }
}

TEST(Quaternionf, NormalizeSafeFallsBackToIdentity)
{
    // A zero quaternion and one of length 9e-6 both come back as identity. Length 0.5 is large
    // enough to be normalized, giving w = 1.
    EXPECT_EQ(NormalizeSafe(Quaternionf(0, 0, 0, 0)), Quaternionf::identity);
    EXPECT_EQ(NormalizeSafe(Quaternionf(0, 0, 0, 0.000009f)), Quaternionf::identity);
    Quaternionf q = NormalizeSafe(Quaternionf(0, 0, 0, 0.5f));
    EXPECT_FLOAT_EQ(q.w, 1.0f);
}

TEST(EulerToQuaternion, AppliesZThenXThenY)
{
    std::mt19937 rng(2);
    // Angles up to ±7 radians exceed a full turn, so wrap-around is covered.
    std::uniform_real_distribution<float> angle(-7.0f, 7.0f);
    for (int i = 0; i < 100; ++i)
    {
        Vector3f e(angle(rng), angle(rng), angle(rng));
        ExpectSameRotation(EulerToQuaternion(e), EigenEuler(e));

        Matrix3x3f m;
        EulerToMatrix(e, m);
        // EulerToMatrix follows the same Ry * Rx * Rz order as EulerToQuaternion.
        ExpectMatrixNear(m, EigenEuler(e).toRotationMatrix(), 1e-5f);
    }
}

TEST(QuaternionToMatrix, MatchesEigenAndGlmForBothSizes)
{
    std::mt19937 rng(3);
    for (int i = 0; i < 50; ++i)
    {
        Quaternionf q = RandomRotation(rng);
        Matrix3x3f m3;
        Matrix4x4f m4;
        QuaternionToMatrix3x3(q, m3);
        QuaternionToMatrix4x4(q, m4);
        ExpectMatrixNear(m3, ToEigen(q).toRotationMatrix(), 1e-6f);
        glm::mat4 g = glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z));
        // glm stores columns contiguously like m_Data, so flat indices compare directly.
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(m4.m_Data[k], (&g[0][0])[k], 1e-6f);
        EXPECT_EQ(m4.GetRow(3), Vector4f(0, 0, 0, 1));
        // A pure rotation: no translation and a bottom row of (0, 0, 0, 1).
        EXPECT_EQ(m4.GetPosition(), Vector3f::zero);
    }
}

TEST(MatrixToQuaternion, RoundTripsThroughEveryBranch)
{
    // Rotations by angles near pi make the trace negative, so each largest-diagonal branch is taken.
    std::mt19937 rng(4);
    const Vector3f axes[] = {Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis, Normalize(Vector3f(1, 1, 0))};
    std::vector<Quaternionf> rotations;
    // 2.8, 3.14159 and -2.9 are the near-pi angles; 0.3 keeps the positive-trace branch covered.
    for (const Vector3f& axis : axes)
        for (float angle : {0.3f, 2.8f, 3.14159f, -2.9f})
            rotations.push_back(AxisAngleToQuaternion(axis, angle));
    for (int i = 0; i < 50; ++i)
        rotations.push_back(RandomRotation(rng));

    for (const Quaternionf& q : rotations)
    {
        Matrix3x3f m3;
        Matrix4x4f m4;
        QuaternionToMatrix(q, m3);
        QuaternionToMatrix(q, m4);
        Quaternionf from3, from4;
        MatrixToQuaternion(m3, from3);
        MatrixToQuaternion(m4, from4);
        ExpectSameRotation(from3, ToEigen(q), 1e-5f);
        // The 3x3 and 4x4 paths must give bit-identical quaternions, and the result must be unit
        // length to within 1e-6.
        EXPECT_EQ(from3, from4);
        EXPECT_NEAR(Magnitude(from3), 1.0f, 1e-6f);
    }
}

TEST(MatrixToEuler, RecoversAnglesAndWrapsThemPositive)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    for (int i = 0; i < 100; ++i)
    {
        // x is scaled into ±1.35 radians, below pi/2 ≈ 1.571, which keeps clear of gimbal lock so
        // MatrixToEuler succeeds.
        Vector3f e(angle(rng) * 0.45f, angle(rng), angle(rng));
        Matrix3x3f m;
        EulerToMatrix(e, m);
        Vector3f recovered;
        ASSERT_TRUE(MatrixToEuler(m, recovered));
        for (int k = 0; k < 3; ++k)
        {
            // Recovered angles are wrapped into [0, 2pi], with 1e-4 slack at the low end. They
            // need not equal e, but they must rebuild the same matrix.
            EXPECT_GE(recovered[k], -0.0001f);
            EXPECT_LE(recovered[k], 6.2830853f);
        }
        Matrix3x3f rebuilt;
        EulerToMatrix(recovered, rebuilt);
        EXPECT_TRUE(CompareApproximately(rebuilt, m, 1e-4f));
    }
}

TEST(MatrixToEuler, GimbalLockReturnsFalseWithZeroZ)
{
    struct Case
    {
        Vector3f euler;
        float expectedX;
    };
    // x = ±pi/2 is gimbal lock; -pi/2 comes back wrapped as 3pi/2 ≈ 4.712389.
    const Case cases[] = {
        {Vector3f(kHalfPI, 0.5f, 0.0f), kHalfPI},
        {Vector3f(kHalfPI, 0.5f, 0.7f), kHalfPI},
        {Vector3f(-kHalfPI, 0.5f, 0.0f), 4.712389f},
        {Vector3f(-kHalfPI, 1.2f, -0.4f), 4.712389f},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        EulerToMatrix(c.euler, m);
        Vector3f e;
        EXPECT_FALSE(MatrixToEuler(m, e));
        EXPECT_FLOAT_EQ(e.x, c.expectedX);
        EXPECT_EQ(e.z, 0.0f);
        // Only the sum of y and z is defined here: the rebuilt rotation must still match.
        Matrix3x3f rebuilt;
        EulerToMatrix(e, rebuilt);
        EXPECT_TRUE(CompareApproximately(rebuilt, m, 1e-4f)) << c.euler.y;
    }

    // With z = 0 in the input, the whole shared angle goes to y, so y comes back as 0.5.
    Matrix3x3f m;
    EulerToMatrix(Vector3f(kHalfPI, 0.5f, 0.0f), m);
    Vector3f e;
    MatrixToEuler(m, e);
    EXPECT_NEAR(e.y, 0.5f, 1e-5f);
}

TEST(QuaternionToEuler, IdentityAndNegativeAnglesWrap)
{
    // Identity gives exactly zero angles.
    EXPECT_EQ(QuaternionToEuler(Quaternionf::identity), Vector3f::zero);
    Vector3f e = QuaternionToEuler(AxisAngleToQuaternion(Vector3f::yAxis, -0.2f));
    EXPECT_NEAR(e.x, 0.0f, 1e-6f);
    // -0.2 about Y wraps to 2pi - 0.2 ≈ 6.083.
    EXPECT_NEAR(e.y, kTwoPI - 0.2f, 1e-5f);
    EXPECT_NEAR(e.z, 0.0f, 1e-6f);
}

TEST(Slerp, MatchesGlmAndTakesTheShortWay)
{
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> tDist(0.0f, 1.0f);
    for (int i = 0; i < 100; ++i)
    {
        Quaternionf a = RandomRotation(rng), b = RandomRotation(rng);
        float t = tDist(rng);
        Quaternionf q = Slerp(a, b, t);
        glm::quat ga(a.w, a.x, a.y, a.z), gb(b.w, b.x, b.y, b.z);
        glm::quat expected = glm::slerp(ga, gb, t);
        // ExpectSameRotation accepts either sign, and the 2e-4 tolerance allows for the two
        // implementations rounding differently.
        ExpectSameRotation(q, Eigen::Quaternionf(expected.w, expected.x, expected.y, expected.z), 2e-4f);
    }
}

TEST(Slerp, EndPointsAndOppositeSigns)
{
    std::mt19937 rng(8);
    for (int i = 0; i < 20; ++i)
    {
        Quaternionf a = RandomRotation(rng), b = RandomRotation(rng);
        // b is moved into a's hemisphere so that the t = 1 end can be compared with b itself.
        if (Dot(a, b) < 0)
            b = -b;
        EXPECT_TRUE(CompareApproximately(Slerp(a, b, 0.0f), a, 1e-5f));
        EXPECT_TRUE(CompareApproximately(Slerp(a, b, 1.0f), b, 1e-5f));
        // Same rotation with the opposite sign: every t gives that rotation.
        for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 1.5f})
        {
            // Even t = 1 yields a rather than -a, and t = 1.5 shows that t outside [0, 1] is
            // accepted.
            Quaternionf q = Slerp(a, -a, t);
            EXPECT_NEAR(q.x, a.x, 1e-6f);
            EXPECT_NEAR(q.y, a.y, 1e-6f);
            EXPECT_NEAR(q.z, a.z, 1e-6f);
            EXPECT_NEAR(q.w, a.w, 1e-6f);
        }
    }
}

TEST(FromToQuaternion, TurnsFromOntoTo)
{
    std::mt19937 rng(10);
    std::uniform_real_distribution<float> dist(-5.0f, 5.0f);
    for (int i = 0; i < 100; ++i)
    {
        Vector3f from(dist(rng), dist(rng), dist(rng)), to(dist(rng), dist(rng), dist(rng));
        Quaternionf q = FromToQuaternion(from, to);
        // The inputs are not unit length; q must turn the direction of from onto the direction of
        // to. Eigen's FromTwoVectors gives the shortest-arc rotation, so matching it rules out
        // longer turns that end at the same place.
        EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(q, Normalize(from)), Normalize(to), 1e-4f));
        Eigen::Quaternionf expected = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f(from.x, from.y, from.z),
                                                                         Eigen::Vector3f(to.x, to.y, to.z));
        ExpectSameRotation(q, expected, 1e-4f);
    }
}

TEST(FromToQuaternion, DegenerateInputs)
{
    // A zero from, a near-zero to of length 1e-6, and two parallel vectors of different lengths
    // all give exact identity.
    EXPECT_EQ(FromToQuaternion(Vector3f::zero, Vector3f::xAxis), Quaternionf::identity);
    EXPECT_EQ(FromToQuaternion(Vector3f::yAxis, Vector3f(0, 0, 0.000001f)), Quaternionf::identity);
    EXPECT_EQ(FromToQuaternion(Vector3f(2, 0, 0), Vector3f(3, 0, 0)), Quaternionf::identity);

    // Opposite directions: a half turn about an axis perpendicular to the vector.
    const Vector3f opposites[] = {Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis, Normalize(Vector3f(1, 2, 3))};
    for (const Vector3f& v : opposites)
    {
        Quaternionf q = FromToQuaternion(v, -v);
        // w = 0 means a half turn, and an axis perpendicular to v makes that half turn send v to
        // -v.
        EXPECT_NEAR(q.w, 0.0f, 1e-6f);
        EXPECT_NEAR(Dot(Vector3f(q.x, q.y, q.z), v), 0.0f, 1e-6f);
        EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(q, v), -v, 1e-5f));
    }
}

TEST(LookRotationToQuaternion, BuildsBasisOrFailsWithoutWriting)
{
    Quaternionf q;
    // A view along +z with y up gives identity, so +z is forward; the view length of 5 does not
    // matter.
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(0, 0, 5), Vector3f::yAxis, &q));
    EXPECT_TRUE(CompareApproximately(q, Quaternionf::identity));

    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f::yAxis, &q));
    // Looking along +x turns local z onto x and keeps y up.
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(q, Vector3f::zAxis), Vector3f::xAxis));
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(q, Vector3f::yAxis), Vector3f::yAxis));

    const Quaternionf sentinel(1, 2, 3, 4);
    struct Case
    {
        Vector3f view, up;
    };
    // Failures: a view parallel or opposite to up, a zero view, or a zero up.
    const Case failures[] = {
        {Vector3f(0, 3, 0), Vector3f::yAxis},
        {Vector3f(0, -3, 0), Vector3f::yAxis},
        {Vector3f::zero, Vector3f::yAxis},
        {Vector3f::zAxis, Vector3f::zero},
    };
    for (const Case& c : failures)
    {
        q = sentinel;
        EXPECT_FALSE(LookRotationToQuaternion(c.view, c.up, &q));
        // On failure the quaternion form leaves its output untouched.
        EXPECT_EQ(q, sentinel);
        Matrix3x3f m = Matrix3x3f::zero;
        EXPECT_FALSE(LookRotationToMatrix(c.view, c.up, &m));
        // The matrix form instead writes identity over the zero it started with.
        EXPECT_TRUE(CompareApproximately(m, Matrix3x3f::identity));
    }
}

TEST(FromToRotationMatrix, ThresholdsAndGeneralCase)
{
    Matrix3x3f m;
    FromToRotationMatrix(Vector3f::xAxis, Vector3f::xAxis, m);
    // Equal vectors give an exact identity; the 1e-30 tolerance is effectively exact.
    EXPECT_TRUE(CompareApproximately(m, Matrix3x3f::identity, 1e-30f));

    Vector3f from = Normalize(Vector3f(1, 2, -1)), to = Normalize(Vector3f(-3, 0.5f, 2));
    FromToRotationMatrix(from, to, m);
    // General case: m maps from onto to, and determinant 1 shows a proper rotation with no
    // reflection.
    EXPECT_TRUE(CompareApproximately(m * from, to, 1e-5f));
    EXPECT_NEAR(m.GetDeterminant(), 1.0f, 1e-5f);
}
