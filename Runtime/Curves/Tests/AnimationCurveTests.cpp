// Curve evaluation: values against a direct Hermite reference under every wrap mode, stepped keys, the segment
// caches, key edits and the degenerate curves that must not read absent keys or divide by a zero range.
#include "Runtime/Curves/AnimationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// An infinite tangent marks a stepped segment. The tests also expect it as the empty curve's range
// bounds and as the time of a dropped cache.
const float kInf = std::numeric_limits<float>::infinity();

// Keyframe(time, value) gives only the time and value, so both tangents are set here explicitly.
Keyframe Key(float time, float value, float inSlope, float outSlope)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys)
{
    // Each AddKey must return a non-negative index. AddKey rejects a time that is already present
    // (see KeyEdits), so every list passed here needs distinct times.
    AnimationCurve curve;
    for (const Keyframe& k : keys)
        EXPECT_GE(curve.AddKey(k), 0);
    return curve;
}

// Hermite written out from the basis functions, independent of the cached polynomial form.
float ReferenceHermite(const AnimationCurve& curve, float t)
{
    // Needs at least one key. Times at or outside the end keys give the end values, as clamping
    // would.
    const int count = curve.GetKeyCount();
    if (t <= curve.GetKey(0).time)
        return curve.GetKey(0).value;
    if (t >= curve.GetKey(count - 1).time)
        return curve.GetKey(count - 1).value;
    int i = 0;
    // The scan cannot run past the last segment, because t is below the last key's time here. A t
    // equal to an interior key's time selects the segment that starts at that key.
    while (curve.GetKey(i + 1).time <= t)
        ++i;
    const Keyframe& a = curve.GetKey(i);
    const Keyframe& b = curve.GetKey(i + 1);
    // An infinite tangent on either side of the segment holds the left value across it.
    if (a.outSlope == kInf || b.inSlope == kInf)
        return a.value;
    // The tangents are scaled by dx because slopes are per unit of time while u runs from 0 to 1.
    // Example: keys (0,0, out 1) and (1,1, in 1) at t 0.5 give 0.5·0 + 0.125·1 + 0.5·1 − 0.125·1 =
    // 0.5.
    const double dx = b.time - a.time;
    const double u = (t - a.time) / dx;
    return float((2 * u * u * u - 3 * u * u + 1) * a.value + (u * u * u - 2 * u * u + u) * a.outSlope * dx +
                 (-2 * u * u * u + 3 * u * u) * b.value + (u * u * u - u * u) * b.inSlope * dx);
}

// Where the wrap modes send a time, written independently of the curve: managed modes 2 repeat, 4 ping-pong.
float ReferenceWrap(float t, float begin, float end, int managedMode)
{
    // Only called for times outside [begin, end]. Repeat uses floor, so negative offsets fold
    // forwards too: begin −1, end 3, t −12 gives x −11 and floor(−2.75) = −3, so the result is −1
    // − 11 + 12 = 0.
    const double range = end - begin;
    const double x = t - begin;
    if (managedMode == kManagedWrapRepeat)
        return float(begin + x - range * std::floor(x / range));
    if (managedMode == kManagedWrapPingPong)
    {
        // fmod keeps the sign of x, so the result is shifted into [0, 2·range). The first half
        // runs forwards and the second runs back. Example: t 5 on [−1, 3] gives m 6, so the time
        // is 2·4 − 6 = 2 past begin, which is 1.
        double m = std::fmod(x, 2 * range);
        if (m < 0)
            m += 2 * range;
        return float(begin + (m <= range ? m : 2 * range - m));
    }
    // Every other mode clamps to the nearer end.
    return t < begin ? begin : end;
}
} // namespace

