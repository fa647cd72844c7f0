// Transform world space: positions and rotations walked up the parent chain with quaternion arithmetic (no
// matrices), the cached local-to-world matrix rebuilt only along the invalid part of the chain, the other world
// matrices, point and direction conversions, and the world-space writes (including the silent ones).
#include "Runtime/GameObjects/Transform.h"

namespace
{
// Shared tolerance: SafeReciprocal treats magnitudes up to it as zero, and the rotate methods
// compare an axis's squared length against it, so axes shorter than about 0.00316 are rejected.
const float kEpsilon = 0.00001f;

// Folds a transform's local class into the combined class of the chain above it: scale bits OR, mirror bit XOR
// (two mirrors cancel).
inline int FoldScaleClass(int combined, int local)
{
    // Example: combined 5 (uniform, mirror) with local 6 (non-uniform, mirror) gives scale bits 3
    // and mirror bit (5^6)&4 = 0, so 3; FinishScaleClass then turns that into 2.
    return ((combined | local) & (kScaleUniform | kScaleNonUniform)) | ((combined ^ local) & kScaleOddNegative);
}

// Non-uniform somewhere wins over uniform.
inline int FinishScaleClass(int combined)
{
    // Folding only ORs bits, so uniform and non-uniform can both be set; this keeps just
    // non-uniform, e.g. 3 becomes 2 and 7 becomes 6.
    return (combined & kScaleNonUniform) != 0 ? combined & ~kScaleUniform : combined;
}

inline float SafeReciprocal(float value)
{
    // Returns 0 instead of a huge or infinite value, e.g. 0.000005 gives 0, so a flattened axis
    // maps everything onto zero.
    return Abs(value) <= kEpsilon ? 0.0f : 1.0f / value;
}

// R(rotation) * S(scale) as a 3x3 matrix.
Matrix3x3f RotationAndScale(const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    // Multiplying column c by scale[c] is the product R * diag(scale), the same order
    // GetWorldRotationAndScale composes.
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            m.Get(row, column) *= scale[column];
    }
    return m;
}

// world^-1-without-scale * world, translation cleared: the scale-and-shear part of a world matrix.
Matrix4x4f ScaleAndShearPart(const Matrix4x4f& world, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix4x4f inverseTR;
    inverseTR.SetTRInverse(position, rotation);
    // Undoing the world translation and rotation leaves only the scale and shear, plus a
    // translation term cleared below.
    Matrix4x4f result = inverseTR * world;
    // The code treats entries 12 to 14 as the translation; zeroing them keeps the result a pure
    // scale-and-shear matrix.
    result.m_Data[12] = 0.0f;
    result.m_Data[13] = 0.0f;
    result.m_Data[14] = 0.0f;
    return result;
}
} // namespace

// Reads

Vector3f Transform::GetPosition() const
{
    // Each step applies one ancestor's scale, then rotation, then offset. Example: local (1,0,0)
    // under a parent at (0,5,0) with scale 2 and no rotation gives (2,5,0).
    Vector3f position = m_LocalPosition;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
        position = a->m_LocalPosition + RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, position));
    return position;
}

Quaternionf Transform::GetRotation() const
{
    // Rotations multiply with the ancestor on the left; scale, including negative scale, has no
    // effect on the result.
    Quaternionf rotation = m_LocalRotation;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
        rotation = a->m_LocalRotation * rotation;
    return rotation;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        position = a->m_LocalPosition + RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, position));
        rotation = a->m_LocalRotation * rotation;
    }
}

int Transform::GetPositionAndRotationWithScaleClass(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    // Combines the position and rotation walk with the same class folding as
    // CalculateCombinedScaleClass, so one pass yields all three.
    int scaleClass = m_LocalScaleClass;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        position = a->m_LocalPosition + RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, position));
        rotation = a->m_LocalRotation * rotation;
        scaleClass = FoldScaleClass(scaleClass, a->m_LocalScaleClass);
    }
    return FinishScaleClass(scaleClass);
}

int Transform::CalculateCombinedScaleClass() const
{
    // Never uses m_CachedScaleClass, so it gives the same answer whether or not any cache in the
    // chain is valid.
    int scaleClass = m_LocalScaleClass;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
        scaleClass = FoldScaleClass(scaleClass, a->m_LocalScaleClass);
    return FinishScaleClass(scaleClass);
}

Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    // Recurses once per ancestor up to the root and ignores the matrix cache.
    Matrix3x3f m = RotationAndScale(m_LocalRotation, m_LocalScale);
    if (const Transform* parent = GetParent())
        return parent->GetWorldRotationAndScale() * m;
    return m;
}

