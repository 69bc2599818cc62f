// The eight-wide pixel loops: one row of an 8 x 8 block per AVX2 register, two rows of a
// 2 x 2 quad row side by side, for the states a race frame uses (trilinear or bilinear
// filtering of power-of-two textures, any combination of the modulating stage, no blending or
// source-alpha blending, depth test on or off). Other states go to the portable loops.
// They give exactly the bits of the portable loops: the same float operations in the same
// order per pixel (see raster_setup.h), and channel arithmetic in 16-bit lanes whose sums
// stay below 65536.
//
// This file is compiled with AVX2 enabled and is only entered after the processor has been
// asked (wideKernelAvailable). So that no AVX2 code can leak into the rest of the program,
// everything here is internal to the file and calls nothing inline from shared headers
// (memcpy, which the compiler expands in place, aside).
#include "device/raster_setup.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include <cstring>

namespace raster {
extern const bool wideKernelCompiled = true;
}

#define WIDE_INLINE inline __attribute__((always_inline))

namespace {

using raster::kBlock;
using raster::Plane;
using raster::Setup;

WIDE_INLINE __m256 bcast(__m256 v, int k) { return _mm256_permutevar8x32_ps(v, _mm256_set1_epi32(k)); }

// log2Approx of the portable loops, lane by lane.
WIDE_INLINE __m256 log2Approx8(__m256 x) {
    const __m256i bits = _mm256_castps_si256(x);
    const __m256i exponent = _mm256_sub_epi32(
        _mm256_and_si256(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(255)), _mm256_set1_epi32(127));
    const __m256 m = _mm256_castsi256_ps(_mm256_or_si256(
        _mm256_and_si256(bits, _mm256_set1_epi32(0x007FFFFF)), _mm256_set1_epi32(0x3F800000)));
    const __m256 poly = _mm256_mul_ps(
        _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(-0.34484843f), m), _mm256_set1_ps(2.03454529f)), m);
    return _mm256_sub_ps(_mm256_add_ps(_mm256_cvtepi32_ps(exponent), poly), _mm256_set1_ps(1.68969686f));
}

// The part of the triangle setup the pixel loops read, small enough to copy per triangle.
struct ShaderSetup {
    float y0, texWidth, texHeight, constantLod;
    Plane rhw, u, v;
    int levelCount, widthLog2, heightLog2;
    uint32_t mipFilter;
    const uint32_t* texels;
    bool needLod, affine, texelOnly;
};

WIDE_INLINE ShaderSetup shaderSetup(const Setup& st) {
    return ShaderSetup{st.y0,         st.texWidth,   st.texHeight,  st.constantLod, st.rhw,   st.u,
                       st.v,          st.levelCount, st.widthLog2,  st.heightLog2,  st.mipFilter,
                       st.texels,     st.needLod,    st.affine,     st.texelOnly};
}

// The larger squared texel step of lodAt in the portable loops, before its logarithm:
// u and v are the texture coordinates, w = 1 / rhw.
WIDE_INLINE __m256 footprint8(const ShaderSetup& st, __m256 u, __m256 v, __m256 w) {
    const __m256 tw = _mm256_set1_ps(st.texWidth), th = _mm256_set1_ps(st.texHeight);
    const __m256 rdx = _mm256_set1_ps(st.rhw.dx), rdy = _mm256_set1_ps(st.rhw.dy);
    const __m256 dudx = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(st.u.dx), _mm256_mul_ps(u, rdx)), w), tw);
    const __m256 dvdx = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(st.v.dx), _mm256_mul_ps(v, rdx)), w), th);
    const __m256 dudy = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(st.u.dy), _mm256_mul_ps(u, rdy)), w), tw);
    const __m256 dvdy = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(st.v.dy), _mm256_mul_ps(v, rdy)), w), th);
    const __m256 alongX = _mm256_add_ps(_mm256_mul_ps(dudx, dudx), _mm256_mul_ps(dvdx, dvdx));
    const __m256 alongY = _mm256_add_ps(_mm256_mul_ps(dudy, dudy), _mm256_mul_ps(dvdy, dvdy));
    // max(alongX, alongY) keeping alongX unless it is smaller, NaN included: maxps returns
    // its second operand when the first is not greater.
    return _mm256_max_ps(alongY, alongX);
}

// Each 32-bit value (at most 256) of w repeated over the four channels of its pixel, in the
// order _mm256_unpacklo_epi8 / _mm256_unpackhi_epi8 spread a row of pixels.
WIDE_INLINE __m256i weightsLo(__m256i w) {
    return _mm256_shuffle_epi8(w, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5,
                                                   0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5));
}
WIDE_INLINE __m256i weightsHi(__m256i w) {
    return _mm256_shuffle_epi8(w, _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13,
                                                   8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13));
}

