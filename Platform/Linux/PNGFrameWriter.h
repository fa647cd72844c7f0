// Writes an RGBA8 image as an 8-bit RGBA PNG file (libpng), for the frames the display back end saves.
#pragma once

#include <cstdint>
#include <string>

// `bottomUp` says the rows come from the bottom of the picture first (as GL reads them); the file is written top
// row first either way. False with a message in `error` when the file cannot be written.
bool WritePNGImage(const std::string& path, const uint8_t* rgba, int width, int height, bool bottomUp,
                   std::string& error);
