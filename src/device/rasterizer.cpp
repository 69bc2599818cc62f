// Triangle setup and the portable triangle loop: 8 x 8 blocks over the bounding box, each
// trivially rejected, accepted whole (no edge tests inside) or tested per pixel; inside a
// block the mip level is chosen once per 2 x 2 quad from the analytic derivatives of the
// texture coordinates at its top-left pixel. The depth test comes before any texturing, and
// the per-pixel work is compiled separately for each combination of depth test, texturing,
// Gouraud colour and blending, so the inner loop carries no branches on state that cannot
// change. Processors with AVX2 take most triangles to the eight-wide loops instead
// (rasterizer_wide.cpp); the rules every loop keeps are in raster_setup.h.
#include "device/rasterizer.h"

#include "device/raster_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using raster::Edge;
using raster::kBlock;
using raster::Plane;
using raster::Setup;

PixelLoops pixelLoops = PixelLoops::EightWide;

// log2 from the float's exponent with a quadratic through the mantissa, exact at powers of
// two and within 0.005 elsewhere: plenty to pick a mip level and its blend weight, and a
// one-to-one mapping still counts as magnified.
PLONKO_HOT float log2Approx(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    const int exponent = int((bits >> 23) & 255) - 127;
    bits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &bits, 4);
    return float(exponent) + (-0.34484843f * m + 2.03454529f) * m - 1.68969686f;
}

PLONKO_HOT uint32_t mul8(uint32_t a, uint32_t b) {
    const uint32_t x = a * b + 128;
    return (x + (x >> 8)) >> 8;  // a * b / 255, rounded; exact at 0 and 255
}

PLONKO_HOT uint32_t modulate(uint32_t t, uint32_t d) {
    return mul8(t >> 24, d >> 24) << 24 | mul8((t >> 16) & 255, (d >> 16) & 255) << 16 |
           mul8((t >> 8) & 255, (d >> 8) & 255) << 8 | mul8(t & 255, d & 255);
}

PLONKO_HOT uint32_t combine(const RasterState& s, uint32_t t, uint32_t d) {
    if (s.colorOp == CombineOp::Modulate && s.alphaOp == CombineOp::Modulate) {
        if (d == 0xFFFFFFFFu) return t;
        if (t == 0xFFFFFFFFu) return d;
        return modulate(t, d);
    }
    const uint32_t m = modulate(t, d);
    const uint32_t rgb = s.colorOp == CombineOp::Modulate  ? m
                         : s.colorOp == CombineOp::Texture ? t
                                                           : d;
    const uint32_t alpha = s.alphaOp == CombineOp::Modulate  ? m
                           : s.alphaOp == CombineOp::Texture ? t
                                                             : d;
    return (rgb & 0x00FFFFFFu) | (alpha & 0xFF000000u);
}

PLONKO_HOT uint32_t channel(float f) {
    f += 0.5f;
    if (!(f > 0.0f)) return 0;  // also NaN
    if (f >= 255.0f) return 255;
    return uint32_t(f);
}

// src * a + dst * (1 - a) per channel, a = source alpha, rounded to the nearest level.
PLONKO_HOT uint32_t blendSourceAlpha(uint32_t src, uint32_t dst) {
    const uint32_t a = src >> 24;
    if (a == 255) return src;
    if (a == 0) return dst;
    uint64_t x = texel::spread(src) * a + texel::spread(dst) * (255 - a);
    x += 0x0080008000800080ull;
    x = (x + ((x >> 8) & 0x00FF00FF00FF00FFull)) >> 8;
    return texel::gather(x);
}

inline uint32_t blendFactor(uint32_t mode, uint32_t srcAlpha) {
    switch (mode) {
        case 1: return 0;                // D3DBLEND_ZERO
        case 5: return srcAlpha;         // D3DBLEND_SRCALPHA
        case 6: return 255 - srcAlpha;   // D3DBLEND_INVSRCALPHA
        default: return 255;             // D3DBLEND_ONE, and anything we do not know
    }
}

inline uint32_t blendGeneral(const RasterState& s, uint32_t src, uint32_t dst) {
    const uint32_t a = src >> 24;
    const uint32_t fs = blendFactor(s.srcBlend, a), fd = blendFactor(s.destBlend, a);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t c = mul8((src >> shift) & 255, fs) + mul8((dst >> shift) & 255, fd);
        out |= std::min(c, 255u) << shift;
    }
    return out;
}

PLONKO_HOT uint32_t sampleWith(bool bilinear, const texel::LevelView& l, float u, float v) {
    return bilinear ? texel::sampleBilinear(l, u, v) : texel::samplePoint(l, u, v);
}

// The minified case: lod > 0 is log2 of the texel footprint of one pixel.
inline uint32_t sampleMinified(const Setup& st, float u, float v, float lod) {
    const int last = st.levelCount - 1;
    switch (st.mipFilter) {
        case 0:  // no mip mapping: the top level, minified
            return sampleWith(st.minBilinear, st.levels[0], u, v);
        case 1: {  // nearest level
            const float rounded = lod + 0.5f;
            const int level = rounded >= float(last) ? last : int(rounded);
            return sampleWith(st.minBilinear, st.levels[level], u, v);
        }
        default: {  // blend the two nearest levels
            if (lod >= float(last)) return sampleWith(st.minBilinear, st.levels[last], u, v);
            const int level = int(lod);
            const uint32_t weight = uint32_t((lod - float(level)) * 256.0f + 0.5f);  // rounded
            const uint32_t a = sampleWith(st.minBilinear, st.levels[level], u, v);
            if (weight == 0) return a;
            return texel::lerp(a, sampleWith(st.minBilinear, st.levels[level + 1], u, v), weight);
        }
    }
}