TEST(AnimationCurve, CurvesWithoutKeysOrWithOneKey)
{
    // An empty curve of any type evaluates to zeros. For the quaternion curve that is the all-zero
    // value, not the identity. The range comes back inverted, as (+inf, −inf).
    AnimationCurve empty;
    AnimationCurveVec3 emptyVec;
    AnimationCurveQuat emptyQuat;
    for (float t : {-10.0f, 0.0f, 3.0f})
    {
        EXPECT_EQ(empty.Evaluate(t), 0.0f);
        EXPECT_EQ(empty.EvaluateClamp(t), 0.0f);
        EXPECT_EQ(emptyVec.Evaluate(t), Vector3f::zero);
        EXPECT_EQ(emptyQuat.Evaluate(t), Quaternionf(0, 0, 0, 0));
    }
    EXPECT_EQ(empty.FindIndex(0.0f), -1);
    EXPECT_EQ(empty.GetRange().first, kInf);
    EXPECT_EQ(empty.GetRange().second, -kInf);

    // With a single key the wrap modes have no span to fold over, so every time gives that key's
    // value.
    AnimationCurve one = MakeCurve({Key(2.0f, 7.0f, 1.0f, 1.0f)});
    one.SetPreInfinity(kManagedWrapRepeat);
    one.SetPostInfinity(kManagedWrapPingPong);
    AnimationCurveVec3 oneVec;
    oneVec.AddKey(KeyframeVec3(2.0f, Vector3f(1, 2, 3)));
    for (float t : {-10.0f, 2.0f, 2.5f, 30.0f})
    {
        EXPECT_EQ(one.Evaluate(t), 7.0f) << t;
        EXPECT_EQ(one.EvaluateClamp(t), 7.0f) << t;
        EXPECT_EQ(oneVec.Evaluate(t), Vector3f(1, 2, 3)) << t;
    }
}

TEST(AnimationCurve, LinearSegmentAndSteppedKeys)
{
    struct Case
    {
        float leftOut, rightIn, expected;
    };
    // Slopes of 1 on both sides give the straight line, 0.5. An infinite slope on either side
    // steps to the left value, 0. Flat slopes also give 0.5 by the symmetry of the Hermite basis
    // at u = 0.5.
    const Case cases[] = {{1.0f, 1.0f, 0.5f}, {kInf, 1.0f, 0.0f}, {1.0f, kInf, 0.0f}, {0.0f, 0.0f, 0.5f}};
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve({Key(0, 0, 0, c.leftOut), Key(1, 1, c.rightIn, 0)});
        EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), c.expected) << c.leftOut << " " << c.rightIn;
        EXPECT_FLOAT_EQ(curve.EvaluateClamp(0.5f), c.expected);
    }
}

TEST(AnimationCurve, EveryWrapModeCombinationMatchesTheReference)
{
    const int modes[] = {kManagedWrapClamp, kManagedWrapRepeat, kManagedWrapPingPong};
    for (int pre : modes)
    {
        for (int post : modes)
        {
            // The third key's infinite in-slope makes the segment from 0.5 to 1 stepped. The
            // samples run from −13 to 12 in steps of 1/16, covering several repetitions before and
            // after the range [−1, 3].
            AnimationCurve curve =
                MakeCurve({Key(-1.0f, 2.0f, 0.0f, 3.0f), Key(0.5f, -1.0f, -2.0f, 0.5f), Key(1.0f, 0.0f, kInf, 1.0f),
                           Key(3.0f, 4.0f, 1.5f, -1.0f)});
            curve.SetPreInfinity(pre);
            curve.SetPostInfinity(post);
            // Forwards, then backwards, so the cache is entered from both sides and across repetitions.
            for (int pass = 0; pass < 2; ++pass)
            {
                for (int step = 0; step <= 400; ++step)
                {
                    const float t = -13.0f + 0.0625f * float(pass == 0 ? step : 400 - step);
                    // Evaluation folds from the last key's time on: with repeat that time itself gives the
                    // first key's value. WrapTime folds only strictly beyond it.
                    const int mode = t < -1.0f ? pre : (t >= 3.0f ? post : kManagedWrapClamp);
                    // At t = 3 under repeat, x is 4 and floor(4/4) is 1, so the reference folds to
                    // −1 and expects the first key's value 2. Under ping-pong m is 4, which stays
                    // at 3. Under clamp the reference returns end.
                    const bool inside = t >= -1.0f && t < 3.0f;
                    const float expected =
                        ReferenceHermite(curve, inside ? t : ReferenceWrap(t, -1.0f, 3.0f, mode));
                    // The tolerance covers the gap between the curve's own evaluation and the
                    // double-precision reference. ASSERT stops the sweep at the first mismatch.
                    ASSERT_NEAR(curve.Evaluate(t), expected, 2e-3f)
                        << "pre " << pre << " post " << post << " t " << t;
                    const float wrapped =
                        ReferenceWrap(t, -1.0f, 3.0f, t < -1.0f ? pre : (t > 3.0f ? post : kManagedWrapClamp));
                    // WrapTime leaves every time in the closed range [−1, 3] unchanged, unlike
                    // Evaluate.
                    EXPECT_NEAR(curve.WrapTime(t), t >= -1.0f && t <= 3.0f ? t : wrapped, 1e-4f) << t;
                }
            }
        }
    }
}

