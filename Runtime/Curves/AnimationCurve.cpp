// Curve evaluation: segment search, Hermite coefficients, wrap modes and the two segment caches.
#include "Runtime/Curves/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// +infinity marks a stepped slope. It is the open end of the post-region constant cache. As a
// cache start time it leaves the cache empty.
const float kInfinity = std::numeric_limits<float>::infinity();
// Constant regions before the first key reach this far back, so that nearby earlier times still hit the cache.
const float kClampCacheLookBack = 1000.0f;
// Floor for a segment's length in CalculateCacheData, so keys sharing a time, or lhs equal to rhs,
// never divide by zero.
const float kMinSegmentLength = 0.0001f;

// Gives each supported value type as kCount consecutive floats starting at its first component, so
// one loop body serves float, Vector3f and Quaternionf.
template <class T> struct Components;
template <> struct Components<float>
{
    enum { kCount = 1 };
    static float* Get(float& v) { return &v; }
    static const float* Get(const float& v) { return &v; }
};
template <> struct Components<Vector3f>
{
    enum { kCount = 3 };
    static float* Get(Vector3f& v) { return &v.x; }
    static const float* Get(const Vector3f& v) { return &v.x; }
};
template <> struct Components<Quaternionf>
{
    enum { kCount = 4 };
    static float* Get(Quaternionf& v) { return &v.x; }
    static const float* Get(const Quaternionf& v) { return &v.x; }
};

// Every component is set to 0 through Components, so only the three specialised types can use it.
template <class T> T Zero()
{
    T value;
    float* c = Components<T>::Get(value);
    for (int i = 0; i < Components<T>::kCount; ++i)
        c[i] = 0.0f;
    return value;
}

// Only +infinity marks a step; -infinity or NaN slopes go through the cubic like any other slope.
inline bool IsStepSlope(float slope)
{
    return slope == kInfinity;
}

// True when any component of the left key's out slope or the right key's in slope is a step.
template <class T> bool AnyStepped(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    const float* out = Components<T>::Get(lhs.outSlope);
    const float* in = Components<T>::Get(rhs.inSlope);
    for (int i = 0; i < Components<T>::kCount; ++i)
        if (IsStepSlope(out[i]) || IsStepSlope(in[i]))
            return true;
    return false;
}

// Quaternions step as a whole: holding some components while others move would leave the rotation skewed.
template <class T> constexpr bool kStepsAsWhole = false;
template <> constexpr bool kStepsAsWhole<Quaternionf> = true;

// Horner form of the cached cubic. x is measured from cache.time, which for a repeated segment
// already includes the cycle offset.
template <class T> T EvaluateCubic(const AnimationCurveCache<T>& cache, float time)
{
    const float x = time - cache.time;
    T result;
    float* r = Components<T>::Get(result);
    const float* a = Components<T>::Get(cache.coeff[0]);
    const float* b = Components<T>::Get(cache.coeff[1]);
    const float* c = Components<T>::Get(cache.coeff[2]);
    const float* d = Components<T>::Get(cache.coeff[3]);
    for (int i = 0; i < Components<T>::kCount; ++i)
        r[i] = d[i] + x * (c[i] + x * (b[i] + x * a[i]));
    return result;
}

// Ordering for lower_bound, which then finds the first key whose time is not less than the given
// time.
template <class T> bool KeyTimeLess(const KeyframeTpl<T>& key, float time)
{
    return key.time < time;
}
} // namespace

// Zero slopes give a new key flat tangents on both sides.
template <class T> KeyframeTpl<T>::KeyframeTpl(float inTime, const T& inValue)
    : time(inTime), value(inValue), inSlope(Zero<T>()), outSlope(Zero<T>())
{
}

// Both wrap modes start clamped, and the caches start empty, so the first evaluation computes a
// segment.
template <class T> AnimationCurveTpl<T>::AnimationCurveTpl() : m_PreInfinity(kInternalClamp), m_PostInfinity(kInternalClamp)
{
    InvalidateCache();
}

// A start of +infinity with an end of 0 fails the start <= time < end test for every time,
// infinities included, so the next evaluation recomputes. Index 0 is only a starting hint for the
// next search.
template <class T> void AnimationCurveTpl<T>::InvalidateCache()
{
    for (Cache* cache : {&m_Cache, &m_ClampCache})
    {
        cache->index = 0;
        cache->time = kInfinity;
        cache->timeEnd = 0.0f;
        for (T& coeff : cache->coeff)
            coeff = Zero<T>();
    }
}

// An empty curve reports an inverted range, its start above its end.
template <class T> std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    if (m_Curve.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_Curve.front().time, m_Curve.back().time);
}

