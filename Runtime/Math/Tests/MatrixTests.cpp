// Matrix construction, products, inverses, projections and scale classification, checked against GLM and Eigen.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <random>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// glm::make_mat4 reads 16 floats column by column, so m_Data can be passed straight through
// because Matrix4x4f also stores columns contiguously, as LayoutIsColumnMajorWithTranslationAt12
// checks.
glm::mat4 ToGlm(const Matrix4x4f& m)
{
    return glm::make_mat4(m.m_Data);
}

// Eigen::Matrix4f is column-major by default, so the map reads m_Data in storage order. The cast
// to double makes the reference determinant and inverse more precise than the float code under
// test.
Eigen::Matrix4d ToEigen(const Matrix4x4f& m)
{
    return Eigen::Map<const Eigen::Matrix4f>(m.m_Data).cast<double>();
}

// Compares in storage order; the reported element index is column * 4 + row.
void ExpectNear(const Matrix4x4f& actual, const glm::mat4& expected, float tolerance)
{
    const float* e = glm::value_ptr(expected);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m_Data[i], e[i], tolerance) << "element " << i;
}

// Fills each element independently from [-range, range), default ±4. Such matrices are usually but
// not always well conditioned, which the inversion test filters for.
Matrix4x4f RandomMatrix(std::mt19937& rng, float range = 4.0f)
{
    std::uniform_real_distribution<float> dist(-range, range);
    Matrix4x4f m;
    for (float& v : m.m_Data)
        v = dist(rng);
    return m;
}

Quaternionf RandomRotation(std::mt19937& rng)
{
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    return Normalize(Quaternionf(dist(rng), dist(rng), dist(rng), dist(rng)));
}

Vector3f RandomVector(std::mt19937& rng, float range = 10.0f)
{
    std::uniform_real_distribution<float> dist(-range, range);
    return Vector3f(dist(rng), dist(rng), dist(rng));
}
} // namespace

TEST(Matrix4x4f, LayoutIsColumnMajorWithTranslationAt12)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    EXPECT_EQ(m.m_Data[12], 1.0f);
    EXPECT_EQ(m.m_Data[13], 2.0f);
    EXPECT_EQ(m.m_Data[14], 3.0f);
    // Get(row, column) maps to m_Data[column * 4 + row]: Get(2, 1) is index 6.
    EXPECT_EQ(&m.Get(2, 1), &m.m_Data[1 * 4 + 2]);
    EXPECT_EQ(m.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(2, 3, 4));
}

TEST(Matrix4x4f, SetTRSMatchesGlmTranslateRotateScale)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 50; ++i)
    {
        Vector3f t = RandomVector(rng), s = RandomVector(rng, 3.0f);
        Quaternionf q = RandomRotation(rng);
        Matrix4x4f m;
        m.SetTRS(t, q, s);

        // T * R * S with column vectors: scale applies first, then rotation, then translation.
        // glm::quat takes w first, while Quaternionf keeps w last.
        glm::mat4 expected = glm::translate(glm::mat4(1.0f), glm::vec3(t.x, t.y, t.z)) *
                             glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z)) *
                             glm::scale(glm::mat4(1.0f), glm::vec3(s.x, s.y, s.z));
        ExpectNear(m, expected, 1e-5f);
    }
}

TEST(Matrix4x4f, SetTRSWithUnitScaleEqualsSetTRAndSetTRInverseUndoesIt)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 50; ++i)
    {
        Vector3f t = RandomVector(rng);
        Quaternionf q = RandomRotation(rng);
        Matrix4x4f tr, trs, inverse;
        tr.SetTR(t, q);
        trs.SetTRS(t, q, Vector3f::one);
        // Exact equality: unit scale must give entries bit-identical to SetTR, not merely close
        // ones.
        EXPECT_EQ(tr, trs);

        inverse.SetTRInverse(t, q);
        // Both orders are checked, so SetTRInverse is a two-sided inverse of SetTR with the same
        // arguments.
        EXPECT_TRUE(CompareApproximately(inverse * tr, Matrix4x4f::identity, 1e-5f));
        EXPECT_TRUE(CompareApproximately(tr * inverse, Matrix4x4f::identity, 1e-5f));
    }
}

