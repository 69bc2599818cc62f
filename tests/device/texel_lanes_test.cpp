// The four-pixel samplers must give, lane by lane, exactly the bits of the one-pixel
// samplers: the rasterizer switches between them depending on which pixels of a row are
// drawn, and any difference would show up as seams along 4-pixel columns.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "device/picture.h"
#include "device/texture.h"

#if defined(__SSE2__)
namespace {

Picture noise(int w, int h, uint32_t seed) {
    Picture p;
    p.width = w;
    p.height = h;
    p.pixels.resize(size_t(w) * size_t(h));
    for (auto& px : p.pixels) {
        seed = seed * 1664525u + 1013904223u;
        px = seed;  // every channel, alpha included, varies
    }
    return p;
}

// Coordinates that reach every branch of the addressing: texel edges and centres, the last
// column (its right tap wraps to column 0), negative and huge values, infinities and NaN,
// and a spread of ordinary values.
std::vector<float> coordinates() {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> c = {0.0f,  1.0f,   -0.0f,  0.5f,   0.999f, 1.001f, -0.001f, -1.0f,
                            -2.5f, 3.75f,  1e6f,   -1e6f,  1e10f,  -1e10f, inf,     -inf,
                            std::numeric_limits<float>::quiet_NaN(), 1.0f / 32, 31.0f / 32,
                            63.5f / 64, 0.03125f - 1e-7f};
    uint32_t s = 7;
    for (int k = 0; k < 200; ++k) {
        s = s * 1664525u + 1013904223u;
        c.push_back((float(s >> 8) / float(1 << 24)) * 6.0f - 3.0f);
    }
    return c;
}

uint32_t lane(__m128i v, int k) {
    alignas(16) uint32_t out[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(out), v);
    return out[k];
}

struct LevelCase {
    int width, height;
};

class TexelLanes : public ::testing::TestWithParam<LevelCase> {};

TEST_P(TexelLanes, VectorSamplersMatchScalarOnEveryLevel) {
    const LevelCase c = GetParam();
    const Texture t = makeTexture(noise(c.width, c.height, 99));
    const std::vector<float> coords = coordinates();
    for (size_t level = 0; level < t.levels.size(); ++level) {
        const texel::LevelView l = texel::view(t, level);
        ASSERT_TRUE(l.powerOfTwo);
        // Four lanes take four different (u, v) pairs, stepped so that neighbours differ.
        for (size_t i = 0; i + 4 <= coords.size(); ++i) {
            float u[4], v[4];
            for (int k = 0; k < 4; ++k) {
                u[k] = coords[i + size_t(k)];
                v[k] = coords[(i * 7 + size_t(k) * 3) % coords.size()];
            }
            const __m128 u4 = _mm_loadu_ps(u), v4 = _mm_loadu_ps(v);
            const __m128i bilinear = texel::sampleBilinear4(l, u4, v4);
            const __m128i point = texel::samplePoint4(l, u4, v4);
            for (int k = 0; k < 4; ++k) {
                ASSERT_EQ(lane(bilinear, k), texel::sampleBilinear<true>(l, u[k], v[k]))
                    << "level " << level << " u " << u[k] << " v " << v[k];
                ASSERT_EQ(lane(point, k), texel::samplePoint<true>(l, u[k], v[k]))
                    << "level " << level << " u " << u[k] << " v " << v[k];
            }
        }
    }
}

// Square, wide, tall, and sides of 1 where both taps of a pair are the same texel.
INSTANTIATE_TEST_SUITE_P(Sizes, TexelLanes,
                         ::testing::Values(LevelCase{16, 16}, LevelCase{32, 4}, LevelCase{2, 64},
                                           LevelCase{1, 8}, LevelCase{8, 1}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST(TexelLanesLerp, MatchesScalarForEveryWeight) {
    const Picture p = noise(64, 2, 5);
    for (uint32_t f = 0; f <= 256; ++f) {
        for (size_t i = 0; i < 64; i += 4) {
            const uint32_t* a = &p.pixels[i];
            const uint32_t* b = &p.pixels[64 + i];
            const __m128i out = texel::lerp4(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)),
                _mm_setr_epi32(int(f), int((f + 64) % 257), int((f * 3) % 257), int(256 - f)));
            const uint32_t weights[4] = {f, (f + 64) % 257, (f * 3) % 257, 256 - f};
            for (int k = 0; k < 4; ++k) {
                ASSERT_EQ(lane(out, k), texel::lerp(a[k], b[k], weights[k])) << "weight " << weights[k];
            }
        }
    }
}

}  // namespace
#endif
