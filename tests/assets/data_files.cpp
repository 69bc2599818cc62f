/*
 * Loads whole files into memory and checks their layout before any pixel or grid is taken from
 * them. Both picture readers go through readFile, decode little-endian header fields with u16 and
 * u32, and deliver texels as 0xAARRGGBB with the top row first, so tests can compare either format
 * alike. A malformed picture is recorded as a test failure, while loadCourseData only returns
 * false and leaves the reporting to its caller.
 */
#include "data_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace assets_test {

std::string builtDataDir() { return std::string(PLONKO_BUILD_DIR) + "/data"; }

// A file that cannot be opened gives an empty vector, just as an empty file does; the size checks
// in the callers below catch both.
std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

namespace {
// The caller must have checked that four bytes exist at this offset. The top byte is cast first
// because shifting a promoted int by 24 could reach the sign bit.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t u16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
}  // namespace

Texels readBmp(const std::string& path) {
    Texels t;
    const std::vector<uint8_t> b = readFile(path);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
        ADD_FAILURE() << path << ": not a BMP file";
        return t;
    }
    const uint32_t offset = u32(b, 10);
    const int width = static_cast<int32_t>(u32(b, 18));
    const int height = static_cast<int32_t>(u32(b, 22));
    t.bitsPerPixel = u16(b, 28);
    if (t.bitsPerPixel != 24 || u32(b, 30) != 0 || width <= 0 || height <= 0) {
        ADD_FAILURE() << path << ": not an uncompressed bottom-up 24-bit BMP";
        return t;
    }
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes up 16.
    const size_t row = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    if (b.size() < offset + row * height) {
        ADD_FAILURE() << path << ": pixel data cut short";
        return t;
    }
    // Set only after the checks, so a rejected file leaves a 0 x 0 picture.
    t.width = width;
    t.height = height;
    t.argb.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // The last stored row is the top one, so y = 0 reads row height - 1.
        const uint8_t* p = &b[offset + row * (height - 1 - y)];
        for (int x = 0; x < width; ++x, p += 3) t.argb[static_cast<size_t>(y) * width + x] = 0xff000000u | (p[2] << 16) | (p[1] << 8) | p[0];
    }
    return t;
}

Texels readDds(const std::string& path) {
    Texels t;
    const std::vector<uint8_t> b = readFile(path);
    if (b.size() < 128 || std::memcmp(b.data(), "DDS ", 4) != 0 || u32(b, 4) != 124) {
        ADD_FAILURE() << path << ": not a DDS file";
        return t;
    }
    const int height = static_cast<int>(u32(b, 12)), width = static_cast<int>(u32(b, 16));
    const uint32_t flags = u32(b, 80);
    t.bitsPerPixel = static_cast<int>(u32(b, 88));
    t.hasAlpha = (flags & 0x1) != 0;
    // With these masks each little-endian word is already in ARGB order, so the pixels need no
    // channel swap.
    const bool masksArgb = u32(b, 92) == 0x00ff0000u && u32(b, 96) == 0x0000ff00u && u32(b, 100) == 0x000000ffu &&
                           u32(b, 104) == 0xff000000u;
    if ((flags & 0x4) != 0 || t.bitsPerPixel != 32 || !masksArgb || b.size() < 128 + static_cast<size_t>(width) * height * 4) {
        ADD_FAILURE() << path << ": not an uncompressed A8R8G8B8 DDS";
        return t;
    }
    t.width = width;
    t.height = height;
    t.argb.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < t.argb.size(); ++i) t.argb[i] = u32(b, 128 + i * 4);
    return t;
}

bool loadCourseData(const std::string& dir, const std::string& stem, CourseData& out) {
    const std::vector<uint8_t> map = readFile(dir + "/" + stem + ".cd");
    const std::vector<uint8_t> heights = readFile(dir + "/" + stem + ".hd");
    // Both sizes must match exactly before either copy, so a failure leaves the output untouched.
    if (map.size() != sizeof out.courseMap || heights.size() != sizeof out.heightGrid) return false;
    std::memcpy(out.courseMap, map.data(), map.size());
    std::memcpy(out.heightGrid, heights.data(), heights.size());
    return true;
}

}  // namespace assets_test
