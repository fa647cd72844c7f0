// Gradient keys, fixed-point evaluation and the flattened form for particles; see Gradient.h.
#include "Runtime/Curves/Gradient.h"

#include <algorithm>

namespace
{
// Stable for equal times, and cheap for at most eight nearly sorted keys.
template <class SwapFunction> void GnomeSortByTime(uint16_t* times, int count, SwapFunction swapSlots)
{
    int i = 0;
    while (i + 1 < count)
    {
        if (times[i + 1] < times[i])
        {
            std::swap(times[i], times[i + 1]);
            swapSlots(i, i + 1);
            if (i > 0)
                --i;
        }
        else
        {
            ++i;
        }
    }
}

// Position of the first key at or after t among the first count times, after clamping t into their range; the
// interpolation weight in 0..256 comes back through weight. False only with fewer than two keys.
bool FindSegment(const uint16_t* times, int count, uint32_t t, int& index, int& weight)
{
    if (count < 2)
        return false;
    uint32_t first = times[0];
    uint32_t last = times[count - 1];
    uint32_t clamped = std::min(std::max(t, first), last);
    for (int i = 1; i < count; ++i)
    {
        if (times[i] >= clamped)
        {
            int32_t span = int32_t(times[i]) - int32_t(times[i - 1]);
            if (span == 0)
                span = 1;
            int32_t f16 = int32_t(((int64_t(clamped) - int64_t(times[i - 1])) * 65536) / span);
            // Stored keys out of order (loaded data is not re-sorted) could push the weight out of its range.
            weight = std::clamp(f16 >> 8, 0, 256);
            index = i;
            return true;
        }
    }
    return false;
}

inline uint8_t LerpByte(int c0, int c1, int weight)
{
    return uint8_t(c0 + (((c1 - c0) * weight) >> 8));
}
} // namespace

GradientNEW::GradientNEW()
{
    for (int i = 0; i < kMaxNumKeys; ++i)
    {
        m_Keys[i] = ColorRGBA32(0, 0, 0, 0);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_Keys[0] = ColorRGBA32(255, 255, 255, 255);
    m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

void GradientNEW::SetColorKeys(const GradientColorKey* keys, int count)
{
    const int n = std::clamp(count, 0, int(kMaxNumKeys));
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].r = NormalizedToByte(keys[i].color.r);
        m_Keys[i].g = NormalizedToByte(keys[i].color.g);
        m_Keys[i].b = NormalizedToByte(keys[i].color.b);
        m_ColorTimes[i] = NormalizedToWord(keys[i].time);
    }
    m_NumColorKeys = uint8_t(n);
    if (n >= 2)
    {
        GnomeSortByTime(m_ColorTimes, n, [this](int a, int b) {
            std::swap(m_Keys[a].r, m_Keys[b].r);
            std::swap(m_Keys[a].g, m_Keys[b].g);
            std::swap(m_Keys[a].b, m_Keys[b].b);
        });
    }
    else
    {
        m_NumColorKeys = 2;
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        m_ColorTimes[0] = 0;
        m_ColorTimes[1] = 65535;
    }
}

void GradientNEW::SetAlphaKeys(const GradientAlphaKey* keys, int count)
{
    const int n = std::clamp(count, 0, int(kMaxNumKeys));
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].a = NormalizedToByte(keys[i].alpha);
        m_AlphaTimes[i] = NormalizedToWord(keys[i].time);
    }
    m_NumAlphaKeys = uint8_t(n);
    if (n >= 2)
    {
        GnomeSortByTime(m_AlphaTimes, n, [this](int a, int b) { std::swap(m_Keys[a].a, m_Keys[b].a); });
    }
    else
    {
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTimes[0] = 0;
        m_AlphaTimes[1] = 65535;
    }
}

void GradientNEW::SetKeys(const GradientColorKey* colorKeys, int colorCount, const GradientAlphaKey* alphaKeys,
                          int alphaCount)
{
    SetColorKeys(colorKeys, colorCount);
    SetAlphaKeys(alphaKeys, alphaCount);
}

ColorRGBA32 GradientNEW::Evaluate(float time) const
{
    ColorRGBA32 result(255, 255, 255, 255);
    const uint32_t t = NormalizedToWord(time);
    // Counts are kept within the slots by the setters and by loading; the clamp keeps a gradient filled through
    // the raw setters from reading past them.
    const int colorCount = std::min<int>(m_NumColorKeys, kMaxNumKeys);
    const int alphaCount = std::min<int>(m_NumAlphaKeys, kMaxNumKeys);

    int index = 0, weight = 0;
    if (FindSegment(m_ColorTimes, colorCount, t, index, weight))
    {
        const ColorRGBA32& c0 = m_Keys[index - 1];
        const ColorRGBA32& c1 = m_Keys[index];
        result = ColorRGBA32(LerpByte(c0.r, c1.r, weight), LerpByte(c0.g, c1.g, weight),
                             LerpByte(c0.b, c1.b, weight), LerpByte(c0.a, c1.a, weight));
    }
    if (FindSegment(m_AlphaTimes, alphaCount, t, index, weight))
        result.a = LerpByte(m_Keys[index - 1].a, m_Keys[index].a, weight);
    return result;
}

void GradientNEW::InitializeOptimized(OptimizedGradient& out) const
{
    const int colorCount = std::min<int>(m_NumColorKeys, kMaxNumKeys);
    const int alphaCount = std::min<int>(m_NumAlphaKeys, kMaxNumKeys);
    int count = 0;
    for (int i = 0; i < colorCount; ++i)
        out.times[count++] = m_ColorTimes[i];
    for (int i = 0; i < alphaCount; ++i)
        out.times[count++] = m_AlphaTimes[i];

    for (int j = 0; j < count; ++j)
    {
        for (int k = j + 1; k < count;)
        {
            if (out.times[k] == out.times[j])
                out.times[k] = out.times[--count]; // the moved entry is looked at again
            else
                ++k;
        }
    }

    int i = 0;
    while (i + 1 < count)
    {
        if (out.times[i + 1] < out.times[i])
        {
            std::swap(out.times[i], out.times[i + 1]);
            if (i > 0)
                --i;
        }
        else
        {
            ++i;
        }
    }

    for (int m = 0; m < count; ++m)
        out.colors[m] = Evaluate(float(out.times[m] / 65535.0));
    out.keyCount = uint32_t(count);
    for (int k = 1; k < count; ++k)
    {
        uint32_t span = out.times[k] - out.times[k - 1];
        out.reciprocalLengths[k] = 16777216u / (span == 0 ? 1u : span) + 1u;
    }
}

void GradientNEW::RepairKeyCountsAfterLoad()
{
    // A stored count above the eight slots cannot be honoured; evaluating it would read past the key arrays.
    if (m_NumColorKeys > kMaxNumKeys)
        m_NumColorKeys = kMaxNumKeys;
    if (m_NumAlphaKeys > kMaxNumKeys)
        m_NumAlphaKeys = kMaxNumKeys;

    if (m_NumColorKeys < 2)
    {
        m_NumColorKeys = 2;
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        m_ColorTimes[0] = 0;
        m_ColorTimes[1] = 65535;
    }
    if (m_NumAlphaKeys < 2)
    {
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTimes[0] = 0;
        m_AlphaTimes[1] = 65535;
    }
}
