// Building a texture and its mip chain from a decoded picture.
#include "device/texture.h"

#include <algorithm>

namespace {

// Lays out the sizes and offsets of the levels first, allocates one array for all their texels,
// then averages each level from the one before it, so levels are filled in order. The power-of-two
// test is stored per level.
bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

Texture makeTexture(const Picture& picture) {
    Texture t;
    t.width = picture.width;
    t.height = picture.height;
    if (t.width <= 0 || t.height <= 0 ||
        picture.pixels.size() != size_t(t.width) * size_t(t.height)) {
        // An empty picture still makes a usable texture: one opaque white texel.
        t.width = t.height = 1;
        t.texels.assign(1, 0xFFFFFFFFu);
        t.levels.push_back(MipLevel{1, 1, true, 0});
        return t;
    }

    // Offsets count texels, not bytes: a 5 x 3 picture gives levels 5 x 3, 2 x 1 and 1 x 1 at
    // offsets 0, 15 and 17, 18 texels in all.
    size_t total = 0;
    for (int w = t.width, h = t.height;; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
        t.levels.push_back(MipLevel{w, h, isPowerOfTwo(w) && isPowerOfTwo(h), uint32_t(total)});
        total += size_t(w) * size_t(h);
        if (w == 1 && h == 1) break;
    }
    t.texels.resize(total);
    std::copy(picture.pixels.begin(), picture.pixels.end(), t.texels.begin());

    for (size_t k = 1; k < t.levels.size(); ++k) {
        const MipLevel& src = t.levels[k - 1];
        const MipLevel& dst = t.levels[k];
        const uint32_t* s = t.texels.data() + src.offset;
        uint32_t* d = t.texels.data() + dst.offset;
        for (int y = 0; y < dst.height; ++y) {
            // A side that is already 1 stays 1: both taps then read the same row or column.
            const int y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
            for (int x = 0; x < dst.width; ++x) {
                // With an odd source width above 1 the last column is not read: width 5 gives the
                // pairs 0, 1 and 2, 3.
                const int x0 = std::min(2 * x, src.width - 1);
                const int x1 = std::min(2 * x + 1, src.width - 1);
                const uint64_t sum = texel::spread(s[size_t(y0) * size_t(src.width) + size_t(x0)]) +
                                     texel::spread(s[size_t(y0) * size_t(src.width) + size_t(x1)]) +
                                     texel::spread(s[size_t(y1) * size_t(src.width) + size_t(x0)]) +
                                     texel::spread(s[size_t(y1) * size_t(src.width) + size_t(x1)]);
                // Adding 2 per lane rounds to nearest: 1, 2, 2, 2 sum to 7 and give 2. A lane
                // reaches at most 1022, so none carries; gather masks off bits shifted in from the
                // lane above.
                d[size_t(y) * size_t(dst.width) + size_t(x)] =
                    texel::gather((sum + 0x0002000200020002ull) >> 2);
            }
        }
    }
    return t;
}
