// 4x4 matrix construction, products, inverses, scale classification and bulk point transforms.
#include "Runtime/Math/Matrix4x4.h"

#include <cstring>
#include <utility>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Simd/MatrixKernels.h"

// Reads exactly 16 floats in memory order, so data must already be column after column, like
// m_Data.
Matrix4x4f::Matrix4x4f(const float* data)
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f& Matrix4x4f::FromMatrix3x3(const Matrix3x3f& m)
{
    // Each of columns 0 to 2 takes rows 0 to 2 from m and gets a zero in row 3; column 3 is set
    // apart below to (0, 0, 0, 1).
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
        Get(3, c) = 0.0f;
    }
    m_Data[12] = m_Data[13] = m_Data[14] = 0.0f;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    *this = zero;
    return *this;
}

// With a, b, c as rows, a vector v maps to (Dot(a, v), Dot(b, v), Dot(c, v)). The loop stops at i
// = 2, so Get(3, 3) is never touched inside it and is written once afterwards.
Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    for (int i = 0; i < 3; ++i)
    {
        Get(0, i) = a[i];
        Get(1, i) = b[i];
        Get(2, i) = c[i];
        Get(3, i) = 0.0f;
        Get(i, 3) = 0.0f;
    }
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndBasis(const Vector3f& position, const Vector3f& x, const Vector3f& y,
                                            const Vector3f& z)
{
    for (int i = 0; i < 3; ++i)
    {
        Get(i, 0) = x[i];
        Get(i, 1) = y[i];
        Get(i, 2) = z[i];
        Get(i, 3) = position[i];
    }
    Get(3, 0) = Get(3, 1) = Get(3, 2) = 0.0f;
    Get(3, 3) = 1.0f;
    return *this;
}

// Starting from zero clears every off-diagonal term and the translation; indexes 0, 5 and 10 are
// the diagonal because c * 4 + r with r = c.
Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    *this = zero;
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    *this = identity;
    SetPosition(t);
    return *this;
}

// Scaling columns 0 to 2 is a right multiply by a diagonal matrix, so s acts before the existing
// transform. Row 3 is included so a projective row scales with it. Column 3, the translation, is
// left as it is.
Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int r = 0; r < 4; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

// The new column 3 is this * (t, 1), so t is measured in the matrix's local frame. For example,
// after SetScale((2, 2, 2)), Translate((1, 2, 3)) sets the position to (2, 4, 6).
Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    for (int r = 0; r < 4; ++r)
        Get(r, 3) = Get(r, 0) * t.x + Get(r, 1) * t.y + Get(r, 2) * t.z + Get(r, 3);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    // QuaternionToMatrix already zeroes row 3 and the translation, so only indexes 12 to 14 need
    // overwriting; the result is translation times rotation.
    QuaternionToMatrix(rotation, *this);
    SetPosition(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    QuaternionToMatrix(rotation, *this);
    // Scaling the rotated columns gives R * S, so scale applies first, then rotation, then
    // translation. Row 3 is skipped because its first three entries are already zero.
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) *= scale.x;
        Get(r, 1) *= scale.y;
        Get(r, 2) *= scale.z;
    }
    SetPosition(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    // For a unit quaternion the conjugate is the inverse rotation. The right multiply by
    // translation(-position) then gives R^-1 * T(-p), the inverse of SetTR(p, R).
    QuaternionToMatrix(Conjugate(rotation), *this);
    Translate(-position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovy, float aspect, float zNear, float zFar)
{
    // Half of fovy is turned from degrees to radians. Worked case: fovy 90, near 1, far 3 gives
    // cotangent 1, Get(2, 2) = -2 and Get(2, 3) = -3. A point at z = -1 then has clip z -1 with w
    // 1 (depth -1), and z = -3 has clip z 3 with w 3 (depth 1).
    float halfAngle = fovy * 0.5f / 360.0f * kTwoPI;
    float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    *this = zero;
    Get(0, 0) = cotangent / aspect;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    // Row 3 is (0, 0, -1, 0), so w becomes -z and points in front of the camera (negative z) get a
    // positive w.
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotanHalfFov, float zNear, float zFar)
{
    *this = zero;
    // This is the same as SetPerspective with an aspect of 1 and the cotangent given directly, so
    // there are no trigonometric calls.
    Get(0, 0) = cotanHalfFov;
    Get(1, 1) = cotanHalfFov;
    Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    *this = zero;
    // Worked case: left 0, right 4 gives Get(0, 0) = 0.5 and Get(0, 3) = -1, so x = 0 maps to -1
    // and x = 4 maps to 1. Depth is negated: z = -zNear maps to -1 and z = -zFar maps to 1.
    float width = right - left, height = top - bottom, depth = zFar - zNear;
    Get(0, 0) = 2.0f / width;
    Get(1, 1) = 2.0f / height;
    Get(2, 2) = -2.0f / depth;
    Get(0, 3) = -(right + left) / width;
    Get(1, 3) = -(top + bottom) / height;
    Get(2, 3) = -(zFar + zNear) / depth;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& other)
{
    Matrix4x4f temp;
    // The product goes into temp and is copied back, so the kernel's output never overlaps its
    // first input.
    MultiplyMatrices4x4(this, &other, &temp);
    *this = temp;
    return *this;
}

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(&a, &b, &out);
    return out;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    // Six swaps exchange each off-diagonal pair once; the diagonal stays where it is.
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(0, 3), Get(3, 0));
    std::swap(Get(1, 2), Get(2, 1));
    std::swap(Get(1, 3), Get(3, 1));
    std::swap(Get(2, 3), Get(3, 2));
    return *this;
}

