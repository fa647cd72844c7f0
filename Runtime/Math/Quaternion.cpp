// Quaternion conversions (Euler angles, matrices, axis and angle), spherical interpolation, look and from-to
// rotations.
#include "Runtime/Math/Quaternion.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    float cx = std::cos(euler.x * 0.5f), sx = std::sin(euler.x * 0.5f);
    float cy = std::cos(euler.y * 0.5f), sy = std::sin(euler.y * 0.5f);
    float cz = std::cos(euler.z * 0.5f), sz = std::sin(euler.z * 0.5f);
    Quaternionf qx(sx, 0.0f, 0.0f, cx);
    Quaternionf qy(0.0f, sy, 0.0f, cy);
    Quaternionf qz(0.0f, 0.0f, sz, cz);
    // The product applies z first, then x, then y, matching Ry(y) Rx(x) Rz(z) in EulerToMatrix.
    // The angles are in radians and are halved because a quaternion encodes half the angle.
    return (qy * qx) * qz;
}

namespace
{
// Writes the 3x3 rotation of a unit quaternion through a row/column setter shared by both matrix sizes.
template <class Matrix> void WriteRotation(const Quaternionf& q, Matrix& m)
{
    // Doubling here folds the factor 2 of the rotation formula into each product. Example: q = (0,
    // 0, sin 45°, cos 45°) gives zz = 1 and wz = 1, so m(0, 0) = 0 and m(1, 0) = 1, which sends
    // the x axis to y.
    float x = q.x * 2.0f, y = q.y * 2.0f, z = q.z * 2.0f;
    float xx = q.x * x, yy = q.y * y, zz = q.z * z;
    float xy = q.x * y, xz = q.x * z, yz = q.y * z;
    float wx = q.w * x, wy = q.w * y, wz = q.w * z;

    m.Get(0, 0) = 1.0f - (yy + zz);
    m.Get(1, 0) = xy + wz;
    m.Get(2, 0) = xz - wy;
    m.Get(0, 1) = xy - wz;
    m.Get(1, 1) = 1.0f - (xx + zz);
    m.Get(2, 1) = yz + wx;
    m.Get(0, 2) = xz + wy;
    m.Get(1, 2) = yz - wx;
    m.Get(2, 2) = 1.0f - (xx + yy);
}
} // namespace

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    WriteRotation(q, m);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    WriteRotation(q, m);
    // WriteRotation touches only the 3x3 part, so row 3 and column 3 are reset here.
    m.Get(3, 0) = m.Get(3, 1) = m.Get(3, 2) = 0.0f;
    m.Get(0, 3) = m.Get(1, 3) = m.Get(2, 3) = 0.0f;
    m.Get(3, 3) = 1.0f;
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    // MatrixToEuler's result is dropped; the header says the angles are written even in the
    // near-gimbal cases.
    Vector3f euler(0.0f, 0.0f, 0.0f);
    MatrixToEuler(m, euler);
    return euler;
}

namespace
{
template <class Matrix> void MatrixToQuaternionImpl(const Matrix& m, Quaternionf& q)
{
    // For a unit quaternion the trace is 4w² - 1, so trace > 0 means |w| > 0.5 and s stays well
    // away from zero.
    float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // Otherwise the largest diagonal entry picks the component to solve first, which keeps the
        // square root's argument as large as possible; kNext cycles through x, y, z.
        static const int kNext[3] = {1, 2, 0};
        int i = 0;
        if (m.Get(1, 1) > m.Get(0, 0))
            i = 1;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        int j = kNext[i];
        int k = kNext[j];

        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        float* v = &q.x;
        v[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        v[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        v[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    // Normalizing absorbs drift from input that is not exactly orthonormal.
    q = Normalize(q);
}
} // namespace

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    MatrixToQuaternionImpl(m, q);
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q)
{
    MatrixToQuaternionImpl(m, q);
}

Quaternionf Slerp(const Quaternionf& from, const Quaternionf& to, float t)
{
    Quaternionf target = to;
    float k = Dot(from, to);
    // q and -q are the same rotation, so flipping to a non-negative dot takes the shorter arc.
    if (k < 0.0f)
    {
        target = -to;
        k = -k;
    }

    if (k < 0.95f)
    {
        float angle = std::acos(k);
        float sinAngle = std::sin(angle);
        float fromWeight = std::sin((1.0f - t) * angle);
        float toWeight = std::sin(t * angle);
        return (from * fromWeight + target * toWeight) / sinAngle;
    }

    // Nearly parallel: the sine ratio loses precision, a normalised linear blend does not.
    return Normalize(from + (target - from) * t);
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* q)
{
    // On failure *q is left untouched.
    Matrix3x3f m;
    if (!LookRotationToMatrix(view, up, &m))
        return false;
    MatrixToQuaternion(m, *q);
    return true;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    float fromLength = Magnitude(from);
    float toLength = Magnitude(to);
    // Inputs are normalized because FromToRotationMatrix expects unit vectors; near-zero vectors
    // have no direction and yield the identity.
    if (fromLength < Vector3f::epsilon || toLength < Vector3f::epsilon)
        return Quaternionf::identity;

    Matrix3x3f m;
    FromToRotationMatrix(from / fromLength, to / toLength, m);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

void QuaternionToAxisAngle(const Quaternionf& q, Vector3f* axis, float* angle)
{
    // Clamping guards acos against |w| drifting slightly above 1; the angle falls in [0, 2pi].
    float w = clamp(q.w, -1.0f, 1.0f);
    *angle = 2.0f * std::acos(w);
    // s is sin(angle / 2). Near zero the axis is undefined, so the identity (w = 1) gives an angle
    // of 0 about the x axis.
    float s = std::sqrt(1.0f - w * w);
    if (s < Vector3f::epsilon)
        *axis = Vector3f::xAxis;
    else
        *axis = Vector3f(q.x, q.y, q.z) / s;
}