Matrix3x3f Transform::GetWorldScale() const
{
    // The inverse world rotation removes the rotation from R*S, leaving the combined scale,
    // including any shear from non-uniform parents.
    Matrix3x3f inverseRotation;
    QuaternionToMatrix(Conjugate(GetRotation()), inverseRotation);
    return inverseRotation * GetWorldRotationAndScale();
}

Vector3f Transform::GetWorldScaleLossy() const
{
    const Matrix3x3f m = GetWorldScale();
    // Only the diagonal is kept, so shear from a rotated non-uniform parent is lost, which is what
    // makes the result lossy.
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

int Transform::GetLocalMatrix(Matrix4x4f& matrix) const
{
    // A scale class of none means one within tolerance, so the scale is left out entirely and
    // treated as exactly one.
    if (m_LocalScaleClass == kScaleNone)
        matrix.SetTR(m_LocalPosition, m_LocalRotation);
    else
        matrix.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return m_LocalScaleClass;
}

// The matrix cache

int Transform::CalculateLocalToWorldMatrix(Matrix4x4f& matrix) const
{
    // A valid cache is returned as is; SendTransformChanged and InvalidateHierarchy are what clear
    // the flag.
    if (m_CachedMatrixValid)
    {
        matrix = m_CachedLocalToWorld;
        return m_CachedScaleClass;
    }

    // The invalid part of the chain, nearest first, on a fixed buffer: rebuilding needs no heap memory.
    enum
    {
        kMaxChain = 31
    };
    // Sized one above kMaxChain, but at most kMaxChain entries are ever stored.
    const Transform* chain[kMaxChain + 1];
    int count = 0;
    const Transform* base = nullptr;
    // Collects this transform and its ancestors nearest first until the first one with a valid
    // cache, which becomes the base.
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
    {
        if (t->m_CachedMatrixValid)
        {
            base = t;
            break;
        }
        // Example: with 40 invalid levels, 31 go into the buffer, the 32nd is computed by walking
        // its own 9 ancestors, and the buffer is then rebuilt on top of it.
        if (count == kMaxChain)
        {
            // Deeper chains: this ancestor is computed on its own and the rebuild continues from it.
            t->CalculateLocalToWorldMatrixIterative();
            base = t;
            break;
        }
        chain[count++] = t;
    }

    // Walks from the farthest collected entry down to this transform, so each parent's cache is
    // filled before its child reads it.
    for (int i = count - 1; i >= 0; --i)
    {
        const Transform* t = chain[i];
        Matrix4x4f local;
        const int localClass = t->GetLocalMatrix(local);
        // A null base means the walk reached the root without finding a valid cache, so the root's
        // world matrix is its local matrix.
        if (base != nullptr)
        {
            t->m_CachedLocalToWorld = base->m_CachedLocalToWorld * local;
            t->m_CachedScaleClass = uint8_t(FinishScaleClass(FoldScaleClass(base->m_CachedScaleClass, localClass)));
        }
        else
        {
            t->m_CachedLocalToWorld = local;
            t->m_CachedScaleClass = uint8_t(FinishScaleClass(localClass));
        }
        // Every transform rebuilt here keeps its result, so later reads from the same chain stop
        // at the nearest of them.
        t->m_CachedMatrixValid = true;
        base = t;
    }

    matrix = m_CachedLocalToWorld;
    return m_CachedScaleClass;
}

void Transform::CalculateLocalToWorldMatrixIterative() const
{
    // Multiplies local matrices upward until the root or the first valid ancestor cache; the
    // ancestors it passes stay invalid.
    if (m_CachedMatrixValid)
        return;
    Matrix4x4f world;
    GetLocalMatrix(world);
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        if (a->m_CachedMatrixValid)
        {
            world = a->m_CachedLocalToWorld * world;
            break;
        }
        Matrix4x4f local;
        a->GetLocalMatrix(local);
        world = local * world;
    }
    m_CachedLocalToWorld = world;
    // The class is recomputed over the whole chain rather than taken from the valid ancestor where
    // the matrix walk stopped.
    m_CachedScaleClass = uint8_t(CalculateCombinedScaleClass());
    m_CachedMatrixValid = true;
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f matrix;
    CalculateLocalToWorldMatrix(matrix);
    return matrix;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f matrix;
    // Builds the inverse of this level first, then appends each ancestor's inverse on the right,
    // recursing to the root without the cache.
    matrix.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_LocalScaleClass != kScaleNone)
    {
        // A zero scale axis gives a zero row rather than infinities.
        Matrix4x4f inverseScale;
        inverseScale.SetScale(
            Vector3f(SafeReciprocal(m_LocalScale.x), SafeReciprocal(m_LocalScale.y), SafeReciprocal(m_LocalScale.z)));
        matrix = inverseScale * matrix;
    }
    if (const Transform* parent = GetParent())
        matrix = matrix * parent->GetWorldToLocalMatrix();
    return matrix;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    // Uses the quaternion walk for position and rotation only, so scale anywhere in the chain is
    // ignored.
    GetPositionAndRotation(position, rotation);
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    return matrix;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f matrix;
    matrix.SetTRInverse(position, rotation);
    return matrix;
}

