// Transform: registration and local state, the hierarchy (re-parenting, cycle refusal, child slots), change
// notification, the repairs done after loading, path lookup (and GameObject::Find, which shares it) and the
// serialized form. World space and the matrix cache: TransformWorldSpace.cpp.
#include "Runtime/GameObjects/Transform.h"

#include <cstring>
#include <type_traits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

IMPLEMENT_CLASS(Transform)
IMPLEMENT_OBJECT_SERIALIZE(Transform)

namespace
{
// Scale components closer than this are treated as equal when choosing the scale class.
const float kScaleClassTolerance = 0.0001f;
// Nested path lookups deeper than this fail: deep or cyclic paths end here. Main thread only.
const int kMaxFindDepth = 2000;
// Counts the FindByPath calls currently nested.
int gFindDepth = 0;

const char* const kHierarchyLockedMessage =
    "Cannot change GameObject hierarchy while activating or deactivating the parent.";
const int kHierarchyLockedLine = 250;

// Finite floats pass; infinities and NaNs (all exponent bits set) become 0.
float ZeroIfNotFinite(float value)
{
    // memcpy reads the bit pattern without breaking aliasing rules.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x7F800000u) == 0x7F800000u ? 0.0f : value;
}

bool NameMatches(const char* name, const char* segment, size_t length)
{
    // The length is checked first, so a name that only starts with the segment, such as "Armature"
    // for "Arm", does not match.
    return std::strlen(name) == length && std::memcmp(name, segment, length) == 0;
}
} // namespace

// Construction and local state

Transform::Transform(MemoryLabel label, CreationMode mode)
    : Component(label, mode), m_LocalRotation(Quaternionf::identity), m_LocalPosition(Vector3f::zero),
      m_LocalScale(Vector3f::zero), m_CachedLocalToWorld(Matrix4x4f::identity), m_CachedScaleClass(0),
      m_CachedMatrixValid(false), m_HasChanged(false), m_LocalScaleClass(0), m_HasTransformListeners(false),
      m_Children(kMemDynamicArrayId)
{
}

Transform::~Transform() {}

void Transform::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_LocalRotation = Quaternionf::identity;
    m_LocalPosition = Vector3f::zero;
    // The default scale is one, although the constructor starts from zero.
    m_LocalScale = Vector3f::one;
    RecalculateScaleKind();
    m_CachedMatrixValid = false;
    m_HasChanged = true;
    // A transform without a GameObject has no one to notify.
    if (GetGameObjectPtr() != nullptr)
        SendTransformChanged(kResetChanged);
}

// For example, (2, 2, 2) is uniform, (1, 1, 1.00005) is none, (-1, -1, -1) is non-uniform with an
// odd negative, and (1, 2, -1) has a negative product, so it is also non-uniform with an odd
// negative.
void Transform::RecalculateScaleKind()
{
    const float x = m_LocalScale.x;
    const float y = m_LocalScale.y;
    const float z = m_LocalScale.z;
    if (Abs(x - y) < kScaleClassTolerance && Abs(y - z) < kScaleClassTolerance)
    {
        if (Abs(x - 1.0f) < kScaleClassTolerance)
            m_LocalScaleClass = kScaleNone;
        else if (x < 0.0f)
            m_LocalScaleClass = kScaleNonUniform | kScaleOddNegative;
        else
            m_LocalScaleClass = kScaleUniform;
    }
    else
        m_LocalScaleClass = x * y * z < 0.0f ? kScaleNonUniform | kScaleOddNegative : kScaleNonUniform;
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    SendTransformChanged(kMovedBit);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    // NormalizeSafe is what turns a zero quaternion into the identity, as
    // RotationWritesNormalizeOrNot expects.
    m_LocalRotation = NormalizeSafe(rotation);
    SendTransformChanged(kRotatedBit);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    RecalculateScaleKind();
    SendTransformChanged(kScaleChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& eulerDegrees)
{
    // The degrees are converted to radians by multiplying with pi / 180.
    SetLocalRotation(EulerToQuaternion(eulerDegrees * 0.017453294f));
}

Vector3f Transform::GetLocalEulerAngles() const
{
    // The stored rotation is normalized before conversion, and the result is turned back into
    // degrees with 180 / pi.
    return QuaternionToEuler(NormalizeSafe(m_LocalRotation)) * 57.295776f;
}

// Notification and the listener flag

uint32_t Transform::GetNotificationMask() const
{
    // The bit is set only when the object can handle the transform-changed message.
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->CanHandleMessage(kOnTransformChanged) ? kTransformListenerNotification
                                                                                      : 0;
}

void Transform::OnGameObjectChanged(uint32_t notificationMask)
{
    // Caches that bit, so SendTransformChanged can skip building a message when no one listens.
    m_HasTransformListeners = (notificationMask & kTransformListenerNotification) != 0;
}

void Transform::SendTransformChanged(int mask)
{
    // The cache is cleared before anything else, so a listener that reads the matrix gets a fresh
    // one.
    m_CachedMatrixValid = false;
    m_HasChanged = true;
    GameObject* gameObject = GetGameObjectPtr();
    if (m_HasTransformListeners && gameObject != nullptr)
    {
        MessageData data;
        data.SetInt(mask);
        gameObject->SendMessage(kOnTransformChanged, data);
    }
    if ((mask & kReparentedBit) != 0 && gameObject != nullptr)
        gameObject->RefreshActivation();
    // Children are checked to still name this transform as their parent, so stale entries are
    // skipped. kMovedBit is added because any change to a parent moves its children in world
    // space.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i].Get();
        if (child != nullptr && child->GetParent() == this)
            child->SendTransformChanged(mask | kMovedBit);
    }
}

