// 3x3 float matrix stored column after column (element (r, c) at index c * 3 + r), acting on column vectors: 36 bytes.
#pragma once

#include "Runtime/Math/Vector3.h"

class Matrix4x4f;

class Matrix3x3f
{
  public:
    float m_Data[9];

    Matrix3x3f() = default;
    constexpr Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                         float m22)
        : m_Data{m00, m10, m20, m01, m11, m21, m02, m12, m22}
    {
    }
    explicit Matrix3x3f(const Matrix4x4f& m) { FromMatrix4x4(m); }

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator()(int row, int column) { return m_Data[row + column * 3]; }
    const float& operator()(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }
    Vector3f GetColumn(int c) const { return Vector3f(&m_Data[c * 3]); }
    void SetColumn(int c, const Vector3f& v)
    {
        m_Data[c * 3] = v.x;
        m_Data[c * 3 + 1] = v.y;
        m_Data[c * 3 + 2] = v.z;
    }

    // Upper-left 3x3 part of m.
    Matrix3x3f& FromMatrix4x4(const Matrix4x4f& m);
    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    // Rows 0, 1, 2 become a, b, c.
    Matrix3x3f& SetRows(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    // Columns 0, 1, 2 become a, b, c.
    Matrix3x3f& SetColumns(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix3x3f& SetScale(const Vector3f& s);
    // A rotation of angle radians about a unit axis.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);

    // this = this * other.
    Matrix3x3f& operator*=(const Matrix3x3f& other);
    Matrix3x3f& operator*=(float s);

    // Through the 4x4 full inverse; on failure the matrix becomes all zeros and the result is false.
    bool Invert();
    // Invert, then transpose (whatever the inversion gave).
    bool InvertTranspose();
    Matrix3x3f& Transpose();
    float GetDeterminant() const;

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    Vector3f MultiplyVector3Transpose(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[1] * v.y + m_Data[2] * v.z,
                        m_Data[3] * v.x + m_Data[4] * v.y + m_Data[5] * v.z,
                        m_Data[6] * v.x + m_Data[7] * v.y + m_Data[8] * v.z);
    }

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

inline constexpr Matrix3x3f Matrix3x3f::identity = Matrix3x3f(1, 0, 0, 0, 1, 0, 0, 0, 1);
inline constexpr Matrix3x3f Matrix3x3f::zero = Matrix3x3f(0, 0, 0, 0, 0, 0, 0, 0, 0);

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);
inline Vector3f operator*(const Matrix3x3f& m, const Vector3f& v)
{
    return m.MultiplyVector3(v);
}

// Angles in radians such that Ry(y) Rx(x) Rz(z) = m, each wrapped into [-0.0001, 2pi - 0.0001]. False in the two
// near-gimbal cases (|m(1,2)| >= 0.999), where z is 0 and the angles are still written.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler);
// The rotation Ry(y) Rx(x) Rz(z).
void EulerToMatrix(const Vector3f& euler, Matrix3x3f& m);
// Columns x, y, z from the view and up directions. False with the identity when view is too short or parallel to
// up; false with m untouched when the basis fails the orthonormality test.
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* m);
// The rotation that turns unit vector from into unit vector to.
void FromToRotationMatrix(const Vector3f& from, const Vector3f& to, Matrix3x3f& m);
bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float tolerance = 0.00001f);

static_assert(sizeof(Matrix3x3f) == 36, "Matrix3x3f layout is fixed");
