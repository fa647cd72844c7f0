// PixelFormatDescriptor: seven 32-bit words that describe a pixel layout for the pixel-format blitter. The texture
// subsystem makes one from a texture format; the blitter compares and reads them.
#pragma once

#include <cstdint>

struct PixelFormatDescriptor
{
    // Kind flags in the top bits of word 0 (bits per pixel in its low 16 bits).
    enum : uint32_t
    {
        kIntegerChannels = 1u << 31, // every format except the floating-point one
        kShortChannels = 1u << 30,   // channels of 16-bit units
        kFloatChannels = 1u << 29,
        kFourMasks = 1u << 28,
        kTwoMasks = 1u << 27, // words 1 and 2 zero, word 3 a grey-level mask, word 4 the alpha mask
        kBitsPerPixelMask = 0xFFFFu,
    };

    // 0: bits per pixel and kind flags. 1-4: red, green, blue and alpha masks over the pixel read as one
    // little-endian integer (0 for an absent channel). 5: bit counts of the blue, green, red and alpha masks, one
    // byte each in that order. 6: index of the highest set bit of the same masks, same order (255: absent).
    uint32_t words[7] = {};

    int GetBitsPerPixel() const { return int(words[0] & kBitsPerPixelMask); }
    uint32_t GetFlags() const { return words[0] & ~kBitsPerPixelMask; }

    // Two descriptors describe the same layout when words 0 to 4 agree (the rest follows from them).
    bool operator==(const PixelFormatDescriptor& other) const
    {
        for (int i = 0; i < 5; ++i)
        {
            if (words[i] != other.words[i])
                return false;
        }
        return true;
    }
    bool operator!=(const PixelFormatDescriptor& other) const { return !(*this == other); }
};

static_assert(sizeof(PixelFormatDescriptor) == 28, "seven 32-bit words");