// Works like SendTransformChanged but sends no message and does not refresh activation.
void Transform::InvalidateHierarchy()
{
    m_CachedMatrixValid = false;
    m_HasChanged = true;
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i].Get();
        if (child != nullptr && child->GetParent() == this)
            child->InvalidateHierarchy();
    }
}

void Transform::SendMessageToHierarchy(const MessageDescriptor& message, MessageData& data)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SendMessage(message, data);
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i].Get();
        if (child != nullptr && child->GetParent() == this)
            child->SendMessageToHierarchy(message, data);
    }
}

void Transform::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Every loaded transform drops its cache, since the matrices below it cannot be trusted after
    // a load.
    InvalidateHierarchy();
    // Data read from a file skips the recalculation, because Transfer already recalculated the
    // scale class when reading.
    if ((mode & kAwakeLoadedFromFile) != 0)
        return;
    RecalculateScaleKind();
    SendTransformChanged(kScaleChanged);
}

// Hierarchy

Transform* Transform::GetRoot()
{
    Transform* root = this;
    while (Transform* parent = root->GetParent())
        root = parent;
    return root;
}

// The walk starts at this transform, so a transform counts as a child of itself.
bool Transform::IsChildOf(const Transform* other) const
{
    if (other == nullptr)
        return false;
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
    {
        if (t == other)
            return true;
    }
    return false;
}

// A root has depth 0.
int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* t = GetParent(); t != nullptr; t = t->GetParent())
        ++depth;
    return depth;
}

size_t Transform::FindChildSlot(const Transform* child) const
{
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (m_Children[i].Get() == child)
            return i;
    }
    // Returns the list size when the child is not found; callers compare against that size.
    return m_Children.size();
}

void Transform::RemoveFromParent()
{
    Transform* parent = GetParent();
    if (parent == nullptr)
        return;
    TransformComList& siblings = parent->m_Children;
    // Removing the last child is a fast path. Otherwise erase keeps the order of the remaining
    // siblings.
    if (!siblings.empty() && siblings.back().Get() == this)
    {
        siblings.pop_back();
        return;
    }
    const size_t slot = parent->FindChildSlot(this);
    if (slot != siblings.size())
        siblings.erase(siblings.begin() + slot);
}

bool Transform::SetParent(Transform* newParent)
{
    GameObject* gameObject = GetGameObjectPtr();
    GameObject* newParentObject = newParent != nullptr ? newParent->GetGameObjectPtr() : nullptr;
    if ((gameObject != nullptr && gameObject->IsDestroying()) ||
        (newParentObject != nullptr && newParentObject->IsDestroying()))
        return false;

    Transform* oldParent = GetParent();
    GameObject* oldParentObject = oldParent != nullptr ? oldParent->GetGameObjectPtr() : nullptr;
    if ((oldParentObject != nullptr && oldParentObject->IsActivating()) ||
        (newParentObject != nullptr && newParentObject->IsActivating()))
    {
        ReportMessage(kHierarchyLockedMessage, 0, "", kHierarchyLockedLine, kModeError, GetInstanceID());
        return false;
    }

    // Reaching this transform while walking up from newParent means newParent is this transform or
    // one of its descendants, which would create a loop.
    for (const Transform* t = newParent; t != nullptr; t = t->GetParent())
    {
        if (t == this)
            return false;
    }

    Vector3f worldPosition;
    Quaternionf worldRotation;
    // The world pose is captured while the old parent is still linked, so it can be restored under
    // the new parent.
    GetPositionAndRotation(worldPosition, worldRotation);
    const Matrix3x3f worldRotationAndScale = GetWorldRotationAndScale();

    // The transform is removed before it is appended, so it always ends up as the new parent's
    // last child.
    RemoveFromParent();
    if (newParent != nullptr)
        newParent->m_Children.push_back(TransformRef(this));
    m_Father.Set(newParent);

    SetRotation(worldRotation);
    SetPosition(worldPosition);
    // A non-uniform parent can keep the world scale only approximately.
    SetLocalScaleFromWorldMatrix(worldRotationAndScale);
    SendTransformChanged(kReparentedBit);
    InvalidateHierarchy();
    return true;
}