int Transform::CalculateTransformMatrixWithScale(Matrix4x4f& worldMatrix, Matrix4x4f& scaleMatrix,
                                                 float& uniformScale) const
{
    // The product of x scales stands for the whole scale only while no level is non-uniform; the
    // branch below replaces it otherwise.
    uniformScale = m_LocalScale.x;
    int scaleClass = GetLocalMatrix(worldMatrix);
    // Walks the whole chain every call, never reading or filling the matrix cache.
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        Matrix4x4f local;
        scaleClass = FoldScaleClass(scaleClass, a->GetLocalMatrix(local));
        worldMatrix = local * worldMatrix;
        uniformScale *= a->m_LocalScale.x;
    }
    scaleClass = FinishScaleClass(scaleClass);
    // With non-uniform scale, the world matrix keeps only translation and rotation and scaleMatrix
    // takes the scale and shear.
    if ((scaleClass & kScaleNonUniform) != 0)
    {
        Vector3f position;
        Quaternionf rotation;
        GetPositionAndRotation(position, rotation);
        scaleMatrix = ScaleAndShearPart(worldMatrix, position, rotation);
        worldMatrix.SetTR(position, rotation);
        uniformScale = 1.0f;
    }
    else
        scaleMatrix.SetIdentity();
    return scaleClass;
}

int Transform::GetWorldScaleMatrix(Matrix4x4f& matrix) const
{
    Matrix4x4f world;
    const int scaleClass = CalculateLocalToWorldMatrix(world);
    // Only scaled chains need the extraction; a class with just the mirror bit or none falls
    // through to identity.
    if ((scaleClass & (kScaleUniform | kScaleNonUniform)) != 0)
    {
        Vector3f position;
        Quaternionf rotation;
        GetPositionAndRotation(position, rotation);
        matrix = ScaleAndShearPart(world, position, rotation);
    }
    else
        matrix.SetIdentity();
    return scaleClass;
}

// Points and directions

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f v = point;
    // Starts at this transform, so unlike GetPosition its own scale, rotation and offset apply to
    // the point too.
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
        v = t->m_LocalPosition + RotateVectorByQuat(t->m_LocalRotation, Scale(t->m_LocalScale, v));
    return v;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    Vector3f v = point;
    // Undoes the ancestors first, by recursion, then this level in reverse order: offset,
    // rotation, scale.
    if (const Transform* parent = GetParent())
        v = parent->InverseTransformPoint(v);
    v = RotateVectorByQuat(Conjugate(m_LocalRotation), v - m_LocalPosition);
    // Zero scale axes give a zero component through SafeReciprocal rather than infinity.
    if (m_LocalScaleClass != kScaleNone)
    {
        v.x *= SafeReciprocal(m_LocalScale.x);
        v.y *= SafeReciprocal(m_LocalScale.y);
        v.z *= SafeReciprocal(m_LocalScale.z);
    }
    return v;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    // Rotation only: scale and mirroring in the chain do not affect directions here.
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

Vector3f Transform::PositionSoLocalPointIsAt(const Vector3f& worldTarget, const Vector3f& localPoint) const
{
    // Keeps the world offset between the pivot and the point. Example: pivot (0,0,0), point maps
    // to (1,0,0), target (5,0,0) gives (4,0,0).
    return worldTarget - TransformPoint(localPoint) + GetPosition();
}

// Writes

Vector3f Transform::WorldToLocalPosition(const Vector3f& position) const
{
    const Transform* parent = GetParent();
    // Goes through the parent's InverseTransformPoint, so a zero parent scale axis sets that local
    // coordinate to 0.
    return parent != nullptr ? parent->InverseTransformPoint(position) : position;
}

