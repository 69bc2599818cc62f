// The fixed pictures of the game, each drawn for the way the game maps it.
#pragma once

#include "image_io.h"
#include "paint.h"

Picture makeSky();                         // sky.bmp: wrapped once round the sky prism
Picture makeCartBody();                    // cart.bmp: the body's side projection
Picture makeTyre();                        // tire.bmp: the tyre's side projection
Picture makeItemPicture();                 // moggintop.bmp: upper side left, lower side right
Picture makeTitle(const Fonts& fonts);     // title.bmp: 640 x 480
Picture makeHudSheet(const Fonts& fonts);  // tex0.dds: digits, speed unit, map dot, item icon
Picture makeDriverSheet();                 // tex1.dds: helmet back, eight drivers
// chartable.dds: characters 33..126 in a 256-texel square. With a fineness of k the same
// atlas is drawn on a 256 k square (fine/chartable.dds), for pictures drawn larger than
// 640 x 480, where the 256-texel glyphs would be magnified.
Picture makeGlyphAtlas(const Fonts& fonts, int fineness = 1);

// The item's upper face, shared by the item picture and the HUD's item icon. Drawn in the
// item's own units: x across -5..5, z along -6..6.
void drawItemTop(cairo_t* cr);
