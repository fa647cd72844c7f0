// 4x4 float matrix stored column after column (element (r, c) at index c * 4 + r), acting on column vectors:
// columns 0-2 are the images of the axes, indexes 12-14 the translation; A * B applies B first. 64 bytes, shared
// with the managed Matrix4x4.
#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector4.h"

class Matrix3x3f;

class Matrix4x4f
{
  public:
    float m_Data[16];

    Matrix4x4f() = default;
    constexpr Matrix4x4f(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                         float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
        : m_Data{m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33}
    {
    }
    explicit Matrix4x4f(const float* data);
    explicit Matrix4x4f(const Matrix3x3f& m) { FromMatrix3x3(m); }

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator()(int row, int column) { return m_Data[row + column * 4]; }
    const float& operator()(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    void SetPosition(const Vector3f& p)
    {
        m_Data[12] = p.x;
        m_Data[13] = p.y;
        m_Data[14] = p.z;
    }
    Vector4f GetColumn(int c) const { return Vector4f(&m_Data[c * 4]); }
    Vector4f GetRow(int r) const { return Vector4f(m_Data[r], m_Data[r + 4], m_Data[r + 8], m_Data[r + 12]); }

    // Upper-left part from m; indexes 3, 7, 11, 12, 13, 14 zero, 15 one.
    Matrix4x4f& FromMatrix3x3(const Matrix3x3f& m);
    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    // Rows 0, 1, 2 of the 3x3 part are a, b, c (a view rotation); no translation.
    Matrix4x4f& SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    // Columns 0, 1, 2 are the axes, column 3 the position.
    Matrix4x4f& SetPositionAndBasis(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetScale(const Vector3f& s);
    Matrix4x4f& SetTranslate(const Vector3f& t);
    // this = this * scale(s).
    Matrix4x4f& Scale(const Vector3f& s);
    // this = this * translation(t).
    Matrix4x4f& Translate(const Vector3f& t);
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation);
    // Field of view in degrees (vertical); OpenGL clip space (depth -1 to 1).
    Matrix4x4f& SetPerspective(float fovy, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotanHalfFov, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);

    // this = this * other, through MultiplyMatrices4x4.
    Matrix4x4f& operator*=(const Matrix4x4f& other);
    Matrix4x4f& Transpose();
    // Full cofactor expansion in double precision.
    double GetDeterminant() const;
    // In place through InvertMatrix4x4Full.
    bool Invert_Full();

    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    Vector4f MultiplyVector4(const Vector4f& v) const
    {
        return Vector4f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12] * v.w,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13] * v.w,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14] * v.w,
                        m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15] * v.w);
    }
    // With the homogeneous divide; false (and the origin) when |w| is not above 1e-7.
    bool PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const;

    // Serialized row after row ("e00", "e01", ... "e33", eRC being row R, column C), unlike the memory order, so
    // arrays of matrices cannot be copied as one block.
    CORVANE_MATH_TRANSFER("Matrix4x4f", false)

    static const Matrix4x4f identity;
    static const Matrix4x4f zero;
};

template <class TransferFunction> void Matrix4x4f::Transfer(TransferFunction& transfer)
{
    static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                           "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            transfer.Transfer(Get(r, c), kNames[r * 4 + c]);
}

inline constexpr Matrix4x4f Matrix4x4f::identity = Matrix4x4f(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
inline constexpr Matrix4x4f Matrix4x4f::zero = Matrix4x4f(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b);
inline bool operator==(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (a.m_Data[i] != b.m_Data[i])
            return false;
    return true;
}
inline bool operator!=(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return !(a == b);
}

// out = a * b for affine matrices: 3x3 parts and translations combine; row 3 of out is (0, 0, 0, 1).
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// True when every element difference is strictly below the tolerance in absolute value.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance = 0.00001f);

enum MatrixScaleClass
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
};
// Classifies the scale of the 3x3 part by its column lengths; *uniformScale is the scale for class 1, else 1.
int ClassifyMatrixScale(const Matrix4x4f& matrix, float& uniformScale, float tolerance = 0.00001f);

// Gauss-Jordan inverse with partial pivoting. source and destination may be the same. A singular matrix gives an
// all-zero destination and false.
bool InvertMatrix4x4Full(const float* source, float* destination);
inline bool InvertMatrix4x4Full(const Matrix4x4f& source, Matrix4x4f& destination)
{
    return InvertMatrix4x4Full(source.m_Data, destination.m_Data);
}
// Inverse of an affine matrix (row 3 taken as (0, 0, 0, 1)); det^2 < 1e-25 gives an all-zero destination and false.
bool InvertMatrix3DAffine(const Matrix4x4f& source, Matrix4x4f& destination);

// Bulk point transforms (scalar). Counts of zero or less do nothing; in and out may be the same array.
void TransformPoints3x3(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, int count);
void TransformPoints3x4(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, int count);
void TransformPoints3x3Strided(const Matrix4x4f& matrix, const void* in, int inStride, void* out, int outStride,
                               int count);
void TransformPoints3x4Strided(const Matrix4x4f& matrix, const void* in, int inStride, void* out, int outStride,
                               int count);

static_assert(sizeof(Matrix4x4f) == 64, "Matrix4x4f is shared with managed code");
