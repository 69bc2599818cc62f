// Screen quads for text, sheet cells, numbers and pictures. Each quad is four corners in
// the order top-left, bottom-left, bottom-right, top-right, sent as one two-triangle fan.
#include "screen/screen_text.h"

#include <cmath>

namespace {

// Glyph atlas cells are 13 x 23 texels of a 256-texel square, while a glyph quad is only
// 12 x 22 pixels at scale 1: the cell is sampled whole and simply drawn a little smaller.
constexpr float kGlyphCellU = 0.05078125f;  // 13 / 256
constexpr float kGlyphCellV = 0.08984375f;  // 23 / 256
constexpr int kGlyphsPerRow = 15;

void drawQuad(Device& device, float left, float top, float right, float bottom, float uLeft,
              float vTop, float uRight, float vBottom, uint8_t alpha) {
    const uint32_t color = screenColor(alpha);
    const ScreenVertex quad[4] = {
        {left, top, 0.0f, 1.0f, color, uLeft, vTop},
        {left, bottom, 0.0f, 1.0f, color, uLeft, vBottom},
        {right, bottom, 0.0f, 1.0f, color, uRight, vBottom},
        {right, top, 0.0f, 1.0f, color, uRight, vTop},
    };
    device.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(ScreenVertex));
}

// Slots come from our own call sites (0..8); an index outside the table binds nothing
// rather than reading past it.
TextureHandle textureInSlot(const ShellState& shell, int slot) {
    if (slot < 0 || slot >= kTextureSlots) return kNoTexture;
    return shell.textures[slot];
}

}  // namespace

void drawGlyph(Device& device, float x, float y, int8_t ch, float scale, uint8_t alpha) {
    if (ch < 33 || ch > 126) return;
    const int i = ch - 33;
    const int column = i % kGlyphsPerRow;
    const int row = i / kGlyphsPerRow;
    const float w = 6.0f * scale;
    const float h = 11.0f * scale;
    drawQuad(device, x - w, y - h, x + w, y + h, static_cast<float>(column) * kGlyphCellU,
             static_cast<float>(row) * kGlyphCellV, static_cast<float>(column + 1) * kGlyphCellU,
             static_cast<float>(row + 1) * kGlyphCellV, alpha);
}

void drawText(Device& device, float x, float y, const char* text, float scale, uint8_t alpha) {
    for (int k = 0; text[k] != '\0'; ++k) {
        // The pen moves for every byte, drawn or not: a space is a gap of one character.
        const float pen = x + static_cast<float>(k) * 13.0f * scale;
        drawGlyph(device, pen, y, static_cast<int8_t>(text[k]), scale, alpha);
    }
}

void drawCell(Device& device, const ShellState& shell, float x, float y, uint8_t alpha,
              float size, int8_t slot, int8_t cell) {
    const float half = static_cast<float>(size / 2.0);
    // C++ division truncates towards zero, as the sheet numbering expects.
    const int column = cell % 4;
    const int row = cell / 4;
    device.SetTexture(0, textureInSlot(shell, slot));
    drawQuad(device, x - half, y - half, x + half, y + half, static_cast<float>(column) * 0.25f,
             static_cast<float>(row) * 0.25f, static_cast<float>(column + 1) * 0.25f,
             static_cast<float>(row + 1) * 0.25f, alpha);
}

void drawNumber(Device& device, const ShellState& shell, int16_t x, int16_t y, uint8_t slot,
                uint8_t alpha, int8_t digits, int8_t size, int32_t value) {
    for (int i = digits - 1; i >= 0; --i) {
        // In double so that the quotient of any 32-bit value is exact enough to truncate;
        // the remainder keeps the quotient's sign, so a negative value gives negative cells.
        const double quotient = std::trunc(static_cast<double>(value) / std::pow(10.0, i));
        const auto digit = static_cast<int8_t>(static_cast<int64_t>(quotient) % 10);
        const int centreX = x - i * size;
        drawCell(device, shell, static_cast<float>(centreX), static_cast<float>(y), alpha,
                 static_cast<float>(size), static_cast<int8_t>(slot), digit);
    }
}

void drawPicture(Device& device, const ShellState& shell, float x1, float y1, float x2,
                 float y2, uint8_t alpha, int8_t slot) {
    device.SetTexture(0, textureInSlot(shell, slot));
    drawQuad(device, x1, y1, x2, y2, 0.0f, 0.0f, 1.0f, 1.0f, alpha);
}
