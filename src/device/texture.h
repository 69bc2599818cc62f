// Textures of the software device: 32-bit ARGB texels with a full mip chain, and the point
// and bilinear samplers the rasterizer calls per pixel (inline: they sit in the inner loop).
//
// Conventions the samplers keep: a texture coordinate of 0 lies on the left edge of texel 0,
// so point sampling reads texel floor(u * size) and bilinear taps start at
// floor(u * size - 0.5). Addressing wraps: any coordinate, however large, negative or not a
// number, ends up on a texel inside the level.
#pragma once

#include <climits>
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
//
// Every weighing below rounds to the nearest level: weights from positions are rounded to
// 1/256, and weighted sums (at most 255 * 256) get half of 256 added before the shift, which
// still fits a 16-bit lane. Truncating either would make filtered pictures darker on average.
constexpr uint64_t kHalfPerChannel = 0x0080008000800080ull;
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
// a + (b - a) * f / 256 per channel, f in 0..256, rounded.
PLONKO_HOT uint32_t lerp(uint32_t a, uint32_t b, uint32_t f) {
    return gather((spread(a) * (256 - f) + spread(b) * f + kHalfPerChannel) >> 8);
}

// The four taps weighted by w00 + w10 + w01 + w11 = 256, each channel
// (sum t * w + 128) >> 8.
// The SSE2 form and the plain form give the same bits.
PLONKO_HOT uint32_t weigh4(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t w00,
                           uint32_t w10, uint32_t w01, uint32_t w11) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(t00)), _mm_cvtsi32_si128(int(t10))), zero);
    const __m128i bottom = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(t01)), _mm_cvtsi32_si128(int(t11))), zero);
    // The four weights in one register, then each repeated over its texel's four channels.
    const __m128i packed = _mm_unpacklo_epi16(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(w00 | w10 << 16)), _mm_cvtsi32_si128(int(w01 | w11 << 16))),
        _mm_setzero_si128());
    const __m128i pairs = _mm_or_si128(packed, _mm_slli_epi32(packed, 16));  // w w per 32 bits
    const __m128i wTop = _mm_unpacklo_epi32(pairs, pairs);
    const __m128i wBottom = _mm_unpackhi_epi32(pairs, pairs);
    // Products stay below 65536 and so does their sum: unsigned 16-bit lanes are enough.
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(top, wTop), _mm_mullo_epi16(bottom, wBottom));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    sum = _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
#else
    return gather((spread(t00) * w00 + spread(t10) * w10 + spread(t01) * w01 + spread(t11) * w11 +
                   kHalfPerChannel) >> 8);
#endif
}

