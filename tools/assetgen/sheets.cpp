// The three sheets with transparency: HUD cells, driver pictures and the glyph atlas.
#include <cmath>
#include <cstdio>

#include "pictures.h"

namespace {

constexpr double kTau = 6.283185307179586;

// Centres one string in a square cell: measured by its ink box, so digits of every width sit
// in the middle. Returns the scale used to fit it.
void centredLabel(cairo_t* cr, cairo_font_face_t* face, double cellX, double cellY, double cell, double size,
                  const char* text, uint32_t fill, uint32_t outline, double outlineWidth, double maxWidth) {
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    const double squeeze = e.width > maxWidth ? maxWidth / e.width : 1.0;
    cairo_save(cr);
    cairo_translate(cr, cellX + cell / 2, cellY + cell / 2);
    cairo_scale(cr, squeeze, 1.0);
    outlinedText(cr, face, size, -(e.x_bearing + e.width / 2), -(e.y_bearing + e.height / 2), text, fill, outline,
                 outlineWidth / squeeze);
    cairo_restore(cr);
}

Picture finishSheet(cairo_surface_t* s) {
    Picture p = pictureFromSurface(s);
    cairo_surface_destroy(s);
    bleedIntoTransparent(p, 4);
    return p;
}

}  // namespace

// 512 x 512, cells of 128: the countdown shows a cell 100 pixels wide, so the digits carry
// enough texels not to blur.
Picture makeHudSheet(const Fonts& fonts) {
    const int cell = 128;
    cairo_surface_t* s = newSurface(4 * cell, 4 * cell);
    cairo_t* cr = cairo_create(s);
    for (int d = 0; d < 10; ++d) {
        char text[2] = {static_cast<char>('0' + d), 0};
        const double x = (d % 4) * cell, y = (d / 4) * cell;
        // A yellow face, thick near-black outline: reads over sand, sky and dark plates alike.
        centredLabel(cr, fonts.bold, x, y, cell, 118, text, 0xffe14a, 0x101010, 16, 104);
    }
    // Cell 10: the speed unit, two lines in one square.
    {
        const double x = 2 * cell, y = 2 * cell;
        centredLabel(cr, fonts.condensedBold, x, y - 22, cell, 54, "km", 0xffffff, 0x101010, 9, 110);
        centredLabel(cr, fonts.condensedBold, x, y + 26, cell, 54, "/h", 0xffffff, 0x101010, 9, 110);
    }
    // Cell 11: the map marker, a bright dot with a dark rim.
    {
        const double cx = 3 * cell + cell / 2.0, cy = 2 * cell + cell / 2.0;
        setRgb(cr, 0x101010);
        cairo_arc(cr, cx, cy, cell * 0.42, 0, kTau);
        cairo_fill(cr);
        cairo_pattern_t* dot = cairo_pattern_create_radial(cx - 12, cy - 12, 4, cx, cy, cell * 0.34);
        cairo_pattern_add_color_stop_rgb(dot, 0, 1.0, 1.0, 0.9);
        cairo_pattern_add_color_stop_rgb(dot, 1, 1.0, 0.75, 0.1);
        cairo_set_source(cr, dot);
        cairo_arc(cr, cx, cy, cell * 0.34, 0, kTau);
        cairo_fill(cr);
        cairo_pattern_destroy(dot);
    }
    // Cell 12: the item icon, the item's upper face.
    {
        cairo_save(cr);
        cairo_translate(cr, 0 * cell + cell / 2.0, 3 * cell + cell / 2.0);
        cairo_scale(cr, cell / 14.0, cell / 14.0);
        drawItemTop(cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    return finishSheet(s);
}

namespace {

struct Livery {
    uint32_t helmet, stripe, suit;
};

// The driver picture is drawn 0.26 wide and 0.32 tall from a square cell, so everything is
// drawn 1.23 times wider than it should look.
constexpr double kStretch = 0.32 / 0.26;

void drawShoulders(cairo_t* cr, double cx, double base, double cell, uint32_t suit) {
    cairo_save(cr);
    cairo_translate(cr, cx, base);
    cairo_scale(cr, kStretch, 1.0);
    cairo_move_to(cr, -cell * 0.36, 0);
    cairo_curve_to(cr, -cell * 0.36, -cell * 0.30, -cell * 0.2, -cell * 0.36, 0, -cell * 0.36);
    cairo_curve_to(cr, cell * 0.2, -cell * 0.36, cell * 0.36, -cell * 0.30, cell * 0.36, 0);
    cairo_close_path(cr);
    setRgb(cr, suit);
    cairo_fill_preserve(cr);
    setRgb(cr, 0x101010);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void drawHelmet(cairo_t* cr, double cx, double cy, double r, const Livery& l, bool front) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, kStretch, 1.0);
    cairo_pattern_t* shell = cairo_pattern_create_radial(-r * 0.35, -r * 0.4, r * 0.1, 0, 0, r);
    cairo_pattern_add_color_stop_rgb(shell, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(shell, 0.35, ((l.helmet >> 16) & 255) / 255.0, ((l.helmet >> 8) & 255) / 255.0,
                                     (l.helmet & 255) / 255.0);
    cairo_pattern_add_color_stop_rgb(shell, 1, ((l.helmet >> 16) & 255) / 400.0, ((l.helmet >> 8) & 255) / 400.0,
                                     (l.helmet & 255) / 400.0);
    cairo_arc(cr, 0, 0, r, 0, kTau);
    cairo_set_source(cr, shell);
    cairo_fill(cr);
    cairo_pattern_destroy(shell);
    // A stripe over the crown.
    cairo_save(cr);
    cairo_arc(cr, 0, 0, r, 0, kTau);
    cairo_clip(cr);
    setRgb(cr, l.stripe);
    cairo_rectangle(cr, -r * 0.16, -r, r * 0.32, front ? r * 0.7 : r * 2);
    cairo_fill(cr);
    cairo_restore(cr);
    if (front) {
        // Visor with the driver's eyes behind it.
        cairo_rectangle(cr, -r * 0.72, -r * 0.18, r * 1.44, r * 0.5);
        setRgb(cr, 0x1a2430);
        cairo_fill(cr);
        setRgb(cr, 0xf2c8a0);
        cairo_rectangle(cr, -r * 0.6, -r * 0.1, r * 1.2, r * 0.34);
        cairo_fill(cr);
        setRgb(cr, 0x101010);
        cairo_arc(cr, -r * 0.28, r * 0.06, r * 0.09, 0, kTau);
        cairo_fill(cr);
        cairo_arc(cr, r * 0.28, r * 0.06, r * 0.09, 0, kTau);
        cairo_fill(cr);
        setRgb(cr, 0xffffff, 0.45);
        cairo_rectangle(cr, -r * 0.72, -r * 0.18, r * 1.44, r * 0.08);
        cairo_fill(cr);
    } else {
        // The back: a white number plate.
        setRgb(cr, 0xf4f4f4);
        cairo_arc(cr, 0, r * 0.2, r * 0.3, 0, kTau);
        cairo_fill(cr);
    }
    setRgb(cr, 0x101010);
    cairo_set_line_width(cr, 3);
    cairo_arc(cr, 0, 0, r, 0, kTau);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace

// Cell 0: the back of a helmet, seen by the chase camera on every cart. Cells 1..8: the eight
// drivers from the front, each in their own colours. The lower part of every figure is hidden
// in the cart's body, so the helmet sits in the upper part of the cell.
Picture makeDriverSheet() {
    const int cell = 128;
    cairo_surface_t* s = newSurface(4 * cell, 4 * cell);
    cairo_t* cr = cairo_create(s);
    const Livery liveries[9] = {
        {0xd8d8dc, 0x303038, 0x404048},  // back of the helmet: neutral
        {0xe02828, 0xffffff, 0xb01818}, {0x2858e0, 0xffd020, 0x183a98}, {0x28b040, 0xffffff, 0x187a28},
        {0xffc020, 0x202020, 0xc08010}, {0x9a38d8, 0x40e0ff, 0x6a2098}, {0xff7a18, 0x2040a0, 0xb85010},
        {0x18c0c0, 0xff3080, 0x108080}, {0xf4f4f4, 0xe02020, 0x606068},
    };
    for (int c = 0; c < 9; ++c) {
        const double x = (c % 4) * cell, y = (c / 4) * cell;
        const double cx = x + cell / 2.0;
        drawShoulders(cr, cx, y + cell - 2, cell, liveries[c].suit);
        drawHelmet(cr, cx, y + cell * 0.42, cell * 0.27, liveries[c], c != 0);
    }
    cairo_destroy(cr);
    return finishSheet(s);
}

// 256 x 256; characters 33..126, 15 to a row, cells 13 x 23 texels. The game draws each cell
// 12 x 22 pixels at scale 1, so the glyphs fill the cell; they stay a texel clear of its edges
// so linear filtering never pulls in a neighbour.
Picture makeGlyphAtlas(const Fonts& fonts, int fineness) {
    cairo_surface_t* s = newSurface(256 * fineness, 256 * fineness);
    cairo_t* cr = cairo_create(s);
    // The finer atlas is the same drawing on a denser grid: every length below stays in
    // texels of the 256-texel atlas, so the cells land on the same texture coordinates. The
    // ink extents that centre each glyph depend on the grid they are measured on (metrics are
    // rounded to its pixels), so they are always measured on a 256-texel atlas drawn alongside.
    cairo_surface_t* coarse = fineness != 1 ? newSurface(256, 256) : nullptr;
    cairo_t* measure = fineness != 1 ? cairo_create(coarse) : cr;
    if (fineness != 1) cairo_scale(cr, fineness, fineness);
    const double size = 16.5, baseline = 17.5;
    for (int ch = 33; ch <= 126; ++ch) {
        const int i = ch - 33;
        const double x = (i % 15) * 13.0, y = (i / 15) * 23.0;
        char text[2] = {static_cast<char>(ch), 0};
        cairo_set_font_face(measure, fonts.bold);
        cairo_set_font_size(measure, size);
        cairo_text_extents_t e;
        cairo_text_extents(measure, text, &e);
        const double room = 8.4;  // ink width that leaves room for the outline
        const double squeeze = e.width > room ? room / e.width : 1.0;
        for (cairo_t* c : {cr, measure}) {
            cairo_save(c);
            cairo_rectangle(c, x, y, 13, 23);
            cairo_clip(c);
            cairo_translate(c, x + 6.5, y);
            cairo_scale(c, squeeze, 1.0);
            outlinedText(c, fonts.bold, size, -(e.x_bearing + e.width / 2), baseline, text, 0xffffff,
                         0x141414, 2.6 / squeeze);
            cairo_restore(c);
            if (measure == cr) break;
        }
    }
    if (measure != cr) {
        cairo_destroy(measure);
        cairo_surface_destroy(coarse);
    }
    cairo_destroy(cr);
    Picture p = pictureFromSurface(s);
    cairo_surface_destroy(s);
    bleedIntoTransparent(p, 4 * fineness);
    return p;
}
