// Gradient keys, fixed-point evaluation, the flattened form and the serialized layout.
#include "Runtime/Curves/Gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
::testing::AssertionResult SameColor(const ColorRGBA32& actual, const ColorRGBA32& expected)
{
    // The channels are printed as int so the bytes do not print as characters.
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                                         << ", " << int(actual.a) << ") != (" << int(expected.r) << ", "
                                         << int(expected.g) << ", " << int(expected.b) << ", " << int(expected.a)
                                         << ")";
}

GradientNEW RedToBlue()
{
    // The alpha 0 in these ColorRGBAf keys is ignored. The alpha keys stay those of a new
    // gradient, so the result is opaque.
    GradientNEW g;
    const GradientColorKey keys[] = {{ColorRGBAf(1, 0, 0, 0), 0.0f}, {ColorRGBAf(0, 0, 1, 0), 1.0f}};
    g.SetColorKeys(keys, 2);
    return g;
}

// The per-channel formula of the fixed-point evaluation, written out slowly for comparison.
int ExpectedChannel(int c0, int c1, int t0, int t1, int t)
{
    // A zero span counts as 1. f runs from 0 to 256. At t 32768 on 0..65535: 32768·65536/65535 is
    // 32768, and shifting by 8 gives 128. So 255 + floor(−255·128/256) = 255 − 128 = 127 for red,
    // and floor(127.5) = 127 for blue.
    int span = t1 - t0 == 0 ? 1 : t1 - t0;
    int f = ((t - t0) * 65536 / span) >> 8;
    return c0 + int(std::floor((c1 - c0) * f / 256.0));
}
} // namespace

TEST(Gradient, NewGradientIsOpaqueWhiteEverywhere)
{
    // A new gradient has two colour and two alpha keys at times 0 and 65535, and the unused slots
    // are zero.
    GradientNEW g;
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f})
        EXPECT_TRUE(SameColor(g.Evaluate(t), ColorRGBA32(255, 255, 255, 255))) << t;
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.GetNumAlphaKeys(), 2);
    EXPECT_EQ(g.GetColorTime(1), 65535);
    EXPECT_EQ(g.GetAlphaTime(1), 65535);
    EXPECT_TRUE(SameColor(g.GetKey(2), ColorRGBA32(0, 0, 0, 0)));
}

