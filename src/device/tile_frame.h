// A frame's drawing kept back until its picture is wanted, then drawn by several threads.
//
// The target is cut into tiles (rectangles whose edges lie on multiples of 8 pixels; the
// device uses bands of whole rows). Each
// recorded triangle and clear goes into the list of every tile it touches, in the order it
// came; a tile is drawn by one thread, entry after entry, each triangle through
// rasterizeTriangle limited to the tile. Since the rasterizer works out every pixel from its
// position alone, a triangle cut into tiles draws exactly the bits it draws whole, and since
// each tile keeps the order of submission, depth tests and blending see what they would
// have seen: the picture is the same for any number of threads and any tile size.
#pragma once

#include <cstdint>
#include <vector>

#include "device/rasterizer.h"

class WorkerPool;

class TileFrame {
public:
    // Tiles of tileWidth x tileHeight pixels (rounded up to multiples of 8; a width of 0 or
    // more than the target's makes bands of whole rows). Forgets anything recorded.
    void configure(int width, int height, int tileWidth, int tileHeight);

    // Fills the colour (D3DCLEAR_TARGET) and/or depth (D3DCLEAR_ZBUFFER) of every pixel.
    void clear(uint32_t flags, uint32_t color, float depth);
    // The state of the triangles recorded after it (until the next).
    void setState(const RasterState& state);
    void triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);

    // Entries recorded since the last draw (triangles and clears, counted once each).
    size_t pending() const { return triangles_.size() + clears_.size(); }
    // Draws everything recorded into the target (of the configured size) and forgets it.
    void draw(const RenderTarget& target, WorkerPool& pool);

private:
    struct Triangle {
        RasterVertex v[3];
        uint32_t state;
    };
    struct Clear {
        uint32_t flags, color;
        float depth;
    };
    static constexpr uint32_t kClearBit = 0x80000000u;  // a bin entry naming a clear

    void drawTile(const RenderTarget& target, int tile) const;

    int width_ = 0, height_ = 0;
    int tileWidth_ = 0, tileHeight_ = 0, columns_ = 0, rows_ = 0;
    std::vector<RasterState> states_;
    std::vector<Triangle> triangles_;
    std::vector<Clear> clears_;
    std::vector<std::vector<uint32_t>> bins_;  // per tile, row by row: entries in order
    // Pixels the tile's entries cover (a clear its whole tile), to hand out the dearest
    // tiles first; and that order.
    std::vector<int64_t> cost_;
    std::vector<int> order_;
    const RenderTarget* drawing_ = nullptr;
};