TEST(AnimationCurve, ClampedRegionsAreCachedBroadly)
{
    AnimationCurve curve = MakeCurve({Key(0, 1, 0, 0), Key(2, 5, 0, 0)});
    EXPECT_EQ(curve.Evaluate(-5.0f), 1.0f);
    // The region cached before the first key starts 1000 units below the queried time, at −1005,
    // and ends at the first key. That is why −500 later falls inside it.
    EXPECT_EQ(curve.GetCache().time, -1005.0f);
    EXPECT_EQ(curve.GetCache().timeEnd, 0.0f);
    EXPECT_EQ(curve.Evaluate(-500.0f), 1.0f);
    EXPECT_EQ(curve.GetCache().time, -1005.0f); // a hit leaves the cache as it was

    EXPECT_EQ(curve.Evaluate(2.0f), 5.0f);
    // From the last key on, the cache spans up to infinity, so every later time is a hit.
    EXPECT_EQ(curve.GetCache().time, 2.0f);
    EXPECT_EQ(curve.GetCache().timeEnd, kInf);

    // The clamped evaluation keeps its own cache; exactly at the last key it samples the empty segment there.
    EXPECT_EQ(curve.EvaluateClamp(2.0f), 5.0f);
    EXPECT_EQ(curve.GetClampCache().index, 1);
    EXPECT_EQ(curve.GetClampCache().time, 2.0f);
    EXPECT_EQ(curve.GetClampCache().timeEnd, 2.0f);
    EXPECT_EQ(curve.EvaluateClamp(9.0f), 5.0f);
    EXPECT_EQ(curve.GetClampCache().time, 2.0f);
    EXPECT_EQ(curve.EvaluateClamp(-7.0f), 1.0f);
    // The clamp cache takes the same 1000-unit margin below the queried time, while the unclamped
    // cache still holds the region from the last key.
    EXPECT_EQ(curve.GetClampCache().time, -1007.0f);
    EXPECT_EQ(curve.GetCache().time, 2.0f);

    // Infinite times land in the constant regions, not in NaN.
    EXPECT_EQ(curve.Evaluate(kInf), 5.0f);
    EXPECT_EQ(curve.EvaluateClamp(kInf), 5.0f);
    EXPECT_EQ(curve.EvaluateClamp(-kInf), 1.0f);
    EXPECT_EQ(curve.Evaluate(-kInf), 1.0f);
}

TEST(AnimationCurve, RepeatCachesTheCurrentRepetition)
{
    AnimationCurve curve = MakeCurve({Key(0, 0, 0, 2), Key(2, 1, -1, 0)});
    curve.SetPostInfinity(kManagedWrapRepeat);
    const float atOne = curve.Evaluate(1.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(5.0f), atOne);
    EXPECT_EQ(curve.GetCache().time, 4.0f);
    EXPECT_EQ(curve.GetCache().timeEnd, 6.0f);
    const float atHalf = curve.Evaluate(1.5f);
    EXPECT_FLOAT_EQ(curve.Evaluate(5.5f), atHalf);
    EXPECT_EQ(curve.GetCache().time, 4.0f);
}