double Matrix4x4f::GetDeterminant() const
{
    double m00 = Get(0, 0), m01 = Get(0, 1), m02 = Get(0, 2), m03 = Get(0, 3);
    double m10 = Get(1, 0), m11 = Get(1, 1), m12 = Get(1, 2), m13 = Get(1, 3);
    double m20 = Get(2, 0), m21 = Get(2, 1), m22 = Get(2, 2), m23 = Get(2, 3);
    double m30 = Get(3, 0), m31 = Get(3, 1), m32 = Get(3, 2), m33 = Get(3, 3);

    // Each of the 24 terms is one permutation product with its sign. For the identity only m00 *
    // m11 * m22 * m33 is nonzero, which gives 1.
    return m03 * m12 * m21 * m30 - m02 * m13 * m21 * m30 - m03 * m11 * m22 * m30 + m01 * m13 * m22 * m30 +
           m02 * m11 * m23 * m30 - m01 * m12 * m23 * m30 - m03 * m12 * m20 * m31 + m02 * m13 * m20 * m31 +
           m03 * m10 * m22 * m31 - m00 * m13 * m22 * m31 - m02 * m10 * m23 * m31 + m00 * m12 * m23 * m31 +
           m03 * m11 * m20 * m32 - m01 * m13 * m20 * m32 - m03 * m10 * m21 * m32 + m00 * m13 * m21 * m32 +
           m01 * m10 * m23 * m32 - m00 * m11 * m23 * m32 - m02 * m11 * m20 * m33 + m01 * m12 * m20 * m33 +
           m02 * m10 * m21 * m33 - m00 * m12 * m21 * m33 - m01 * m10 * m22 * m33 + m00 * m11 * m22 * m33;
}

