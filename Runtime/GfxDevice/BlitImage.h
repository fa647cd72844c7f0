// BlitImage: the image record that the pixel-format blitter reads and writes. A plain value built on the caller's
// stack for one blitter call; it points at pixels it does not own and is valid only as long as they are.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/PixelFormatDescriptor.h"

struct BlitImage
{
    // Stores the numbers and the pointer as given and copies the whole descriptor, so the record no longer depends
    // on the caller's. Checks nothing: the blitter treats zero width, zero height or no pixels as an empty image.
    BlitImage(int32_t width, int32_t height, int32_t rowBytes, const PixelFormatDescriptor& format, uint8_t* pixels);

    int32_t width;
    int32_t height;
    // Bytes from the first byte of one row to the first byte of the next; may exceed width x bytes per pixel.
    int32_t rowBytes;
    PixelFormatDescriptor format;
    // The first byte of the first row.
    uint8_t* pixels;
};