// Mip level at one pixel from the derivatives of u and v (in texels) along x and y. With
// U = u / w and R = 1 / w linear in screen space, du/dx = (dU/dx - u dR/dx) / R.
PLONKO_HOT float lodAt(const Setup& st, float u, float v, float w) {
    const float dudx = (st.u.dx - u * st.rhw.dx) * w * st.texWidth;
    const float dvdx = (st.v.dx - v * st.rhw.dx) * w * st.texHeight;
    const float dudy = (st.u.dy - u * st.rhw.dy) * w * st.texWidth;
    const float dvdy = (st.v.dy - v * st.rhw.dy) * w * st.texHeight;
    const float rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
    return 0.5f * log2Approx(rho2);
}

// The value of a plane at pixel bx + i of row y, in the order every pixel loop keeps.
PLONKO_HOT float rowStart(const Plane& p, float fx, float fy) { return p.v0 + p.dx * fx + p.dy * fy; }
PLONKO_HOT float along(const Plane& p, float start, int i) { return start + p.dx * float(i); }

template <bool kDepth, bool kTextured, bool kGouraud, BlendMode kBlend>
struct Shader {
    const RenderTarget& target;
    const RasterState& state;
    const Setup& st;

    // The level of detail of quad q of a block row pair, from its top-left pixel.
    PLONKO_HOT float quadLod(int bx, int y, unsigned q) const {
        const float fx = float(bx) - st.x0, fy = float(y & ~1) - st.y0;
        const int i = int(2 * q);
        const float w = 1.0f / along(st.rhw, rowStart(st.rhw, fx, fy), i);
        const float tu = along(st.u, rowStart(st.u, fx, fy), i) * w;
        const float tv = along(st.v, rowStart(st.v, fx, fy), i) * w;
        return lodAt(st, tu, tv, w);
    }

    // Shades the pixels of one row of an 8 x 8 block: bit i of mask is pixel bx + i of row y.
    // lods holds the level of each quad of the block's current pair of rows, worked out when
    // a pixel of the quad is first drawn (bit q of lodKnown) and reused after.
    //
    // Everything the loop reads is copied into locals first: the colour and depth stores
    // could otherwise alias the setup's floats and ints, and the compiler would reload them
    // after every pixel.
    PLONKO_HOT void row(int bx, int y, unsigned mask, float* lods, unsigned& lodKnown) const {
        const float fx = float(bx) - st.x0, fy = float(y) - st.y0;
        const size_t start = size_t(y) * size_t(target.width) + size_t(bx);
        uint32_t* __restrict color = target.color + start;
        float* __restrict depth = target.depth + start;
        const Plane zp = st.z, rhwp = st.rhw, up = st.u, vp = st.v;
        const Plane rp = st.r, gp = st.g, bp = st.b, ap = st.a;
        const float z0 = rowStart(zp, fx, fy);
        const float rhw0 = (kTextured || kGouraud) ? rowStart(rhwp, fx, fy) : 0.0f;
        const float u0 = kTextured ? rowStart(up, fx, fy) : 0.0f, v0 = kTextured ? rowStart(vp, fx, fy) : 0.0f;
        const float r0 = kGouraud ? rowStart(rp, fx, fy) : 0.0f, g0 = kGouraud ? rowStart(gp, fx, fy) : 0.0f;
        const float b0 = kGouraud ? rowStart(bp, fx, fy) : 0.0f, a0 = kGouraud ? rowStart(ap, fx, fy) : 0.0f;
        const uint32_t flat = state.flatArgb;
        const bool texelOnly = st.texelOnly;
        const bool perQuadLod = st.needLod && !st.affine;
        const float constantLod = st.constantLod;
        const bool magBilinear = st.magBilinear;
        const texel::LevelView top = st.levels[0];
        // Untextured flat triangles have one colour throughout.
        const uint32_t flatColor = kTextured ? 0u : combine(state, 0xFFFFFFFFu, flat);
        for (int i = 0; i < kBlock; ++i) {
            if (!(mask & (1u << i))) continue;
            const float z = along(zp, z0, i);
            if constexpr (kDepth) {
                if (!(z <= depth[i])) continue;  // less-or-equal; NaN never passes
            }
            float w = 1.0f;
            if constexpr (kTextured || kGouraud) w = 1.0f / along(rhwp, rhw0, i);
            uint32_t diffuse = flat;
            if constexpr (kGouraud) {
                diffuse = channel(along(ap, a0, i) * w) << 24 | channel(along(rp, r0, i) * w) << 16 |
                          channel(along(gp, g0, i) * w) << 8 | channel(along(bp, b0, i) * w);
            }
            uint32_t c;
            if constexpr (kTextured) {
                const float tu = along(up, u0, i) * w, tv = along(vp, v0, i) * w;
                float lod = constantLod;
                if (perQuadLod) {
                    const unsigned q = unsigned(i) >> 1;
                    if (!(lodKnown & (1u << q))) {
                        lods[q] = quadLod(bx, y, q);
                        lodKnown |= 1u << q;
                    }
                    lod = lods[q];
                }
                // Not above zero, NaN included: magnified.
                const uint32_t t = lod > 0.0f ? sampleMinified(st, tu, tv, lod) : sampleWith(magBilinear, top, tu, tv);
                c = (!kGouraud && texelOnly) ? t : combine(state, t, diffuse);
            } else if constexpr (kGouraud) {
                c = combine(state, 0xFFFFFFFFu, diffuse);
            } else {
                c = flatColor;
            }
            if constexpr (kBlend == BlendMode::Replace) {
                color[i] = c;
            } else if constexpr (kBlend == BlendMode::SourceAlpha) {
                color[i] = blendSourceAlpha(c, color[i]);
            } else {
                color[i] = blendGeneral(state, c, color[i]);
            }
            if constexpr (kDepth) depth[i] = z;
        }
    }
};

