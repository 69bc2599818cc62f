// What the rasterizer works out once per triangle, shared by the portable pixel loops and the
// eight-wide AVX2 ones. Both must give the same bits for every pixel, so the rules for the
// per-pixel values live here, in one place:
//
// - An attribute with plane (v0, dx, dy) has, at pixel bx + i of row y (bx the 8-aligned
//   column of the pixel's block, 0 <= i < 8), the value
//       ((v0 + dx * (float(bx) - x0)) + dy * (float(y) - y0)) + dx * float(i)
//   in single precision, in exactly that order (no contraction is allowed anywhere).
// - The mip level of a 2 x 2 quad is worked out at its top-left pixel (even column, even
//   row) from the values there, whether or not that pixel is covered or passes the depth
//   test: neighbouring quads of one triangle thus choose their level independently of what
//   was drawn before them.
//
// This header holds data only: the AVX2 translation unit is compiled for another
// instruction set, and an inline function defined here would be emitted by both units.
#pragma once

#include <cstdint>

#include "device/rasterizer.h"
#include "device/texture.h"

namespace raster {

constexpr int kBlock = 8;

struct Edge {
    int64_t a, b, c;  // E(px, py) = a * px + b * py + c for integer pixel coordinates
    int64_t minOffset, maxOffset;  // smallest and largest change of E across an 8 x 8 block
};

// An attribute that is linear in screen space: value at (x0, y0) and its two gradients.
struct Plane {
    float v0 = 0, dx = 0, dy = 0;
};

struct Setup {
    Edge edge[3];
    int minX, minY, maxX, maxY;
    float x0, y0;  // origin of the planes (vertex 0, snapped)
    Plane z, rhw, r, g, b, a, u, v;
    // Every edge function stays within 32 bits over the triangle's block-aligned box, so the
    // per-pixel coverage tests may run in 32-bit lanes.
    bool edgesFit32 = false;
    // Texture: level-0 size in texels, and whether the mip level must be worked out at all.
    float texWidth = 0, texHeight = 0;
    bool needLod = false;
    bool affine = false;  // rhw constant: derivatives, and so the mip level, are constant
    // Proven from the planes: every quad the triangle can draw is magnified, so the level of
    // detail need not be worked out per quad (the result would be the same).
    bool magnifiedEverywhere = false;
    float constantLod = 0;
    bool magBilinear = false, minBilinear = false;
    uint32_t mipFilter = 0;
    int levelCount = 0;
    texel::LevelView levels[16];  // 8192 texels on a side make 14 levels
    // For textures whose sides are powers of two: log2 of the level-0 sides and the first
    // texel of each level, so a level's size and place follow from its number alone.
    bool powerOfTwo = false;
    int widthLog2 = 0, heightLog2 = 0;
    int32_t levelOffset[16] = {};
    const uint32_t* texels = nullptr;
    // Flat white with a texture-only or modulating stage: the texel is the colour as it is.
    bool texelOnly = false;
};

// The eight-wide pixel loops, when this processor and the triangle's state allow them.
extern const bool wideKernelCompiled;  // this build has them (x86-64 with AVX2 code)
bool wideKernelAvailable();
bool wideKernelHandles(const RasterState& state, const Setup& st, bool textured);
void drawWide(const RenderTarget& target, const RasterState& state, const Setup& st, bool textured);

}  // namespace raster