// Per channel (t00 w00 + t10 w10 + t01 w01 + t11 w11 + 128) >> 8, the weights summing to 256.
WIDE_INLINE __m256i weigh8(__m256i t00, __m256i t10, __m256i t01, __m256i t11, __m256i w00, __m256i w10,
                      __m256i w01, __m256i w11) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(t00, zero), weightsLo(w00));
    __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(t00, zero), weightsHi(w00));
    lo = _mm256_add_epi16(lo, _mm256_mullo_epi16(_mm256_unpacklo_epi8(t10, zero), weightsLo(w10)));
    hi = _mm256_add_epi16(hi, _mm256_mullo_epi16(_mm256_unpackhi_epi8(t10, zero), weightsHi(w10)));
    lo = _mm256_add_epi16(lo, _mm256_mullo_epi16(_mm256_unpacklo_epi8(t01, zero), weightsLo(w01)));
    hi = _mm256_add_epi16(hi, _mm256_mullo_epi16(_mm256_unpackhi_epi8(t01, zero), weightsHi(w01)));
    lo = _mm256_add_epi16(lo, _mm256_mullo_epi16(_mm256_unpacklo_epi8(t11, zero), weightsLo(w11)));
    hi = _mm256_add_epi16(hi, _mm256_mullo_epi16(_mm256_unpackhi_epi8(t11, zero), weightsHi(w11)));
    const __m256i half = _mm256_set1_epi16(128);
    return _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(lo, half), 8),
                               _mm256_srli_epi16(_mm256_add_epi16(hi, half), 8));
}

// a + (b - a) * f / 256 per channel, rounded, f in 0..256 per pixel.
WIDE_INLINE __m256i lerp8(__m256i a, __m256i b, __m256i f) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i g = _mm256_sub_epi32(_mm256_set1_epi32(256), f);
    const __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), weightsLo(g)),
                                        _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), weightsLo(f)));
    const __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), weightsHi(g)),
                                        _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), weightsHi(f)));
    const __m256i half = _mm256_set1_epi16(128);
    return _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(lo, half), 8),
                               _mm256_srli_epi16(_mm256_add_epi16(hi, half), 8));
}

// x * y / 255 per channel, rounded (the portable mul8).
WIDE_INLINE __m256i div255(__m256i x) {
    x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}
WIDE_INLINE __m256i modulate8(__m256i t, __m256i d) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), _mm256_unpacklo_epi8(d, zero));
    const __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), _mm256_unpackhi_epi8(d, zero));
    return _mm256_packus_epi16(div255(lo), div255(hi));
}

// src * a + dst * (255 - a) per channel, a = source alpha, rounded as the portable blend.
WIDE_INLINE __m256i blendSourceAlpha8(__m256i src, __m256i dst) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha = _mm256_srli_epi32(src, 24);
    const __m256i inverse = _mm256_sub_epi32(_mm256_set1_epi32(255), alpha);
    const __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(src, zero), weightsLo(alpha)),
                                        _mm256_mullo_epi16(_mm256_unpacklo_epi8(dst, zero), weightsLo(inverse)));
    const __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(src, zero), weightsHi(alpha)),
                                        _mm256_mullo_epi16(_mm256_unpackhi_epi8(dst, zero), weightsHi(inverse)));
    return _mm256_packus_epi16(div255(lo), div255(hi));
}

// channel(): NaN and anything not above zero give 0, 255 and more give 255.
WIDE_INLINE __m256i channel8(__m256 f) {
    f = _mm256_add_ps(f, _mm256_set1_ps(0.5f));
    f = _mm256_min_ps(_mm256_max_ps(f, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    return _mm256_cvttps_epi32(f);
}

WIDE_INLINE __m256 wrapUnit8(__m256 u) { return _mm256_sub_ps(u, _mm256_cvtepi32_ps(_mm256_cvttps_epi32(u))); }

// Where one mip level lies, per lane: the level number picks its size and first texel.
struct LevelLanes {
    __m256i shiftX, maskX, maskY, offset;
    __m256 fw, fh;
};

// The first texel of each level, levels 0..7 and 8..15, for picking by lane.
struct LevelOffsets {
    __m256i low, high;
};

WIDE_INLINE LevelLanes levelLanes(const ShaderSetup& st, const LevelOffsets& offsets, __m256i level) {
    const __m256i one = _mm256_set1_epi32(1), zero = _mm256_setzero_si256();
    LevelLanes l;
    l.shiftX = _mm256_max_epi32(_mm256_sub_epi32(_mm256_set1_epi32(st.widthLog2), level), zero);
    const __m256i shiftY = _mm256_max_epi32(_mm256_sub_epi32(_mm256_set1_epi32(st.heightLog2), level), zero);
    const __m256i width = _mm256_sllv_epi32(one, l.shiftX), height = _mm256_sllv_epi32(one, shiftY);
    l.maskX = _mm256_sub_epi32(width, one);
    l.maskY = _mm256_sub_epi32(height, one);
    l.fw = _mm256_cvtepi32_ps(width);
    l.fh = _mm256_cvtepi32_ps(height);
    // The processor's gather is slow; two permutes pick from a table of sixteen as well.
    l.offset = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(offsets.low, level),
                                  _mm256_permutevar8x32_epi32(offsets.high, level),
                                  _mm256_cmpgt_epi32(level, _mm256_set1_epi32(7)));
    return l;
}

// Texel reads by index. The processor's gather instruction is far slower here than plain
// loads, so the lanes are read one by one.
WIDE_INLINE __m256i fetch8(const uint32_t* texels, __m256i index) {
    alignas(32) uint32_t i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), index);
    return _mm256_setr_epi32(int(texels[i[0]]), int(texels[i[1]]), int(texels[i[2]]), int(texels[i[3]]),
                             int(texels[i[4]]), int(texels[i[5]]), int(texels[i[6]]), int(texels[i[7]]));
}