#if defined(__SSE2__)
// The same per-pixel work as Shader, four pixels at a time, and bit for bit the same result:
// the attributes are worked out per pixel exactly as Shader does, every float operation
// keeps the scalar order (no contraction is allowed anyway), and the channel arithmetic runs
// in 16-bit lanes whose sums stay below 65536. Where four pixels do not share one mip level,
// filter and power-of-two level, the samples are taken one pixel at a time by the scalar
// samplers. Processors with AVX2 use the eight-wide loops instead; rows that would reach past
// the target's right edge stay with Shader, which touches only the pixels of its mask.
PLONKO_HOT __m128 log2Approx4(__m128 x) {
    const __m128i bits = _mm_castps_si128(x);
    const __m128i exponent =
        _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(255)), _mm_set1_epi32(127));
    const __m128 m = _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)),
                                                   _mm_set1_epi32(0x3F800000)));
    const __m128 poly = _mm_mul_ps(
        _mm_add_ps(_mm_mul_ps(_mm_set1_ps(-0.34484843f), m), _mm_set1_ps(2.03454529f)), m);
    return _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(exponent), poly), _mm_set1_ps(1.68969686f));
}

PLONKO_HOT __m128 lodAt4(const Setup& st, __m128 u, __m128 v, __m128 w) {
    const __m128 tw = _mm_set1_ps(st.texWidth), th = _mm_set1_ps(st.texHeight);
    const __m128 rdx = _mm_set1_ps(st.rhw.dx), rdy = _mm_set1_ps(st.rhw.dy);
    const __m128 dudx = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(st.u.dx), _mm_mul_ps(u, rdx)), w), tw);
    const __m128 dvdx = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(st.v.dx), _mm_mul_ps(v, rdx)), w), th);
    const __m128 dudy = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(st.u.dy), _mm_mul_ps(u, rdy)), w), tw);
    const __m128 dvdy = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(st.v.dy), _mm_mul_ps(v, rdy)), w), th);
    const __m128 alongX = _mm_add_ps(_mm_mul_ps(dudx, dudx), _mm_mul_ps(dvdx, dvdx));
    const __m128 alongY = _mm_add_ps(_mm_mul_ps(dudy, dudy), _mm_mul_ps(dvdy, dvdy));
    // std::max(x, y) keeps x unless x < y, NaN included; maxps(y, x) does exactly that.
    return _mm_mul_ps(_mm_set1_ps(0.5f), log2Approx4(_mm_max_ps(alongY, alongX)));
}

// mul8 per channel of four pixels: t * d / 255, rounded.
PLONKO_HOT __m128i modulate4(__m128i t, __m128i d) {
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(d, zero)), half);
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(d, zero)), half);
    lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
    return _mm_packus_epi16(lo, hi);
}

// blendSourceAlpha for four pixels. Its shortcuts for alpha 0 and 255 give what the formula
// gives, so the vector form needs none.
PLONKO_HOT __m128i blendSourceAlpha4(__m128i src, __m128i dst) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_srli_epi32(src, 24);
    __m128i aLo, aHi, bLo, bHi;
    texel::expandWeights(alpha, aLo, aHi);
    texel::expandWeights(_mm_sub_epi32(_mm_set1_epi32(255), alpha), bLo, bHi);
    const __m128i half = _mm_set1_epi16(128);
    __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(src, zero), aLo),
                                             _mm_mullo_epi16(_mm_unpacklo_epi8(dst, zero), bLo)), half);
    __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(src, zero), aHi),
                                             _mm_mullo_epi16(_mm_unpackhi_epi8(dst, zero), bHi)), half);
    lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
    return _mm_packus_epi16(lo, hi);
}

// channel() for four values: NaN and anything not above zero give 0, 255 and more give 255.
PLONKO_HOT __m128i channel4(__m128 f) {
    f = _mm_add_ps(f, _mm_set1_ps(0.5f));
    f = _mm_min_ps(_mm_max_ps(f, _mm_setzero_ps()), _mm_set1_ps(255.0f));  // NaN takes the 0
    return _mm_cvttps_epi32(f);
}

