// BMP and DDS writing, and the hand-over from cairo surfaces.
#include "image_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Appends the low 16 bits of v, low byte first; higher bits are dropped. Shifting instead of
// copying memory makes the file bytes little-endian on any host.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low half first, so 0x11223344 goes out as 44 33 22 11, the order both file formats need.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffffu);
    put16(out, v >> 16);
}

}  // namespace

cairo_surface_t* newSurface(int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // A fresh image surface is already zeroed, but say so: the output must not depend on it.
    cairo_t* cr = cairo_create(surface);
    // CLEAR makes the paint ignore its source and zero every pixel. With the default operator the
    // same paint would lay down cairo's default source, opaque black.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The caller owns this reference and has to end it with cairo_surface_destroy.
    return surface;
}

Picture pictureFromSurface(cairo_surface_t* surface) {
    // Finishes any pending drawing, since the loop below reads the pixel memory directly, behind
    // cairo's back.
    cairo_surface_flush(surface);
    Picture picture;
    picture.width = cairo_image_surface_get_width(surface);
    picture.height = cairo_image_surface_get_height(surface);
    picture.argb.resize(static_cast<size_t>(picture.width) * picture.height);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
        // Rows are found by the stride in bytes, which may exceed width * 4. ARGB32 pixels are
        // native-endian 32-bit words, so reading them whole puts alpha in the top byte on any
        // host.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            // No colour can be recovered at alpha 0, and the division below would be by zero.
            if (a == 0) {
                r = g = b = 0;
            } else if (a < 255) {
                // Premultiplied channels hold colour * a / 255; this inverts that, with a / 2
                // added to round to nearest. For a = 128 and r = 64: (16320 + 64) / 128 = 128.
                // Opaque pixels need no change and skip it.
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
                // A channel larger than its alpha would come out above 255 and spill into the
                // neighbouring channel when packed.
                if (r > 255) r = 255;
                if (g > 255) g = 255;
                if (b > 255) b = 255;
            }
            picture.at(x, y) = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return picture;
}

// Colour spreads by one texel per pass, diagonals included, so passes is the reach in texels.
// Texels with any alpha at all count as filled from the start and are never altered; a picture
// without such texels stays as it is.
void bleedIntoTransparent(Picture& picture, int passes) {
    std::vector<uint8_t> filled(picture.argb.size());
    for (size_t i = 0; i < picture.argb.size(); ++i) filled[i] = (picture.argb[i] >> 24) != 0;
    for (int pass = 0; pass < passes; ++pass) {
        // New marks collect in next, so a texel coloured in this pass becomes a source only in the
        // following one. Marking it in filled at once would smear colour along the scan direction.
        std::vector<uint8_t> next = filled;
        Picture source = picture;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const size_t i = static_cast<size_t>(y) * picture.width + x;
                if (filled[i]) continue;
                uint32_t r = 0, g = 0, b = 0, n = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= picture.width || ny >= picture.height) continue;
                        const size_t j = static_cast<size_t>(ny) * picture.width + nx;
                        if (!filled[j]) continue;
                        const uint32_t p = source.argb[j];
                        // A plain average, not weighted by alpha: reds of 200 and 101 give 301 / 2
                        // = 150, rounded down.
                        r += (p >> 16) & 0xff;
                        g += (p >> 8) & 0xff;
                        b += p & 0xff;
                        ++n;
                    }
                }
                if (n == 0) continue;
                // Alpha stays 0: only the colour under the transparent texel changes.
                picture.argb[i] = ((r / n) << 16) | ((g / n) << 8) | (b / n);
                next[i] = 1;
            }
        }
        filled.swap(next);
    }
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Buffered bytes may reach the disk only at the close, so a full disk can show up first here.
    // Closing before the test also releases the file when the write fell short; a partial file is
    // left behind.
    const bool closed = std::fclose(file) == 0;
    if (written != bytes.size() || !closed) {
        error = path + ": write failed";
        return false;
    }
    return true;
}

bool writeBmp24(const std::string& path, const Picture& picture, std::string& error) {
    // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15, and (15 + 3) & ~3 gives 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(picture.height);
    std::vector<uint8_t> out;
    out.reserve(54 + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    // The 54 bytes before the pixels are a 14-byte file header and a 40-byte info header. The
    // fields are written in file order, so none can be moved or left out.
    put32(out, 54 + pixelBytes);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(picture.width));
    put32(out, static_cast<uint32_t>(picture.height));  // positive: rows stored bottom-up
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);  // no compression
    put32(out, pixelBytes);
    put32(out, 2835);  // 72 dpi, for viewers that care
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = picture.at(x, y);
            // Blue, green, red: the low three bytes of the pixel in turn. Alpha is dropped.
            out.push_back(static_cast<uint8_t>(p));
            out.push_back(static_cast<uint8_t>(p >> 8));
            out.push_back(static_cast<uint8_t>(p >> 16));
        }
        for (uint32_t pad = static_cast<uint32_t>(picture.width) * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    return writeBytes(path, out, error);
}

// The pixels start at byte 128, after a 4-byte magic and a 124-byte header. Rows follow top first
// and without padding, matching the pitch of width * 4, so argb can be written straight through.
bool writeDds32(const std::string& path, const Picture& picture, std::string& error) {
    std::vector<uint8_t> out;
    out.reserve(128 + picture.argb.size() * 4);
    out.insert(out.end(), {'D', 'D', 'S', ' '});
    put32(out, 124);                                   // header size
    put32(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);        // caps, height, width, pitch, pixel format
    put32(out, static_cast<uint32_t>(picture.height));
    put32(out, static_cast<uint32_t>(picture.width));
    put32(out, static_cast<uint32_t>(picture.width) * 4);  // pitch of one row in bytes
    put32(out, 0);                                     // depth
    put32(out, 0);                                     // mip levels: the loader builds the chain
    for (int i = 0; i < 11; ++i) put32(out, 0);
    put32(out, 32);                                    // pixel format size
    put32(out, 0x1 | 0x40);                            // alpha pixels, RGB
    put32(out, 0);                                     // no FourCC: uncompressed
    put32(out, 32);
    // Channel masks for red, green, blue and alpha. They describe Picture's own 0xAARRGGBB layout,
    // so the two must change together.
    put32(out, 0x00ff0000u);
    put32(out, 0x0000ff00u);
    put32(out, 0x000000ffu);
    put32(out, 0xff000000u);
    put32(out, 0x1000);                                // a plain texture
    for (int i = 0; i < 4; ++i) put32(out, 0);
    for (uint32_t p : picture.argb) put32(out, p);     // little-endian: B, G, R, A
    return writeBytes(path, out, error);
}