// The texels at index and index + 1 for each lane, with one 64-bit read per lane.
WIDE_INLINE void fetchPairs(const uint32_t* texels, __m256i index, __m256i& left, __m256i& right) {
    alignas(32) uint32_t i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), index);
    auto pairs = [&](int a, int b) {  // left a, right a, left b, right b
        long long high;  // texels are 4-byte aligned only: read the second pair bytewise
        std::memcpy(&high, texels + i[b], sizeof high);
        const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + i[a]));
        return _mm_castsi128_ps(_mm_insert_epi64(low, high, 1));
    };
    const __m256 p0145 = _mm256_insertf128_ps(_mm256_castps128_ps256(pairs(0, 1)), pairs(4, 5), 1);
    const __m256 p2367 = _mm256_insertf128_ps(_mm256_castps128_ps256(pairs(2, 3)), pairs(6, 7), 1);
    left = _mm256_castps_si256(_mm256_shuffle_ps(p0145, p2367, _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm256_castps_si256(_mm256_shuffle_ps(p0145, p2367, _MM_SHUFFLE(3, 1, 3, 1)));
}

// The four taps of a magnified row in one go: when all eight pixels read the same two texel
// rows and their taps fall in eight neighbouring texels, those are read whole and the taps
// picked out by lane. Returns false, reading nothing, when the row does not allow it.
WIDE_INLINE bool fetchWindow(const uint32_t* texels, __m256i row0, __m256i row1, __m256i x0, __m256i maskX,
                             __m256i& t00, __m256i& t10, __m256i& t01, __m256i& t11) {
    __m256i least = _mm256_min_epu32(x0, _mm256_permute2x128_si256(x0, x0, 1));
    least = _mm256_min_epu32(least, _mm256_shuffle_epi32(least, _MM_SHUFFLE(1, 0, 3, 2)));
    least = _mm256_min_epu32(least, _mm256_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m256i offset = _mm256_sub_epi32(x0, least);  // 0..7 when the window holds every tap
    const __m256i firstRow0 = _mm256_permutevar8x32_epi32(row0, _mm256_setzero_si256());
    const __m256i firstRow1 = _mm256_permutevar8x32_epi32(row1, _mm256_setzero_si256());
    const __m256i bad = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpgt_epi32(offset, _mm256_set1_epi32(6)),
                        _mm256_cmpgt_epi32(_mm256_add_epi32(least, _mm256_set1_epi32(7)), maskX)),
        _mm256_or_si256(_mm256_xor_si256(_mm256_cmpeq_epi32(row0, firstRow0), _mm256_set1_epi32(-1)),
                        _mm256_xor_si256(_mm256_cmpeq_epi32(row1, firstRow1), _mm256_set1_epi32(-1))));
    if (!_mm256_testz_si256(bad, bad)) return false;
    const int start = _mm256_cvtsi256_si32(least);
    const __m256i top = _mm256_loadu_si256(
        reinterpret_cast<const __m256i*>(texels + uint32_t(_mm256_cvtsi256_si32(firstRow0) + start)));
    const __m256i bottom = _mm256_loadu_si256(
        reinterpret_cast<const __m256i*>(texels + uint32_t(_mm256_cvtsi256_si32(firstRow1) + start)));
    const __m256i next = _mm256_add_epi32(offset, _mm256_set1_epi32(1));
    t00 = _mm256_permutevar8x32_epi32(top, offset);
    t10 = _mm256_permutevar8x32_epi32(top, next);
    t01 = _mm256_permutevar8x32_epi32(bottom, offset);
    t11 = _mm256_permutevar8x32_epi32(bottom, next);
    return true;
}