PLONKO_HOT __m128 select4(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}
PLONKO_HOT __m128i select4(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// Four pixels' values of a plane from the row's start value: start + dx * lane.
PLONKO_HOT __m128 along4(const Plane& p, float start, __m128 lanes) {
    return _mm_add_ps(_mm_set1_ps(start), _mm_mul_ps(_mm_set1_ps(p.dx), lanes));
}

// Which level, filter and blend weight a pixel with this lod samples, as sampleMinified and
// the magnified case choose them.
struct SamplePlan {
    int level;
    bool bilinear;
    uint32_t weight;  // towards level + 1, 0..256
};

PLONKO_HOT SamplePlan planFor(const Setup& st, float lod) {
    if (!(lod > 0.0f)) return {0, st.magBilinear, 0};  // NaN included
    const int last = st.levelCount - 1;
    switch (st.mipFilter) {
        case 0: return {0, st.minBilinear, 0};
        case 1: {
            const float rounded = lod + 0.5f;
            return {rounded >= float(last) ? last : int(rounded), st.minBilinear, 0};
        }
        default: {
            if (lod >= float(last)) return {last, st.minBilinear, 0};
            const int level = int(lod);
            return {level, st.minBilinear, uint32_t((lod - float(level)) * 256.0f + 0.5f)};
        }
    }
}

template <bool kDepth, bool kTextured, bool kGouraud, BlendMode kBlend>
struct Shader4 {
    // Copies, not references: the colour and depth stores could otherwise alias the setup's
    // floats, and every gradient and level size would be reloaded after each store.
    const RenderTarget target;
    const RasterState state;
    const Setup st;

    // Four texels for the pixels of `pass` (bit k: lane k is drawn); other lanes are don't-care.
    // quadLod[h] is the level of detail of lanes 2h and 2h + 1, which form one 2 x 2 quad.
    PLONKO_HOT __m128i sample(unsigned pass, __m128 tu, __m128 tv, const float* quadLod) const {
        const bool live0 = (pass & 3u) != 0, live1 = (pass & 12u) != 0;
        // A quad without drawn pixels takes the other quad's plan, so it cannot spoil uniformity.
        const SamplePlan p0 = planFor(st, live0 ? quadLod[0] : quadLod[1]);
        const SamplePlan p1 = live1 ? planFor(st, quadLod[1]) : p0;
        const SamplePlan& p = p0;
        const bool uniform = p0.level == p1.level && p0.bilinear == p1.bilinear;
        const uint32_t w0 = live0 ? p0.weight : 0u, w1 = live1 ? p1.weight : 0u;
        const bool blendLevels = (w0 | w1) != 0;
        // A weight above zero only comes with a level below the last, so level + 1 exists.
        if (uniform && st.levels[p.level].powerOfTwo &&
            (!blendLevels || st.levels[p.level + 1].powerOfTwo)) {
            const texel::LevelView& l = st.levels[p.level];
            __m128i t = p.bilinear ? texel::sampleBilinear4(l, tu, tv) : texel::samplePoint4(l, tu, tv);
            if (blendLevels) {
                const texel::LevelView& next = st.levels[p.level + 1];
                const __m128i t2 = p.bilinear ? texel::sampleBilinear4(next, tu, tv)
                                              : texel::samplePoint4(next, tu, tv);
                t = texel::lerp4(t, t2, _mm_setr_epi32(int(w0), int(w0), int(w1), int(w1)));
            }
            return t;
        }
        alignas(16) float u[4], v[4];
        _mm_store_ps(u, tu);
        _mm_store_ps(v, tv);
        alignas(16) uint32_t out[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            if (!(pass & (1u << k))) continue;
            const float lod = quadLod[k >> 1];
            out[k] = lod > 0.0f ? sampleMinified(st, u[k], v[k], lod)
                                : sampleWith(st.magBilinear, st.levels[0], u[k], v[k]);
        }
        return _mm_load_si128(reinterpret_cast<const __m128i*>(out));
    }

    // The levels of the four quads of a row pair, from their top-left pixels on its top row.
    PLONKO_HOT void pairLods(int bx, int y, float* lods) const {
        const float fx = float(bx) - st.x0, fy = float(y & ~1) - st.y0;
        for (int group = 0; group < 2; ++group) {
            const __m128 lanes = _mm_add_ps(_mm_set1_ps(float(4 * group)), _mm_setr_ps(0, 1, 2, 3));
            const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), along4(st.rhw, rowStart(st.rhw, fx, fy), lanes));
            const __m128 tu = _mm_mul_ps(along4(st.u, rowStart(st.u, fx, fy), lanes), w);
            const __m128 tv = _mm_mul_ps(along4(st.v, rowStart(st.v, fx, fy), lanes), w);
            alignas(16) float lod4[4];
            _mm_store_ps(lod4, lodAt4(st, tu, tv, w));
            lods[2 * group] = lod4[0];
            lods[2 * group + 1] = lod4[2];
        }
    }

    PLONKO_HOT void row(int bx, int y, unsigned mask, float* lods, unsigned& lodKnown) const {
        const float fx = float(bx) - st.x0, fy = float(y) - st.y0;
        const size_t start = size_t(y) * size_t(target.width) + size_t(bx);
        uint32_t* color = target.color + start;
        float* depth = target.depth + start;
        // Only the planes this combination of state reads.
        const float z0 = rowStart(st.z, fx, fy);
        const float rhw0 = (kTextured || kGouraud) ? rowStart(st.rhw, fx, fy) : 0.0f;
        const float u0 = kTextured ? rowStart(st.u, fx, fy) : 0.0f, v0 = kTextured ? rowStart(st.v, fx, fy) : 0.0f;
        float r0 = 0, g0 = 0, b0 = 0, a0 = 0;
        if constexpr (kGouraud) {
            r0 = rowStart(st.r, fx, fy);
            g0 = rowStart(st.g, fx, fy);
            b0 = rowStart(st.b, fx, fy);
            a0 = rowStart(st.a, fx, fy);
        }
        const __m128i laneBit = _mm_setr_epi32(1, 2, 4, 8);
        const uint32_t flat = state.flatArgb;
        const bool perQuadLod = st.needLod && !st.affine && !st.magnifiedEverywhere;
        const bool fastCombine =
            state.colorOp == CombineOp::Modulate && state.alphaOp == CombineOp::Modulate;
        if (kTextured && perQuadLod && !lodKnown) {
            pairLods(bx, y, lods);
            lodKnown = 15u;
        }
        for (int group = 0; group < 2; ++group) {
            const __m128 lanes = _mm_add_ps(_mm_set1_ps(float(4 * group)), _mm_setr_ps(0, 1, 2, 3));
            const __m128 z = along4(st.z, z0, lanes);
            __m128 rhw = _mm_set1_ps(1.0f), u = _mm_setzero_ps(), v = _mm_setzero_ps();
            if constexpr (kTextured || kGouraud) rhw = along4(st.rhw, rhw0, lanes);
            if constexpr (kTextured) {
                u = along4(st.u, u0, lanes);
                v = along4(st.v, v0, lanes);
            }
            __m128 r = _mm_setzero_ps(), g = _mm_setzero_ps(), b = _mm_setzero_ps(), a = _mm_setzero_ps();
            if constexpr (kGouraud) {
                r = along4(st.r, r0, lanes);
                g = along4(st.g, g0, lanes);
                b = along4(st.b, b0, lanes);
                a = along4(st.a, a0, lanes);
            }
            const unsigned bits = (mask >> (4 * group)) & 15u;
            if (bits == 0) continue;
            __m128 pass = _mm_castsi128_ps(
                _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(int(bits)), laneBit), laneBit));
            uint32_t* c4 = color + 4 * group;
            float* d4 = depth + 4 * group;
            const __m128 oldDepth = kDepth ? _mm_loadu_ps(d4) : _mm_setzero_ps();
            if constexpr (kDepth) pass = _mm_and_ps(pass, _mm_cmple_ps(z, oldDepth));
            const unsigned passBits = unsigned(_mm_movemask_ps(pass));
            if (passBits == 0) continue;
            __m128 w = _mm_set1_ps(1.0f);
            if constexpr (kTextured || kGouraud) w = _mm_div_ps(_mm_set1_ps(1.0f), rhw);
            __m128i diffuse = _mm_set1_epi32(int(flat));
            if constexpr (kGouraud) {
                diffuse = _mm_or_si128(
                    _mm_or_si128(_mm_slli_epi32(channel4(_mm_mul_ps(a, w)), 24),
                                 _mm_slli_epi32(channel4(_mm_mul_ps(r, w)), 16)),
                    _mm_or_si128(_mm_slli_epi32(channel4(_mm_mul_ps(g, w)), 8), channel4(_mm_mul_ps(b, w))));
            }
            __m128i c;
            if constexpr (kTextured) {
                const __m128 tu = _mm_mul_ps(u, w), tv = _mm_mul_ps(v, w);
                float quadLod[2] = {st.constantLod, st.constantLod};
                if (perQuadLod) {
                    quadLod[0] = lods[2 * group];
                    quadLod[1] = lods[2 * group + 1];
                }
                const __m128i t = sample(passBits, tu, tv, quadLod);
                if (!kGouraud && st.texelOnly) {
                    c = t;
                } else if (fastCombine) {
                    c = modulate4(t, diffuse);
                } else {
                    alignas(16) uint32_t tt[4], dd[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(tt), t);
                    _mm_store_si128(reinterpret_cast<__m128i*>(dd), diffuse);
                    for (int k = 0; k < 4; ++k) tt[k] = combine(state, tt[k], dd[k]);
                    c = _mm_load_si128(reinterpret_cast<const __m128i*>(tt));
                }
            } else if constexpr (kGouraud) {
                if (fastCombine) {
                    c = diffuse;  // white times the colour is the colour
                } else {
                    alignas(16) uint32_t dd[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(dd), diffuse);
                    for (int k = 0; k < 4; ++k) dd[k] = combine(state, 0xFFFFFFFFu, dd[k]);
                    c = _mm_load_si128(reinterpret_cast<const __m128i*>(dd));
                }
            } else {
                c = _mm_set1_epi32(int(combine(state, 0xFFFFFFFFu, flat)));
            }
            const __m128i passI = _mm_castps_si128(pass);
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c4));
            __m128i out;
            if constexpr (kBlend == BlendMode::Replace) {
                out = c;
            } else if constexpr (kBlend == BlendMode::SourceAlpha) {
                // Opaque sources replace what is there: the blend would give the same bits.
                const __m128i opaque = _mm_cmpeq_epi32(_mm_srli_epi32(c, 24), _mm_set1_epi32(255));
                out = _mm_movemask_epi8(opaque) == 0xFFFF ? c : blendSourceAlpha4(c, old);
            } else {
                alignas(16) uint32_t cc[4], oo[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(cc), c);
                _mm_store_si128(reinterpret_cast<__m128i*>(oo), old);
                for (int k = 0; k < 4; ++k) cc[k] = blendGeneral(state, cc[k], oo[k]);
                out = _mm_load_si128(reinterpret_cast<const __m128i*>(cc));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c4), select4(passI, out, old));
            if constexpr (kDepth) _mm_storeu_ps(d4, select4(pass, z, oldDepth));
        }
    }
};
#endif