TEST(Gradient, EvaluationTable)
{
    const GradientNEW g = RedToBlue();
    struct Case
    {
        float time;
        ColorRGBA32 expected;
    };
    // Times below 0, above 1 and NaN all give an end colour, with NaN taking the first key's.
    const Case cases[] = {
        {0.5f, ColorRGBA32(127, 0, 127, 255)}, // t 32768, f 128
        {0.0f, ColorRGBA32(255, 0, 0, 255)},
        {1.0f, ColorRGBA32(0, 0, 255, 255)},
        {-3.0f, ColorRGBA32(255, 0, 0, 255)},
        {std::numeric_limits<float>::quiet_NaN(), ColorRGBA32(255, 0, 0, 255)},
        {7.0f, ColorRGBA32(0, 0, 255, 255)},
        {0.25f, ColorRGBA32(uint8_t(ExpectedChannel(255, 0, 0, 65535, 16384)), 0,
                            uint8_t(ExpectedChannel(0, 255, 0, 65535, 16384)), 255)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameColor(g.Evaluate(c.time), c.expected)) << c.time;
}

TEST(Gradient, EvaluationMatchesTheChannelFormulaAcrossSeveralKeys)
{
    GradientNEW g;
    const GradientColorKey colors[] = {{ColorRGBAf(0.1f, 0.9f, 0.3f), 0.0f},
                                       {ColorRGBAf(0.8f, 0.2f, 0.0f), 0.3f},
                                       {ColorRGBAf(0.0f, 0.5f, 1.0f), 0.75f},
                                       {ColorRGBAf(1.0f, 1.0f, 0.6f), 0.9f}};
    const GradientAlphaKey alphas[] = {{0.0f, 0.2f}, {1.0f, 0.6f}, {0.4f, 0.8f}};
    g.SetKeys(colors, 4, alphas, 3);
    for (int step = 0; step <= 200; ++step)
    {
        const float time = step / 200.0f;
        // The time is quantised as the setters store it, rounding to the nearest of 65536 steps.
        const int t = int(std::floor(time * 65535.0f + 0.5f));
        ColorRGBA32 expected;
        int i = 1;
        // The colour and alpha key sets are clamped and searched separately with their own times.
        // The first key whose time is not below tc ends the segment, so a time on a key gives that
        // key's colour.
        int tc = std::clamp(t, int(g.GetColorTime(0)), int(g.GetColorTime(3)));
        while (g.GetColorTime(i) < tc)
            ++i;
        for (int ch = 0; ch < 3; ++ch)
            expected[ch] = uint8_t(ExpectedChannel(g.GetKey(i - 1)[ch], g.GetKey(i)[ch], g.GetColorTime(i - 1),
                                                   g.GetColorTime(i), tc));
        int j = 1;
        int ta = std::clamp(t, int(g.GetAlphaTime(0)), int(g.GetAlphaTime(2)));
        while (g.GetAlphaTime(j) < ta)
            ++j;
        expected.a = uint8_t(
            ExpectedChannel(g.GetKey(j - 1).a, g.GetKey(j).a, g.GetAlphaTime(j - 1), g.GetAlphaTime(j), ta));
        ASSERT_TRUE(SameColor(g.Evaluate(time), expected)) << time;
    }
}

TEST(Gradient, SettersConvertSortAndCutKeys)
{
    GradientNEW g;
    const GradientColorKey unsorted[] = {{ColorRGBAf(1, 0, 0), 0.7f}, {ColorRGBAf(0, 1, 0), 0.2f}};
    g.SetColorKeys(unsorted, 2);
    // The keys are sorted by time, and each time is rounded to 16 bits.
    EXPECT_EQ(g.GetColorTime(0), uint16_t(std::floor(0.2f * 65535 + 0.5f)));
    EXPECT_EQ(g.GetColorTime(1), uint16_t(std::floor(0.7f * 65535 + 0.5f)));
    EXPECT_TRUE(SameColor(g.GetKey(0), ColorRGBA32(0, 255, 0, 255))); // alpha bytes untouched
    EXPECT_TRUE(SameColor(g.GetKey(1), ColorRGBA32(255, 0, 0, 255)));

    // Nine keys in descending time: the first eight are kept, then sorted; the ninth never reaches a slot.
    GradientColorKey nine[9];
    // The times run from 1.0 down to 0.2 with red i/8. After the cut and the sort, slot i holds
    // input 7 − i, and the earliest kept time is 0.3.
    for (int i = 0; i < 9; ++i)
        nine[i] = {ColorRGBAf(i / 8.0f, 0, 0), 1.0f - i / 10.0f};
    g.SetColorKeys(nine, 9);
    EXPECT_EQ(g.GetNumColorKeys(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(g.GetKey(i).r, NormalizedToByte((7 - i) / 8.0f)) << i;
    EXPECT_EQ(g.GetColorTime(0), NormalizedToWord(1.0f - 7 / 10.0f));

    // Out-of-range channels and times are clamped, NaN counts as 0.
    const GradientColorKey wild[] = {{ColorRGBAf(2.0f, -1.0f, std::nanf("")), -4.0f}, {ColorRGBAf(0, 0, 0), 9.0f}};
    // The colour channels 2, −1 and NaN become 255, 0 and 0, and the times −4 and 9 become 0 and
    // 65535. The alpha byte stays 255 from the earlier keys.
    g.SetColorKeys(wild, 2);
    EXPECT_TRUE(SameColor(g.GetKey(0), ColorRGBA32(255, 0, 0, 255)));
    EXPECT_EQ(g.GetColorTime(0), 0);
    EXPECT_EQ(g.GetColorTime(1), 65535);
}

TEST(Gradient, EqualTimesKeepInputOrder)
{
    GradientNEW g;
    const GradientAlphaKey alphas[] = {{0.9f, 0.5f}, {0.1f, 0.5f}, {0.3f, 0.0f}, {0.7f, 1.0f}};
    g.SetAlphaKeys(alphas, 4);
    EXPECT_EQ(g.GetKey(0).a, NormalizedToByte(0.3f));
    EXPECT_EQ(g.GetKey(1).a, NormalizedToByte(0.9f));
    EXPECT_EQ(g.GetKey(2).a, NormalizedToByte(0.1f));
    // At exactly 0.5 the first of the pair gives the alpha; just after it the second takes over.
    EXPECT_EQ(g.Evaluate(0.5f).a, NormalizedToByte(0.9f));
    // 0.5 quantises to 32768, which ends the segment at the 0.9 key with f 256. One step later the
    // segment runs from the 0.1 key to the 0.7 key.
    const int justAfter = ExpectedChannel(NormalizedToByte(0.1f), NormalizedToByte(0.7f), 32768, 65535, 32769);
    EXPECT_EQ(g.Evaluate(32769 / 65535.0f).a, justAfter);
}

TEST(Gradient, AlphaKeysAtOneTimeGiveTheFirstAlphaEverywhere)
{
    GradientNEW g;
    const GradientAlphaKey alphas[] = {{0.2f, 0.4f}, {0.8f, 0.4f}};
    // With both times at 0.4, every time clamps to 26214 and the segment has zero length. Under
    // the channel formula the span counts as 1 and f is 0, so the first alpha is returned.
    g.SetAlphaKeys(alphas, 2);
    for (float t : {0.0f, 0.4f, 0.41f, 1.0f})
        EXPECT_EQ(g.Evaluate(t).a, NormalizedToByte(0.2f)) << t;
}

TEST(Gradient, FewerThanTwoKeysMakeAConstantGradient)
{
    GradientNEW g;
    const GradientColorKey one[] = {{ColorRGBAf(0.0f, 0.5f, 1.0f), 0.6f}};
    // The single key is copied to times 0 and 65535. The channel 0.5 becomes 128.
    g.SetColorKeys(one, 1);
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.GetColorTime(0), 0);
    EXPECT_EQ(g.GetColorTime(1), 65535);
    EXPECT_TRUE(SameColor(g.Evaluate(0.9f), ColorRGBA32(0, 128, 255, 255)));

    const GradientAlphaKey alpha[] = {{0.25f, 0.3f}};
    g.SetAlphaKeys(alpha, 1);
    EXPECT_EQ(g.GetNumAlphaKeys(), 2);
    EXPECT_EQ(g.GetKey(1).a, NormalizedToByte(0.25f));
    EXPECT_EQ(g.GetAlphaTime(0), 0);
    EXPECT_EQ(g.GetAlphaTime(1), 65535);

    // With no keys given, slot 0's alpha from the previous call is kept and copied to slot 1.
    g.SetAlphaKeys(nullptr, 0); // slot 0 stays as it was and is copied
    EXPECT_EQ(g.GetNumAlphaKeys(), 2);
    EXPECT_EQ(g.Evaluate(0.5f).a, NormalizedToByte(0.25f));
}

TEST(Gradient, OptimizedFormMergesSortsAndStoresReciprocals)
{
    OptimizedGradient opt;
    GradientNEW g;
    g.InitializeOptimized(opt);
    ASSERT_EQ(opt.keyCount, 2u);
    EXPECT_EQ(opt.times[0], 0u);
    EXPECT_EQ(opt.times[1], 65535u);
    // The reciprocal is 16777216/65535 = 256 (truncated) plus 1, which is 257.
    EXPECT_EQ(opt.reciprocalLengths[1], 257u);
    EXPECT_TRUE(SameColor(opt.colors[0], ColorRGBA32(255, 255, 255, 255)));

    g = RedToBlue();
    const GradientAlphaKey alphas[] = {{1.0f, 0.0f}, {0.0f, 0.5f}, {1.0f, 1.0f}};
    g.SetAlphaKeys(alphas, 3);
    g.InitializeOptimized(opt);
    ASSERT_EQ(opt.keyCount, 3u);
    // The merged times are the colour times {0, 65535} and the alpha times {0, 32768, 65535}. Both
    // reciprocals come to 513: 512 + 1 for 32768 and 512 + 1 for 32767.
    EXPECT_EQ(opt.times[1], 32768u);
    EXPECT_EQ(opt.reciprocalLengths[1], 16777216u / 32768u + 1u);
    EXPECT_EQ(opt.reciprocalLengths[2], 16777216u / (65535u - 32768u) + 1u);
    for (uint32_t m = 0; m < opt.keyCount; ++m)
        EXPECT_TRUE(SameColor(opt.colors[m], g.Evaluate(opt.times[m] / 65535.0f))) << m;

    // Many duplicates across both key sets, out of order: unique and ascending afterwards.
    const GradientColorKey colors[] = {{ColorRGBAf(0, 0, 0), 0.5f}, {ColorRGBAf(0, 0, 0), 0.25f},
                                       {ColorRGBAf(0, 0, 0), 0.5f}, {ColorRGBAf(0, 0, 0), 0.75f},
                                       {ColorRGBAf(0, 0, 0), 0.25f}};
    const GradientAlphaKey alphas2[] = {{1, 0.75f}, {1, 0.1f}, {1, 0.5f}, {1, 0.1f}};
    // The union is 0.1, 0.25, 0.5 and 0.75. No key lies at 0 or 1, and none is added there.
    g.SetKeys(colors, 5, alphas2, 4);
    g.InitializeOptimized(opt);
    const uint32_t expected[] = {NormalizedToWord(0.1f), NormalizedToWord(0.25f), NormalizedToWord(0.5f),
                                 NormalizedToWord(0.75f)};
    ASSERT_EQ(opt.keyCount, 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(opt.times[i], expected[i]) << i;
}

namespace
{
// A minimal visitor over the gradient's Transfer routine: records the fields it is shown and writes or reads them
// in the binary layout (little-endian values, then alignment to 4).
struct RecordingTransfer
{
    // Set before calling Transfer. It picks whether each field is copied out of bytes at position
    // or appended to bytes.
    bool reading = false;
    std::vector<uint8_t> bytes;
    size_t position = 0;
    std::vector<std::string> names;
    std::vector<int> flags;

    template <class T> void Transfer(T& value, const char* name, int metaFlags)
    {
        // The name and the flag are recorded on every call, in either direction.
        names.push_back(name);
        flags.push_back(metaFlags);
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
        if (reading)
        {
            std::memcpy(&value, bytes.data() + position, sizeof(T));
            position += sizeof(T);
        }
        else
        {
            const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
            bytes.insert(bytes.end(), raw, raw + sizeof(T));
        }
    }
    // Writing pads with zero bytes to a multiple of 4. Reading rounds the position up the same
    // way, so 66 becomes 68.
    void Align()
    {
        if (reading)
            position = (position + 3) & ~size_t(3);
        else
            while (bytes.size() % 4 != 0)
                bytes.push_back(0);
    }
    bool IsReading() const { return reading; }
};
} // namespace

TEST(Gradient, SerializedFormIsSixtyEightBytesInFieldOrder)
{
    GradientNEW g = RedToBlue();
    RecordingTransfer writer;
    g.Transfer(writer);
    // The 68 bytes are: 8 keys of 4 bytes (0–31), 8 colour times of 2 bytes (32–47), 8 alpha times
    // (48–63), the two counts at 64 and 65, and 2 bytes of padding. That is also 26 names: 8 + 8 +
    // 8 + 2.
    ASSERT_EQ(writer.bytes.size(), 68u);
    ASSERT_EQ(writer.names.size(), 26u);
    EXPECT_EQ(writer.names[0], "key0");
    EXPECT_EQ(writer.names[7], "key7");
    EXPECT_EQ(writer.names[8], "ctime0");
    EXPECT_EQ(writer.names[16], "atime0");
    EXPECT_EQ(writer.names[24], "m_NumColorKeys");
    EXPECT_EQ(writer.names[25], "m_NumAlphaKeys");
    for (int flag : writer.flags)
        EXPECT_EQ(flag, 1);
    // key1 is blue and opaque: red in the low byte of the little-endian word.
    EXPECT_EQ(writer.bytes[4], 0);
    EXPECT_EQ(writer.bytes[6], 255);
    EXPECT_EQ(writer.bytes[7], 255);
    EXPECT_EQ(writer.bytes[32 + 2] | (writer.bytes[32 + 3] << 8), 65535); // ctime1
    EXPECT_EQ(writer.bytes[64], 2);
    EXPECT_EQ(writer.bytes[65], 2);

    RecordingTransfer reader;
    reader.reading = true;
    reader.bytes = writer.bytes;
    GradientNEW copy;
    copy.Transfer(reader);
    // The reader ends at 68, past the padding, and the copy must evaluate like the source.
    EXPECT_EQ(reader.position, 68u);
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
        EXPECT_TRUE(SameColor(copy.Evaluate(t), g.Evaluate(t))) << t;
}

TEST(Gradient, LoadingRepairsKeyCounts)
{
    struct Case
    {
        uint8_t storedColorCount, storedAlphaCount;
        int expectedColorCount, expectedAlphaCount;
    };
    // Counts of 0 and 1 become 2, counts above 8 become 8, and a count from 2 to 8 such as 3 is
    // kept.
    const Case cases[] = {{0, 1, 2, 2}, {3, 8, 3, 8}, {9, 200, 8, 8}, {255, 0, 8, 2}};
    for (const Case& c : cases)
    {
        GradientNEW source = RedToBlue();
        RecordingTransfer writer;
        source.Transfer(writer);
        writer.bytes[64] = c.storedColorCount;
        writer.bytes[65] = c.storedAlphaCount;
        RecordingTransfer reader;
        reader.reading = true;
        reader.bytes = writer.bytes;
        GradientNEW loaded;
        loaded.Transfer(reader);
        EXPECT_EQ(loaded.GetNumColorKeys(), c.expectedColorCount) << int(c.storedColorCount);
        EXPECT_EQ(loaded.GetNumAlphaKeys(), c.expectedAlphaCount) << int(c.storedAlphaCount);
        // Whatever was stored, evaluation and flattening stay within the eight slots.
        OptimizedGradient opt;
        loaded.InitializeOptimized(opt);
        // Sixteen is the merged limit of eight colour times plus eight alpha times.
        EXPECT_LE(opt.keyCount, 16u);
        (void)loaded.Evaluate(0.5f);
    }

    // A count of 0 or 1 becomes a constant gradient of slot 0 at times 0 and 65535.
    GradientNEW source = RedToBlue();
    RecordingTransfer writer;
    source.Transfer(writer);
    // Only the colour count is set to 1 here. Time 1.0 must then give slot 0's red instead of slot
    // 1's blue.
    writer.bytes[64] = 1;
    RecordingTransfer reader;
    reader.reading = true;
    reader.bytes = writer.bytes;
    GradientNEW loaded;
    loaded.Transfer(reader);
    EXPECT_TRUE(SameColor(loaded.Evaluate(1.0f), ColorRGBA32(255, 0, 0, 255)));
}