// Repairs after loading

void Transform::BreakParentCycle()
{
    // Two walkers up the parent chain meet inside a loop if there is one.
    Transform* slow = this;
    Transform* fast = this;
    for (;;)
    {
        // fast moves two steps for each step of slow; reaching a null parent means the chain has
        // an end and contains no loop.
        for (int step = 0; step < 2; ++step)
        {
            fast = fast->GetParent();
            if (fast == nullptr)
                return;
        }
        slow = slow->GetParent();
        if (slow == fast)
            break;
    }
    // Cut the loop at this transform when it is on it, else at the meeting point.
    Transform* cut = slow;
    // Walks once around the loop from the meeting point and stops early as soon as this transform
    // is found.
    for (Transform* t = slow->GetParent(); t != slow && cut != this; t = t->GetParent())
    {
        if (t == this)
            cut = this;
    }
    ReportMessage("CheckConsistency: Transform parent chain loops back to the transform; detached it", 0, "", __LINE__,
                  kModeError, cut->GetInstanceID());
    // Detaching the chosen transform from its parent's child list and clearing its parent link
    // breaks the loop.
    cut->RemoveFromParent();
    cut->m_Father.Set(nullptr);
}

// The hierarchy is repaired before the component check: that check may attach and wake this transform, which walks
// the children and must not meet a damaged list.
void Transform::CheckConsistency()
{
    float* values[] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                       &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x,
                       &m_LocalScale.y,    &m_LocalScale.z};
    for (float* value : values)
        *value = ZeroIfNotFinite(*value);
    // Normalizing again after zeroing turns an all-zero rotation into the identity.
    m_LocalRotation = NormalizeSafe(m_LocalRotation);

    // A file whose parent links loop would make every walk up the chain endless.
    BreakParentCycle();

    Transform* father = GetParent();
    // Adds this transform back into a parent's child list that lost it.
    if (father != nullptr && father->FindChildSlot(this) == father->m_Children.size())
        father->m_Children.push_back(TransformRef(this));

    // The index only advances when no entry was erased at it.
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i].Get();
        if (child == nullptr)
        {
            ReportMessage("CheckConsistency: Transform child can't be loaded", 0, "", __LINE__, kModeError,
                          GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        if (child->GetParent() != this)
        {
            m_Children.erase(m_Children.begin() + i);
            ReportMessage("CheckConsistency: Transform child has another parent", 0, "", __LINE__, kModeError,
                          child->GetInstanceID());
            continue;
        }
        bool removed = false;
        // Keeps the first occurrence of the child and erases any later duplicates.
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j].Get() == child)
            {
                m_Children.erase(m_Children.begin() + j);
                removed = true;
            }
            else
                ++j;
        }
        if (removed)
        {
            ReportMessage("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                          "links from parent",
                          0, "", __LINE__, kModeError, child->GetInstanceID());
        }
        ++i;
    }
    // The component check runs last, once the hierarchy is consistent.
    Super::CheckConsistency();
}

// Path lookup

Transform* Transform::FindByPath(const char* path)
{
    // When the depth limit is reached the lookup returns null instead of recursing further.
    if (path == nullptr || gFindDepth >= kMaxFindDepth)
        return nullptr;
    ++gFindDepth;
    Transform* result = nullptr;
    const char* slash = std::strchr(path, '/');
    const size_t segmentLength = slash != nullptr ? size_t(slash - path) : std::strlen(path);
    // An empty remainder resolves to the current transform, so a trailing slash in "a/" still
    // finds a.
    if (*path == '\0')
        result = this;
    else if (path[0] == '.' && path[1] == '.' && (path[2] == '\0' || path[2] == '/'))
    {
        Transform* parent = GetParent();
        if (path[2] == '\0')
            result = parent;
        else if (parent != nullptr)
            result = parent->FindByPath(path + 3);
    }
    else if (*path == '/')
        result = GameObject::Find(path);
    else
    {
        // Same-named siblings are all tried: the first under which the rest of the path matches wins.
        for (size_t i = 0; i < m_Children.size() && result == nullptr; ++i)
        {
            Transform* child = m_Children[i].Get();
            if (child == nullptr || !NameMatches(child->GetName(), path, segmentLength))
                continue;
            // When the path continues below a child but does not match there, the loop tries the
            // next child with the same name.
            result = slash == nullptr ? child : child->FindByPath(slash + 1);
        }
    }
    // There is a single return, so the depth counter is always decremented.
    --gFindDepth;
    return result;
}