bool Matrix4x4f::Invert_Full()
{
    return InvertMatrix4x4Full(m_Data, m_Data);
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const
{
    // w is row 3 dotted with (v, 1). Worked case: the fov 90, near 1, far 3 perspective maps v =
    // (0, 0, -3) to w = 3 and out.z = 3 / 3 = 1.
    float w = m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15];
    if (Abs(w) > 1.0e-7f)
    {
        float invW = 1.0f / w;
        out = MultiplyPoint3(v) * invW;
        return true;
    }
    out = Vector3f::zero;
    return false;
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // Row 3 of a and of b is never read, so both are treated as affine. The local result lets out
    // be the same object as a or b.
    Matrix4x4f result;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            result.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
        // The translation is a's 3x3 times b's translation plus a's translation, so b's offset is
        // moved into a's frame.
        result.Get(r, 3) =
            a.Get(r, 0) * b.Get(0, 3) + a.Get(r, 1) * b.Get(1, 3) + a.Get(r, 2) * b.Get(2, 3) + a.Get(r, 3);
    }
    result.Get(3, 0) = result.Get(3, 1) = result.Get(3, 2) = 0.0f;
    result.Get(3, 3) = 1.0f;
    out = result;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    // Written as !(diff < tolerance) so that a NaN difference counts as a mismatch.
    for (int i = 0; i < 16; ++i)
        if (!(Abs(a.m_Data[i] - b.m_Data[i]) < tolerance))
            return false;
    return true;
}

int ClassifyMatrixScale(const Matrix4x4f& matrix, float& uniformScale, float tolerance)
{
    // The lengths of columns 0 to 2 are the per-axis scales; a negative (mirroring) scale still
    // gives a positive length.
    float lengthX = Magnitude(matrix.GetAxisX());
    float lengthY = Magnitude(matrix.GetAxisY());
    float lengthZ = Magnitude(matrix.GetAxisZ());
    double minLength = FloatMin(lengthX, FloatMin(lengthY, lengthZ));
    double maxLength = FloatMax(lengthX, FloatMax(lengthY, lengthZ));
    double tol = tolerance;

    uniformScale = 1.0f;
    // Worked cases at tolerance 1e-5: lengths (1, 1, 1.000001) give no scale; (2, 2, 2.00001) give
    // max / min = 1.000005 and so a uniform scale of 2, the minimum; (1, 2, 1) give a non-uniform
    // scale.
    if (minLength >= 1.0 - tol && maxLength <= 1.0 + tol)
        return kNoScaleTransform;
    // A zero-length column is checked before the ratio so it never divides by zero.
    if (minLength == 0.0)
        return kNonUniformScaleTransform;
    if (maxLength / minLength < 1.0 + tol)
    {
        uniformScale = (float)minLength;
        return kUniformScaleTransform;
    }
    return kNonUniformScaleTransform;
}

