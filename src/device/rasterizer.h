// Triangle rasterization into the colour and depth buffers.
//
// Rules: pixel centres lie at integer screen coordinates; vertex positions are snapped to
// 1/16 pixel (28.4 fixed point) and coverage is decided by exact integer edge functions with
// a top-left fill rule, so two triangles sharing an edge cover each pixel along it exactly
// once. Depth, 1/w and the attributes divided by w are interpolated linearly in screen space;
// colour and texture coordinates are recovered per pixel (perspective-correct).
#pragma once

#include <cstdint>

#include "device/texture.h"

// A vertex after projection: screen pixels, depth, 1/w, and every attribute already
// multiplied by 1/w (those are the quantities that are linear across the screen).
struct RasterVertex {
    float x, y, z, rhw;
    float r, g, b, a;  // colour channels 0..255, times rhw
    float u, v;        // texture coordinates, times rhw
};

struct RenderTarget {
    uint32_t* color;
    float* depth;
    int width;
    int height;
};

enum class BlendMode : uint8_t { Replace, SourceAlpha, General };
enum class CombineOp : uint8_t { Modulate, Texture, Diffuse };

// The device state a triangle is drawn with, resolved once per draw call.
struct RasterState {
    bool depthTest = true;      // test less-or-equal and write
    uint32_t cullMode = 3;      // D3DCULL_NONE 1, _CW 2, _CCW 3
    BlendMode blend = BlendMode::Replace;
    uint32_t srcBlend = 2, destBlend = 1;  // for BlendMode::General (D3DBLEND_* values)
    CombineOp colorOp = CombineOp::Modulate;
    CombineOp alphaOp = CombineOp::Texture;
    uint32_t minFilter = 1, magFilter = 1, mipFilter = 0;  // D3DTEXF_* values
    const Texture* texture = nullptr;  // none: texels read as opaque white
    bool flatColor = false;            // every vertex has the same colour: flatArgb
    uint32_t flatArgb = 0;
};

// Guard band: vertices must lie within this many pixels of the screen on every side, which
// keeps 28.4 coordinates and edge products far from overflow. Callers clip to it first.
constexpr float kGuardBand = 8192.0f;

// Pixels a triangle may touch: inclusive bounds. Drawing a triangle once per rectangle of a
// grid gives exactly the pixels (and bits) of drawing it once whole, as long as the
// rectangles' edges lie on multiples of 8 (the rasterizer's blocks; see raster_setup.h).
struct ClipRect {
    int minX, minY, maxX, maxY;
};

void rasterizeTriangle(const RenderTarget& target, const RasterState& state,
                       const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2);
void rasterizeTriangle(const RenderTarget& target, const RasterState& state, const ClipRect& clip,
                       const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2);
// The pixels rasterizeTriangle may touch for this triangle, or false when it would draw
// nothing at all (culled, no area, off the target).
bool triangleBox(const RenderTarget& target, const RasterState& state, const RasterVertex& v0,
                 const RasterVertex& v1, const RasterVertex& v2, ClipRect& box);

// Pixels are shaded eight at a time with AVX2 where the processor has it, four at a time
// with SSE2 otherwise, and one at a time where neither is built in; all three give the same
// bits. Tests pick the loops to compare them. Returns whether this build and processor have
// the loops asked for (if not, the widest they have are used).
enum class PixelLoops { OneWide, FourWide, EightWide };
bool usePixelLoops(PixelLoops loops);
