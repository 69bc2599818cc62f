// Pictures read from disk or memory into 32-bit ARGB texels, before they become textures.
// BMP goes through SDL2's reader; DDS through our own header reader (DXT blocks through
// libsquish). The format is told by the file's first bytes, not by its name.
//
// Every reader refuses malformed input with a short reason and never reads or writes outside
// the bytes it was given: pictures are user-replaceable data files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top to bottom, width * height
};

// Largest side we accept; bigger pictures are refused before anything is allocated.
constexpr int kMaxPictureSide = 8192;

bool readPicture(const std::string& path, Picture& out, std::string& error);
bool readPictureFromMemory(const uint8_t* data, size_t size, Picture& out, std::string& error);

// The readers behind readPictureFromMemory, for the fuzz targets and tests.
bool readBmp(const uint8_t* data, size_t size, Picture& out, std::string& error);
bool readDds(const uint8_t* data, size_t size, Picture& out, std::string& error);
