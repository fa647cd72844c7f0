// Vector helpers that are too large to inline: orthonormalisation and overflow-safe normalisation.
#include "Runtime/Math/Vector3.h"

Vector3f OrthoNormalVector(const Vector3f& n)
{
    const float kInvSqrt2 = 0.70710677f;
    // For unit n: if |z| > 1/sqrt2, y² + z² > 0.5; otherwise x² + y² = 1 - z² >= 0.5. So len never
    // nears zero for a unit input.
    if (Abs(n.z) > kInvSqrt2)
    {
        // Perpendicular in the y-z plane: z dominates, so y and z cannot both be small.
        float len = std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z / len, n.y / len);
    }
    float len = std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y / len, n.x / len, 0.0f);
}

void OrthoNormalize(Vector3f* a, Vector3f* b)
{
    float magA = Magnitude(*a);
    if (magA > Vector3f::epsilon)
        *a /= magA;
    else
        *a = Vector3f(1.0f, 0.0f, 0.0f);

    *b -= *a * Dot(*a, *b);
    float magB = Magnitude(*b);
    if (magB < Vector3f::epsilon)
        *b = OrthoNormalVector(*a);
    else
        *b /= magB;
}

Vector3f NormalizeByLargestComponent(const Vector3f& v, float* invLength)
{
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = Abs(v[i]) < Vector3f::epsilon ? 0.0f : v[i];

    float ax = Abs(c[0]), ay = Abs(c[1]), az = Abs(c[2]);
    int dominant;
    // Ties favour x, then y: (0, 2, 2) picks y, and (1, 1, 1) picks x.
    if (ax < ay && ay >= az)
        dominant = 1;
    else if (ax >= ay && ax >= az)
        dominant = 0;
    else
        dominant = 2;

    float largest = Abs(c[dominant]);
    if (largest == 0.0f)
    {
        *invLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    int i1 = (dominant + 1) % 3, i2 = (dominant + 2) % 3;
    float a = c[i1] / largest;
    float b = c[i2] / largest;
    // a and b lie in [-1, 1], so the sum is at most 3 and cannot overflow.
    float r = 1.0f / std::sqrt(a * a + b * b + 1.0f);
    Vector3f result;
    result[dominant] = c[dominant] < 0.0f ? -r : r;
    result[i1] = a * r;
    result[i2] = b * r;
    *invLength = r / largest;
    return result;
}