template <class T> int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    // Example: with keys at 0, 1 and 2, a new key at 1.5 makes lower_bound stop at index 2, so the
    // key goes in there and 2 is returned. A new key at exactly 1 is rejected, which keeps times
    // unique.
    Keyframe* at = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time, KeyTimeLess<T>);
    if (at != m_Curve.end() && at->time == key.time)
        return -1;
    const int index = int(at - m_Curve.begin());
    m_Curve.insert(at, key);
    // Inserting shifts every later segment, so both cached segments and their indices may be
    // stale.
    InvalidateCache();
    return index;
}

template <class T> int AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    // Example: with five keys, RemoveKeys(1, 3) erases keys 1 and 2 and returns 3. The caches are
    // cleared even when the range is rejected.
    if (first >= 0 && first <= last && last <= int(m_Curve.size()))
        m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    InvalidateCache();
    return int(m_Curve.size());
}

template <class T> void AnimationCurveTpl<T>::ScaleTime(float factor)
{
    for (Keyframe& key : m_Curve)
    {
        // Slopes are value per unit time, so stretching time by a factor divides them by it. With
        // a factor of 2, a key at 1 with slope 4 becomes a key at 2 with slope 2.
        key.time *= factor;
        float* in = Components<T>::Get(key.inSlope);
        float* out = Components<T>::Get(key.outSlope);
        for (int i = 0; i < Components<T>::kCount; ++i)
        {
            in[i] /= factor;
            out[i] /= factor;
        }
    }
    InvalidateCache();
}

template <class T> void AnimationCurveTpl<T>::Assign(const Keyframe* begin, const Keyframe* end)
{
    m_Curve.assign(begin, end);
    InvalidateCache();
}

// Only interior times get an index: lower_bound, then one step back, gives the key before. With
// keys at 0, 1 and 2, time 1.5 gives 1, and time 1 exactly gives 0, the segment that ends on that
// key.
template <class T> int AnimationCurveTpl<T>::FindIndex(float time) const
{
    const int count = int(m_Curve.size());
    if (count == 0 || time <= m_Curve.front().time || time >= m_Curve.back().time)
        return -1;
    int index = int(std::lower_bound(m_Curve.begin(), m_Curve.end(), time, KeyTimeLess<T>) - m_Curve.begin()) - 1;
    return std::clamp(index, 0, count - 2);
}

// Scans up to three segments on from the hint, or three back, before falling back to a binary
// search. Each short scan runs only when the curve has that many keys on that side of the hint.
template <class T> int AnimationCurveTpl<T>::FindIndexWithHint(int hint, float time) const
{
    const int count = int(m_Curve.size());
    if (hint >= 0 && hint < count)
    {
        if (time > m_Curve[hint].time && hint + 3 < count)
        {
            for (int i = hint; i < hint + 3; ++i)
                if (m_Curve[i + 1].time > time)
                    return i;
        }
        else if (time <= m_Curve[hint].time && hint - 3 >= 0)
        {
            for (int i = hint - 1; i >= hint - 3; --i)
                if (m_Curve[i].time < time)
                    return i;
        }
    }
    // With fewer than two keys there is no segment, and 0 is returned whether there is one key or
    // none.
    if (count < 2)
        return 0;
    // Same search as FindIndex but without the end checks, so out-of-range times clamp to the
    // first or last segment.
    int index = int(std::lower_bound(m_Curve.begin(), m_Curve.end(), time, KeyTimeLess<T>) - m_Curve.begin()) - 1;
    return std::clamp(index, 0, count - 2);
}

template <class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float time, int& lhs, int& rhs) const
{
    const int count = int(m_Curve.size());
    // A hint from before the keys were changed behind the curve's back must not index past them.
    const int hint = cache.index < count ? cache.index : -1;
    // Forward scan over the hint segment and the next two, for times just after the cached one.
    if (hint != -1 && time > m_Curve[hint].time)
    {
        for (int j = 0; j < 3; ++j)
        {
            int i = hint + j;
            if (i + 1 < count && time < m_Curve[i + 1].time)
            {
                lhs = i;
                rhs = std::min(i + 1, count - 1);
                return;
            }
        }
    }
    // Backward scan over the hint key and the two before it. A time exactly on the hint key picks
    // the segment starting there.
    if (hint != -1 && time <= m_Curve[hint].time)
    {
        for (int i = hint; i > hint - 3; --i)
        {
            if (i >= 0 && time >= m_Curve[i].time)
            {
                lhs = i;
                rhs = std::min(i + 1, count - 1);
                return;
            }
        }
    }
    // upper_bound finds the first key strictly after time. With keys at 0, 1 and 2, time 1 gives
    // lhs 1 and rhs 2. Time 5 gives lhs and rhs both 2, and time -1 gives both 0: a zero-length
    // pair.
    auto upper = std::upper_bound(m_Curve.begin(), m_Curve.end(), time,
                                  [](float t, const Keyframe& key) { return t < key.time; });
    int p = int(upper - m_Curve.begin());
    lhs = std::max(p - 1, 0);
    rhs = std::min(p, count - 1);
}

