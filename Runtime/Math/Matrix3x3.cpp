// 3x3 matrix operations, Euler conversion, look and from-to rotations.
#include "Runtime/Math/Matrix3x3.h"

#include "Runtime/Math/Matrix4x4.h"

// Copies only the upper-left 3x3 block; the translation and the fourth row and column are dropped.
Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    *this = zero;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetRows(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    for (int i = 0; i < 3; ++i)
    {
        Get(0, i) = a[i];
        Get(1, i) = b[i];
        Get(2, i) = c[i];
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::SetColumns(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    SetColumn(0, a);
    SetColumn(1, b);
    SetColumn(2, c);
    return *this;
}

// Indices 0, 4 and 8 are the diagonal in either storage order.
Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& s)
{
    *this = zero;
    m_Data[0] = s.x;
    m_Data[4] = s.y;
    m_Data[8] = s.z;
    return *this;
}

// The axis must be unit length and the angle is in radians. Example: a quarter turn about (0, 0,
// 1) gives Get(0, 1) = -1 and Get(1, 0) = 1, sending x to y for column vectors.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = t * x * x + c;
    Get(0, 1) = t * x * y - s * z;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 0) = t * x * y + s * z;
    Get(1, 1) = t * y * y + c;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 0) = t * x * z - s * y;
    Get(2, 1) = t * y * z + s * x;
    Get(2, 2) = t * z * z + c;
    return *this;
}

// out(r, c) is row r of a dotted with column c of b.
Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
    return out;
}

// This matrix stays on the left: this = this * other.
Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& other)
{
    *this = *this * other;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(float s)
{
    for (float& v : m_Data)
        v *= s;
    return *this;
}

// Reuses the general 4x4 inverse on a 4x4 built from this matrix, then takes its upper-left block
// back.
bool Matrix3x3f::Invert()
{
    Matrix4x4f m(*this);
    bool success = InvertMatrix4x4Full(m, m);
    FromMatrix4x4(m);
    return success;
}

// The transpose happens even when the inversion reports failure.
bool Matrix3x3f::InvertTranspose()
{
    bool success = Invert();
    Transpose();
    return success;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

// Cofactor expansion along the first row; the identity gives 1.
float Matrix3x3f::GetDeterminant() const
{
    const Matrix3x3f& m = *this;
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// Written as !(x < tolerance), so a NaN entry makes the comparison fail.
bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float tolerance)
{
    for (int i = 0; i < 9; ++i)
        if (!(Abs(a.m_Data[i] - b.m_Data[i]) < tolerance))
            return false;
    return true;
}

namespace
{
// Wraps once into [-0.0001, 2pi - 0.0001].
float MakeAnglePositive(float angle)
{
    // Wraps by a single 2pi step: -0.5 becomes about 5.78 and 6.3 becomes about 0.017.
    const float kNegativeLimit = -0.0001f;
    const float kPositiveLimit = kTwoPI - 0.0001f;
    if (angle < kNegativeLimit)
        angle += kTwoPI;
    else if (angle > kPositiveLimit)
        angle -= kTwoPI;
    return angle;
}
} // namespace

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& v)
{
    bool result;
    // EulerToMatrix puts -sin x at (1, 2); 0.999 cuts off within about 2.6 degrees of a quarter
    // turn.
    if (m(1, 2) < 0.999f && m(1, 2) > -0.999f)
    {
        v.x = std::asin(-m(1, 2));
        // (0, 2) = cos x * sin y and (2, 2) = cos x * cos y, so with cos x > 0 atan2 yields y; z
        // comes likewise from (1, 0) and (1, 1).
        v.y = std::atan2(m(0, 2), m(2, 2));
        v.z = std::atan2(m(1, 0), m(1, 1));
        result = true;
    }
    else if (m(1, 2) <= -0.999f)
    {
        // Looking straight up or down: only y + z is defined, so z takes 0.
        v.x = kHalfPI;
        // With sin x = 1 and z = 0, EulerToMatrix gives (0, 1) = sin y and (0, 0) = cos y.
        v.y = std::atan2(m(0, 1), m(0, 0));
        v.z = 0.0f;
        result = false;
    }
    else
    {
        v.x = 4.712389f;
        // This branch is sin x near -1; with z = 0, (0, 1) = -sin y and (0, 0) = cos y, hence the
        // negation.
        v.y = std::atan2(-m(0, 1), m(0, 0));
        v.z = 0.0f;
        result = false;
    }
    // Brings all three angles into roughly [0, 2pi); the false result flags the two near-vertical
    // branches.
    v.x = MakeAnglePositive(v.x);
    v.y = MakeAnglePositive(v.y);
    v.z = MakeAnglePositive(v.z);
    return result;
}

void EulerToMatrix(const Vector3f& v, Matrix3x3f& m)
{
    float cx = std::cos(v.x), sx = std::sin(v.x);
    float cy = std::cos(v.y), sy = std::sin(v.y);
    float cz = std::cos(v.z), sz = std::sin(v.z);
    // Ry * Rx * Rz expanded.
    m(0, 0) = cy * cz + sx * sy * sz;
    m(0, 1) = cz * sx * sy - cy * sz;
    m(0, 2) = cx * sy;
    m(1, 0) = cx * sz;
    m(1, 1) = cx * cz;
    m(1, 2) = -sx;
    m(2, 0) = -cz * sy + cy * sx * sz;
    m(2, 1) = cy * cz * sx + sy * sz;
    m(2, 2) = cx * cy;
}

// Columns are x = up cross view, y = z cross x and the normalised view; a near-zero view or an up
// parallel to view sets identity and returns false.
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* m)
{
    Vector3f z = view;
    float mag = Magnitude(z);
    if (mag < Vector3f::epsilon)
    {
        m->SetIdentity();
        return false;
    }
    z /= mag;

    Vector3f x = Cross(up, z);
    mag = Magnitude(x);
    if (mag < Vector3f::epsilon)
    {
        m->SetIdentity();
        return false;
    }
    x /= mag;

    Vector3f y = Cross(z, x);
    // x and z are unit and perpendicular, so y should be unit; otherwise false returns with m left
    // unwritten.
    if (!CompareApproximately(SqrMagnitude(y), 1.0f))
        return false;

    m->SetColumns(x, y, z);
    return true;
}

