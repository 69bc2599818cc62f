// Recording, binning and the threaded drawing of a frame's tiles.
#include "device/tile_frame.h"

#include <algorithm>
#include <numeric>

#include "device/worker_pool.h"
#include "shell/device.h"

namespace {

int roundUpTo8(int n) { return (n + 7) & ~7; }

// Setting up a triangle costs about as much as shading this many pixels: weighed into a
// tile's cost so that tiles of many small triangles are not taken for cheap.
constexpr int64_t kSetupCost = 48;

}  // namespace

void TileFrame::configure(int width, int height, int tileWidth, int tileHeight) {
    width_ = width;
    height_ = height;
    tileWidth_ = tileWidth <= 0 || tileWidth >= width ? roundUpTo8(width) : roundUpTo8(tileWidth);
    tileHeight_ = tileHeight <= 0 || tileHeight >= height ? roundUpTo8(height) : roundUpTo8(tileHeight);
    columns_ = (width + tileWidth_ - 1) / tileWidth_;
    rows_ = (height + tileHeight_ - 1) / tileHeight_;
    bins_.assign(size_t(columns_) * size_t(rows_), {});
    cost_.assign(bins_.size(), 0);
    order_.resize(bins_.size());
    states_.clear();
    triangles_.clear();
    clears_.clear();
}

void TileFrame::clear(uint32_t flags, uint32_t color, float depth) {
    const uint32_t entry = kClearBit | uint32_t(clears_.size());
    clears_.push_back(Clear{flags, color, depth});
    for (size_t t = 0; t < bins_.size(); ++t) {
        bins_[t].push_back(entry);
        cost_[t] += int64_t(tileWidth_) * tileHeight_ / 4;  // a fill is far cheaper than shading
    }
}

void TileFrame::setState(const RasterState& state) { states_.push_back(state); }

void TileFrame::triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
    if (states_.empty()) return;
    const RenderTarget target{nullptr, nullptr, width_, height_};
    ClipRect box;
    // Culled and empty triangles are dropped here, exactly as the rasterizer would drop them.
    if (!triangleBox(target, states_.back(), a, b, c, box)) return;
    const uint32_t entry = uint32_t(triangles_.size());
    triangles_.push_back(Triangle{{a, b, c}, uint32_t(states_.size() - 1)});
    const int c0 = box.minX / tileWidth_, c1 = box.maxX / tileWidth_;
    const int r0 = box.minY / tileHeight_, r1 = box.maxY / tileHeight_;
    for (int r = r0; r <= r1; ++r) {
        const int top = std::max(box.minY, r * tileHeight_);
        const int bottom = std::min(box.maxY, r * tileHeight_ + tileHeight_ - 1);
        for (int col = c0; col <= c1; ++col) {
            const size_t t = size_t(r) * size_t(columns_) + size_t(col);
            bins_[t].push_back(entry);
            const int left = std::max(box.minX, col * tileWidth_);
            const int right = std::min(box.maxX, col * tileWidth_ + tileWidth_ - 1);
            // Half the box is a fair guess at a triangle's share of it.
            cost_[t] += kSetupCost + int64_t(right - left + 1) * (bottom - top + 1) / 2;
        }
    }
}

void TileFrame::drawTile(const RenderTarget& target, int tile) const {
    const int row = tile / columns_, column = tile % columns_;
    const ClipRect clip{column * tileWidth_, row * tileHeight_,
                        std::min(width_, (column + 1) * tileWidth_) - 1,
                        std::min(height_, (row + 1) * tileHeight_) - 1};
    for (const uint32_t entry : bins_[size_t(tile)]) {
        if (entry & kClearBit) {
            const Clear& c = clears_[entry & ~kClearBit];
            for (int y = clip.minY; y <= clip.maxY; ++y) {
                const size_t first = size_t(y) * size_t(width_) + size_t(clip.minX);
                const size_t count = size_t(clip.maxX - clip.minX + 1);
                if (c.flags & D3DCLEAR_TARGET) std::fill_n(target.color + first, count, c.color);
                if (c.flags & D3DCLEAR_ZBUFFER) std::fill_n(target.depth + first, count, c.depth);
            }
            continue;
        }
        const Triangle& t = triangles_[entry];
        rasterizeTriangle(target, states_[t.state], clip, t.v[0], t.v[1], t.v[2]);
    }
}

void TileFrame::draw(const RenderTarget& target, WorkerPool& pool) {
    if (pending() == 0) return;
    // The dearest tiles first: the last tiles handed out are then the cheap ones, and the
    // threads finish close together.
    std::iota(order_.begin(), order_.end(), 0);
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return cost_[size_t(a)] > cost_[size_t(b)]; });
    drawing_ = &target;
    pool.run(int(order_.size()), [](void* self, int i) {
        const TileFrame& f = *static_cast<const TileFrame*>(self);
        f.drawTile(*f.drawing_, f.order_[size_t(i)]);
    }, this);
    drawing_ = nullptr;
    for (auto& bin : bins_) bin.clear();
    std::fill(cost_.begin(), cost_.end(), 0);
    states_.clear();
    triangles_.clear();
    clears_.clear();
}
