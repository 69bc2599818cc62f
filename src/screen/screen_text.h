// Screen-space drawing: glyphs of the character atlas, strings, cells of a 4 x 4 picture
// sheet, fixed-width numbers made of cells, and whole pictures. Every call puts one or more
// white-tinted quads on the 640 x 480 screen in pixel coordinates (y grows downwards) and
// sends each one to the device at once; nothing is kept between calls.
//
// The caller has already selected the screen vertex format, switched culling off and set
// blending and the texture stage (drawFrame does all of that). drawGlyph and drawText never
// touch the texture binding: bind the glyph atlas (slot 7) before calling them. The cell,
// number and picture calls bind their own slot and leave it bound.
#pragma once

#include <cstdint>

#include "shell/device.h"
#include "shell/shell_state.h"

// One corner of a screen quad; the layout of vertex format 0x144.
struct ScreenVertex {
    float x, y;   // pixels, 0 at the top-left corner
    float z;      // always 0: screen quads sit in front of everything
    float rhw;    // always 1
    uint32_t color;  // A8R8G8B8, always white with the caller's alpha
    float u, v;
};
static_assert(sizeof(ScreenVertex) == 28, "the device reads screen vertices 28 bytes apart");

constexpr int kGlyphSlot = 7;   // "chartable.dds": characters 33..126, 15 to a row
constexpr int kHudSheetSlot = 4;  // "tex0.dds": 4 x 4 cells, 0..9 are the digits

// White with `alpha` in the top byte.
constexpr uint32_t screenColor(uint8_t alpha) {
    return static_cast<uint32_t>(alpha) * 0x1000000u + 0xFFFFFFu;
}

// One character centred on (x, y), 12 x scale wide and 22 x scale high. Codes below 33 and
// above 126 draw nothing; bytes 128 and up are negative here and fall in that range.
void drawGlyph(Device& device, float x, float y, int8_t ch, float scale, uint8_t alpha);

// The string from (x, y), the centre of its first character, running right with a pitch of
// 13 x scale per byte whether the byte draws or not.
void drawText(Device& device, float x, float y, const char* text, float scale, uint8_t alpha);

// Cell `cell` of the 4 x 4 sheet in texture slot `slot` as a square of side `size` centred
// on (x, y).
void drawCell(Device& device, const ShellState& shell, float x, float y, uint8_t alpha,
              float size, int8_t slot, int8_t cell);

// The last `digits` decimal digits of `value`, leading zeros included, as cells of side and
// pitch `size`; the last digit is centred on (x, y) and the first drawn is the leftmost.
void drawNumber(Device& device, const ShellState& shell, int16_t x, int16_t y, uint8_t slot,
                uint8_t alpha, int8_t digits, int8_t size, int32_t value);

// The whole texture in `slot` stretched from corner (x1, y1) to (x2, y2); texture
// coordinate (0, 0) always lands on (x1, y1), so x1 > x2 mirrors it left to right.
void drawPicture(Device& device, const ShellState& shell, float x1, float y1, float x2,
                 float y2, uint8_t alpha, int8_t slot);
