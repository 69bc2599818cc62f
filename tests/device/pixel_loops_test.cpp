// The eight-wide, four-wide and one-pixel loops must draw the same bits: which of them runs
// depends on the processor, and a game recorded on one machine is watched on another.
// Random scenes under every state the wide loops take (and some they hand back) are drawn
// each way and the colour and depth buffers compared word for word.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "device/picture.h"
#include "device/rasterizer.h"
#include "device/texture.h"

namespace {

struct Rng {
    uint32_t s;
    uint32_t next() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    float unit() { return float(next()) / float(1 << 24); }
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
    uint32_t below(uint32_t n) { return next() % n; }
};

Texture noiseTexture(int w, int h, Rng& rng, bool holes) {
    Picture p;
    p.width = w;
    p.height = h;
    p.pixels.resize(size_t(w) * size_t(h));
    for (auto& px : p.pixels) {
        const uint32_t alpha = holes ? (rng.below(3) == 0 ? 0u : rng.below(2) ? 255u : rng.below(256)) : 255u;
        px = alpha << 24 | (rng.next() & 0xFFFFFFu);
    }
    return makeTexture(p);
}

// A vertex the way the device hands them over: attributes already multiplied by 1/w.
RasterVertex vertex(Rng& rng, float spread, bool perspective, uint32_t argb, float uvScale) {
    RasterVertex v{};
    v.x = rng.range(-spread, 640.0f + spread);
    v.y = rng.range(-spread, 480.0f + spread);
    v.z = rng.unit();
    v.rhw = perspective ? rng.range(0.02f, 3.0f) : 1.0f;
    const float a = float(argb >> 24), r = float((argb >> 16) & 255), g = float((argb >> 8) & 255), b = float(argb & 255);
    v.r = r * v.rhw;
    v.g = g * v.rhw;
    v.b = b * v.rhw;
    v.a = a * v.rhw;
    v.u = rng.range(-uvScale, uvScale) * v.rhw;
    v.v = rng.range(-uvScale, uvScale) * v.rhw;
    return v;
}

struct Frame {
    std::vector<uint32_t> color;
    std::vector<float> depth;
};

// One scene: many triangles under states drawn from the seed, into a fresh target.
Frame drawScene(uint32_t seed, PixelLoops loops, int width, int height) {
    usePixelLoops(loops);
    Rng rng{seed};
    std::vector<Texture> textures;
    const int sizes[][2] = {{64, 64}, {256, 32}, {1, 16}, {16, 1}, {8, 8}, {2, 2}, {128, 256}, {48, 48}};
    for (const auto& s : sizes) textures.push_back(noiseTexture(s[0], s[1], rng, rng.below(2) != 0));
    Frame f;
    f.color.assign(size_t(width) * size_t(height), 0xFF203040u);
    f.depth.assign(size_t(width) * size_t(height), 1.0f);
    const RenderTarget target{f.color.data(), f.depth.data(), width, height};
    for (int t = 0; t < 160; ++t) {
        RasterState s;
        s.depthTest = rng.below(4) != 0;
        s.cullMode = 1 + rng.below(3);
        const uint32_t blend = rng.below(5);
        s.blend = blend < 2 ? BlendMode::Replace : blend < 4 ? BlendMode::SourceAlpha : BlendMode::General;
        s.srcBlend = 5;
        s.destBlend = 6;
        const CombineOp ops[] = {CombineOp::Modulate, CombineOp::Texture, CombineOp::Diffuse};
        s.colorOp = rng.below(3) ? CombineOp::Modulate : ops[rng.below(3)];
        s.alphaOp = rng.below(3) ? CombineOp::Modulate : ops[rng.below(3)];
        const uint32_t filter = rng.below(6) ? 2u : 1u;  // mostly linear, sometimes point
        s.minFilter = filter;
        s.magFilter = rng.below(8) ? filter : 3u - filter;
        s.mipFilter = rng.below(3);
        s.texture = rng.below(6) ? &textures[rng.below(uint32_t(textures.size()))] : nullptr;
        s.flatColor = rng.below(2) != 0;
        const uint32_t colours[] = {0xFFFFFFFFu, 0x80FFFFFFu, 0xFF8040C0u, rng.next() | 0xFF000000u, rng.next()};
        s.flatArgb = colours[rng.below(5)];
        // Small model triangles, screen-sized ones and ones reaching far into the guard band.
        const uint32_t kind = rng.below(4);
        const float spread = kind == 0 ? 3000.0f : kind == 1 ? 200.0f : 0.0f;
        const bool perspective = rng.below(4) != 0;
        const float uvScales[] = {1.0f, 1.0f, 40.0f, 1.0e6f};
        const float uvScale = uvScales[rng.below(4)];
        RasterVertex v[3];
        for (auto& p : v) p = vertex(rng, spread, perspective, s.flatColor ? s.flatArgb : rng.next(), uvScale);
        // Now and then coordinates no texture can hold: addressing must still land inside.
        const uint32_t odd = rng.below(24);
        if (odd == 0) v[1].u = std::numeric_limits<float>::infinity();
        if (odd == 1) v[2].v = std::numeric_limits<float>::quiet_NaN();
        if (odd == 2) v[0].u = 3.0e10f * v[0].rhw;
        if (kind >= 2) {
            // Shrink around the first vertex to a triangle a few pixels wide.
            const float scale = kind == 2 ? 0.02f : 0.1f;
            for (int k = 1; k < 3; ++k) {
                v[k].x = v[0].x + (v[k].x - v[0].x) * scale;
                v[k].y = v[0].y + (v[k].y - v[0].y) * scale;
            }
        }
        rasterizeTriangle(target, s, v[0], v[1], v[2]);
    }
    usePixelLoops(PixelLoops::EightWide);
    return f;
}

void expectSameFrames(PixelLoops loops, const char* name) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        for (const auto& size : {std::pair{640, 480}, std::pair{64, 40}, std::pair{61, 37}}) {
            const Frame plain = drawScene(seed, PixelLoops::OneWide, size.first, size.second);
            const Frame wide = drawScene(seed, loops, size.first, size.second);
            size_t colorDiffs = 0, depthDiffs = 0, first = plain.color.size();
            for (size_t i = 0; i < plain.color.size(); ++i) {
                if (plain.color[i] != wide.color[i]) {
                    ++colorDiffs;
                    first = std::min(first, i);
                }
                if (std::memcmp(&plain.depth[i], &wide.depth[i], sizeof(float)) != 0) ++depthDiffs;
            }
            ASSERT_EQ(colorDiffs, 0u) << name << " seed " << seed << " target " << size.first << "x"
                                      << size.second << ", first at " << first % size_t(size.first) << ","
                                      << first / size_t(size.first) << ": one-wide " << std::hex
                                      << plain.color[first] << ", " << name << " " << wide.color[first];
            ASSERT_EQ(depthDiffs, 0u) << name << " seed " << seed;
        }
    }
}

TEST(PixelLoops, EightWideDrawsTheSameBitsAsOneWide) {
    if (!usePixelLoops(PixelLoops::EightWide)) GTEST_SKIP() << "this processor has no AVX2";
    expectSameFrames(PixelLoops::EightWide, "eight-wide");
}

TEST(PixelLoops, FourWideDrawsTheSameBitsAsOneWide) {
    if (!usePixelLoops(PixelLoops::FourWide)) GTEST_SKIP() << "built without SSE2";
    usePixelLoops(PixelLoops::EightWide);
    expectSameFrames(PixelLoops::FourWide, "four-wide");
}

// The scenes above must actually exercise the loops: most of a scene's pixels are written.
TEST(PixelLoops, ScenesCoverTheTarget) {
    const Frame f = drawScene(3, PixelLoops::EightWide, 640, 480);
    size_t touched = 0;
    for (uint32_t c : f.color) touched += c != 0xFF203040u;
    EXPECT_GT(touched, f.color.size() / 2);
}

}  // namespace
