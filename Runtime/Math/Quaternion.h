// Rotation quaternion (x, y, z, w): vector part first, scalar last; 16 bytes, shared with the managed Quaternion.
// A unit quaternion q rotates v to q v q^-1 (Hamilton product); q1 * q2 applies q2 first. Euler angles are in
// radians and compose as Ry(y) * Rx(x) * Rz(z): z first, then x, then y.
#pragma once

#include "Runtime/Math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;

struct Quaternionf
{
    float x, y, z, w;

    Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    explicit Quaternionf(const float* v) : x(v[0]), y(v[1]), z(v[2]), w(v[3]) {}

    void Set(float inX, float inY, float inZ, float inW)
    {
        x = inX;
        y = inY;
        z = inZ;
        w = inW;
    }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Quaternionf& operator+=(const Quaternionf& q)
    {
        x += q.x;
        y += q.y;
        z += q.z;
        w += q.w;
        return *this;
    }
    Quaternionf& operator-=(const Quaternionf& q)
    {
        x -= q.x;
        y -= q.y;
        z -= q.z;
        w -= q.w;
        return *this;
    }
    Quaternionf& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    Quaternionf& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }
    Quaternionf& operator*=(const Quaternionf& q);
    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }
    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    CORVANE_MATH_TRANSFER("Quaternionf", true)

    static const Quaternionf identity;
};

template <class TransferFunction> void Quaternionf::Transfer(TransferFunction& transfer)
{
    AddMathRecordMetaFlag(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
}

inline constexpr Quaternionf Quaternionf::identity = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Quaternionf operator*(const Quaternionf& q, float s)
{
    return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s);
}
inline Quaternionf operator*(float s, const Quaternionf& q)
{
    return q * s;
}
inline Quaternionf operator/(const Quaternionf& q, float s)
{
    return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s);
}

// Hamilton product: w = w1 w2 - dot(v1, v2); v = w1 v2 + w2 v1 + cross(v1, v2).
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
                       a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x),
                       a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z));
}
inline Quaternionf& Quaternionf::operator*=(const Quaternionf& q)
{
    *this = *this * q;
    return *this;
}

inline float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float SqrMagnitude(const Quaternionf& q)
{
    return Dot(q, q);
}
inline float Magnitude(const Quaternionf& q)
{
    return std::sqrt(Dot(q, q));
}
inline Quaternionf Conjugate(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}
// The inverse of a unit quaternion.
inline Quaternionf Inverse(const Quaternionf& q)
{
    return Conjugate(q);
}
// Unguarded: divides by the four-component length.
inline Quaternionf Normalize(const Quaternionf& q)
{
    return q / Magnitude(q);
}
// A quaternion shorter than 0.00001 becomes the identity.
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    float mag = Magnitude(q);
    return mag < Vector3f::epsilon ? Quaternionf::identity : q / mag;
}
// Vector part of q * (v, 0) * conjugate(q), expanded.
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    Quaternionf p = q * Quaternionf(v.x, v.y, v.z, 0.0f) * Conjugate(q);
    return Vector3f(p.x, p.y, p.z);
}
inline Vector3f operator*(const Quaternionf& q, const Vector3f& v)
{
    return RotateVectorByQuat(q, v);
}

// Component-wise interpolation, then normalised; takes the short way round.
inline Quaternionf Lerp(const Quaternionf& from, const Quaternionf& to, float t)
{
    Quaternionf target = Dot(from, to) < 0.0f ? -to : to;
    return Normalize(from + (target - from) * t);
}

// A rotation of angle radians about a unit axis.
inline Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    float half = angle * 0.5f;
    float s = std::sin(half);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}
// The axis and angle of a unit quaternion; the axis is (1, 0, 0) for the identity.
void QuaternionToAxisAngle(const Quaternionf& q, Vector3f* axis, float* angle);

// Component-wise comparison that treats q and -q as the same rotation.
inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon = 0.00001f)
{
    Quaternionf d = a - b;
    Quaternionf s = a + b;
    return SqrMagnitude(d) < epsilon * epsilon || SqrMagnitude(s) < epsilon * epsilon;
}

// (qy * qx) * qz from the half angles; not normalised further.
Quaternionf EulerToQuaternion(const Vector3f& euler);
// Through the quaternion's rotation matrix and MatrixToEuler; angles wrapped into [-0.0001, 2pi - 0.0001].
Vector3f QuaternionToEuler(const Quaternionf& q);
// The quaternion is taken as unit length and not normalised.
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);
inline void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m)
{
    QuaternionToMatrix(q, m);
}
inline void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& m)
{
    QuaternionToMatrix(q, m);
}
// Trace method, then divided by its length. Expects a rotation matrix (no guard against a zero length).
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q);
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q);
// Spherical interpolation taking the short way; t is not clamped. Near-parallel inputs (dot >= 0.95) use a
// normalised linear blend.
Quaternionf Slerp(const Quaternionf& from, const Quaternionf& to, float t);
// False (and q untouched) when view is too short, up is parallel to view, or the basis is not orthonormal.
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* q);
// The rotation turning from into to; the identity when either is shorter than the epsilon.
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);

static_assert(sizeof(Quaternionf) == 16, "Quaternionf is shared with managed code");
