// Transform: the component that places its game object in the scene hierarchy. It owns the parent link, the ordered
// children, the local position, rotation and scale, a cached local-to-world matrix, and sends "OnTransformChanged"
// to its game object's components when it or an ancestor moves.
//
// Hierarchy, notification, load repairs, path lookup and serialization: Transform.cpp. World-space reads and
// writes and the matrix cache: TransformWorldSpace.cpp.
// Main thread only; even reads may fill the matrix cache, so nothing may run concurrently on the same hierarchy.
#pragma once

#include <cstdint>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GameObjects/Component.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// The scale of one transform (local class) or of a whole chain (combined class), as a bit set.
enum ScaleClass
{
    kScaleNone = 0,       // one on every axis, within tolerance
    kScaleUniform = 1,    // the same on every axis, not one
    kScaleNonUniform = 2, // different per axis
    kScaleOddNegative = 4 // mirrors (odd count of negative factors); in a local class always with 2
};

// The change mask travelling with "OnTransformChanged". Other senders may add bits; they pass through unchanged.
enum TransformChangeMask
{
    kMovedBit = 1,
    kRotatedBit = 2,
    kScaledBit = 8,
    kReparentedBit = 32,
    kPositionAndRotationChanged = kMovedBit | kRotatedBit,
    kScaleChanged = kMovedBit | kRotatedBit | kScaledBit,
    kResetChanged = kMovedBit | kRotatedBit | kScaledBit | kReparentedBit,
};

// The notification bit a transform asks of its game object when someone listens for "OnTransformChanged".
enum
{
    kTransformListenerNotification = 8
};

class Transform : public Component
{
    REGISTER_DERIVED_CLASS(Transform, Component)
    DECLARE_OBJECT_SERIALIZE()
  public:
    typedef CachedPtr<Transform> TransformRef;
    typedef dynamic_array<TransformRef> TransformComList;

    explicit Transform(MemoryLabel label, CreationMode mode = kCreateDefault);
    ~Transform() override;

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    uint32_t GetNotificationMask() const override;
    void OnGameObjectChanged(uint32_t notificationMask) override;

    // Hierarchy.
    Transform* GetParent() const { return m_Father.Get(); }
    // The parent's instance ID without resolving (and so without loading) it; 0 for none.
    int GetParentInstanceID() const { return m_Father.GetInstanceID(); }
    // The caller keeps the index below the child count.
    Transform* GetChild(uint32_t index) const { return m_Children[index].Get(); }
    uint32_t GetChildrenCount() const { return uint32_t(m_Children.size()); }
    const TransformComList& GetChildrenInternal() const { return m_Children; }
    TransformComList& GetChildrenInternal() { return m_Children; }
    Transform* GetRoot();
    // True when other is this transform or one of its ancestors; false for null.
    bool IsChildOf(const Transform* other) const;
    int GetDepth() const;
    // Re-parents keeping world position, rotation and (as far as a per-axis scale can) scale. False, with nothing
    // changed, for a game object being destroyed, an activation in progress (reported) or a cycle.
    bool SetParent(Transform* newParent);
    // Index of the first entry for the child, or the child count when absent.
    size_t FindChildSlot(const Transform* child) const;
    // Drops this transform from its parent's children; the parent link itself is left alone.
    void RemoveFromParent();
    // Sets the parent link only (loading and tests that build broken hierarchies).
    void SetParentInternal(Transform* parent) { m_Father.Set(parent); }

    // Change notification.
    void SendTransformChanged(int mask);
    // Marks this transform and every descendant changed and their caches invalid; sends nothing.
    // Walks down the hierarchy only follow children whose parent link points back, so a child list damaged in a
    // file and not yet repaired cannot make them loop.
    void InvalidateHierarchy();
    bool GetHasChanged() const { return m_HasChanged; }
    void SetHasChanged(bool changed) { m_HasChanged = changed; }
    bool HasTransformListeners() const { return m_HasTransformListeners; }
    bool IsMatrixCacheValid() const { return m_CachedMatrixValid; }
    void SendMessageToHierarchy(const MessageDescriptor& message, MessageData& data);

    // Path lookup: "/"-separated child names, ".." for the parent; a leading "/" defers to GameObject::Find.
    // Inactive descendants are found. Null when nothing matches or the lookup nests deeper than 2000.
    Transform* FindByPath(const char* path);

    // Local state.
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    int GetLocalScaleClass() const { return m_LocalScaleClass; }
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalEulerAngles(const Vector3f& eulerDegrees);
    Vector3f GetLocalEulerAngles() const;
    void RecalculateScaleKind();
    // Writes the local fields without any notice (animation writes them directly, then notifies).
    void SetLocalPositionWithoutNotification(const Vector3f& p) { m_LocalPosition = p; }
    void SetLocalRotationWithoutNotification(const Quaternionf& q) { m_LocalRotation = q; }
    void SetLocalScaleWithoutNotification(const Vector3f& s) { m_LocalScale = s; }

    // World-space reads.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    int GetPositionAndRotationWithScaleClass(Vector3f& position, Quaternionf& rotation) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Matrix3x3f GetWorldScale() const;
    Vector3f GetWorldScaleLossy() const;
    // The cached local-to-world matrix; returns the combined scale class.
    int CalculateLocalToWorldMatrix(Matrix4x4f& matrix) const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    int CalculateTransformMatrixWithScale(Matrix4x4f& worldMatrix, Matrix4x4f& scaleMatrix, float& uniformScale) const;
    int GetWorldScaleMatrix(Matrix4x4f& matrix) const;
    int GetLocalMatrix(Matrix4x4f& matrix) const;
    // The combined scale class of this transform's chain, computed by walking it (never cached).
    int CalculateCombinedScaleClass() const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    Vector3f PositionSoLocalPointIsAt(const Vector3f& worldTarget, const Vector3f& localPoint) const;

    // World-space writes.
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationUnnormalized(const Quaternionf& rotation);
    void SetLocalScaleFromWorldMatrix(const Matrix3x3f& worldRotationAndScale);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationFromSimulation(const Vector3f& position, const Quaternionf& rotation);
    // The silent writes change only the local fields: no cache invalidation, no has-changed flag, no notice.
    void SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionSilently(const Vector3f& position);
    void SetRotationSilently(const Quaternionf& rotation);
    void MoveSoLocalPointIsAt(const Vector3f& worldTarget, const Vector3f& localPoint);
    void RotateAroundLocal(const Vector3f& localAxis, float radians);
    void RotateAround(const Vector3f& worldAxis, float radians);

  private:
    // Local values from world values, through the parent.
    Vector3f WorldToLocalPosition(const Vector3f& position) const;
    Quaternionf WorldToLocalRotation(const Quaternionf& rotation) const;
    // The full matrix of a chain too deep for the fixed rebuild buffer; fills only this transform's cache.
    void CalculateLocalToWorldMatrixIterative() const;
    // Reads m_Children from the active resource image: 32-bit stored words converted to references.
    template <class TransferFunction> bool ReadChildrenFromResourceImage(TransferFunction& transfer);
    // Detaches this transform when its parent chain loops back to it (damaged file data).
    void BreakParentCycle();

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    mutable Matrix4x4f m_CachedLocalToWorld;
    mutable uint8_t m_CachedScaleClass;
    mutable bool m_CachedMatrixValid;
    bool m_HasChanged;
    uint8_t m_LocalScaleClass;
    bool m_HasTransformListeners;
    TransformComList m_Children;
    TransformRef m_Father;
};