// sampleBilinear of the portable loops for N rows of pixels, each lane on its own level.
// The rows are independent; working on them side by side gives the processor two chains of
// dependent steps to overlap.
template <int N>
WIDE_INLINE void sampleBilinearRows(const uint32_t* texels, const LevelLanes& l, const __m256* u,
                                    const __m256* v, __m256i* out) {
    const __m256 scale = _mm256_set1_ps(256.0f), half = _mm256_set1_ps(0.5f);
    const __m256 biasX = _mm256_sub_ps(_mm256_add_ps(l.fw, l.fw), half);
    const __m256 biasY = _mm256_sub_ps(_mm256_add_ps(l.fh, l.fh), half);
    const __m256i one = _mm256_set1_epi32(1);
    __m256i fx[N], fy[N], x0[N], x1[N], row0[N], row1[N];
    __m256i wraps = _mm256_setzero_si256();
    #pragma GCC unroll 2
    for (int k = 0; k < N; ++k) {
        fx[k] = _mm256_cvttps_epi32(
            _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(wrapUnit8(u[k]), l.fw), biasX), scale), half));
        fy[k] = _mm256_cvttps_epi32(
            _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(wrapUnit8(v[k]), l.fh), biasY), scale), half));
        const __m256i ix = _mm256_srli_epi32(fx[k], 8), iy = _mm256_srli_epi32(fy[k], 8);
        x0[k] = _mm256_and_si256(ix, l.maskX);
        x1[k] = _mm256_and_si256(_mm256_add_epi32(ix, one), l.maskX);
        row0[k] = _mm256_add_epi32(l.offset, _mm256_sllv_epi32(_mm256_and_si256(iy, l.maskY), l.shiftX));
        row1[k] = _mm256_add_epi32(l.offset,
                                   _mm256_sllv_epi32(_mm256_and_si256(_mm256_add_epi32(iy, one), l.maskY), l.shiftX));
        wraps = _mm256_or_si256(wraps, _mm256_cmpeq_epi32(x0[k], l.maskX));
    }
    __m256i t00[N], t10[N], t01[N], t11[N];
    if (_mm256_testz_si256(wraps, wraps)) {
        // No right tap wraps to column 0: each pixel's two taps of a row are neighbours.
        #pragma GCC unroll 2
        for (int k = 0; k < N; ++k) {
            if (!fetchWindow(texels, row0[k], row1[k], x0[k], l.maskX, t00[k], t10[k], t01[k], t11[k])) {
                fetchPairs(texels, _mm256_add_epi32(row0[k], x0[k]), t00[k], t10[k]);
                fetchPairs(texels, _mm256_add_epi32(row1[k], x0[k]), t01[k], t11[k]);
            }
        }
    } else {
        #pragma GCC unroll 2
        for (int k = 0; k < N; ++k) {
            t00[k] = fetch8(texels, _mm256_add_epi32(row0[k], x0[k]));
            t10[k] = fetch8(texels, _mm256_add_epi32(row0[k], x1[k]));
            t01[k] = fetch8(texels, _mm256_add_epi32(row1[k], x0[k]));
            t11[k] = fetch8(texels, _mm256_add_epi32(row1[k], x1[k]));
        }
    }
    const __m256i byte = _mm256_set1_epi32(255), full = _mm256_set1_epi32(256);
    #pragma GCC unroll 2
    for (int k = 0; k < N; ++k) {
        const __m256i wx = _mm256_and_si256(fx[k], byte), wy = _mm256_and_si256(fy[k], byte);
        // Both below 256: the 16-bit product is the whole product.
        const __m256i w11 = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi16(wx, wy), _mm256_set1_epi32(128)), 8);
        const __m256i w00 = _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(full, wx), wy), w11);
        out[k] = weigh8(t00[k], t10[k], t01[k], t11[k], w00, _mm256_sub_epi32(wx, w11), _mm256_sub_epi32(wy, w11), w11);
    }
}

WIDE_INLINE unsigned rowMask(__m256i e0, __m256i e1, __m256i e2) {
    // A pixel is in when no edge function is negative.
    const __m256i any = _mm256_or_si256(_mm256_or_si256(e0, e1), e2);
    return ~unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(any))) & 0xFFu;
}

template <bool kDepth, bool kTextured, bool kGouraud, BlendMode kBlend>
struct WideShader {
    // Copies, not references: the colour and depth stores could otherwise alias the setup,
    // and every value read from it would be loaded again after each store.
    const RenderTarget target;
    const RasterState state;
    const ShaderSetup st;
    // Planes side by side: z, rhw, u, v, r, g, b, a.
    __m256 v0, dx, dy;
    // dx * float(i) for the lanes of a row.
    __m256 zLanes, rhwLanes, uLanes, vLanes, rLanes, gLanes, bLanes, aLanes;
    LevelOffsets offsets;
    LevelLanes level0;
    bool perQuadLod, modulateRgb, modulateAlpha, texelOnly;
    __m256i rgbFromDiffuse, alphaFromDiffuse;  // all ones where the stage selects the diffuse
    // Triangles with one level of detail throughout: their sampling plan, made once.
    bool fixedMagnified = true, fixedBlend = false;
    LevelLanes fixedLevel, fixedNext;
    __m256i fixedWeight;

