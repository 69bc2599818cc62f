// Writing a picture of 0xAARRGGBB pixels as an 8-bit RGB PNG through libpng. The alpha
// byte of the colour buffer is a by-product of blending, not transparency, so it is dropped.
#pragma once

#include <cstdint>
#include <string>

// Rows top to bottom, width * height pixels. Returns false with a reason in `error` (and
// leaves no half-written file behind) when the file cannot be written.
bool writePng(const std::string& path, const uint32_t* argb, int w, int h, std::string& error);