TEST(AnimationCurve, PingPongLeavesTheCacheAlone)
{
    // Under ping-pong both 3 and 5 mirror back to 1, and the cache still holds what the evaluation
    // at 1 left in it.
    AnimationCurve curve = MakeCurve({Key(0, 0, 0, 2), Key(2, 1, -1, 0)});
    curve.SetPostInfinity(kManagedWrapPingPong);
    const float atOne = curve.Evaluate(1.0f);
    const AnimationCurve::Cache before = curve.GetCache();
    EXPECT_FLOAT_EQ(curve.Evaluate(3.0f), atOne);
    EXPECT_FLOAT_EQ(curve.Evaluate(5.0f), atOne);
    EXPECT_EQ(curve.GetCache().time, before.time);
    EXPECT_EQ(curve.GetCache().timeEnd, before.timeEnd);
}

TEST(AnimationCurve, ZeroRangeFoldsGiveTheClampedValue)
{
    // Keys with one shared time cannot come through AddKey, but can through assignment from loaded data.
    const Keyframe keys[] = {Key(1, 3, 0, 0), Key(1, 8, 0, 0)};
    for (int mode : {kManagedWrapRepeat, kManagedWrapPingPong})
    {
        AnimationCurve curve;
        curve.Assign(keys, keys + 2);
        curve.SetPreInfinity(mode);
        curve.SetPostInfinity(mode);
        EXPECT_EQ(curve.Evaluate(0.0f), 3.0f) << mode;
        EXPECT_EQ(curve.Evaluate(4.0f), 8.0f) << mode;
        EXPECT_EQ(curve.WrapTime(4.0f), 1.0f);
        EXPECT_TRUE(std::isfinite(curve.Evaluate(1.0f)));
    }
}

TEST(AnimationCurve, SegmentCacheFollowsTheSearch)
{
    // There are ten keys at integer times with values i·i and flat tangents. The cache index is
    // the key that starts the segment, so an exact key time such as 7.0 gives that key's index.
    AnimationCurve curve;
    for (int i = 0; i < 10; ++i)
        curve.AddKey(Key(float(i), float(i * i), 0, 0));
    curve.Evaluate(4.5f);
    EXPECT_EQ(curve.GetCache().index, 4);
    EXPECT_EQ(curve.GetCache().time, 4.0f);
    EXPECT_EQ(curve.GetCache().timeEnd, 5.0f);
    // Neighbouring segments found around the hint in both directions, and far ones by the binary search.
    for (float t : {6.2f, 5.0f, 1.5f, 8.9f, 0.0f, 7.0f})
    {
        curve.Evaluate(t);
        EXPECT_EQ(curve.GetCache().index, int(std::floor(t))) << t;
        EXPECT_FLOAT_EQ(curve.Evaluate(t), ReferenceHermite(curve, t)) << t;
    }
    // Any edit drops both caches.
    curve.EvaluateClamp(3.5f);
    // After the insert the caches show time +inf and index 0. The new key's own time then
    // evaluates to its value 0.
    curve.AddKey(Key(3.5f, 0, 0, 0));
    EXPECT_EQ(curve.GetCache().time, kInf);
    EXPECT_EQ(curve.GetClampCache().time, kInf);
    EXPECT_EQ(curve.GetCache().index, 0);
    EXPECT_FLOAT_EQ(curve.Evaluate(3.5f), 0.0f);
}