TEST(Matrix4x4f, ProductAppliesRightOperandFirstAndMatchesGlm)
{
    std::mt19937 rng(3);
    for (int i = 0; i < 50; ++i)
    {
        Matrix4x4f a = RandomMatrix(rng), b = RandomMatrix(rng);
        ExpectNear(a * b, ToGlm(a) * ToGlm(b), 1e-4f);
        Matrix4x4f inPlace = a;
        // *= must give exactly a * b: the in-place form multiplies on the right even though it
        // writes into its own left operand.
        inPlace *= b;
        EXPECT_EQ(inPlace, a * b);
    }

    Matrix4x4f translate, scale;
    translate.SetTranslate(Vector3f(10, 0, 0));
    scale.SetScale(Vector3f(2, 2, 2));
    // Worked: scale takes (1, 1, 1) to (2, 2, 2), then translation adds 10 to x, giving (12, 2,
    // 2); applying translation first would give (22, 2, 2).
    EXPECT_EQ((translate * scale).MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(12, 2, 2));
}

TEST(Matrix4x4f, ScaleAndTranslatePostMultiply)
{
    std::mt19937 rng(5);
    Matrix4x4f a = RandomMatrix(rng);
    Vector3f v(1.5f, -2.0f, 0.25f);
    Matrix4x4f scaled = a, translated = a, s, t;
    scaled.Scale(v);
    translated.Translate(v);
    s.SetScale(v);
    t.SetTranslate(v);
    // Scale and Translate both right-multiply, so they act in a's local space, before a's own
    // transform.
    EXPECT_TRUE(CompareApproximately(scaled, a * s, 1e-5f));
    EXPECT_TRUE(CompareApproximately(translated, a * t, 1e-5f));
}

TEST(Matrix4x4f, MultiplyMatrices3x4CombinesAffineParts)
{
    std::mt19937 rng(9);
    Matrix4x4f a, b, out;
    a.SetTRS(RandomVector(rng), RandomRotation(rng), Vector3f(1, 2, 3));
    b.SetTRS(RandomVector(rng), RandomRotation(rng), Vector3f(0.5f, 1, 2));
    a.m_Data[3] = 7.0f; // row 3 is ignored and rewritten
    MultiplyMatrices3x4(a, b, out);
    Matrix4x4f affineA = a;
    // With that entry zeroed, the product is what MultiplyMatrices3x4 must match, showing that a's
    // bottom row does not enter the result.
    affineA.m_Data[3] = 0.0f;
    EXPECT_TRUE(CompareApproximately(out, affineA * b, 1e-4f));
    // The output's bottom row comes out as (0, 0, 0, 1) whatever a held there.
    EXPECT_EQ(out.GetRow(3), Vector4f(0, 0, 0, 1));
}

TEST(Matrix4x4f, DeterminantMatchesEigen)
{
    std::mt19937 rng(13);
    for (int i = 0; i < 50; ++i)
    {
        Matrix4x4f m = RandomMatrix(rng);
        // Compared with Eigen's double-precision determinant; the tolerance grows with the
        // magnitude as 1e-9 * (1 + |det|).
        EXPECT_NEAR(m.GetDeterminant(), ToEigen(m).determinant(), 1e-9 * (1.0 + std::abs(ToEigen(m).determinant())));
    }
}