bool InvertMatrix4x4Full(const float* source, float* destination)
{
    // Augmented rows [row r of the source | row r of the identity]; the pointers are swapped, never the data.
    float work[4][8];
    // The source element (r, c) sits at c * 4 + r. Every element is copied before anything is
    // written, so the destination may alias the source.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            work[r][c] = source[c * 4 + r];
            work[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    float* r0 = work[0];
    float* r1 = work[1];
    float* r2 = work[2];
    float* r3 = work[3];

    // On failure the zeros are written only to the destination; the work copy is discarded.
    auto fail = [destination]()
    {
        std::memset(destination, 0, sizeof(float) * 16);
        return false;
    };
    // Subtracts multiplier * pivot row from row, skipping terms whose pivot-row factor is 0.
    auto eliminate = [](float* row, const float* pivotRow, float multiplier, int firstColumn)
    {
        // Columns left of firstColumn are not updated. Their stale values, including the one just
        // eliminated, are never read again.
        for (int c = firstColumn; c < 8; ++c)
        {
            float s = pivotRow[c];
            if (s != 0.0f)
                row[c] -= multiplier * s;
        }
    };

    // Column 0: the largest magnitude bubbles up; strict comparison keeps the upper row on ties.
    if (Abs(r3[0]) > Abs(r2[0]))
        std::swap(r3, r2);
    if (Abs(r2[0]) > Abs(r1[0]))
        std::swap(r2, r1);
    if (Abs(r1[0]) > Abs(r0[0]))
        std::swap(r1, r0);
    // Only an exact zero counts as singular; a tiny nonzero pivot passes and gives very large
    // entries. Pivot example: column 0 magnitudes (1, 5, 2, 3) in rows 0 to 3 end with the 5 row
    // in r0.
    if (r0[0] == 0.0f)
        return fail();
    {
        // All three multipliers are read from column 0 before any row is changed.
        float m1 = r1[0] / r0[0], m2 = r2[0] / r0[0], m3 = r3[0] / r0[0];
        eliminate(r1, r0, m1, 1);
        eliminate(r2, r0, m2, 1);
        eliminate(r3, r0, m3, 1);
    }

    // Column 1.
    if (Abs(r3[1]) > Abs(r2[1]))
        std::swap(r3, r2);
    if (Abs(r2[1]) > Abs(r1[1]))
        std::swap(r2, r1);
    if (r1[1] == 0.0f)
        return fail();
    {
        float m2 = r2[1] / r1[1], m3 = r3[1] / r1[1];
        eliminate(r2, r1, m2, 2);
        eliminate(r3, r1, m3, 2);
    }

    // Column 2.
    if (Abs(r3[2]) > Abs(r2[2]))
        std::swap(r3, r2);
    if (r2[2] == 0.0f)
        return fail();
    {
        float m3 = r3[2] / r2[2];
        eliminate(r3, r2, m3, 3);
    }

    // Column 3.
    if (r3[3] == 0.0f)
        return fail();

    // Back-substitution from the bottom row up.
    float s = 1.0f / r3[3];
    // Only columns 4 to 7, the inverse half, are updated from here on; the left-half entries still
    // needed (r2[3], r1[3], r0[3] and so on) are read into multipliers first.
    for (int c = 4; c < 8; ++c)
        r3[c] *= s;

    // Row 2 loses its column-3 part and is divided by its own pivot in the same pass; rows 1 and 0
    // only lose their column-3 part for now.
    float m2 = r2[3];
    s = 1.0f / r2[2];
    for (int c = 4; c < 8; ++c)
        r2[c] = s * (r2[c] - r3[c] * m2);
    float m1 = r1[3];
    for (int c = 4; c < 8; ++c)
        r1[c] -= r3[c] * m1;
    float m0 = r0[3];
    for (int c = 4; c < 8; ++c)
        r0[c] -= r3[c] * m0;

    m1 = r1[2];
    s = 1.0f / r1[1];
    for (int c = 4; c < 8; ++c)
        r1[c] = s * (r1[c] - r2[c] * m1);
    m0 = r0[2];
    for (int c = 4; c < 8; ++c)
        r0[c] -= r2[c] * m0;

    m0 = r0[1];
    s = 1.0f / r0[0];
    for (int c = 4; c < 8; ++c)
        r0[c] = s * (r0[c] - r1[c] * m0);

    // Row swaps were applied to both halves, so the row now held by rk is row k of the inverse. It
    // is written back column after column.
    const float* rows[4] = {r0, r1, r2, r3};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            destination[c * 4 + r] = rows[r][c + 4];
    return true;
}

bool InvertMatrix3DAffine(const Matrix4x4f& source, Matrix4x4f& destination)
{
    // The destination may be the source.
    const Matrix4x4f in = source; // the destination may be the source

    // Positive and negative triple products summed apart keep cancellation to the final addition.
    float positive = 0.0f, negative = 0.0f, term;
    auto accumulate = [&](float t)
    {
        if (t >= 0.0f)
            positive += t;
        else
            negative += t;
    };
    term = in.Get(0, 0) * in.Get(1, 1) * in.Get(2, 2);
    accumulate(term);
    term = in.Get(1, 0) * in.Get(2, 1) * in.Get(0, 2);
    accumulate(term);
    term = in.Get(2, 0) * in.Get(0, 1) * in.Get(1, 2);
    accumulate(term);
    term = -in.Get(2, 0) * in.Get(1, 1) * in.Get(0, 2);
    accumulate(term);
    term = -in.Get(1, 0) * in.Get(0, 1) * in.Get(2, 2);
    accumulate(term);
    term = -in.Get(0, 0) * in.Get(2, 1) * in.Get(1, 2);
    accumulate(term);
    float det = positive + negative;

    // The square is taken in double so it does not underflow in float; the test fails for |det|
    // below about 3.16e-13.
    if ((double)det * (double)det < 1e-25)
    {
        destination.SetZero();
        return false;
    }

    float invDet = 1.0f / det;
    Matrix4x4f& out = destination;
    // The 3x3 inverse is the transposed cofactor matrix over det. Example: diag(2, 4, 8) has det
    // 64, and out(0, 0) = 32 / 64 = 0.5.
    out.Get(0, 0) = (in.Get(1, 1) * in.Get(2, 2) - in.Get(2, 1) * in.Get(1, 2)) * invDet;
    out.Get(0, 1) = -(in.Get(0, 1) * in.Get(2, 2) - in.Get(2, 1) * in.Get(0, 2)) * invDet;
    out.Get(0, 2) = (in.Get(0, 1) * in.Get(1, 2) - in.Get(1, 1) * in.Get(0, 2)) * invDet;
    out.Get(1, 0) = -(in.Get(1, 0) * in.Get(2, 2) - in.Get(2, 0) * in.Get(1, 2)) * invDet;
    out.Get(1, 1) = (in.Get(0, 0) * in.Get(2, 2) - in.Get(2, 0) * in.Get(0, 2)) * invDet;
    out.Get(1, 2) = -(in.Get(0, 0) * in.Get(1, 2) - in.Get(1, 0) * in.Get(0, 2)) * invDet;
    out.Get(2, 0) = (in.Get(1, 0) * in.Get(2, 1) - in.Get(2, 0) * in.Get(1, 1)) * invDet;
    out.Get(2, 1) = -(in.Get(0, 0) * in.Get(2, 1) - in.Get(2, 0) * in.Get(0, 1)) * invDet;
    out.Get(2, 2) = (in.Get(0, 0) * in.Get(1, 1) - in.Get(1, 0) * in.Get(0, 1)) * invDet;

    // The inverse translation is -R^-1 * t, read from in because out may alias source. For a pure
    // translation (1, 2, 3) this gives (-1, -2, -3).
    for (int r = 0; r < 3; ++r)
        out.Get(r, 3) = -(out.Get(r, 0) * in.Get(0, 3) + out.Get(r, 1) * in.Get(1, 3) + out.Get(r, 2) * in.Get(2, 3));
    out.Get(3, 0) = out.Get(3, 1) = out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
    return true;
}

void TransformPoints3x3(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, int count)
{
    // MultiplyVector3 ignores the translation, so this suits directions.
    for (int i = 0; i < count; ++i)
        out[i] = matrix.MultiplyVector3(in[i]);
}

void TransformPoints3x4(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, int count)
{
    // MultiplyPoint3 adds the translation but does no divide by w.
    for (int i = 0; i < count; ++i)
        out[i] = matrix.MultiplyPoint3(in[i]);
}

namespace
{
// Strided records may be unaligned: each vector is copied out and back.
template <Vector3f (Matrix4x4f::*Multiply)(const Vector3f&) const>
void TransformStrided(const Matrix4x4f& matrix, const void* in, int inStride, void* out, int outStride, int count)
{
    // Strides are in bytes, so each record may carry other fields between the vectors. Each vector
    // is read fully before it is written, so in == out with equal strides works in place.
    const uint8_t* src = static_cast<const uint8_t*>(in);
    uint8_t* dst = static_cast<uint8_t*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        std::memcpy(&v, src, sizeof(v));
        v = (matrix.*Multiply)(v);
        std::memcpy(dst, &v, sizeof(v));
    }
}
} // namespace

void TransformPoints3x3Strided(const Matrix4x4f& matrix, const void* in, int inStride, void* out, int outStride,
                               int count)
{
    // The template argument chooses between the direction form and the point form.
    TransformStrided<&Matrix4x4f::MultiplyVector3>(matrix, in, inStride, out, outStride, count);
}

void TransformPoints3x4Strided(const Matrix4x4f& matrix, const void* in, int inStride, void* out, int outStride,
                               int count)
{
    // The point form: the translation is added, as in TransformPoints3x4.
    TransformStrided<&Matrix4x4f::MultiplyPoint3>(matrix, in, inStride, out, outStride, count);
}