TEST(AnimationCurve, KeyEdits)
{
    AnimationCurve curve = MakeCurve({Key(0, 0, 0, 0), Key(2, 2, 0, 0)});
    // A key at an existing time is refused with −1 and the count is unchanged. Successful adds
    // return the sorted insertion index, leaving times −1, 0, 1, 2, 5.
    EXPECT_EQ(curve.AddKey(Key(2, 9, 0, 0)), -1);
    EXPECT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.AddKey(Key(1, 1, 0, 0)), 1);
    EXPECT_EQ(curve.AddKey(Key(-1, 1, 0, 0)), 0);
    EXPECT_EQ(curve.AddKey(Key(5, 1, 0, 0)), 4);
    EXPECT_EQ(curve.GetRange(), std::make_pair(-1.0f, 5.0f));

    // The span is half-open, so indices 1 and 2 (times 0 and 1) go, and the remaining count, 3, is
    // returned. That leaves −1, 2, 5.
    EXPECT_EQ(curve.RemoveKeys(1, 3), 3);
    EXPECT_EQ(curve.GetKey(1).time, 2.0f);
    EXPECT_EQ(curve.RemoveKeys(2, 7), 3); // out of range: nothing erased

    AnimationCurve scaled = MakeCurve({Key(0, 0, 0, 1.5f), Key(1, 1, -0.5f, 0), Key(3, 0, 2, 2)});
    AnimationCurve original = scaled;
    // Scaling by 2 doubles the times and halves the slopes (1.5 becomes 0.75), so scaled(2t) must
    // equal original(t).
    scaled.ScaleTime(2.0f);
    EXPECT_EQ(scaled.GetKey(2).time, 6.0f);
    EXPECT_EQ(scaled.GetKey(0).outSlope, 0.75f);
    for (float t : {0.3f, 1.7f, 2.9f})
        EXPECT_NEAR(scaled.Evaluate(t * 2.0f), original.Evaluate(t), 1e-4f) << t;
}