TEST(InvertMatrix4x4Full, MatchesEigenOnRandomMatricesAndWorksInPlace)
{
    std::mt19937 rng(17);
    for (int i = 0; i < 100; ++i)
    {
        Matrix4x4f m = RandomMatrix(rng);
        Eigen::Matrix4d expected = ToEigen(m).inverse();
        if (expected.cwiseAbs().maxCoeff() > 50.0)
            continue; // badly conditioned: float precision says nothing
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertMatrix4x4Full(m, inverse));
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(inverse.m_Data[k], expected.data()[k], 1e-3);

        Matrix4x4f inPlace = m;
        // Source and destination alias here; the result must be bit-identical to the out-of-place
        // inverse.
        ASSERT_TRUE(InvertMatrix4x4Full(inPlace, inPlace));
        EXPECT_EQ(inPlace, inverse);
    }
}

TEST(InvertMatrix4x4Full, NeedsRowExchangeForZeroLeadingPivot)
{
    // A permutation: every column's pivot starts below the diagonal.
    // clang-format off
    Matrix4x4f m(0, 1, 0, 0,
                 0, 0, 1, 0,
                 0, 0, 0, 1,
                 1, 0, 0, 0);
    // clang-format on
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrix4x4Full(m, inverse));
    // A permutation matrix is orthogonal, so its inverse is exactly its transpose. Only 0s and 1s
    // move, so EXPECT_EQ needs no tolerance.
    Matrix4x4f transposed = m;
    transposed.Transpose();
    EXPECT_EQ(inverse, transposed);
}

TEST(InvertMatrix4x4Full, SingularMatricesGiveZerosAndFalse)
{
    struct Case
    {
        const char* name;
        Matrix4x4f m;
    };
    // Each case has determinant 0: the second of every four arguments is zero, the first two
    // groups of four are equal, or every entry is zero.
    const Case cases[] = {
        {"zero column", Matrix4x4f(1, 0, 2, 3, 4, 0, 5, 6, 7, 0, 8, 9, 1, 0, 2, 1)},
        {"equal rows", Matrix4x4f(1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 1, 5, 6, 7, 9)},
        {"zero matrix", Matrix4x4f::zero},
    };
    for (const Case& c : cases)
    {
        // Starting from identity, a zero result shows the output was overwritten when inversion
        // failed.
        Matrix4x4f out = Matrix4x4f::identity;
        EXPECT_FALSE(InvertMatrix4x4Full(c.m, out)) << c.name;
        EXPECT_EQ(out, Matrix4x4f::zero) << c.name;

        Matrix4x4f inPlace = c.m;
        EXPECT_FALSE(InvertMatrix4x4Full(inPlace, inPlace)) << c.name;
        EXPECT_EQ(inPlace, Matrix4x4f::zero) << c.name;
    }
}

TEST(InvertMatrix3DAffine, InvertsAffineMatricesAndRefusesNearSingularOnes)
{
    std::mt19937 rng(19);
    for (int i = 0; i < 50; ++i)
    {
        Matrix4x4f m, inverse;
        // Scales 0.5, 2 and 1.5 give determinant 1.5, far from the refusal limit.
        m.SetTRS(RandomVector(rng), RandomRotation(rng), Vector3f(0.5f, 2.0f, 1.5f));
        ASSERT_TRUE(InvertMatrix3DAffine(m, inverse));
        EXPECT_TRUE(CompareApproximately(inverse * m, Matrix4x4f::identity, 1e-4f));
        Matrix4x4f inPlace = m;
        ASSERT_TRUE(InvertMatrix3DAffine(inPlace, inPlace));
        EXPECT_EQ(inPlace, inverse);
    }

    struct Case
    {
        Vector3f scale;
        bool invertible;
    };
    // By these cases, the limit on the squared determinant lies between 1e-26 and 1e-24. An exact
    // zero scale is refused, and a mirroring scale of -1 is accepted because only the square of
    // the determinant is compared.
    const Case cases[] = {
        {Vector3f(1, 1, 1e-13f), false}, // det^2 = 1e-26
        {Vector3f(0, 1, 1), false},
        {Vector3f(1e-12f, 1, 1), true}, // det^2 = 1e-24
        {Vector3f(-1, 1, 1), true},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m, out = Matrix4x4f::identity;
        m.SetScale(c.scale);
        // A nonzero position means the translation column has to be inverted as well, not only the
        // scale.
        m.SetPosition(Vector3f(1, 2, 3));
        EXPECT_EQ(InvertMatrix3DAffine(m, out), c.invertible) << c.scale.x << " " << c.scale.z;
        if (!c.invertible)
        {
            EXPECT_EQ(out, Matrix4x4f::zero);
        }
    }
}