// Truncation towards zero with an answer for every input: out of range and NaN give
// INT32_MIN (the SSE conversion's own result, which the plain form copies) instead of
// undefined behaviour. Index arithmetic below is unsigned and masked or reduced, so even
// that answer lands on a texel inside the level.
PLONKO_HOT int32_t truncateToInt(float f) {
#if defined(__SSE2__)
    return _mm_cvttss_si32(_mm_set_ss(f));
#else
    if (!(f > -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    return int32_t(f);
#endif
}

// The fractional part of a texture coordinate, in (-1, 1) for every usable coordinate.
PLONKO_HOT float wrapUnit(float u) { return u - float(truncateToInt(u)); }

template <bool kPowerOfTwo>
PLONKO_HOT uint32_t wrapIndex(uint32_t i, uint32_t size) {
    return kPowerOfTwo ? (i & (size - 1)) : (i % size);
}

// One mip level as the samplers need it, small enough to live in registers.
struct LevelView {
    const uint32_t* texels;
    int width, height;
    bool powerOfTwo;
    float fwidth, fheight;  // the sizes as floats, so no pixel converts them again
    int widthShift;         // log2 of the width when powerOfTwo (else 0): a row offset is a shift
};

inline LevelView view(const Texture& t, size_t level) {
    const MipLevel& l = t.levels[level];
    const int shift = l.powerOfTwo ? __builtin_ctz(unsigned(l.width)) : 0;
    return LevelView{t.texels.data() + l.offset, l.width, l.height, l.powerOfTwo,
                     float(l.width), float(l.height), shift};
}

template <bool kPowerOfTwo>
PLONKO_HOT uint32_t samplePoint(const LevelView& l, float u, float v) {
    // The fractions are in (-1, 1); adding one whole turn makes the index non-negative, so
    // the truncation is a floor.
    const uint32_t w = uint32_t(l.width), h = uint32_t(l.height);
    const uint32_t x = uint32_t(truncateToInt(wrapUnit(u) * l.fwidth + l.fwidth));
    const uint32_t y = uint32_t(truncateToInt(wrapUnit(v) * l.fheight + l.fheight));
    return l.texels[size_t(wrapIndex<kPowerOfTwo>(y, h)) * w + wrapIndex<kPowerOfTwo>(x, w)];
}

template <bool kPowerOfTwo>
PLONKO_HOT uint32_t sampleBilinear(const LevelView& l, float u, float v) {
    // Texel positions in 24.8 fixed point (rounded), shifted by half a texel and kept positive.
    const uint32_t w = uint32_t(l.width), h = uint32_t(l.height);
    const uint32_t fx = uint32_t(
        truncateToInt((wrapUnit(u) * l.fwidth + (2.0f * l.fwidth - 0.5f)) * 256.0f + 0.5f));
    const uint32_t fy = uint32_t(
        truncateToInt((wrapUnit(v) * l.fheight + (2.0f * l.fheight - 0.5f)) * 256.0f + 0.5f));
    const uint32_t x0 = wrapIndex<kPowerOfTwo>(fx >> 8, w);
    const uint32_t x1 = wrapIndex<kPowerOfTwo>((fx >> 8) + 1, w);
    const uint32_t* row0 = l.texels + size_t(wrapIndex<kPowerOfTwo>(fy >> 8, h)) * w;
    const uint32_t* row1 = l.texels + size_t(wrapIndex<kPowerOfTwo>((fy >> 8) + 1, h)) * w;
    const uint32_t wx = fx & 255, wy = fy & 255;
    const uint32_t w11 = (wx * wy + 128) >> 8;
    return weigh4(row0[x0], row0[x1], row1[x0], row1[x1], 256 - wx - wy + w11, wx - w11,
                  wy - w11, w11);
}

PLONKO_HOT uint32_t samplePoint(const LevelView& l, float u, float v) {
    return l.powerOfTwo ? samplePoint<true>(l, u, v) : samplePoint<false>(l, u, v);
}
PLONKO_HOT uint32_t sampleBilinear(const LevelView& l, float u, float v) {
    return l.powerOfTwo ? sampleBilinear<true>(l, u, v) : sampleBilinear<false>(l, u, v);
}


#if defined(__SSE2__)
// Four pixels at a time. Every function below gives, lane by lane, the same bits as its
// one-pixel form above: the same float operations in the same order, and integer channel
// arithmetic in 16-bit lanes whose sums provably stay below 65536.

// Each 32-bit weight (0..256) of w repeated over the four channels of its pixel: pixels 0 and
// 1 in lo, 2 and 3 in hi, as 16-bit lanes.
PLONKO_HOT void expandWeights(__m128i w, __m128i& lo, __m128i& hi) {
    __m128i p = _mm_packs_epi32(w, w);  // 0..256 survives the signed saturation
    p = _mm_unpacklo_epi16(p, p);
    lo = _mm_unpacklo_epi32(p, p);
    hi = _mm_unpackhi_epi32(p, p);
}

// Four texels per tap weighted as weigh4 does it.
PLONKO_HOT __m128i weigh4x4(__m128i t00, __m128i t10, __m128i t01, __m128i t11, __m128i w00,
                            __m128i w10, __m128i w01, __m128i w11) {
    const __m128i zero = _mm_setzero_si128();
    __m128i lo, hi, sumLo, sumHi;
    expandWeights(w00, lo, hi);
    sumLo = _mm_mullo_epi16(_mm_unpacklo_epi8(t00, zero), lo);
    sumHi = _mm_mullo_epi16(_mm_unpackhi_epi8(t00, zero), hi);
    expandWeights(w10, lo, hi);
    sumLo = _mm_add_epi16(sumLo, _mm_mullo_epi16(_mm_unpacklo_epi8(t10, zero), lo));
    sumHi = _mm_add_epi16(sumHi, _mm_mullo_epi16(_mm_unpackhi_epi8(t10, zero), hi));
    expandWeights(w01, lo, hi);
    sumLo = _mm_add_epi16(sumLo, _mm_mullo_epi16(_mm_unpacklo_epi8(t01, zero), lo));
    sumHi = _mm_add_epi16(sumHi, _mm_mullo_epi16(_mm_unpackhi_epi8(t01, zero), hi));
    expandWeights(w11, lo, hi);
    sumLo = _mm_add_epi16(sumLo, _mm_mullo_epi16(_mm_unpacklo_epi8(t11, zero), lo));
    sumHi = _mm_add_epi16(sumHi, _mm_mullo_epi16(_mm_unpackhi_epi8(t11, zero), hi));
    const __m128i half = _mm_set1_epi16(128);
    return _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(sumLo, half), 8),
                            _mm_srli_epi16(_mm_add_epi16(sumHi, half), 8));
}

// lerp per lane: a + (b - a) * f / 256 rounded, f in 0..256 per pixel.
PLONKO_HOT __m128i lerp4(__m128i a, __m128i b, __m128i f) {
    const __m128i zero = _mm_setzero_si128();
    __m128i fLo, fHi, gLo, gHi;
    expandWeights(f, fLo, fHi);
    expandWeights(_mm_sub_epi32(_mm_set1_epi32(256), f), gLo, gHi);
    const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), gLo),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), fLo));
    const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), gHi),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), fHi));
    const __m128i half = _mm_set1_epi16(128);
    return _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, half), 8),
                            _mm_srli_epi16(_mm_add_epi16(hi, half), 8));
}