inline int64_t edgeAt(const Edge& e, int px, int py) { return e.a * px + e.b * py + e.c; }

template <bool kDepth, bool kTextured, bool kGouraud, BlendMode kBlend>
void walkBlocks(const RenderTarget& target, const RasterState& state, const Setup& st) {
    const Shader<kDepth, kTextured, kGouraud, kBlend> shader{target, state, st};
#if defined(__SSE2__)
    const Shader4<kDepth, kTextured, kGouraud, kBlend> shader4{target, state, st};
#endif
    const int bx0 = st.minX & ~(kBlock - 1), by0 = st.minY & ~(kBlock - 1);
    for (int by = by0; by <= st.maxY; by += kBlock) {
        for (int bx = bx0; bx <= st.maxX; bx += kBlock) {
            bool reject = false, inside = true;
            int64_t e[3];
            for (int k = 0; k < 3; ++k) {
                e[k] = edgeAt(st.edge[k], bx, by);
                if (e[k] + st.edge[k].maxOffset < 0) reject = true;
                if (e[k] + st.edge[k].minOffset < 0) inside = false;
            }
            if (reject) continue;
            // Pixels of the block inside the bounding box (which is clamped to the target).
            unsigned columns = 0;
            for (int i = 0; i < kBlock; ++i) {
                if (bx + i >= st.minX && bx + i <= st.maxX) columns |= 1u << i;
            }
            const int yEnd = std::min(by + kBlock - 1, st.maxY);
            float lods[kBlock / 2];
            unsigned lodKnown = 0;
            for (int y = std::max(by, st.minY); y <= yEnd; ++y) {
                if ((y & 1) == 0) lodKnown = 0;  // a new pair of rows, new quads
                unsigned mask = columns;
                if (!inside) {
                    // A block the triangle only partly covers: exact edge tests per pixel.
                    int64_t e0 = e[0] + st.edge[0].b * (y - by);
                    int64_t e1 = e[1] + st.edge[1].b * (y - by);
                    int64_t e2 = e[2] + st.edge[2].b * (y - by);
                    mask = 0;
                    for (int i = 0; i < kBlock; ++i) {
                        if ((e0 | e1 | e2) >= 0) mask |= 1u << i;
                        e0 += st.edge[0].a;
                        e1 += st.edge[1].a;
                        e2 += st.edge[2].a;
                    }
                    mask &= columns;
                }
                if (!mask) continue;
#if defined(__SSE2__)
                if (bx + kBlock <= target.width && pixelLoops != PixelLoops::OneWide) {
                    shader4.row(bx, y, mask, lods, lodKnown);
                    continue;
                }
#endif
                shader.row(bx, y, mask, lods, lodKnown);
            }
        }
    }
}

