// Textures of the software device: 32-bit ARGB texels with a full mip chain, and the point
// and bilinear samplers the rasterizer calls per pixel (inline: they sit in the inner loop).
//
// Conventions the samplers keep: a texture coordinate of 0 lies on the left edge of texel 0,
// so point sampling reads texel floor(u * size) and bilinear taps start at
// floor(u * size - 0.5). Addressing wraps: any coordinate, however large, negative or not a
// number, ends up on a texel inside the level.
#pragma once

#include <cstdint>
#include <vector>

#include "device/picture.h"

struct MipLevel {
    int width = 0;
    int height = 0;
    bool powerOfTwo = false;  // both sides: wrapping is then a mask, not a division
    uint32_t offset = 0;      // first texel in Texture::texels
};

struct Texture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> texels;  // every level, largest first
    std::vector<MipLevel> levels;  // down to 1 x 1
};

// The picture becomes level 0; each further level halves both sides (never below 1) and is a
// 2 x 2 box average of the one above, down to 1 x 1.
Texture makeTexture(const Picture& picture);

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#define PLONKO_HOT inline __attribute__((always_inline))

namespace texel {

// 0xAARRGGBB spread to four 16-bit lanes, so a channel can be scaled by an 8-bit weight
// without spilling into its neighbour.
PLONKO_HOT uint64_t spread(uint32_t c) {
    uint64_t x = c;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    return x;
}
PLONKO_HOT uint32_t gather(uint64_t x) {
    x &= 0x00FF00FF00FF00FFull;
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
    x = (x | (x >> 16)) & 0x00000000FFFFFFFFull;
    return uint32_t(x);
}
// a + (b - a) * f / 256 per channel, f in 0..256.
PLONKO_HOT uint32_t lerp(uint32_t a, uint32_t b, uint32_t f) {
    return gather((spread(a) * (256 - f) + spread(b) * f) >> 8);
}

// The four taps weighted by w00 + w10 + w01 + w11 = 256, each channel (sum t * w) >> 8.
// The SSE2 form and the plain form give the same bits.
PLONKO_HOT uint32_t weigh4(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t w00,
                           uint32_t w10, uint32_t w01, uint32_t w11) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(t00)), _mm_cvtsi32_si128(int(t10))), zero);
    const __m128i bottom = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(t01)), _mm_cvtsi32_si128(int(t11))), zero);
    const __m128i wTop = _mm_unpacklo_epi64(_mm_set1_epi16(short(w00)), _mm_set1_epi16(short(w10)));
    const __m128i wBottom = _mm_unpacklo_epi64(_mm_set1_epi16(short(w01)), _mm_set1_epi16(short(w11)));
    // Products stay below 65536 and so does their sum: unsigned 16-bit lanes are enough.
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(top, wTop), _mm_mullo_epi16(bottom, wBottom));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    sum = _mm_srli_epi16(sum, 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
#else
    return gather((spread(t00) * w00 + spread(t10) * w10 + spread(t01) * w01 + spread(t11) * w11) >> 8);
#endif
}

// The fractional part of a texture coordinate, in (-1, 1). Coordinates beyond a million
// turns (or NaN) carry no usable fraction in a float anyway; they read as 0.
PLONKO_HOT float wrapUnit(float u) {
    if (!(u > -1.0e6f && u < 1.0e6f)) return 0.0f;
    return u - float(int32_t(u));
}

PLONKO_HOT int wrapIndex(int i, int size, bool powerOfTwo) {
    return powerOfTwo ? (i & (size - 1)) : (i % size);  // i is never negative here
}

PLONKO_HOT uint32_t samplePoint(const Texture& t, const MipLevel& l, float u, float v) {
    // The fractions are in (-1, 1); adding one whole turn makes the index non-negative, so
    // the integer conversion is a floor.
    const int x = int(wrapUnit(u) * float(l.width) + float(l.width));
    const int y = int(wrapUnit(v) * float(l.height) + float(l.height));
    const uint32_t* base = t.texels.data() + l.offset;
    return base[size_t(wrapIndex(y, l.height, l.powerOfTwo)) * size_t(l.width) +
                size_t(wrapIndex(x, l.width, l.powerOfTwo))];
}

PLONKO_HOT uint32_t sampleBilinear(const Texture& t, const MipLevel& l, float u, float v) {
    // Texel positions in 24.8 fixed point, shifted by half a texel and kept positive.
    const int fx = int((wrapUnit(u) * float(l.width) + (float(2 * l.width) - 0.5f)) * 256.0f);
    const int fy = int((wrapUnit(v) * float(l.height) + (float(2 * l.height) - 0.5f)) * 256.0f);
    const int x0 = wrapIndex(fx >> 8, l.width, l.powerOfTwo);
    const int x1 = wrapIndex((fx >> 8) + 1, l.width, l.powerOfTwo);
    const int y0 = wrapIndex(fy >> 8, l.height, l.powerOfTwo);
    const int y1 = wrapIndex((fy >> 8) + 1, l.height, l.powerOfTwo);
    const uint32_t* row0 = t.texels.data() + l.offset + size_t(y0) * size_t(l.width);
    const uint32_t* row1 = t.texels.data() + l.offset + size_t(y1) * size_t(l.width);
    const uint32_t wx = uint32_t(fx & 255), wy = uint32_t(fy & 255);
    const uint32_t w11 = (wx * wy) >> 8;
    return weigh4(row0[x0], row0[x1], row1[x0], row1[x1], 256 - wx - wy + w11, wx - w11,
                  wy - w11, w11);
}

}  // namespace texel
