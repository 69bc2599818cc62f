// The program's icon in the desktop's hicolor theme: PNGs at the usual sizes and a scalable SVG.
#pragma once

#include <cairo.h>

#include <string>

inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Draws the icon into the square (0, 0)..(pixels, pixels) of cr.
void drawIcon(cairo_t* cr, double pixels);

// Writes DIR/hicolor/NxN/apps/plonko.png for every size and DIR/hicolor/scalable/apps/plonko.svg.
// False (with a line on stderr) when a file cannot be written.
bool writeIcons(const std::string& dir);