template <class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    const Keyframe& left = m_Curve[lhs];
    const Keyframe& right = m_Curve[rhs];
    // The left index becomes the hint for the next search. The range is moved by timeOffset so a
    // repeated cycle is cached at the times actually asked for.
    cache.index = lhs;
    cache.time = left.time + timeOffset;
    cache.timeEnd = right.time + timeOffset;

    // With lhs equal to rhs, as at exactly the last key in EvaluateClamp, dx is the floor and
    // timeEnd equals time. The cache then never hits, but evaluating at x = 0 still returns that
    // key's value.
    const float dx = std::max(right.time - left.time, kMinSegmentLength);
    const float length = 1.0f / (dx * dx);
    // Quaternions hold every component when any one of them is stepped.
    const bool stepAll = kStepsAsWhole<T> && AnyStepped(left, right);

    const float* v1 = Components<T>::Get(left.value);
    const float* v2 = Components<T>::Get(right.value);
    const float* out = Components<T>::Get(left.outSlope);
    const float* in = Components<T>::Get(right.inSlope);
    float* a = Components<T>::Get(cache.coeff[0]);
    float* b = Components<T>::Get(cache.coeff[1]);
    float* c = Components<T>::Get(cache.coeff[2]);
    float* d = Components<T>::Get(cache.coeff[3]);
    for (int i = 0; i < Components<T>::kCount; ++i)
    {
        // A stepped component is a constant, so only d, the left value, remains.
        if (stepAll || IsStepSlope(out[i]) || IsStepSlope(in[i]))
        {
            a[i] = b[i] = c[i] = 0.0f;
            d[i] = v1[i];
            continue;
        }
        // Hermite coefficients in real time units. m1 and m2 are the tangents scaled to the
        // segment, so the cubic meets v1 with slope out at x = 0 and v2 with slope in at x = dx.
        // Example: values 0 to 1 over dx = 2 with flat tangents give a = -0.25, b = 0.75 and c = d
        // = 0, so x = 1 yields 0.5.
        const float m1 = out[i] * dx;
        const float m2 = in[i] * dx;
        const float dy = v2[i] - v1[i];
        a[i] = (m1 + m2 - dy - dy) * length / dx;
        b[i] = (dy + dy + dy - m1 - m1 - m2) * length;
        c[i] = out[i];
        d[i] = v1[i];
    }
}

template <class T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& cache, float start, float end, const T& value) const
{
    // The cubic terms are zeroed so EvaluateCubic returns the value over [start, end). index is
    // left as it was, keeping the last segment as a search hint.
    cache.time = start;
    cache.timeEnd = end;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = Zero<T>();
    cache.coeff[3] = value;
}

// Inside the key range the time is returned as is; clamp sends it to the nearer end.
template <class T> float AnimationCurveTpl<T>::WrapTime(float time) const
{
    if (m_Curve.empty())
        return time;
    const float begin = m_Curve.front().time;
    const float end = m_Curve.back().time;
    int mode;
    if (time < begin)
        mode = m_PreInfinity;
    else if (time > end)
        mode = m_PostInfinity;
    else
        return time;

    const float range = end - begin;
    // Keys sharing one time (possible only when they were not added one by one) leave nothing to fold over.
    if (mode == kInternalClamp || !(range > 0.0f))
        return time < begin ? begin : end;
    const float x = time - begin;
    // Repeat is begin plus x modulo the range. With keys at 0 and 2, time 5 gives floor(2.5) = 2,
    // so the result is 5 - 4 = 1.
    if (mode == kInternalRepeat)
        return begin + x - range * std::floor(x / range);
    // Ping-pong folds over a period of twice the range. With keys at 0 and 2, time 3 gives 2 - |3
    // - 0 - 2| = 1, and time 5 gives 2 - |5 - 4 - 2| = 1.
    return begin + range - std::fabs(x - 2.0f * range * std::floor(x / (2.0f * range)) - range);
}