using WalkFn = void (*)(const RenderTarget&, const RasterState&, const Setup&);

template <bool kDepth, bool kTextured, bool kGouraud>
WalkFn pickBlend(BlendMode mode) {
    switch (mode) {
        case BlendMode::Replace: return walkBlocks<kDepth, kTextured, kGouraud, BlendMode::Replace>;
        case BlendMode::SourceAlpha:
            return walkBlocks<kDepth, kTextured, kGouraud, BlendMode::SourceAlpha>;
        default: return walkBlocks<kDepth, kTextured, kGouraud, BlendMode::General>;
    }
}

WalkFn pickWalk(const RasterState& s, bool textured) {
    const bool gouraud = !s.flatColor;
    if (s.depthTest) {
        if (textured) return gouraud ? pickBlend<true, true, true>(s.blend) : pickBlend<true, true, false>(s.blend);
        return gouraud ? pickBlend<true, false, true>(s.blend) : pickBlend<true, false, false>(s.blend);
    }
    if (textured) return gouraud ? pickBlend<false, true, true>(s.blend) : pickBlend<false, true, false>(s.blend);
    return gouraud ? pickBlend<false, false, true>(s.blend) : pickBlend<false, false, false>(s.blend);
}

// Nearest integer, ties to even (the processor's rounding, as std::lrint gives it) without
// the library call.
int64_t roundToInt(double x) {
#if defined(__SSE2__) && defined(__x86_64__)
    return _mm_cvtsd_si64(_mm_set_sd(x));
#else
    return int64_t(std::lrint(x));
#endif
}

// Whether the coverage tests inside a block may run in 32-bit lanes. They start from the
// edge values at the block's corner clamped to +-2^30 (a block the edge does not cross stays
// on its side when clamped), so what must fit is the change across one block. The guard band
// keeps it far below that; the test is for safety.
bool edgesFit32(const Setup& st) {
    for (const Edge& e : st.edge) {
        if (e.maxOffset - e.minOffset >= (int64_t(1) << 28)) return false;
    }
    return true;
}

// Whether every quad the triangle can draw is magnified. A quad's level comes from the
// derivatives at its top-left pixel, which lies in the bounding box or one pixel above or to
// the left of it. There, with U = u / w and R = 1 / w linear, du/dx = (U.dx R - U R.dx) / R^2:
// the numerator is linear too, so over the box it is largest at a corner, and R is smallest
// at one. The bound, with room for the rounding of the float evaluation, must keep the
// squared footprint below 0.25; the pixel loops take any value below 0.5 as magnified.
bool provablyMagnified(const Setup& st) {
    const double xs[2] = {double(st.minX - 1) - st.x0, double(st.maxX) - st.x0};
    const double ys[2] = {double(st.minY - 1) - st.y0, double(st.maxY) - st.y0};
    auto at = [](const Plane& p, double x, double y) { return double(p.v0) + double(p.dx) * x + double(p.dy) * y; };
    double rMin = INFINITY, uMax = 0, vMax = 0, nux = 0, nvx = 0, nuy = 0, nvy = 0;
    for (const double x : xs) {
        for (const double y : ys) {
            const double r = at(st.rhw, x, y), u = at(st.u, x, y), v = at(st.v, x, y);
            rMin = std::min(rMin, r);
            uMax = std::max(uMax, std::fabs(u));
            vMax = std::max(vMax, std::fabs(v));
            nux = std::max(nux, std::fabs(double(st.u.dx) * r - u * double(st.rhw.dx)));
            nvx = std::max(nvx, std::fabs(double(st.v.dx) * r - v * double(st.rhw.dx)));
            nuy = std::max(nuy, std::fabs(double(st.u.dy) * r - u * double(st.rhw.dy)));
            nvy = std::max(nvy, std::fabs(double(st.v.dy) * r - v * double(st.rhw.dy)));
        }
    }
    if (!(rMin > 0.0) || !std::isfinite(uMax + vMax + nux + nvx + nuy + nvy)) return false;
    // Float error of (U.d - (U / R) R.d) / R: a few units of the last place of each term.
    const double slack = 1e-5 / rMin;
    const double tuMax = uMax / rMin, tvMax = vMax / rMin;
    auto bound = [&](double n, float dU, float dR, double tMax, float size) {
        return (n / (rMin * rMin) + (std::fabs(double(dU)) + tMax * std::fabs(double(dR))) * slack) * double(size);
    };
    const double ux = bound(nux, st.u.dx, st.rhw.dx, tuMax, st.texWidth);
    const double vx = bound(nvx, st.v.dx, st.rhw.dx, tvMax, st.texHeight);
    const double uy = bound(nuy, st.u.dy, st.rhw.dy, tuMax, st.texWidth);
    const double vy = bound(nvy, st.v.dy, st.rhw.dy, tvMax, st.texHeight);
    return std::max(ux * ux + vx * vx, uy * uy + vy * vy) < 0.25;
}

