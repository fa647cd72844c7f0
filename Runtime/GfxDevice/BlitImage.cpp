/*
 * Builds the image record the blitter works on, copying the pixel format and keeping the pixel
 * pointer.
 */
#include "Runtime/GfxDevice/BlitImage.h"

BlitImage::BlitImage(int32_t inWidth, int32_t inHeight, int32_t inRowBytes, const PixelFormatDescriptor& inFormat,
                     uint8_t* inPixels)
    : width(inWidth), height(inHeight), rowBytes(inRowBytes), format(inFormat), pixels(inPixels)
{
}
