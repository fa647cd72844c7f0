// Keyframed curves joined by cubic Hermite segments, with wrap modes outside the keys and a per-curve cache of the
// last evaluated segment's polynomial. One design, three value types: float (AnimationCurve, also the scripts'
// curve), Vector3f (AnimationCurveVec3) and Quaternionf (AnimationCurveQuat).
//
// Threads: evaluation writes the curve's caches, so a curve must not be evaluated from two threads at once.
#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/Containers/dynamic_array.h"

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

template <class T> struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope; // +infinity on either side of a segment makes it hold the left key's value

    KeyframeTpl() = default;
    KeyframeTpl(float inTime, const T& inValue);
};

typedef KeyframeTpl<float> Keyframe;
typedef KeyframeTpl<Vector3f> KeyframeVec3;
typedef KeyframeTpl<Quaternionf> KeyframeQuat;

static_assert(sizeof(Keyframe) == 16, "Keyframe is shared with managed code");
static_assert(sizeof(KeyframeVec3) == 40, "vector keyframe layout");
static_assert(sizeof(KeyframeQuat) == 52, "quaternion keyframe layout");

// The cubic of one segment: value = d + x (c + x (b + x a)) with x = t - time, valid for time <= t < timeEnd.
template <class T> struct AnimationCurveCache
{
    int index;
    float time;
    float timeEnd;
    T coeff[4]; // a, b, c, d
};

// Internal wrap modes, as stored in "m_PreInfinity" / "m_PostInfinity".
enum InternalWrapMode
{
    kInternalPingPong = 0,
    kInternalRepeat = 1,
    kInternalClamp = 2,
};

// The managed curve's wrap-mode values.
enum ManagedWrapMode
{
    kManagedWrapRepeat = 2,
    kManagedWrapPingPong = 4,
    kManagedWrapClamp = 8,
};

template <class T> class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef AnimationCurveCache<T> Cache;
    typedef dynamic_array<Keyframe> KeyframeContainer; // label DynamicArray

    AnimationCurveTpl();

    void InvalidateCache();

    // (first key time, last key time); (+inf, -inf) without keys.
    std::pair<float, float> GetRange() const;

    // Inserts in time order and returns the index; -1 (nothing inserted) when a key has that time already.
    int AddKey(const Keyframe& key);
    // Erases keys [first, last) and returns the new count; an invalid range erases nothing.
    int RemoveKeys(int first, int last);
    // Times multiplied and slopes divided by the factor.
    void ScaleTime(float factor);

    // Left key of the segment holding time; -1 without keys or at or beyond either end.
    int FindIndex(float time) const;
    int FindIndexWithHint(int hint, float time) const;
    // Left and right key for sampling at time, searched around the hint (a cache's segment index).
    void FindIndexForSampling(const Cache& cache, float time, int& lhs, int& rhs) const;

    // Managed wrap modes in and out (2 repeat, 4 ping-pong, anything else clamp; read back as 2, 4 or 8).
    void SetPreInfinity(int managedMode);
    void SetPostInfinity(int managedMode);
    int GetPreWrapMode() const;
    int GetPostWrapMode() const;
    int GetPreInfinityInternal() const { return m_PreInfinity; }
    int GetPostInfinityInternal() const { return m_PostInfinity; }

    // The float curve applies its wrap modes; the vector and quaternion curves evaluate clamped.
    T Evaluate(float time) const;
    // Time clamped to the key range, through the clamp cache. A quaternion result is not normalised.
    T EvaluateClamp(float time) const;
    // Where the wrap modes send a time (inside the range: the time itself).
    float WrapTime(float time) const;

    int GetKeyCount() const { return int(m_Curve.size()); }
    const Keyframe& GetKey(int index) const { return m_Curve[index]; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }
    // Callers that edit keys in place must keep them sorted and call InvalidateCache.
    KeyframeContainer& GetKeysForEditing() { return m_Curve; }
    void Assign(const Keyframe* begin, const Keyframe* end);

    const Cache& GetCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

private:
    T EvaluateWrapped(float time) const;
    T EvaluatePingPong(float time) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    void SetConstantCache(Cache& cache, float start, float end, const T& value) const;

    mutable Cache m_Cache;
    mutable Cache m_ClampCache;
    KeyframeContainer m_Curve; // "m_Curve": sorted by time, unique times
    int m_PreInfinity;         // "m_PreInfinity"
    int m_PostInfinity;        // "m_PostInfinity"
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

extern template struct KeyframeTpl<float>;
extern template struct KeyframeTpl<Vector3f>;
extern template struct KeyframeTpl<Quaternionf>;
extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;

// Segment helpers for code that evaluates segments itself. A segment is stepped when the left key's out slope
// or the right key's in slope is +infinity (per component for vectors).
void HandleSteppedCurve(const Keyframe& lhs, const Keyframe& rhs, float& value);
void HandleSteppedTangent(const Keyframe& lhs, const Keyframe& rhs, float& tangent);
void HandleSteppedCurveVec3(const KeyframeVec3& lhs, const KeyframeVec3& rhs, Vector3f& value);
void HandleSteppedTangentVec3(const KeyframeVec3& lhs, const KeyframeVec3& rhs, Vector3f& tangent);
// Any of the eight slopes at +infinity holds the whole quaternion, so it never leaves the unit sphere per axis.
void HandleSteppedCurveQuat(const KeyframeQuat& lhs, const KeyframeQuat& rhs, Quaternionf& value);
void HandleSteppedTangentQuat(const KeyframeQuat& lhs, const KeyframeQuat& rhs, Quaternionf& tangent);
