// Pictures as plain pixel arrays, and the two file formats the game reads: 24-bit BMP and
// uncompressed 32-bit DDS with alpha. Cairo draws into premultiplied surfaces; everything
// leaving this file is straight (non-premultiplied) alpha, as the texture loader expects.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // row 0 is the top row; 0xAARRGGBB, straight alpha

    uint32_t& at(int x, int y) { return argb[static_cast<size_t>(y) * width + x]; }
    uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

// A cairo surface of the given size, cleared to transparent black.
cairo_surface_t* newSurface(int width, int height);

// Copies a cairo ARGB32 surface into a Picture, undoing the premultiplication.
Picture pictureFromSurface(cairo_surface_t* surface);

// Gives fully transparent texels the colour of a nearby opaque one, so that linear filtering
// at a figure's edge blends towards the figure's own colour instead of towards black.
void bleedIntoTransparent(Picture& picture, int passes);

// Both return false (and leave a message in error) when the file cannot be written.
bool writeBmp24(const std::string& path, const Picture& picture, std::string& error);
bool writeDds32(const std::string& path, const Picture& picture, std::string& error);
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
