// The one vertex of the three-dimensional world: position, packed colour, texture pair.
// Its layout is the 0x142 vertex format the device reads straight from memory, so the field
// order and the 24 bytes are not ours to change.
#pragma once

#include <cstdint>

struct Vertex {
    float x, y, z;
    uint32_t color;  // 0xAARRGGBB; the texture stage multiplies the picture by it
    float u, v;      // 0..1 across and down the picture; outside that the picture wraps
};
static_assert(sizeof(Vertex) == 24, "the device reads world vertices 24 bytes apart");

inline void setVertex(Vertex& out, float x, float y, float z, uint32_t color, float u, float v) {
    out.x = x;
    out.y = y;
    out.z = z;
    out.color = color;
    out.u = u;
    out.v = v;
}