// Evaluates the folded time with the Hermite basis directly instead of filling m_Cache, because a
// folded cycle runs backwards in time, which the cache's x = t - time form cannot store. m_Cache
// is read only as a search hint.
template <class T> T AnimationCurveTpl<T>::EvaluatePingPong(float time) const
{
    const float folded = WrapTime(time);
    int lhs = 0, rhs = 0;
    FindIndexForSampling(m_Cache, folded, lhs, rhs);
    const Keyframe& left = m_Curve[lhs];
    const Keyframe& right = m_Curve[rhs];
    const float dx = right.time - left.time;
    const bool stepAll = kStepsAsWhole<T> && AnyStepped(left, right);

    float u = 0.0f;
    // dx is 0, for example, when the fold lands exactly on the last key, so lhs and rhs are both
    // that key. u then stays 0 and the result is that key's value.
    if (dx != 0.0f)
        u = (folded - left.time) / dx;
    const float u2 = u * u;
    const float u3 = u2 * u;
    // Hermite basis for u in [0, 1]. h00 and h01 weight the two values, and h10 and h11 weight the
    // tangents, which are scaled by dx to the unit interval.
    const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h10 = u3 - 2.0f * u2 + u;
    const float h01 = -2.0f * u3 + 3.0f * u2;
    const float h11 = u3 - u2;

    T result;
    float* r = Components<T>::Get(result);
    const float* v1 = Components<T>::Get(left.value);
    const float* v2 = Components<T>::Get(right.value);
    const float* out = Components<T>::Get(left.outSlope);
    const float* in = Components<T>::Get(right.inSlope);
    for (int i = 0; i < Components<T>::kCount; ++i)
    {
        if (stepAll || IsStepSlope(out[i]) || IsStepSlope(in[i]))
        {
            r[i] = v1[i];
            continue;
        }
        const float m1 = dx != 0.0f ? out[i] * dx : 0.0f;
        const float m2 = dx != 0.0f ? in[i] * dx : 0.0f;
        r[i] = h00 * v1[i] + h10 * m1 + h01 * v2[i] + h11 * m2;
    }
    return result;
}

template <class T> T AnimationCurveTpl<T>::EvaluateWrapped(float time) const
{
    // The cache is checked first, before even the key count is read.
    if (time >= m_Cache.time && time < m_Cache.timeEnd)
        return EvaluateCubic(m_Cache, time);

    const int count = int(m_Curve.size());
    if (count == 0)
        return Zero<T>();
    // A single key is constant everywhere, whatever the wrap modes.
    if (count == 1)
        return m_Curve[0].value;

    const float begin = m_Curve.front().time;
    const float end = m_Curve.back().time;
    int mode = kInternalClamp;
    // A time exactly on the last key already counts as post-infinity. Inside the range, the
    // segment is cached with no offset.
    if (time >= end)
        mode = m_PostInfinity;
    else if (time < begin)
        mode = m_PreInfinity;
    else
    {
        int lhs = 0, rhs = 0;
        FindIndexForSampling(m_Cache, time, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, 0.0f);
        return EvaluateCubic(m_Cache, time);
    }

    const float range = end - begin;
    // Folding needs a range to fold over; keys sharing one time get the clamped value instead.
    if (mode != kInternalClamp && !(range > 0.0f))
        mode = kInternalClamp;

    // Constant regions return their value directly: the same as the cubic for any finite time, and an infinite
    // time would turn the cubic's zero terms into NaN.
    if (mode == kInternalClamp)
    {
        // The post region is cached as [end, +infinity), which leaves +infinity itself outside.
        // The pre region is cached as [time - kClampCacheLookBack, begin).
        if (time >= end)
            SetConstantCache(m_Cache, end, kInfinity, m_Curve.back().value);
        else
            SetConstantCache(m_Cache, time - kClampCacheLookBack, begin, m_Curve.front().value);
        return m_Cache.coeff[3];
    }
    if (mode == kInternalRepeat)
    {
        // Shifts the time into [begin, end) by whole ranges, then caches that segment with the
        // shift as offset so nearby times in the same cycle hit. With keys at 0 and 2, time 5
        // gives wrapped 1 and offset 4, so the cache covers [4, 6).
        const float wrapped = time - range * std::floor((time - begin) / range);
        int lhs = 0, rhs = 0;
        FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, time - wrapped);
        return EvaluateCubic(m_Cache, time);
    }
    return EvaluatePingPong(time);
}