TEST(AnimationCurve, FindIndexTable)
{
    AnimationCurve curve = MakeCurve({Key(0, 0, 0, 0), Key(1, 0, 0, 0), Key(2, 0, 0, 0), Key(4, 0, 0, 0),
                                      Key(5, 0, 0, 0), Key(8, 0, 0, 0), Key(9, 0, 0, 0)});
    struct Case
    {
        float time;
        int expected;
    };
    // The first and last key times return −1, just like times outside the range. An interior key
    // time maps to the segment that ends there, so 1 gives 0 and 4 gives 2.
    const Case cases[] = {{-1, -1}, {0, -1}, {9, -1}, {10, -1}, {0.5f, 0}, {1, 0}, {1.01f, 1},
                          {3, 2},   {4, 2},  {4.5f, 3}, {8.5f, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(curve.FindIndex(c.time), c.expected) << c.time;

    // With any hint, interior times find a segment that holds them.
    for (int hint = -1; hint < curve.GetKeyCount(); ++hint)
    {
        // These times avoid key times, where FindIndex and the hinted search pick different
        // segments. The hints cover −1 and every key index, including the last, which starts no
        // segment.
        for (float t : {0.5f, 1.5f, 3.0f, 4.5f, 6.0f, 8.5f})
        {
            const int index = curve.FindIndexWithHint(hint, t);
            ASSERT_GE(index, 0);
            ASSERT_LE(index, curve.GetKeyCount() - 2);
            EXPECT_LE(curve.GetKey(index).time, t) << "hint " << hint << " t " << t;
            EXPECT_GT(curve.GetKey(index + 1).time, t) << "hint " << hint << " t " << t;
        }
    }
}

TEST(AnimationCurve, ManagedWrapModesMapBothWays)
{
    struct Case
    {
        int managed, internal, readBack;
    };
    // Only managed 2 (repeat) and 4 (ping-pong) map to their own internal modes. Every other
    // value, including negative ones, becomes clamp and reads back as 8.
    const Case cases[] = {{0, kInternalClamp, 8}, {1, kInternalClamp, 8},   {2, kInternalRepeat, 2},
                          {4, kInternalPingPong, 4}, {8, kInternalClamp, 8}, {-3, kInternalClamp, 8}};
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        curve.SetPreInfinity(c.managed);
        curve.SetPostInfinity(c.managed);
        EXPECT_EQ(curve.GetPreInfinityInternal(), c.internal) << c.managed;
        EXPECT_EQ(curve.GetPreWrapMode(), c.readBack) << c.managed;
        EXPECT_EQ(curve.GetPostWrapMode(), c.readBack) << c.managed;
    }
}

TEST(AnimationCurveVec3, ComponentsStepIndependently)
{
    AnimationCurveVec3 curve;
    KeyframeVec3 a(0.0f, Vector3f(0, 0, 0));
    KeyframeVec3 b(1.0f, Vector3f(1, 1, 1));
    // The stepping is per component: y is stepped by the left key's out-slope, z by the right
    // key's in-slope, and x stays linear.
    a.outSlope = Vector3f(1, kInf, 1);
    b.inSlope = Vector3f(1, 1, kInf);
    curve.AddKey(a);
    curve.AddKey(b);
    const Vector3f mid = curve.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(mid.x, 0.5f);
    EXPECT_EQ(mid.y, 0.0f);
    EXPECT_EQ(mid.z, 0.0f);
    // The vector curve evaluates clamped.
    EXPECT_EQ(curve.Evaluate(7.0f), Vector3f(1, 1, 1));
    EXPECT_EQ(curve.Evaluate(-7.0f), Vector3f(0, 0, 0));
}

TEST(AnimationCurveQuat, BlendIsUnnormalisedAndStepsAsAWhole)
{
    AnimationCurveQuat curve;
    KeyframeQuat a(0.0f, Quaternionf::identity);
    KeyframeQuat b(1.0f, Quaternionf(0, 0, 1, 0)); // half a turn about z
    curve.AddKey(a);
    curve.AddKey(b);
    // The midpoint of (0,0,0,1) and (0,0,1,0) is the plain component blend (0,0,0.5,0.5), of
    // magnitude about 0.707, and it is not renormalised.
    const Quaternionf mid = curve.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(mid.z, 0.5f);
    EXPECT_FLOAT_EQ(mid.w, 0.5f);
    EXPECT_LT(Magnitude(mid), 0.75f);

    AnimationCurveQuat stepped;
    // An infinite w alone in the out-slope is enough to step the whole quaternion to the left key.
    a.outSlope = Quaternionf(0, 0, 0, kInf);
    stepped.AddKey(a);
    stepped.AddKey(b);
    EXPECT_EQ(stepped.Evaluate(0.5f), Quaternionf::identity);
}

TEST(AnimationCurve, SteppedSegmentHelpers)
{
    Keyframe l = Key(0, 3, 0, 1), r = Key(1, 5, 1, 0);
    float value = 4.0f, tangent = 2.0f;
    // With finite tangents both helpers leave their arguments untouched. Once a tangent is
    // infinite, the value becomes the left key's value and the tangent becomes infinite.
    HandleSteppedCurve(l, r, value);
    HandleSteppedTangent(l, r, tangent);
    EXPECT_EQ(value, 4.0f);
    EXPECT_EQ(tangent, 2.0f);
    r.inSlope = kInf;
    HandleSteppedCurve(l, r, value);
    HandleSteppedTangent(l, r, tangent);
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(tangent, kInf);

    KeyframeVec3 lv(0.0f, Vector3f(1, 2, 3)), rv(1.0f, Vector3f(4, 5, 6));
    lv.outSlope = Vector3f(kInf, 0, 0);
    rv.inSlope = Vector3f(0, 0, kInf);
    Vector3f v(9, 9, 9), tv(7, 7, 7);
    // For vectors, x is stepped by lv's out-slope and z by rv's in-slope. Both take lv's
    // components and an infinite tangent, while y keeps 9 and 7.
    HandleSteppedCurveVec3(lv, rv, v);
    HandleSteppedTangentVec3(lv, rv, tv);
    EXPECT_EQ(v, Vector3f(1, 9, 3));
    EXPECT_EQ(tv, Vector3f(kInf, 7, kInf));

    KeyframeQuat lq(0.0f, Quaternionf(1, 2, 3, 4)), rq(1.0f, Quaternionf(5, 6, 7, 8));
    rq.inSlope = Quaternionf(0, kInf, 0, 0);
    Quaternionf q(9, 9, 9, 9), tq(7, 7, 7, 7);
    // For quaternions one infinite component replaces the whole value with lq's, yet only that
    // component of the tangent is set to infinity.
    HandleSteppedCurveQuat(lq, rq, q);
    HandleSteppedTangentQuat(lq, rq, tq);
    EXPECT_EQ(q, Quaternionf(1, 2, 3, 4));
    EXPECT_EQ(tq, Quaternionf(7, kInf, 7, 7));
}