Quaternionf Transform::WorldToLocalRotation(const Quaternionf& rotation) const
{
    const Transform* parent = GetParent();
    // Removes the parent's world rotation by its conjugate, which is its inverse only while that
    // rotation is unit length.
    return parent != nullptr ? Conjugate(parent->GetRotation()) * rotation : rotation;
}

void Transform::SetPosition(const Vector3f& position)
{
    m_LocalPosition = WorldToLocalPosition(position);
    SendTransformChanged(kMovedBit);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    // Normalized with NormalizeSafe; SetRotationUnnormalized below stores the product unchanged.
    m_LocalRotation = NormalizeSafe(WorldToLocalRotation(rotation));
    SendTransformChanged(kRotatedBit);
}

void Transform::SetRotationUnnormalized(const Quaternionf& rotation)
{
    m_LocalRotation = WorldToLocalRotation(rotation);
    SendTransformChanged(kRotatedBit);
}

void Transform::SetLocalScaleFromWorldMatrix(const Matrix3x3f& worldRotationAndScale)
{
    // Resetting the local scale to one first makes GetWorldRotationAndScale return the parent's
    // world matrix times this rotation alone.
    m_LocalScale = Vector3f::one;
    Matrix3x3f inverse = GetWorldRotationAndScale();
    // A singular matrix inverts to zeros, and the scale becomes zero.
    inverse.Invert();
    const Matrix3x3f local = inverse * worldRotationAndScale;
    // Only the diagonal becomes the new local scale; off-diagonal shear in the requested matrix is
    // dropped.
    m_LocalScale = Vector3f(local.Get(0, 0), local.Get(1, 1), local.Get(2, 2));
    // The scale class must match the new scale before notifying, because GetLocalMatrix chooses
    // whether to apply the scale from it.
    RecalculateScaleKind();
    SendTransformChanged(kScaleChanged);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    m_LocalPosition = WorldToLocalPosition(position);
    m_LocalRotation = WorldToLocalRotation(rotation);
    SendTransformChanged(kPositionAndRotationChanged);
}

void Transform::SetPositionAndRotationFromSimulation(const Vector3f& position, const Quaternionf& rotation)
{
    m_LocalPosition = WorldToLocalPosition(position);
    // Same as SetPositionAndRotation except the rotation is normalized.
    m_LocalRotation = NormalizeSafe(WorldToLocalRotation(rotation));
    SendTransformChanged(kPositionAndRotationChanged);
}

void Transform::SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation)
{
    // The header states silent writes leave the cache and has-changed flag alone, so cached world
    // matrices keep the old pose until something invalidates them.
    m_LocalPosition = WorldToLocalPosition(position);
    m_LocalRotation = NormalizeSafe(WorldToLocalRotation(rotation));
}

void Transform::SetPositionSilently(const Vector3f& position)
{
    m_LocalPosition = WorldToLocalPosition(position);
}

void Transform::SetRotationSilently(const Quaternionf& rotation)
{
    m_LocalRotation = WorldToLocalRotation(rotation);
}

void Transform::MoveSoLocalPointIsAt(const Vector3f& worldTarget, const Vector3f& localPoint)
{
    SetPosition(PositionSoLocalPointIsAt(worldTarget, localPoint));
}

void Transform::RotateAroundLocal(const Vector3f& localAxis, float radians)
{
    // Near-zero axes leave the rotation untouched and send no notice.
    if (SqrMagnitude(localAxis) <= kEpsilon)
        return;
    const Quaternionf turn = AxisAngleToQuaternion(Normalize(localAxis), radians);
    // The turn multiplies on the left of the local rotation, so its axis is read in the parent's
    // frame.
    const Quaternionf rotated = turn * m_LocalRotation;
    // Dividing by the magnitude keeps the stored quaternion unit length despite rounding.
    m_LocalRotation = rotated / Magnitude(rotated);
    SendTransformChanged(kRotatedBit);
}

void Transform::RotateAround(const Vector3f& worldAxis, float radians)
{
    // The world axis is expressed in this transform's own frame using rotation only, so
    // multiplying the turn on the right equals rotating the world rotation about worldAxis.
    const Vector3f axis = InverseTransformDirection(worldAxis);
    if (SqrMagnitude(axis) <= kEpsilon)
        return;
    const Quaternionf turn = AxisAngleToQuaternion(Normalize(axis), radians);
    const Quaternionf rotated = m_LocalRotation * turn;
    m_LocalRotation = rotated / Magnitude(rotated);
    SendTransformChanged(kRotatedBit);
}
