// Sutherland-Hodgman clipping. Where an edge crosses a plane the new vertex is always
// interpolated from the inside end towards the outside end, whichever way the polygon
// walks the edge: two triangles that share an edge then get bit-identical cut points, and
// the top-left rule keeps them from overlapping or leaving a gap along the cut.
#include "device/clipping.h"

#include <cmath>

namespace {

constexpr float kMinW = kMinClipW;

// The band we clip to sits a little inside the rasterizer's limit, so cut points that land a
// rounding error outside it are still accepted there.
constexpr float kBand = kGuardBand - 16.0f;

template <class V>
V mix(const V& from, const V& to, float t);

template <>
ClipVertex mix(const ClipVertex& p, const ClipVertex& q, float t) {
    return ClipVertex{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t,
                      p.w + (q.w - p.w) * t, p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t,
                      p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t, p.u + (q.u - p.u) * t,
                      p.v + (q.v - p.v) * t};
}

template <>
RasterVertex mix(const RasterVertex& p, const RasterVertex& q, float t) {
    return RasterVertex{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t,
                        p.rhw + (q.rhw - p.rhw) * t, p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t,
                        p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t, p.u + (q.u - p.u) * t,
                        p.v + (q.v - p.v) * t};
}

// Keeps the part of the polygon where distance(v) >= 0. Returns the new count.
template <class V, class Distance>
int clipPlane(const V* in, int count, V* out, Distance distance) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const V& p = in[i];
        const V& q = in[(i + 1) % count];
        const float dp = distance(p), dq = distance(q);
        const bool pIn = dp >= 0.0f, qIn = dq >= 0.0f;
        if (pIn) out[n++] = p;
        if (pIn != qIn) {
            out[n++] = pIn ? mix(p, q, dp / (dp - dq)) : mix(q, p, dq / (dq - dp));
        }
    }
    return n;
}

}  // namespace

RasterVertex projectVertex(const ClipVertex& v, int width, int height) {
    const float rhw = 1.0f / v.w;
    const float halfW = float(width) * 0.5f, halfH = float(height) * 0.5f;
    return RasterVertex{(v.x * rhw + 1.0f) * halfW, (1.0f - v.y * rhw) * halfH, v.z * rhw, rhw,
                        v.r * rhw, v.g * rhw, v.b * rhw, v.a * rhw, v.u * rhw, v.v * rhw};
}

int clipAndProject(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, int width,
                   int height, RasterVertex* out) {
    ClipVertex bufferA[kMaxClippedVertices], bufferB[kMaxClippedVertices];
    bufferA[0] = a;
    bufferA[1] = b;
    bufferA[2] = c;
    int n = 3;
    n = clipPlane(bufferA, n, bufferB, [](const ClipVertex& v) { return v.w - kMinW; });
    n = clipPlane(bufferB, n, bufferA, [](const ClipVertex& v) { return v.z; });
    n = clipPlane(bufferA, n, bufferB, [](const ClipVertex& v) { return v.w - v.z; });
    if (n < 3) return 0;
    for (int i = 0; i < n; ++i) out[i] = projectVertex(bufferB[i], width, height);
    return clipToGuardBand(out, n, width, height);
}

bool insideGuardBand(const RasterVertex& v, int width, int height) {
    return v.x >= -kBand && v.x <= float(width) + kBand && v.y >= -kBand &&
           v.y <= float(height) + kBand;
}

int clipToGuardBand(RasterVertex* polygon, int count, int width, int height) {
    bool allInside = true;
    for (int i = 0; i < count; ++i) {
        const RasterVertex& v = polygon[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) ||
            !std::isfinite(v.rhw)) {
            return 0;
        }
        allInside = allInside && insideGuardBand(v, width, height);
    }
    if (allInside) return count;
    const float left = -kBand, top = -kBand;
    const float right = float(width) + kBand, bottom = float(height) + kBand;
    RasterVertex scratch[kMaxClippedVertices];
    int n = count;
    n = clipPlane(polygon, n, scratch, [=](const RasterVertex& v) { return v.x - left; });
    n = clipPlane(scratch, n, polygon, [=](const RasterVertex& v) { return right - v.x; });
    n = clipPlane(polygon, n, scratch, [=](const RasterVertex& v) { return v.y - top; });
    n = clipPlane(scratch, n, polygon, [=](const RasterVertex& v) { return bottom - v.y; });
    return n < 3 ? 0 : n;
}