    explicit WideShader(const RenderTarget& t, const RasterState& s, const Setup& setup)
        : target(t), state(s), st(shaderSetup(setup)) {
        const Setup& p = setup;
        v0 = _mm256_setr_ps(p.z.v0, p.rhw.v0, p.u.v0, p.v.v0, p.r.v0, p.g.v0, p.b.v0, p.a.v0);
        dx = _mm256_setr_ps(p.z.dx, p.rhw.dx, p.u.dx, p.v.dx, p.r.dx, p.g.dx, p.b.dx, p.a.dx);
        dy = _mm256_setr_ps(p.z.dy, p.rhw.dy, p.u.dy, p.v.dy, p.r.dy, p.g.dy, p.b.dy, p.a.dy);
        const __m256 lanes = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
        zLanes = _mm256_mul_ps(bcast(dx, 0), lanes);
        rhwLanes = _mm256_mul_ps(bcast(dx, 1), lanes);
        uLanes = _mm256_mul_ps(bcast(dx, 2), lanes);
        vLanes = _mm256_mul_ps(bcast(dx, 3), lanes);
        rLanes = _mm256_mul_ps(bcast(dx, 4), lanes);
        gLanes = _mm256_mul_ps(bcast(dx, 5), lanes);
        bLanes = _mm256_mul_ps(bcast(dx, 6), lanes);
        aLanes = _mm256_mul_ps(bcast(dx, 7), lanes);
        offsets.low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.levelOffset));
        offsets.high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.levelOffset + 8));
        level0 = levelLanes(st, offsets, _mm256_setzero_si256());
        perQuadLod = st.needLod && !st.affine && !setup.magnifiedEverywhere;
        modulateRgb = state.colorOp == CombineOp::Modulate;
        modulateAlpha = state.alphaOp == CombineOp::Modulate;
        texelOnly = !kGouraud && st.texelOnly;
        rgbFromDiffuse = _mm256_set1_epi32(state.colorOp == CombineOp::Diffuse ? -1 : 0);
        alphaFromDiffuse = _mm256_set1_epi32(state.alphaOp == CombineOp::Diffuse ? -1 : 0);
        if (kTextured && !perQuadLod) {
            const __m256 lod = _mm256_set1_ps(st.constantLod);
            fixedMagnified = _mm256_movemask_ps(_mm256_cmp_ps(lod, _mm256_setzero_ps(), _CMP_GT_OQ)) == 0;
            __m256i level;
            plan(lod, level, fixedWeight);
            fixedLevel = levelLanes(st, offsets, level);
            fixedBlend = !_mm256_testz_si256(fixedWeight, fixedWeight);
            fixedNext = levelLanes(st, offsets, nextLevel(level));
        }
    }

    // Level and weight towards the next level per lane, as the portable sampler picks them.
    WIDE_INLINE void plan(__m256 lod, __m256i& level, __m256i& weight) const {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i minified = _mm256_castps_si256(_mm256_cmp_ps(lod, _mm256_setzero_ps(), _CMP_GT_OQ));
        const __m256 last = _mm256_set1_ps(float(st.levelCount - 1));
        const __m256i lastLevel = _mm256_set1_epi32(st.levelCount - 1);
        if (st.mipFilter == 0) {
            level = zero;
            weight = zero;
        } else if (st.mipFilter == 1) {
            const __m256 rounded = _mm256_add_ps(lod, _mm256_set1_ps(0.5f));
            const __m256i beyond = _mm256_castps_si256(_mm256_cmp_ps(rounded, last, _CMP_GE_OQ));
            level = _mm256_blendv_epi8(_mm256_cvttps_epi32(rounded), lastLevel, beyond);
            level = _mm256_and_si256(level, minified);
            weight = zero;
        } else {
            const __m256i beyond = _mm256_castps_si256(_mm256_cmp_ps(lod, last, _CMP_GE_OQ));
            const __m256i whole = _mm256_cvttps_epi32(lod);
            const __m256i w = _mm256_cvttps_epi32(
                _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(lod, _mm256_cvtepi32_ps(whole)), _mm256_set1_ps(256.0f)),
                              _mm256_set1_ps(0.5f)));
            const __m256i inside = _mm256_andnot_si256(beyond, minified);
            level = _mm256_and_si256(_mm256_blendv_epi8(whole, lastLevel, beyond), minified);
            weight = _mm256_and_si256(w, inside);
        }
    }

    // Lanes without weight may sit on the last level; they read it again, unused.
    WIDE_INLINE __m256i nextLevel(__m256i level) const {
        return _mm256_min_epi32(_mm256_add_epi32(level, _mm256_set1_epi32(1)), _mm256_set1_epi32(st.levelCount - 1));
    }

    // Texels for N rows that share the quads' levels of detail.
    template <int N>
    WIDE_INLINE void sample(const __m256* tu, const __m256* tv, __m256 lod, __m256i* t) const {
        const uint32_t* texels = st.texels;
        if (!perQuadLod) {
            sampleBilinearRows<N>(texels, fixedMagnified ? level0 : fixedLevel, tu, tv, t);
            if (fixedBlend) {
                __m256i next[N];
                sampleBilinearRows<N>(texels, fixedNext, tu, tv, next);
                #pragma GCC unroll 2
                for (int k = 0; k < N; ++k) t[k] = lerp8(t[k], next[k], fixedWeight);
            }
            return;
        }
        // Every lane magnified (NaN counts as magnified): the top level alone.
        if (_mm256_movemask_ps(_mm256_cmp_ps(lod, _mm256_setzero_ps(), _CMP_GT_OQ)) == 0) {
            sampleBilinearRows<N>(texels, level0, tu, tv, t);
            return;
        }
        __m256i level, weight;
        plan(lod, level, weight);
        sampleBilinearRows<N>(texels, _mm256_testz_si256(level, level) ? level0 : levelLanes(st, offsets, level), tu,
                              tv, t);
        if (!_mm256_testz_si256(weight, weight)) {
            __m256i next[N];
            sampleBilinearRows<N>(texels, levelLanes(st, offsets, nextLevel(level)), tu, tv, next);
            #pragma GCC unroll 2
            for (int k = 0; k < N; ++k) t[k] = lerp8(t[k], next[k], weight);
        }
    }

    WIDE_INLINE __m256i combine(__m256i t, __m256i d) const {
        __m256i m = t;
        if (modulateRgb || modulateAlpha) m = modulate8(t, d);
        const __m256i rgb = modulateRgb ? m : _mm256_blendv_epi8(t, d, rgbFromDiffuse);
        const __m256i alpha = modulateAlpha ? m : _mm256_blendv_epi8(t, d, alphaFromDiffuse);
        const __m256i low = _mm256_set1_epi32(0x00FFFFFF);
        return _mm256_or_si256(_mm256_and_si256(rgb, low), _mm256_andnot_si256(low, alpha));
    }

    // The quads' levels of a row pair, from the values at their top-left pixels, each
    // quad's level in both of its lanes.
    WIDE_INLINE __m256 quadLods(__m256 tu, __m256 tv, __m256 w) const {
        const __m256 footprint = _mm256_permutevar8x32_ps(footprint8(st, tu, tv, w),
                                                          _mm256_setr_epi32(0, 0, 2, 2, 4, 4, 6, 6));
        // Below half a texel squared the level is certainly below zero (the logarithm's
        // exponent alone is -2 or less), and magnified sampling needs no more than that.
        const __m256 small = _mm256_cmp_ps(footprint, _mm256_set1_ps(0.5f), _CMP_LT_OQ);
        if (_mm256_movemask_ps(small) == 0xFF) return _mm256_set1_ps(-1.0f);
        return _mm256_mul_ps(_mm256_set1_ps(0.5f), log2Approx8(footprint));
    }

    // Shades N block rows from row y on (N = 2: a pair of rows, y even); bit i of cover[k]
    // is pixel bx + i of row y + k, and every cover is non-zero. rowBase holds the planes'
    // values at column bx without their dy terms: v0 + dx * (bx - x0).
    template <int N>
    WIDE_INLINE void rows(int bx, int y, const unsigned* cover, __m256 rowBase) const {
        const __m256i laneBit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        uint32_t* color[N];
        float* depth[N];
        __m256 start[N], z[N], oldDepth[N], w[N];
        __m256i pass[N];
        bool any = false;
        #pragma GCC unroll 2
        for (int k = 0; k < N; ++k) {
            const size_t offset = size_t(y + k) * size_t(target.width) + size_t(bx);
            color[k] = target.color + offset;
            depth[k] = target.depth + offset;
            start[k] = _mm256_add_ps(rowBase, _mm256_mul_ps(dy, _mm256_set1_ps(float(y + k) - st.y0)));
            pass[k] = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(int(cover[k])), laneBit), laneBit);
            z[k] = _mm256_add_ps(bcast(start[k], 0), zLanes);
            oldDepth[k] = _mm256_setzero_ps();
            if constexpr (kDepth) {
                oldDepth[k] = _mm256_loadu_ps(depth[k]);
                pass[k] = _mm256_and_si256(pass[k], _mm256_castps_si256(_mm256_cmp_ps(z[k], oldDepth[k], _CMP_LE_OQ)));
                any = any || !_mm256_testz_si256(pass[k], pass[k]);
            }
        }
        if (kDepth && !any) return;
        #pragma GCC unroll 2
        for (int k = 0; k < N; ++k) {
            w[k] = _mm256_set1_ps(1.0f);
            if constexpr (kTextured || kGouraud) {
                w[k] = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(bcast(start[k], 1), rhwLanes));
            }
        }
        __m256i diffuse[N], c[N];
        #pragma GCC unroll 2
        for (int k = 0; k < N; ++k) {
            diffuse[k] = _mm256_set1_epi32(int(state.flatArgb));
            if constexpr (kGouraud) {
                const __m256i r = channel8(_mm256_mul_ps(_mm256_add_ps(bcast(start[k], 4), rLanes), w[k]));
                const __m256i g = channel8(_mm256_mul_ps(_mm256_add_ps(bcast(start[k], 5), gLanes), w[k]));
                const __m256i b = channel8(_mm256_mul_ps(_mm256_add_ps(bcast(start[k], 6), bLanes), w[k]));
                const __m256i a = channel8(_mm256_mul_ps(_mm256_add_ps(bcast(start[k], 7), aLanes), w[k]));
                diffuse[k] = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(a, 24), _mm256_slli_epi32(r, 16)),
                                             _mm256_or_si256(_mm256_slli_epi32(g, 8), b));
            }
        }
        if constexpr (kTextured) {
            __m256 tu[N], tv[N];
            #pragma GCC unroll 2
            for (int k = 0; k < N; ++k) {
                tu[k] = _mm256_mul_ps(_mm256_add_ps(bcast(start[k], 2), uLanes), w[k]);
                tv[k] = _mm256_mul_ps(_mm256_add_ps(bcast(start[k], 3), vLanes), w[k]);
            }
            __m256 lod = _mm256_setzero_ps();
            if (perQuadLod) {
                if (N == 2 || (y & 1) == 0) {
                    lod = quadLods(tu[0], tv[0], w[0]);
                } else {
                    // A lone bottom row: the quads' top-left values are worked out here.
                    const __m256 top = _mm256_add_ps(rowBase, _mm256_mul_ps(dy, _mm256_set1_ps(float(y - 1) - st.y0)));
                    const __m256 topW = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(bcast(top, 1), rhwLanes));
                    lod = quadLods(_mm256_mul_ps(_mm256_add_ps(bcast(top, 2), uLanes), topW),
                                   _mm256_mul_ps(_mm256_add_ps(bcast(top, 3), vLanes), topW), topW);
                }
            }
            __m256i t[N];
            sample<N>(tu, tv, lod, t);
            #pragma GCC unroll 2
            for (int k = 0; k < N; ++k) c[k] = texelOnly ? t[k] : combine(t[k], diffuse[k]);
        } else {
            #pragma GCC unroll 2
            for (int k = 0; k < N; ++k) c[k] = combine(_mm256_set1_epi32(-1), diffuse[k]);
        }
        #pragma GCC unroll 2
        for (int k = 0; k < N; ++k) {
            const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(color[k]));
            __m256i out = c[k];
            if constexpr (kBlend == BlendMode::SourceAlpha) {
                // Opaque sources replace what is there: the blend would give the same bits.
                const __m256i opaque = _mm256_cmpeq_epi32(_mm256_srli_epi32(c[k], 24), _mm256_set1_epi32(255));
                if (!_mm256_testc_si256(opaque, _mm256_set1_epi32(-1))) out = blendSourceAlpha8(c[k], old);
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(color[k]), _mm256_blendv_epi8(old, out, pass[k]));
            if constexpr (kDepth) {
                _mm256_storeu_ps(depth[k], _mm256_blendv_ps(oldDepth[k], z[k], _mm256_castsi256_ps(pass[k])));
            }
        }
    }
};

