// Builders of small BMP and DDS files in memory, so picture tests need no data files and
// every byte of a malformed case is visible in the test.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace files {

inline void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A BMP with the 40-byte info header. `rows` are bottom-up as stored unless height < 0.
// For bitsPerPixel <= 8, `palette` holds 0x00RRGGBB entries and pixels are indices.
inline std::vector<uint8_t> bmp(int width, int height, int bitsPerPixel,
                                const std::vector<uint32_t>& pixels,
                                const std::vector<uint32_t>& palette = {}) {
    const int rows = height < 0 ? -height : height;
    const size_t rowBytes = (size_t(width) * size_t(bitsPerPixel) + 31) / 32 * 4;
    const size_t paletteBytes = palette.size() * 4;
    const size_t offset = 14 + 40 + paletteBytes;
    std::vector<uint8_t> b(offset + rowBytes * size_t(rows), 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, uint32_t(b.size()));
    put32(b, 10, uint32_t(offset));
    put32(b, 14, 40);
    put32(b, 18, uint32_t(width));
    put32(b, 22, uint32_t(height));
    put16(b, 26, 1);
    put16(b, 28, uint32_t(bitsPerPixel));
    put32(b, 30, 0);
    put32(b, 46, uint32_t(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i) put32(b, 54 + i * 4, palette[i]);
    for (int r = 0; r < rows; ++r) {
        uint8_t* row = b.data() + offset + rowBytes * size_t(r);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(r) * size_t(width) + size_t(x)];
            if (bitsPerPixel == 8) {
                row[x] = uint8_t(p);
            } else {
                const size_t bytes = size_t(bitsPerPixel) / 8;
                for (size_t k = 0; k < bytes; ++k) row[size_t(x) * bytes + k] = uint8_t(p >> (8 * k));
            }
        }
    }
    return b;
}

constexpr uint32_t kDdpfAlpha = 0x1, kDdpfFourCC = 0x4, kDdpfRgb = 0x40, kDdpfLuminance = 0x20000;

// A DDS header for an uncompressed format described by flags, bit count and masks.
inline std::vector<uint8_t> ddsHeader(uint32_t width, uint32_t height, uint32_t pfFlags,
                                      uint32_t fourCC, uint32_t bitCount, uint32_t r, uint32_t g,
                                      uint32_t b, uint32_t a) {
    std::vector<uint8_t> h(128, 0);
    std::memcpy(h.data(), "DDS ", 4);
    put32(h, 4, 124);
    put32(h, 8, 0x1007);  // caps, height, width, pixel format
    put32(h, 12, height);
    put32(h, 16, width);
    put32(h, 76, 32);
    put32(h, 80, pfFlags);
    put32(h, 84, fourCC);
    put32(h, 88, bitCount);
    put32(h, 92, r);
    put32(h, 96, g);
    put32(h, 100, b);
    put32(h, 104, a);
    put32(h, 108, 0x1000);  // texture
    return h;
}

inline std::vector<uint8_t> ddsUncompressed(uint32_t width, uint32_t height, uint32_t pfFlags,
                                            uint32_t bitCount, uint32_t r, uint32_t g, uint32_t b,
                                            uint32_t a, const std::vector<uint32_t>& texels) {
    std::vector<uint8_t> f = ddsHeader(width, height, pfFlags, 0, bitCount, r, g, b, a);
    for (uint32_t t : texels)
        for (uint32_t k = 0; k < bitCount / 8; ++k) f.push_back(uint8_t(t >> (8 * k)));
    return f;
}

constexpr uint32_t fourCC(const char* s) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

}  // namespace files