PLONKO_HOT __m128 wrapUnit4(__m128 u) { return _mm_sub_ps(u, _mm_cvtepi32_ps(_mm_cvttps_epi32(u))); }

// Reads the texels at four indices (each already inside the level).
PLONKO_HOT __m128i fetch4(const uint32_t* texels, __m128i index) {
    alignas(16) uint32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    return _mm_setr_epi32(int(texels[i[0]]), int(texels[i[1]]), int(texels[i[2]]), int(texels[i[3]]));
}

// samplePoint<true> for four pixels of one power-of-two level.
PLONKO_HOT __m128i samplePoint4(const LevelView& l, __m128 u, __m128 v) {
    const __m128 fw = _mm_set1_ps(l.fwidth), fh = _mm_set1_ps(l.fheight);
    const __m128i x = _mm_and_si128(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(wrapUnit4(u), fw), fw)),
                                    _mm_set1_epi32(l.width - 1));
    const __m128i y = _mm_and_si128(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(wrapUnit4(v), fh), fh)),
                                    _mm_set1_epi32(l.height - 1));
    return fetch4(l.texels, _mm_add_epi32(_mm_sll_epi32(y, _mm_cvtsi32_si128(l.widthShift)), x));
}

// sampleBilinear<true> for four pixels of one power-of-two level.
PLONKO_HOT __m128i sampleBilinear4(const LevelView& l, __m128 u, __m128 v) {
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128i fx = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(
        _mm_add_ps(_mm_mul_ps(wrapUnit4(u), _mm_set1_ps(l.fwidth)), _mm_set1_ps(2.0f * l.fwidth - 0.5f)),
        _mm_set1_ps(256.0f)), half));
    const __m128i fy = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(
        _mm_add_ps(_mm_mul_ps(wrapUnit4(v), _mm_set1_ps(l.fheight)), _mm_set1_ps(2.0f * l.fheight - 0.5f)),
        _mm_set1_ps(256.0f)), half));
    const __m128i one = _mm_set1_epi32(1);
    const __m128i maskX = _mm_set1_epi32(l.width - 1), maskY = _mm_set1_epi32(l.height - 1);
    const __m128i ix = _mm_srli_epi32(fx, 8), iy = _mm_srli_epi32(fy, 8);
    const __m128i x0 = _mm_and_si128(ix, maskX), x1 = _mm_and_si128(_mm_add_epi32(ix, one), maskX);
    const __m128i shift = _mm_cvtsi32_si128(l.widthShift);
    const __m128i row0 = _mm_sll_epi32(_mm_and_si128(iy, maskY), shift);
    const __m128i row1 = _mm_sll_epi32(_mm_and_si128(_mm_add_epi32(iy, one), maskY), shift);
    const __m128i byte = _mm_set1_epi32(255);
    const __m128i wx = _mm_and_si128(fx, byte), wy = _mm_and_si128(fy, byte);
    // Both below 256 with zero upper halves: the 16-bit product is the whole product.
    const __m128i w11 = _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi16(wx, wy), _mm_set1_epi32(128)), 8);
    const __m128i w00 = _mm_add_epi32(_mm_sub_epi32(_mm_sub_epi32(_mm_set1_epi32(256), wx), wy), w11);
    const __m128i w10 = _mm_sub_epi32(wx, w11), w01 = _mm_sub_epi32(wy, w11);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(x0, maskX)) == 0) {
        // No pixel's right tap wraps: each pair of taps is two neighbouring texels, one
        // 64-bit load. The four pixels' pairs are then regrouped tap by tap.
        alignas(16) uint32_t top[4], bottom[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(top), _mm_add_epi32(row0, x0));
        _mm_store_si128(reinterpret_cast<__m128i*>(bottom), _mm_add_epi32(row1, x0));
        auto pair = [&](uint32_t index) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(l.texels + index));
        };
        const __m128i top01 = _mm_unpacklo_epi32(pair(top[0]), pair(top[1]));
        const __m128i top23 = _mm_unpacklo_epi32(pair(top[2]), pair(top[3]));
        const __m128i bottom01 = _mm_unpacklo_epi32(pair(bottom[0]), pair(bottom[1]));
        const __m128i bottom23 = _mm_unpacklo_epi32(pair(bottom[2]), pair(bottom[3]));
        return weigh4x4(_mm_unpacklo_epi64(top01, top23), _mm_unpackhi_epi64(top01, top23),
                        _mm_unpacklo_epi64(bottom01, bottom23), _mm_unpackhi_epi64(bottom01, bottom23),
                        w00, w10, w01, w11);
    }
    return weigh4x4(fetch4(l.texels, _mm_add_epi32(row0, x0)), fetch4(l.texels, _mm_add_epi32(row0, x1)),
                    fetch4(l.texels, _mm_add_epi32(row1, x0)), fetch4(l.texels, _mm_add_epi32(row1, x1)),
                    w00, w10, w01, w11);
}
#endif

}  // namespace texel
