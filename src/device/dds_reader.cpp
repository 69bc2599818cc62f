// DDS pictures: our own reader of the 128-byte header and its pixel format. Uncompressed
// texels are unpacked by their channel masks (16, 24 and 32-bit, with or without alpha, and
// 8/16-bit luminance); DXT1, DXT3 and DXT5 blocks are decoded by libsquish. Only the top
// level is read: the texture rebuilds its own mip chain, so whatever chain the file carries
// is ignored (and need not even be there).
#include <squish.h>

#include <cstring>

#include "device/picture.h"

namespace {

constexpr size_t kHeaderBytes = 128;  // "DDS " then the 124-byte surface description

constexpr uint32_t kPixelAlpha = 0x1;      // the alpha mask is meaningful
constexpr uint32_t kPixelFourCC = 0x4;     // compressed, named by the four-character code
constexpr uint32_t kPixelRgb = 0x40;       // red, green and blue masks are meaningful
constexpr uint32_t kPixelLuminance = 0x20000;
constexpr uint32_t kCaps2CubeMap = 0x200;
constexpr uint32_t kCaps2Volume = 0x200000;

uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint32_t fourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

// One channel of an uncompressed format: where its bits are and how to widen them to 8.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t maxValue = 0;  // all ones in the channel's width; 0 when the channel is absent

    uint32_t expand(uint32_t texel) const {
        if (maxValue == 0) return 0;
        const uint32_t v = (texel & mask) >> shift;
        return uint32_t((uint64_t(v) * 255 + maxValue / 2) / maxValue);
    }
};

// A mask must be one run of set bits inside the texel; anything else is a lying header.
bool makeChannel(uint32_t mask, uint32_t bitCount, Channel& out) {
    out = Channel{};
    if (mask == 0) return true;
    if (bitCount < 32 && (mask >> bitCount) != 0) return false;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const uint32_t run = mask >> shift;
    if ((run & (run + 1)) != 0) return false;  // not contiguous
    out.mask = mask;
    out.shift = shift;
    out.maxValue = run;
    return true;
}

bool readUncompressed(const uint8_t* pf, const uint8_t* texels, size_t available, Picture& out,
                      std::string& error) {
    const uint32_t flags = readU32(pf + 4);
    const uint32_t bitCount = readU32(pf + 12);
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
        error = "unsupported bits per texel";
        return false;
    }
    const bool luminance = (flags & kPixelLuminance) != 0;
    const bool hasAlpha = (flags & kPixelAlpha) != 0;
    Channel red, green, blue, alpha;
    if (!makeChannel(readU32(pf + 16), bitCount, red) ||
        !makeChannel(luminance ? 0 : readU32(pf + 20), bitCount, green) ||
        !makeChannel(luminance ? 0 : readU32(pf + 24), bitCount, blue) ||
        !makeChannel(hasAlpha ? readU32(pf + 28) : 0, bitCount, alpha)) {
        error = "bad channel masks";
        return false;
    }
    if (red.maxValue == 0 && green.maxValue == 0 && blue.maxValue == 0) {
        error = "no colour channels";
        return false;
    }
    const size_t bytesPerTexel = bitCount / 8;
    const uint64_t needed = uint64_t(out.width) * uint64_t(out.height) * bytesPerTexel;
    if (needed > available) {
        error = "truncated texel data";
        return false;
    }
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        const uint8_t* p = texels + i * bytesPerTexel;
        uint32_t texel = 0;
        for (size_t b = 0; b < bytesPerTexel; ++b) texel |= uint32_t(p[b]) << (8 * b);
        const uint32_t r = red.expand(texel);
        const uint32_t g = luminance ? r : green.expand(texel);
        const uint32_t b = luminance ? r : blue.expand(texel);
        const uint32_t a = alpha.maxValue ? alpha.expand(texel) : 255;
        out.pixels[i] = a << 24 | r << 16 | g << 8 | b;
    }
    return true;
}

bool readCompressed(uint32_t code, const uint8_t* blocks, size_t available, Picture& out,
                    std::string& error) {
    int squishFlags;
    if (code == fourCC('D', 'X', 'T', '1')) {
        squishFlags = squish::kDxt1;
    } else if (code == fourCC('D', 'X', 'T', '3')) {
        squishFlags = squish::kDxt3;
    } else if (code == fourCC('D', 'X', 'T', '5')) {
        squishFlags = squish::kDxt5;
    } else {
        error = "unsupported compressed format";
        return false;
    }
    const uint64_t blocksAcross = (uint64_t(out.width) + 3) / 4;
    const uint64_t blocksDown = (uint64_t(out.height) + 3) / 4;
    const uint64_t blockBytes = squishFlags == squish::kDxt1 ? 8 : 16;
    if (blocksAcross * blocksDown * blockBytes > available) {
        error = "truncated block data";
        return false;
    }
    // squish writes width * height RGBA texels and skips the parts of edge blocks that fall
    // outside the picture, so the buffer needs no padding.
    std::vector<uint8_t> rgba(size_t(out.width) * size_t(out.height) * 4);
    squish::DecompressImage(rgba.data(), out.width, out.height, blocks, squishFlags);
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        out.pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return true;
}

}  // namespace

bool readDds(const uint8_t* data, size_t size, Picture& out, std::string& error) {
    out = Picture{};
    if (size < 4 || std::memcmp(data, "DDS ", 4) != 0) {
        error = "not a DDS picture";
        return false;
    }
    if (size < kHeaderBytes) {
        error = "truncated header";
        return false;
    }
    const uint8_t* header = data + 4;
    const uint8_t* pf = header + 72;  // the 32-byte pixel format inside the header
    if (readU32(header) != 124 || readU32(pf) != 32) {
        error = "bad header size";
        return false;
    }
    const uint32_t height = readU32(header + 8);
    const uint32_t width = readU32(header + 12);
    if (width == 0 || height == 0) {
        error = "bad dimensions";
        return false;
    }
    if (width > uint32_t(kMaxPictureSide) || height > uint32_t(kMaxPictureSide)) {
        error = "too large (more than 8192 texels on a side)";
        return false;
    }
    const uint32_t caps2 = readU32(header + 108);
    if (caps2 & (kCaps2CubeMap | kCaps2Volume)) {
        error = "cube and volume textures are not supported";
        return false;
    }
    out.width = int(width);
    out.height = int(height);
    const uint32_t flags = readU32(pf + 4);
    const uint8_t* texels = data + kHeaderBytes;
    const size_t available = size - kHeaderBytes;
    bool ok;
    if (flags & kPixelFourCC) {
        ok = readCompressed(readU32(pf + 8), texels, available, out, error);
    } else if (flags & (kPixelRgb | kPixelLuminance)) {
        ok = readUncompressed(pf, texels, available, out, error);
    } else {
        error = "unsupported pixel format";
        ok = false;
    }
    if (!ok) out = Picture{};
    return ok;
}
