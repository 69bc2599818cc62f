// PNG through libpng's simplified writer: it keeps its own error recovery (no setjmp here)
// and removes the file it opened when writing fails part way.
#include "device/png_writer.h"

#include <png.h>

#include <vector>

bool writePng(const std::string& path, const uint32_t* argb, int w, int h, std::string& error) {
    if (argb == nullptr || w <= 0 || h <= 0) {
        error = "empty picture";
        return false;
    }
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) {
        rgb[i * 3 + 0] = uint8_t(argb[i] >> 16);
        rgb[i * 3 + 1] = uint8_t(argb[i] >> 8);
        rgb[i * 3 + 2] = uint8_t(argb[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = PNG_FORMAT_RGB;
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
    if (!ok) {
        error = image.message[0] ? image.message : "cannot write PNG";
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    return true;
}