WIDE_INLINE int64_t edgeAt(const raster::Edge& e, int px, int py) { return e.a * px + e.b * py + e.c; }
// An edge value at a block corner for 32-bit lanes. An edge that crosses the block is within
// one block's change of zero, far inside the clamp; one that does not stays on its side.
WIDE_INLINE int32_t clampEdge(int64_t e) {
    const int64_t limit = int64_t(1) << 30;
    return int32_t(e > limit ? limit : e < -limit ? -limit : e);
}
WIDE_INLINE int maxInt(int a, int b) { return a > b ? a : b; }
WIDE_INLINE int minInt(int a, int b) { return a < b ? a : b; }

template <bool kDepth, bool kTextured, bool kGouraud, BlendMode kBlend>
void walk(const RenderTarget& target, const RasterState& state, const Setup& st) {
    const WideShader<kDepth, kTextured, kGouraud, kBlend> shader(target, state, st);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i stepX[3], stepY[3];
    for (int k = 0; k < 3; ++k) {
        stepX[k] = _mm256_mullo_epi32(_mm256_set1_epi32(int32_t(st.edge[k].a)), lanes);
        stepY[k] = _mm256_set1_epi32(int32_t(st.edge[k].b));
    }
    const int bx0 = st.minX & ~(kBlock - 1), by0 = st.minY & ~(kBlock - 1);
    for (int by = by0; by <= st.maxY; by += kBlock) {
        const int yBegin = maxInt(by, st.minY), yEnd = minInt(by + kBlock - 1, st.maxY);
        for (int bx = bx0; bx <= st.maxX; bx += kBlock) {
            bool reject = false, inside = true;
            int64_t e[3];
            for (int k = 0; k < 3; ++k) {
                e[k] = edgeAt(st.edge[k], bx, by);
                if (e[k] + st.edge[k].maxOffset < 0) reject = true;
                if (e[k] + st.edge[k].minOffset < 0) inside = false;
            }
            if (reject) continue;
            // The block walk reads eight rows at once, a stride the hardware prefetcher does
            // not follow well: ask for the cache lines two blocks ahead on each of them.
            if (bx + 3 * kBlock <= target.width && bx + 2 * kBlock <= st.maxX) {
                for (int r = yBegin; r <= yEnd; ++r) {
                    const size_t ahead = size_t(r) * size_t(target.width) + size_t(bx + 2 * kBlock);
                    _mm_prefetch(reinterpret_cast<const char*>(target.color + ahead), _MM_HINT_T0);
                    if (kDepth) _mm_prefetch(reinterpret_cast<const char*>(target.depth + ahead), _MM_HINT_T0);
                }
            }
            // Pixels of the block inside the bounding box (which is clamped to the target).
            const unsigned columns =
                (0xFFu << maxInt(st.minX - bx, 0)) & (0xFFu >> maxInt(bx + kBlock - 1 - st.maxX, 0)) & 0xFFu;
            const __m256 rowBase =
                _mm256_add_ps(shader.v0, _mm256_mul_ps(shader.dx, _mm256_set1_ps(float(bx) - st.x0)));
            // Coverage of each row of the block, none outside the rows to draw (the pairs
            // that hold them: from the even row at or above yBegin to yEnd).
            const int rBegin = (yBegin - by) & ~1, rEnd = yEnd - by;
            unsigned masks[kBlock] = {};
            if (inside) {
                for (int y = yBegin; y <= yEnd; ++y) masks[y - by] = columns;
            } else {
                const int32_t first = int32_t(yBegin - by);
                __m256i e0 = _mm256_add_epi32(_mm256_set1_epi32(clampEdge(e[0] + st.edge[0].b * first)), stepX[0]);
                __m256i e1 = _mm256_add_epi32(_mm256_set1_epi32(clampEdge(e[1] + st.edge[1].b * first)), stepX[1]);
                __m256i e2 = _mm256_add_epi32(_mm256_set1_epi32(clampEdge(e[2] + st.edge[2].b * first)), stepX[2]);
                for (int r = first; r <= rEnd; ++r) {
                    masks[r] = columns & rowMask(e0, e1, e2);
                    e0 = _mm256_add_epi32(e0, stepY[0]);
                    e1 = _mm256_add_epi32(e1, stepY[1]);
                    e2 = _mm256_add_epi32(e2, stepY[2]);
                }
            }
            for (int r = rBegin; r <= rEnd; r += 2) {
                if (masks[r] && masks[r + 1]) {
                    shader.template rows<2>(bx, by + r, masks + r, rowBase);
                } else if (masks[r]) {
                    shader.template rows<1>(bx, by + r, masks + r, rowBase);
                } else if (masks[r + 1]) {
                    shader.template rows<1>(bx, by + r + 1, masks + r + 1, rowBase);
                }
            }
        }
    }
}

