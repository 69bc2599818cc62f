// Clipping of world triangles in homogeneous space and of screen polygons to the guard band.
#pragma once

#include "device/rasterizer.h"

// A vertex after the world-view-projection transform, before the divide by w.
struct ClipVertex {
    float x, y, z, w;
    float r, g, b, a;  // colour channels 0..255
    float u, v;
};

// Enough for a triangle cut by the three homogeneous planes and the four guard-band sides.
constexpr int kMaxClippedVertices = 16;

// w below this is treated as behind the eye; the near plane of any sensible projection lies
// far above it.
constexpr float kMinClipW = 1.0e-5f;

// Cuts the triangle to the visible depth range (0 <= z <= w, and w kept above zero so the
// divide is safe), divides by w and maps to the viewport of width x height pixels
// (x' = (x/w + 1) * width/2, y' = (1 - y/w) * height/2, z' = z/w). Returns the number of
// polygon vertices written to out (0 when nothing is left).
int clipAndProject(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, int width,
                   int height, RasterVertex* out);

// Cuts a screen polygon to the guard band around a width x height target, in place. The
// fields of RasterVertex are all linear in screen space, so plain interpolation is exact.
// Returns the new vertex count; a polygon with a vertex that is not finite is dropped.
int clipToGuardBand(RasterVertex* polygon, int count, int width, int height);

// Whether the vertex lies inside the guard band (and is finite).
bool insideGuardBand(const RasterVertex& v, int width, int height);

// Maps one vertex that needs no clipping.
RasterVertex projectVertex(const ClipVertex& v, int width, int height);