Plane makePlane(float a0, float a1, float a2, float dx1, float dy1, float dx2, float dy2,
                float inverseArea) {
    Plane p;
    p.v0 = a0;
    p.dx = ((a1 - a0) * dy2 - (a2 - a0) * dy1) * inverseArea;
    p.dy = ((a2 - a0) * dx1 - (a1 - a0) * dx2) * inverseArea;
    return p;
}

}  // namespace

namespace {

// A triangle snapped to 28.4, wound clockwise on screen, with the box of pixels its centres
// can cover (clamped to the target). False when it draws nothing: off the guard band, no
// area, culled or outside the target.
struct Snapped {
    const RasterVertex* v[3];
    int64_t X[3], Y[3];
    int64_t area;
    int minX, minY, maxX, maxY;
};

bool snapTriangle(const RenderTarget& target, const RasterState& state, const RasterVertex& in0,
                  const RasterVertex& in1, const RasterVertex& in2, Snapped& s) {
    s.v[0] = &in0;
    s.v[1] = &in1;
    s.v[2] = &in2;
    for (const RasterVertex* p : s.v) {
        // Callers clip to the guard band; this also turns away NaN before any conversion.
        if (!(p->x >= -kGuardBand && p->x <= float(target.width) + kGuardBand &&
              p->y >= -kGuardBand && p->y <= float(target.height) + kGuardBand)) {
            return false;
        }
    }
    for (int k = 0; k < 3; ++k) {
        s.X[k] = roundToInt(double(s.v[k]->x) * 16.0);
        s.Y[k] = roundToInt(double(s.v[k]->y) * 16.0);
    }
    s.area = (s.X[1] - s.X[0]) * (s.Y[2] - s.Y[0]) - (s.X[2] - s.X[0]) * (s.Y[1] - s.Y[0]);
    if (s.area == 0) return false;
    // With y growing downwards a positive area is a clockwise triangle on screen.
    if (state.cullMode == 2 && s.area > 0) return false;  // D3DCULL_CW
    if (state.cullMode == 3 && s.area < 0) return false;  // D3DCULL_CCW
    if (s.area < 0) {
        std::swap(s.v[1], s.v[2]);
        std::swap(s.X[1], s.X[2]);
        std::swap(s.Y[1], s.Y[2]);
        s.area = -s.area;
    }
    const int64_t minXf = std::min({s.X[0], s.X[1], s.X[2]}), maxXf = std::max({s.X[0], s.X[1], s.X[2]});
    const int64_t minYf = std::min({s.Y[0], s.Y[1], s.Y[2]}), maxYf = std::max({s.Y[0], s.Y[1], s.Y[2]});
    // Pixels whose centres (integer coordinates) can lie inside, clamped to the target.
    s.minX = int(std::max<int64_t>(0, -((-minXf) >> 4)));
    s.minY = int(std::max<int64_t>(0, -((-minYf) >> 4)));
    s.maxX = int(std::min<int64_t>(target.width - 1, maxXf >> 4));
    s.maxY = int(std::min<int64_t>(target.height - 1, maxYf >> 4));
    return s.minX <= s.maxX && s.minY <= s.maxY;
}

}  // namespace

bool triangleBox(const RenderTarget& target, const RasterState& state, const RasterVertex& v0,
                 const RasterVertex& v1, const RasterVertex& v2, ClipRect& box) {
    Snapped s;
    if (!snapTriangle(target, state, v0, v1, v2, s)) return false;
    box = ClipRect{s.minX, s.minY, s.maxX, s.maxY};
    return true;
}

void rasterizeTriangle(const RenderTarget& target, const RasterState& state,
                       const RasterVertex& in0, const RasterVertex& in1, const RasterVertex& in2) {
    rasterizeTriangle(target, state, ClipRect{0, 0, target.width - 1, target.height - 1}, in0, in1, in2);
}

