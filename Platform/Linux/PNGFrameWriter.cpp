// PNG writing through libpng's simplified interface: one call per image, no setjmp error handling of our own.
#include "Platform/Linux/PNGFrameWriter.h"

#include <png.h>

#include <cstring>

bool WritePNGImage(const std::string& path, const uint8_t* rgba, int width, int height, bool bottomUp,
                   std::string& error)
{
    if (rgba == nullptr || width <= 0 || height <= 0)
    {
        error = "no image to write";
        return false;
    }
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    // A negative row stride walks the buffer from its last row: the bottom-up image is written top row first.
    const png_int_32 stride = png_int_32(width) * 4;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba, bottomUp ? -stride : stride, nullptr))
    {
        error = std::string(image.message[0] != '\0' ? image.message : "cannot write the file");
        png_image_free(&image);
        return false;
    }
    return true;
}