using WalkFn = void (*)(const RenderTarget&, const RasterState&, const Setup&);

template <bool kDepth, bool kTextured, bool kGouraud>
WalkFn pickBlend(BlendMode mode) {
    return mode == BlendMode::Replace ? walk<kDepth, kTextured, kGouraud, BlendMode::Replace>
                                      : walk<kDepth, kTextured, kGouraud, BlendMode::SourceAlpha>;
}

}  // namespace

namespace raster {

bool wideKernelHandles(const RasterState& state, const Setup& st, bool textured) {
    if (!st.edgesFit32 || state.blend == BlendMode::General) return false;
    if (!textured) return true;
    return st.powerOfTwo && st.magBilinear && st.minBilinear;
}

void drawWide(const RenderTarget& target, const RasterState& state, const Setup& st, bool textured) {
    const bool gouraud = !state.flatColor;
    WalkFn fn;
    if (state.depthTest) {
        if (textured) fn = gouraud ? pickBlend<true, true, true>(state.blend) : pickBlend<true, true, false>(state.blend);
        else fn = gouraud ? pickBlend<true, false, true>(state.blend) : pickBlend<true, false, false>(state.blend);
    } else {
        if (textured) fn = gouraud ? pickBlend<false, true, true>(state.blend) : pickBlend<false, true, false>(state.blend);
        else fn = gouraud ? pickBlend<false, false, true>(state.blend) : pickBlend<false, false, false>(state.blend);
    }
    fn(target, state, st);
}

}  // namespace raster

#else  // built without AVX2: the portable loops do all the work

namespace raster {
extern const bool wideKernelCompiled = false;
bool wideKernelHandles(const RasterState&, const Setup&, bool) { return false; }
void drawWide(const RenderTarget&, const RasterState&, const Setup&, bool) {}
}  // namespace raster

#endif