template <class T> T AnimationCurveTpl<T>::EvaluateClamp(float time) const
{
    // Uses a cache separate from m_Cache, so mixing Evaluate and EvaluateClamp on one float curve
    // does not overwrite the other's segment.
    if (time >= m_ClampCache.time && time < m_ClampCache.timeEnd)
        return EvaluateCubic(m_ClampCache, time);
    // Without keys there is nothing to clamp to.
    if (m_Curve.empty())
        return Zero<T>();

    // Only times strictly after the last key take this branch; a time exactly on it goes to the
    // segment search below.
    if (time > m_Curve.back().time)
    {
        SetConstantCache(m_ClampCache, m_Curve.back().time, kInfinity, m_Curve.back().value);
        return m_ClampCache.coeff[3];
    }
    if (time < m_Curve.front().time)
    {
        SetConstantCache(m_ClampCache, time - kClampCacheLookBack, m_Curve.front().time, m_Curve.front().value);
        return m_ClampCache.coeff[3];
    }
    int lhs = 0, rhs = 0;
    FindIndexForSampling(m_ClampCache, time, lhs, rhs);
    CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
    return EvaluateCubic(m_ClampCache, time);
}

template <class T> T AnimationCurveTpl<T>::Evaluate(float time) const
{
    // Chosen at compile time: one component means the float curve.
    if constexpr (Components<T>::kCount == 1)
        return EvaluateWrapped(time);
    else
        return EvaluateClamp(time);
}

namespace
{
int ToInternalWrapMode(int managedMode)
{
    if (managedMode == kManagedWrapRepeat)
        return kInternalRepeat;
    if (managedMode == kManagedWrapPingPong)
        return kInternalPingPong;
    return kInternalClamp;
}

int ToManagedWrapMode(int internalMode)
{
    if (internalMode == kInternalRepeat)
        return kManagedWrapRepeat;
    if (internalMode == kInternalPingPong)
        return kManagedWrapPingPong;
    return kManagedWrapClamp;
}
} // namespace

template <class T> void AnimationCurveTpl<T>::SetPreInfinity(int managedMode)
{
    m_PreInfinity = ToInternalWrapMode(managedMode);
    // A cached constant region or repeated segment was built for the old mode, so the caches must
    // be cleared.
    InvalidateCache();
}

template <class T> void AnimationCurveTpl<T>::SetPostInfinity(int managedMode)
{
    m_PostInfinity = ToInternalWrapMode(managedMode);
    InvalidateCache();
}

template <class T> int AnimationCurveTpl<T>::GetPreWrapMode() const
{
    return ToManagedWrapMode(m_PreInfinity);
}

template <class T> int AnimationCurveTpl<T>::GetPostWrapMode() const
{
    return ToManagedWrapMode(m_PostInfinity);
}

// Explicit instantiations for the three value types, matching the header's extern template
// declarations.
template struct KeyframeTpl<float>;
template struct KeyframeTpl<Vector3f>;
template struct KeyframeTpl<Quaternionf>;
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;

// Overwrites value with the left key's value only for a stepped segment, and otherwise leaves it
// unchanged.
void HandleSteppedCurve(const Keyframe& lhs, const Keyframe& rhs, float& value)
{
    if (IsStepSlope(lhs.outSlope) || IsStepSlope(rhs.inSlope))
        value = lhs.value;
}

// Marks the tangent +infinity for a stepped segment, so IsStepSlope reads it as a step.
void HandleSteppedTangent(const Keyframe& lhs, const Keyframe& rhs, float& tangent)
{
    if (IsStepSlope(lhs.outSlope) || IsStepSlope(rhs.inSlope))
        tangent = kInfinity;
}

// Works per component: a step in one axis holds only that axis.
void HandleSteppedCurveVec3(const KeyframeVec3& lhs, const KeyframeVec3& rhs, Vector3f& value)
{
    for (int i = 0; i < 3; ++i)
        if (IsStepSlope(lhs.outSlope[i]) || IsStepSlope(rhs.inSlope[i]))
            value[i] = lhs.value[i];
}

void HandleSteppedTangentVec3(const KeyframeVec3& lhs, const KeyframeVec3& rhs, Vector3f& tangent)
{
    for (int i = 0; i < 3; ++i)
        if (IsStepSlope(lhs.outSlope[i]) || IsStepSlope(rhs.inSlope[i]))
            tangent[i] = kInfinity;
}

void HandleSteppedCurveQuat(const KeyframeQuat& lhs, const KeyframeQuat& rhs, Quaternionf& value)
{
    if (AnyStepped(lhs, rhs))
        value = lhs.value;
}

// Unlike HandleSteppedCurveQuat, this marks tangents component by component.
void HandleSteppedTangentQuat(const KeyframeQuat& lhs, const KeyframeQuat& rhs, Quaternionf& tangent)
{
    for (int i = 0; i < 4; ++i)
        if (IsStepSlope(lhs.outSlope[i]) || IsStepSlope(rhs.inSlope[i]))
            tangent[i] = kInfinity;
}
