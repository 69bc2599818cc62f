// Small drawing helpers shared by every picture: colours, deterministic noise and text in the
// DejaVu font through FreeType (a fixed file, not a font lookup, so every machine draws the
// same letters).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

// Deterministic hash noise: the same arguments give the same value on every run and machine.
double hashNoise(int x, int y, uint32_t seed);  // 0..1, one value per lattice point
double valueNoise(double x, double y, uint32_t seed);  // smooth, 0..1
double fractalNoise(double x, double y, uint32_t seed, int octaves);  // smooth, about 0..1

// Noise that repeats across x every 1.0: x in 0..1 wraps round seamlessly, as a picture
// wrapped round a prism needs. period is the number of lattice cells across one wrap.
double periodicNoise(double x, double y, uint32_t seed, int period, int octaves);

void setRgb(cairo_t* cr, uint32_t rgb, double alpha = 1.0);
uint32_t mixRgb(uint32_t a, uint32_t b, double t);  // t = 0 gives a, 1 gives b

// The two faces the pictures use. Loaded once per run; both stay alive until releaseFonts.
struct Fonts {
    cairo_font_face_t* bold = nullptr;
    cairo_font_face_t* condensedBold = nullptr;
    void* library = nullptr;  // the FreeType library the faces were opened with
};
bool loadFonts(Fonts& fonts, std::string& error);
void releaseFonts(Fonts& fonts);

// Text with a dark outline drawn under a filled face, the look of every label in the game.
// (x, y) is the left end of the baseline.
void outlinedText(cairo_t* cr, cairo_font_face_t* face, double size, double x, double y,
                  const char* text, uint32_t fill, uint32_t outline, double outlineWidth);

// Width of the text's ink box at this size, for centring.
double textWidth(cairo_t* cr, cairo_font_face_t* face, double size, const char* text);