TEST(Matrix3x3f, InvertGoesThroughTheFullInverse)
{
    // Diagonal 2, 4, 0.5 with one off-diagonal 1 makes a triangular matrix, so the determinant is
    // 2 × 4 × 0.5 = 4 and it is invertible.
    Matrix3x3f m(2, 0, 0, 0, 4, 0, 1, 0, 0.5f);
    Matrix3x3f inverse = m;
    ASSERT_TRUE(inverse.Invert());
    EXPECT_TRUE(CompareApproximately(m * inverse, Matrix3x3f::identity));

    // The second group of three is twice the first, so the determinant is 0. On failure Invert
    // leaves zeros, checked with a 1e-30 tolerance that is effectively exact.
    Matrix3x3f singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
    EXPECT_FALSE(singular.Invert());
    EXPECT_TRUE(CompareApproximately(singular, Matrix3x3f::zero, 1e-30f));

    Matrix3x3f inverseTranspose = m;
    ASSERT_TRUE(inverseTranspose.InvertTranspose());
    Matrix3x3f expected = inverse;
    expected.Transpose();
    EXPECT_TRUE(CompareApproximately(inverseTranspose, expected));
}

TEST(Matrix4x4f, ProjectionsMatchGlm)
{
    struct Perspective
    {
        float fovy, aspect, zNear, zFar;
    };
    // fovy is in degrees and goes through glm::radians for glm. The cases cover wide, square and
    // tall aspects, and far/near ratios from 10 to 10000.
    const Perspective perspectives[] = {{60, 16.0f / 9.0f, 0.3f, 1000}, {90, 1, 1, 10}, {10, 0.5f, 0.01f, 100}};
    for (const Perspective& p : perspectives)
    {
        Matrix4x4f m;
        m.SetPerspective(p.fovy, p.aspect, p.zNear, p.zFar);
        ExpectNear(m, glm::perspective(glm::radians(p.fovy), p.aspect, p.zNear, p.zFar), 1e-4f);

        Matrix4x4f cotan;
        float c = 1.0f / std::tan(glm::radians(p.fovy) * 0.5f);
        // SetPerspectiveCotan takes the cotangent of half the vertical angle and no aspect, so it
        // matches glm::perspective with aspect 1; for fovy 90, c = 1 / tan(45°) = 1.
        cotan.SetPerspectiveCotan(c, p.zNear, p.zFar);
        glm::mat4 expected = glm::perspective(glm::radians(p.fovy), 1.0f, p.zNear, p.zFar);
        ExpectNear(cotan, expected, 1e-4f);
    }

    Matrix4x4f ortho;
    ortho.SetOrtho(-2, 6, -1, 3, 0.5f, 20);
    ExpectNear(ortho, glm::ortho(-2.0f, 6.0f, -1.0f, 3.0f, 0.5f, 20.0f), 1e-6f);
    // The near plane maps to depth -1 and the far plane to +1.
    Vector3f nearPoint, farPoint;
    // The view looks down -z, so the near and far distances 0.5 and 20 sit at z = -0.5 and z =
    // -20.
    ortho.PerspectiveMultiplyPoint3(Vector3f(0, 0, -0.5f), nearPoint);
    ortho.PerspectiveMultiplyPoint3(Vector3f(0, 0, -20.0f), farPoint);
    EXPECT_FLOAT_EQ(nearPoint.z, -1.0f);
    EXPECT_FLOAT_EQ(farPoint.z, 1.0f);
}