Transform* GameObject::Find(const char* path)
{
    if (path == nullptr)
        return nullptr;
    // A leading slash means the first segment must name a root object.
    const bool rooted = *path == '/';
    if (rooted)
        ++path;
    // Both "" and "/" find nothing.
    if (*path == '\0')
        return nullptr;
    const char* slash = std::strchr(path, '/');
    const size_t segmentLength = slash != nullptr ? size_t(slash - path) : std::strlen(path);

    GameObjectList* lists = GetActiveGameObjectLists();
    for (int list = 0; list < kActiveListCount; ++list)
    {
        for (const GameObjectListNode* node = lists[list].Begin(); node != lists[list].End(); node = node->next)
        {
            GameObject* gameObject = node->owner;
            if (!NameMatches(gameObject->GetName(), path, segmentLength))
                continue;
            Transform* transform = gameObject->QueryTransform();
            if (transform == nullptr || (rooted && transform->GetParent() != nullptr))
                continue;
            Transform* found = slash == nullptr ? transform : transform->FindByPath(slash + 1);
            GameObject* foundObject = found != nullptr ? found->GetGameObjectPtr() : nullptr;
            // A match whose object is inactive is skipped and the search goes on, so a later
            // active object with the same name can still be found.
            if (foundObject != nullptr && foundObject->IsActive())
                return found;
        }
    }
    return nullptr;
}

// Serialized form

// On a 64-bit build a stored 32-bit reference word cannot serve as a reference in memory: each word (an instance
// ID with bit 0 set, or 0) is converted into a reference that resolves on first use.
template <class TransferFunction> bool Transform::ReadChildrenFromResourceImage(TransferFunction& transfer)
{
    CachedStreamReader& reader = transfer.GetCachedReader();
    uint32_t count = 0;
    uint32_t offset = 0;
    reader.Read(count);
    reader.Read(offset);
    // The children are read as count 32-bit words at offset in the resource image.
    const void* words = count != 0 ? reader.GetResourceImageData(offset, size_t(count) * sizeof(uint32_t)) : nullptr;
    // The image is switched off on every path, including a failed read.
    reader.SetActiveResourceImage(kResourceImageInactive);
    m_Children.clear();
    // Nothing was read: the result is true only when there were no children to read, and the list
    // stays empty either way.
    if (words == nullptr)
        return count == 0;
    m_Children.reserve(count);
    const uint8_t* bytes = static_cast<const uint8_t*>(words);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t word;
        std::memcpy(&word, bytes + size_t(i) * sizeof(word), sizeof(word));
        TransformRef reference;
        // Bit 0 is masked off, so a word of 0 or 1 gives an empty reference, and a word of 43
        // gives instance ID 42.
        if ((word & ~1u) != 0)
            reference.SetInstanceID(int(int32_t(word & ~1u)));
        m_Children.push_back(reference);
    }
    return true;
}

template <class TransferFunction> void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", 0x800);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", 0x800);
    transfer.Transfer(m_LocalScale, "m_LocalScale", 0x800);
    // The scale class is derived data, so it is rebuilt after reading.
    if constexpr (TransferFunction::IsReading())
        RecalculateScaleKind();

    // The hierarchy links are left alone when serialized state is copied between existing objects.
    if (transfer.IsSkippingHierarchyLinks())
        return;
    bool childrenDone = false;
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // Only binary reading with an active resource image takes the word-based path; every other
        // case uses the regular children transfer.
        if (transfer.GetCachedReader().GetActiveResourceImage() != kResourceImageInactive)
        {
            ReadChildrenFromResourceImage(transfer);
            childrenDone = true;
        }
    }
    if (!childrenDone)
        transfer.Transfer(m_Children, "m_Children", kMetaHidden | kMetaStrongReference | 0x10000);
    // The parent link is transferred after the children.
    transfer.Transfer(m_Father, "m_Father", kMetaHidden | 0x10000);
}
