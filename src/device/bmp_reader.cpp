// BMP pictures through SDL2's reader, from memory.
//
// SDL allocates the whole surface from the header's dimensions before it reads a single row,
// so a 60-byte file claiming 8192 x 8192 would cost a quarter gigabyte before failing. We
// check the header against the file's real size first and only then let SDL decode it.
// BMP carries no alpha for us: every texel comes out opaque, whatever the file says.
#include <SDL.h>

#include <cstring>
#include <memory>

#include "device/picture.h"

namespace {

uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint32_t kFileHeaderBytes = 14;

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// The header fields SDL will trust, checked for sense and against the bytes we really have.
bool checkHeader(const uint8_t* data, size_t size, std::string& error) {
    if (size < kFileHeaderBytes + 12) {
        error = "truncated header";
        return false;
    }
    const uint32_t dataOffset = readU32(data + 10);
    const uint32_t infoBytes = readU32(data + 14);
    if (infoBytes != 12 && infoBytes != 40 && infoBytes != 52 && infoBytes != 56 &&
        infoBytes != 64 && infoBytes != 108 && infoBytes != 124) {
        error = "unknown BMP header size";
        return false;
    }
    if (kFileHeaderBytes + uint64_t(infoBytes) > size) {
        error = "truncated header";
        return false;
    }
    int64_t width, height;
    uint32_t bitsPerPixel, compression = 0, coloursUsed = 0;
    uint32_t paletteEntryBytes = 4;
    if (infoBytes == 12) {  // the old core header: 16-bit sizes, 3-byte palette entries
        width = readU16(data + 18);
        height = int16_t(readU16(data + 20));
        bitsPerPixel = readU16(data + 24);
        paletteEntryBytes = 3;
    } else {
        width = int32_t(readU32(data + 18));
        height = int32_t(readU32(data + 22));
        bitsPerPixel = readU16(data + 28);
        compression = readU32(data + 30);
        coloursUsed = readU32(data + 46);
    }
    const int64_t rows = height < 0 ? -height : height;  // negative height: top-down rows
    if (width <= 0 || rows == 0) {
        error = "bad dimensions";
        return false;
    }
    if (width > kMaxPictureSide || rows > kMaxPictureSide) {
        error = "too large (more than 8192 texels on a side)";
        return false;
    }
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 &&
        bitsPerPixel != 24 && bitsPerPixel != 32) {
        error = "unsupported bits per pixel";
        return false;
    }
    // 0 plain, 1 and 2 run-length coded, 3 bit fields.
    if (compression > 3) {
        error = "unsupported compression";
        return false;
    }
    if ((compression == 1 && bitsPerPixel != 8) || (compression == 2 && bitsPerPixel != 4)) {
        error = "run-length coding does not match the bits per pixel";
        return false;
    }
    if (bitsPerPixel <= 8) {
        const uint32_t maxColours = 1u << bitsPerPixel;
        if (coloursUsed > maxColours) {
            error = "palette larger than the bits per pixel allow";
            return false;
        }
        const uint64_t colours = coloursUsed ? coloursUsed : maxColours;
        if (kFileHeaderBytes + uint64_t(infoBytes) + colours * paletteEntryBytes > size) {
            error = "truncated palette";
            return false;
        }
    }
    if (dataOffset >= size || dataOffset < kFileHeaderBytes + infoBytes) {
        error = "pixel data offset outside the file";
        return false;
    }
    if (compression == 0 || compression == 3) {
        const uint64_t rowBytes = (uint64_t(width) * bitsPerPixel + 31) / 32 * 4;
        if (dataOffset + rowBytes * uint64_t(rows) > size) {
            error = "truncated pixel data";
            return false;
        }
    }
    return true;
}

}  // namespace

bool readBmp(const uint8_t* data, size_t size, Picture& out, std::string& error) {
    out = Picture{};
    if (size < 2 || data[0] != 'B' || data[1] != 'M') {
        error = "not a BMP picture";
        return false;
    }
    if (!checkHeader(data, size, error)) return false;
    if (size > size_t(INT32_MAX)) {
        error = "file too large";
        return false;
    }

    SDL_RWops* stream = SDL_RWFromConstMem(data, int(size));
    if (!stream) {
        error = SDL_GetError();
        return false;
    }
    std::unique_ptr<SDL_Surface, SurfaceFree> loaded(SDL_LoadBMP_RW(stream, 1));
    if (!loaded) {
        error = SDL_GetError();
        if (error.empty()) error = "unreadable BMP";
        return false;
    }
    std::unique_ptr<SDL_Surface, SurfaceFree> argb(
        SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb) {
        error = SDL_GetError();
        return false;
    }
    if (argb->w <= 0 || argb->h <= 0 || argb->w > kMaxPictureSide || argb->h > kMaxPictureSide) {
        error = "bad dimensions";
        return false;
    }
    out.width = argb->w;
    out.height = argb->h;
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    if (SDL_MUSTLOCK(argb.get()) && SDL_LockSurface(argb.get()) != 0) {
        error = SDL_GetError();
        out = Picture{};
        return false;
    }
    const auto* rows = static_cast<const uint8_t*>(argb->pixels);
    for (int y = 0; y < out.height; ++y) {
        uint32_t* dst = out.pixels.data() + size_t(y) * size_t(out.width);
        std::memcpy(dst, rows + size_t(y) * size_t(argb->pitch), size_t(out.width) * 4);
        for (int x = 0; x < out.width; ++x) dst[x] |= 0xFF000000u;
    }
    if (SDL_MUSTLOCK(argb.get())) SDL_UnlockSurface(argb.get());
    return true;
}
