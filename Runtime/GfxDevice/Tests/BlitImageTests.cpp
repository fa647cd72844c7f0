// The blitter's image record and pixel-format descriptor: values stored as given, the descriptor copied.
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/GfxDevice/BlitImage.h"

namespace
{
// An RGBA32 layout: 32 bits, four masks, red in the lowest byte.
PixelFormatDescriptor RGBA32()
{
    // Word 5 gives each of the four masks 8 bits, and the flags mark a 32-bit integer layout with
    // four masks, so GetBitsPerPixel reads 32.
    PixelFormatDescriptor format;
    format.words[0] = 32 | PixelFormatDescriptor::kIntegerChannels | PixelFormatDescriptor::kFourMasks;
    format.words[1] = 0x000000FFu;
    format.words[2] = 0x0000FF00u;
    format.words[3] = 0x00FF0000u;
    format.words[4] = 0xFF000000u;
    format.words[5] = 0x08080808u;
    format.words[6] = 0x1F170F07u;
    return format;
}
} // namespace

TEST(BlitImage, KeepsItsOwnCopyOfTheDescriptor)
{
    uint8_t pixels[64] = {};
    std::unique_ptr<PixelFormatDescriptor> format(new PixelFormatDescriptor(RGBA32()));
    // Four 4-byte pixels fill 16 bytes of each 20-byte row; two rows need 40 bytes from pixels +
    // 4, which fits in the 64-byte buffer.
    BlitImage image(4, 2, 20, *format, pixels + 4);
    const PixelFormatDescriptor expected = RGBA32();

    // The caller changes its descriptor, then discards it.
    for (uint32_t& word : format->words)
        word = 0xDEADBEEFu;
    // After the caller's descriptor is overwritten and freed, all seven words must still match a
    // fresh RGBA32(), so the image cannot be reading through the caller's object.
    format.reset();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(expected.words[i], image.format.words[i]) << i;
    EXPECT_EQ(32, image.format.GetBitsPerPixel());
    EXPECT_EQ(4, image.width);
    EXPECT_EQ(2, image.height);
    EXPECT_EQ(20, image.rowBytes); // wider than 4 x 4 bytes: rows may be padded
    EXPECT_EQ(pixels + 4, image.pixels);
}

TEST(BlitImage, StoresEmptyAndOddValuesAsGiven)
{
    uint8_t pixel = 0;
    struct Case
    {
        int32_t width;
        int32_t height;
        int32_t rowBytes;
        uint8_t* pixels;
    };
    const Case cases[] = {
        {16, 16, 64, nullptr}, {0, 16, 64, &pixel}, {16, 0, 0, &pixel}, {0, 0, 0, nullptr}, {-3, -1, -12, &pixel},
    };
    const PixelFormatDescriptor none;
    for (const Case& c : cases)
    {
        BlitImage image(c.width, c.height, c.rowBytes, none, c.pixels);
        EXPECT_EQ(c.width, image.width);
        EXPECT_EQ(c.height, image.height);
        EXPECT_EQ(c.rowBytes, image.rowBytes);
        EXPECT_EQ(c.pixels, image.pixels);
        // Goes through operator==, which checks only words 0 to 4.
        EXPECT_EQ(none, image.format);
    }
}

TEST(PixelFormatDescriptor, EqualWhenTheFirstFiveWordsAgree)
{
    PixelFormatDescriptor a = RGBA32();
    PixelFormatDescriptor b = RGBA32();
    // Words 5 and 6 now differ, but the descriptors still compare equal because operator== ignores
    // them.
    b.words[5] = 0;
    b.words[6] = 0;
    EXPECT_EQ(a, b);
    for (int i = 0; i < 5; ++i)
    {
        PixelFormatDescriptor c = RGBA32();
        // Flipping the low bit of any one of words 0 to 4 must break equality; in word 0, for
        // example, 32 bits per pixel becomes 33.
        c.words[i] ^= 1u;
        EXPECT_NE(a, c) << i;
    }
    // The image's format member has the descriptor's full 28-byte size.
    EXPECT_EQ(sizeof(uint32_t) * 7, sizeof(BlitImage::format));
}