// from and to must be unit vectors, since their dot product is used as the cosine of the angle.
void FromToRotationMatrix(const Vector3f& from, const Vector3f& to, Matrix3x3f& m)
{
    const double kThreshold = 0.999999;
    float e = Dot(from, to);
    if ((double)e > kThreshold)
    {
        m.SetIdentity();
        return;
    }
    if ((double)e < -kThreshold)
    {
        // Opposite directions: a half turn about any axis perpendicular to from.
        Vector3f u(0.0f, from.z, -from.y);
        // u = (0, z, -y) is perpendicular to from; when from lies near the x axis u nearly
        // vanishes, so (-z, 0, x) is used instead.
        if ((double)(u.y * u.y + u.z * u.z) < 0.000001)
            u = Vector3f(-from.z, 0.0f, from.x);
        u = Normalize(u);
        Vector3f w = Cross(u, from);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m(r, c) = w[r] * w[c] - from[r] * from[c] - u[r] * u[c];
        return;
    }

    Vector3f v = Cross(from, to);
    // For unit vectors |v|^2 = 1 - e^2, so h = 1 / (1 + e), finite because e > -0.999999 here.
    float h = (1.0f - e) / Dot(v, v);
    float hvx = h * v.x;
    float hvz = h * v.z;
    float hvxy = hvx * v.y;
    float hvxz = hvx * v.z;
    float hvyz = hvz * v.y;
    // m = e I + h v v^T + [v]x. Example: from x to y gives v = (0, 0, 1), e = 0, h = 1, so column
    // 0 is (0, 1, 0).
    m(0, 0) = e + hvx * v.x;
    m(0, 1) = hvxy - v.z;
    m(0, 2) = hvxz + v.y;
    m(1, 0) = hvxy + v.z;
    m(1, 1) = e + h * v.y * v.y;
    m(1, 2) = hvyz - v.x;
    m(2, 0) = hvxz - v.y;
    m(2, 1) = hvyz + v.x;
    m(2, 2) = e + hvz * v.z;
}
