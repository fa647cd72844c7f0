// Hot-path costs: curve evaluation inside the cached segment, across segments, and gradient evaluation.
#include <benchmark/benchmark.h>

#include "Runtime/Curves/AnimationCurve.h"
#include "Runtime/Curves/Gradient.h"

namespace
{
// Keys at 0 to keys - 1 with values cycling 0, 1, 2 and slopes of 0.5. They are added in
// increasing time, so each AddKey appends.
AnimationCurve MakeCurve(int keys)
{
    AnimationCurve curve;
    for (int i = 0; i < keys; ++i)
    {
        Keyframe key(float(i), float(i % 3));
        key.inSlope = key.outSlope = 0.5f;
        curve.AddKey(key);
    }
    return curve;
}

void CurveEvaluateWithinOneSegment(benchmark::State& state)
{
    // t stays inside [10, 11), a single segment, so after the first call every evaluation is a
    // cache hit.
    AnimationCurve curve = MakeCurve(64);
    float t = 10.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(t));
        t = t < 10.9f ? t + 0.001f : 10.0f;
    }
}
BENCHMARK(CurveEvaluateWithinOneSegment);

// Steps of 0.7 keys: the neighbour search near the cached segment finds every new segment.
void CurveEvaluateAcrossSegments(benchmark::State& state)
{
    AnimationCurve curve = MakeCurve(64);
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(t));
        // Restarts at 0 before passing 62, which keeps t inside the key range, so no wrap branch
        // runs.
        t = t < 62.0f ? t + 0.7f : 0.0f;
    }
}
BENCHMARK(CurveEvaluateAcrossSegments);

// Random jumps: the binary search every time.
void CurveEvaluateRandomAccess(benchmark::State& state)
{
    AnimationCurve curve = MakeCurve(64);
    unsigned seed = 1;
    for (auto _ : state)
    {
        // Linear congruential step; the top 24 bits of the seed are scaled to [0, 63).
        seed = seed * 1664525u + 1013904223u;
        benchmark::DoNotOptimize(curve.Evaluate(float(seed >> 8) * (63.0f / 16777216.0f)));
    }
}
BENCHMARK(CurveEvaluateRandomAccess);

void GradientEvaluate(benchmark::State& state)
{
    GradientNEW gradient;
    GradientColorKey colors[8];
    GradientAlphaKey alphas[8];
    // Eight colour and eight alpha keys evenly spaced at i/7, with alpha alternating 0 and 1, so
    // every segment interpolates.
    for (int i = 0; i < 8; ++i)
    {
        colors[i] = {ColorRGBAf(i / 7.0f, 1.0f - i / 7.0f, 0.5f), i / 7.0f};
        alphas[i] = {i % 2 ? 1.0f : 0.0f, i / 7.0f};
    }
    gradient.SetKeys(colors, 8, alphas, 8);
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(gradient.Evaluate(t));
        // t sweeps in small steps to just past 1, then restarts at 0.
        t = t < 1.0f ? t + 0.0013f : 0.0f;
    }
}
BENCHMARK(GradientEvaluate);
} // namespace