TEST(ClassifyMatrixScale, SortsMatricesByTheirAxisLengths)
{
    struct Case
    {
        Vector3f scale;
        int expectedClass;
        float expectedScale;
    };
    // A deviation of 1e-6 lies inside the 1e-5 tolerance and counts as no scale. -3 reports 3, the
    // axis length without sign, and non-uniform and all-zero scales report 1. The random
    // translation and rotation must not change the class.
    const Case cases[] = {
        {Vector3f(1, 1, 1), kNoScaleTransform, 1.0f},
        {Vector3f(1.000001f, 0.999999f, 1), kNoScaleTransform, 1.0f},
        {Vector3f(2, 2, 2), kUniformScaleTransform, 2.0f},
        {Vector3f(-3, 3, 3), kUniformScaleTransform, 3.0f},
        {Vector3f(1, 2, 1), kNonUniformScaleTransform, 1.0f},
        {Vector3f(0, 0, 0), kNonUniformScaleTransform, 1.0f},
    };
    std::mt19937 rng(23);
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(RandomVector(rng), RandomRotation(rng), c.scale);
        // Starting at -1 shows the scale output is written in every case, including the
        // non-uniform ones.
        float scale = -1.0f;
        EXPECT_EQ(ClassifyMatrixScale(m, scale, 0.00001f), c.expectedClass) << c.scale.x << "," << c.scale.y;
        EXPECT_NEAR(scale, c.expectedScale, 1e-5f);
    }
}

TEST(Matrix4x4f, CompareApproximatelyIsStrictPerElement)
{
    Matrix4x4f a = Matrix4x4f::identity, b = Matrix4x4f::identity;
    b.m_Data[7] = 0.5f;
    // The difference at element 7 is exactly 0.5, so failing at tolerance 0.5 and passing at
    // 0.5001 shows the comparison is strictly less than.
    EXPECT_FALSE(CompareApproximately(a, b, 0.5f));
    EXPECT_TRUE(CompareApproximately(a, b, 0.5001f));
}

TEST(TransformPoints, PlainAndStridedFormsAgreeAndAllowInPlace)
{
    std::mt19937 rng(29);
    Matrix4x4f m;
    m.SetTRS(RandomVector(rng), RandomRotation(rng), Vector3f(1, 2, 3));
    Vector3f points[5];
    for (Vector3f& p : points)
        p = RandomVector(rng);

    Vector3f affine[5], linear[5];
    // The 3x4 form treats inputs as points and adds the translation; the 3x3 form treats them as
    // directions without it. Both must match the single-point methods exactly.
    TransformPoints3x4(m, points, affine, 5);
    TransformPoints3x3(m, points, linear, 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(affine[i], m.MultiplyPoint3(points[i]));
        EXPECT_EQ(linear[i], m.MultiplyVector3(points[i]));
    }

    struct Strided
    {
        Vector3f p;
        float pad;
    };
    Strided strided[5];
    for (int i = 0; i < 5; ++i)
        strided[i] = {points[i], -1.0f};
    // Input and output share one padded array: each point is rewritten in place at a stride of
    // sizeof(Strided), and the trailing float must stay untouched.
    TransformPoints3x4Strided(m, strided, sizeof(Strided), strided, sizeof(Strided), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(strided[i].p, affine[i]);
        EXPECT_EQ(strided[i].pad, -1.0f);
    }

    Vector3f untouched = Vector3f(9, 9, 9);
    // A count of 0 and a negative count of -3 both leave the destination unwritten.
    TransformPoints3x3Strided(m, points, 12, &untouched, 12, 0);
    TransformPoints3x4(m, points, &untouched, -3);
    EXPECT_EQ(untouched, Vector3f(9, 9, 9));
}