void rasterizeTriangle(const RenderTarget& target, const RasterState& state, const ClipRect& clip,
                       const RasterVertex& in0, const RasterVertex& in1, const RasterVertex& in2) {
    Snapped snapped;
    if (!snapTriangle(target, state, in0, in1, in2, snapped)) return;
    if (std::max(snapped.minX, clip.minX) > std::min(snapped.maxX, clip.maxX) ||
        std::max(snapped.minY, clip.minY) > std::min(snapped.maxY, clip.maxY)) {
        return;
    }
    const RasterVertex* const* v = snapped.v;
    const int64_t* X = snapped.X;
    const int64_t* Y = snapped.Y;
    const int64_t area = snapped.area;
    Setup st;
    st.minX = snapped.minX;
    st.minY = snapped.minY;
    st.maxX = snapped.maxX;
    st.maxY = snapped.maxY;

    for (int k = 0; k < 3; ++k) {
        const int i = k, j = (k + 1) % 3;
        Edge& e = st.edge[k];
        const int64_t a = Y[i] - Y[j], b = X[j] - X[i];
        // Top-left rule: pixels exactly on an edge belong to the triangle only when the edge
        // is a left edge or a horizontal top edge; on the others E must be strictly positive.
        const bool topLeft = a > 0 || (a == 0 && b > 0);
        e.a = a * 16;
        e.b = b * 16;
        e.c = -(a * X[i] + b * Y[i]) - (topLeft ? 0 : 1);
        e.minOffset = std::min<int64_t>(0, e.a * (kBlock - 1)) + std::min<int64_t>(0, e.b * (kBlock - 1));
        e.maxOffset = std::max<int64_t>(0, e.a * (kBlock - 1)) + std::max<int64_t>(0, e.b * (kBlock - 1));
    }

    const float x0 = float(X[0]) / 16.0f, y0 = float(Y[0]) / 16.0f;
    const float dx1 = float(X[1] - X[0]) / 16.0f, dy1 = float(Y[1] - Y[0]) / 16.0f;
    const float dx2 = float(X[2] - X[0]) / 16.0f, dy2 = float(Y[2] - Y[0]) / 16.0f;
    const float inverseArea = 256.0f / float(area);
    st.x0 = x0;
    st.y0 = y0;
    auto plane = [&](float RasterVertex::*field) {
        return makePlane(v[0]->*field, v[1]->*field, v[2]->*field, dx1, dy1, dx2, dy2, inverseArea);
    };
    st.z = plane(&RasterVertex::z);
    st.rhw = plane(&RasterVertex::rhw);
    const bool textured = state.texture != nullptr && !state.texture->levels.empty();
    if (!state.flatColor) {
        st.r = plane(&RasterVertex::r);
        st.g = plane(&RasterVertex::g);
        st.b = plane(&RasterVertex::b);
        st.a = plane(&RasterVertex::a);
    }
    if (textured) {
        st.u = plane(&RasterVertex::u);
        st.v = plane(&RasterVertex::v);
        st.texWidth = float(state.texture->width);
        st.texHeight = float(state.texture->height);
        st.needLod = state.minFilter != state.magFilter ||
                     (state.mipFilter != 0 && state.texture->levels.size() > 1);
        // Point for POINT and NONE; anything else filters.
        st.magBilinear = state.magFilter > 1;
        st.minBilinear = state.minFilter > 1;
        st.mipFilter = state.mipFilter;
        st.levelCount = int(std::min<size_t>(state.texture->levels.size(), 16));
        for (int k = 0; k < st.levelCount; ++k) st.levelOffset[k] = int32_t(state.texture->levels[size_t(k)].offset);
        st.powerOfTwo = state.texture->levels[0].powerOfTwo;
        st.widthLog2 = st.powerOfTwo ? __builtin_ctz(unsigned(state.texture->width)) : 0;
        st.heightLog2 = st.powerOfTwo ? __builtin_ctz(unsigned(state.texture->height)) : 0;
        st.texels = state.texture->texels.data();
        const bool stageKeepsTexel =
            (state.colorOp == CombineOp::Modulate || state.colorOp == CombineOp::Texture) &&
            (state.alphaOp == CombineOp::Modulate || state.alphaOp == CombineOp::Texture);
        st.texelOnly = state.flatColor && state.flatArgb == 0xFFFFFFFFu && stageKeepsTexel;
        st.affine = st.rhw.dx == 0.0f && st.rhw.dy == 0.0f;
        // Worth proving only where many quads would otherwise work out their level.
        if (st.needLod && !st.affine && (st.maxX - st.minX + 1) * (st.maxY - st.minY + 1) >= 256) {
            st.magnifiedEverywhere = provablyMagnified(st);
        }
        if (st.needLod && st.affine) {
            const float w = 1.0f / st.rhw.v0;
            const float dudx = st.u.dx * w * st.texWidth, dvdx = st.v.dx * w * st.texHeight;
            const float dudy = st.u.dy * w * st.texWidth, dvdy = st.v.dy * w * st.texHeight;
            st.constantLod =
                0.5f * log2Approx(std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy));
        }
    }
    st.edgesFit32 = edgesFit32(st);
    // Every decision above saw the whole triangle (so a part draws as the whole would);
    // only now is the box narrowed to the rectangle asked for.
    st.minX = std::max(st.minX, clip.minX);
    st.minY = std::max(st.minY, clip.minY);
    st.maxX = std::min(st.maxX, clip.maxX);
    st.maxY = std::min(st.maxY, clip.maxY);
    if (target.width % kBlock == 0 && raster::wideKernelAvailable() && raster::wideKernelHandles(state, st, textured)) {
        raster::drawWide(target, state, st, textured);
        return;
    }
    // The portable loops sample through views of the levels; the wide ones need none.
    for (int k = 0; k < st.levelCount; ++k) st.levels[k] = texel::view(*state.texture, size_t(k));
    pickWalk(state, textured)(target, state, st);
}

bool usePixelLoops(PixelLoops loops) {
    pixelLoops = loops;
    switch (loops) {
        case PixelLoops::OneWide: return true;
#if defined(__SSE2__)
        case PixelLoops::FourWide: return true;
#else
        case PixelLoops::FourWide: return false;
#endif
        default: return raster::wideKernelCompiled && __builtin_cpu_supports("avx2");
    }
}

namespace raster {

bool wideKernelAvailable() {
    static const bool supported = wideKernelCompiled && __builtin_cpu_supports("avx2");
    return supported && pixelLoops == PixelLoops::EightWide;
}

}  // namespace raster
