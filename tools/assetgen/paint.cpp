// Colours, noise and outlined text.
#include "paint.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

// Builds repeatable noise from hashed lattice positions, mixes packed 0xRRGGBB colours and draws
// text as filled outlines. The hash here is the base: valueNoise blends it between four lattice
// points, fractalNoise sums octaves of that, and periodicNoise does its own blending over wrapped
// columns. The noise keeps no state, so results don't depend on the order of calls. Text needs
// faces from loadFonts, which stay usable until releaseFonts.
double hashNoise(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xffffffu) / 16777215.0;
}

double valueNoise(double x, double y, uint32_t seed) {
    // Floor, not truncation, keeps the fraction in 0..1 for negative input: -0.3 lies in cell -1
    // at 0.7.
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    double tx = x - fx, ty = y - fy;
    // Smoothstep flattens the slope at the lattice points so that cells meet without a crease;
    // 0.25 becomes 0.15625.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double a = hashNoise(ix, iy, seed), b = hashNoise(ix + 1, iy, seed);
    const double c = hashNoise(ix, iy + 1, seed), d = hashNoise(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double fractalNoise(double x, double y, uint32_t seed, int octaves) {
    double sum = 0, weight = 0, amplitude = 1, frequency = 1;
    for (int i = 0; i < octaves; ++i) {
        // Each octave has its own seed; otherwise all of them would share the same value at the
        // origin.
        sum += valueNoise(x * frequency, y * frequency, seed + static_cast<uint32_t>(i) * 101u) * amplitude;
        weight += amplitude;
        amplitude *= 0.5;
        frequency *= 2;
    }
    // Dividing by the summed amplitudes, 1.75 for three octaves, brings the result back to 0..1.
    // With no octaves this would be 0 / 0, so octaves must be at least 1.
    return sum / weight;
}

double periodicNoise(double x, double y, uint32_t seed, int period, int octaves) {
    double sum = 0, weight = 0, amplitude = 1;
    int p = period;
    double fx = x * period, fy = y * period;
    for (int i = 0; i < octaves; ++i) {
        const double lx = std::floor(fx), ly = std::floor(fy);
        double tx = fx - lx, ty = fy - ly;
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        const int ix = static_cast<int>(lx), iy = static_cast<int>(ly);
        auto at = [&](int cx, int cy) {
            // % keeps the sign of cx, hence the second step: with p = 12, column -1 becomes 11 and
            // column 12 becomes 0. Only x wraps; y runs on freely.
            return hashNoise(((cx % p) + p) % p, cy, seed + static_cast<uint32_t>(i) * 131u);
        };
        const double a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
        const double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
        sum += (top + (bottom - top) * ty) * amplitude;
        weight += amplitude;
        amplitude *= 0.5;
        // The wrap length doubles along with the frequency, so each octave still fits a whole
        // number of cells into one turn: 12, 24, 48. Without this the finer octaves would show a
        // seam.
        p *= 2;
        fx *= 2;
        fy *= 2;
    }
    return sum / weight;
}

void setRgb(cairo_t* cr, uint32_t rgb, double alpha) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha);
}

uint32_t mixRgb(uint32_t a, uint32_t b, double t) {
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Channels are mixed apart and rounded, so 0x10 and 0x20 at 0.5 give 0x18. The top byte
        // stays 0; callers that need alpha add it.
        const double ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

namespace {

// FreeType's library and faces must outlive the cairo faces made from them; cairo calls this
// when it lets go of a face.
void releaseFtFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

cairo_font_face_t* loadFace(FT_Library library, const char* path, std::string& error) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, path, 0, &face) != 0) {
        error = std::string(path) + ": cannot be read as a font (the DejaVu faces come with fonts-dejavu-core and fonts-dejavu-extra)";
        return nullptr;
    }
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    // Cairo tells user data apart by the key's address, so the key is static. Attaching the
    // FreeType face ties its life to the cairo face.
    static const cairo_user_data_key_t key{};
    cairo_font_face_set_user_data(cairoFace, &key, face, releaseFtFace);
    return cairoFace;
}

}  // namespace

bool loadFonts(Fonts& fonts, std::string& error) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        error = "FreeType could not be initialised";
        return false;
    }
    // Stored before the faces are opened, so that releaseFonts can close the library if either
    // fails.
    fonts.library = library;
    fonts.bold = loadFace(library, PLONKO_FONT_BOLD, error);
    // Skipped when the first face failed, which keeps that face's message in error.
    fonts.condensedBold = fonts.bold ? loadFace(library, PLONKO_FONT_CONDENSED_BOLD, error) : nullptr;
    if (!fonts.bold || !fonts.condensedBold) {
        releaseFonts(fonts);
        return false;
    }
    return true;
}

// Copes with a partly loaded set, as loadFonts relies on. Contexts still using these faces must be
// destroyed first, or their FreeType faces would outlive the library.
void releaseFonts(Fonts& fonts) {
    if (fonts.condensedBold) cairo_font_face_destroy(fonts.condensedBold);
    if (fonts.bold) cairo_font_face_destroy(fonts.bold);
    fonts.condensedBold = fonts.bold = nullptr;
    // Cairo keeps faces in its caches after the last reference goes; emptying them runs the
    // FT_Done_Face callbacks now, before the library they belong to is closed.
    cairo_debug_reset_static_data();
    if (fonts.library) FT_Done_FreeType(static_cast<FT_Library>(fonts.library));
    fonts.library = nullptr;
}

namespace {
void selectFace(cairo_t* cr, cairo_font_face_t* face, double size) {
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, size);
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted outlines: the letters keep their shapes at every size and scale.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    // Leaves glyph advances unrounded, so text widths scale evenly with size.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}
}  // namespace

void outlinedText(cairo_t* cr, cairo_font_face_t* face, double size, double x, double y,
                  const char* text, uint32_t fill, uint32_t outline, double outlineWidth) {
    selectFace(cr, face, size);
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text);
    if (outlineWidth > 0) {
        setRgb(cr, outline);
        cairo_set_line_width(cr, outlineWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // The stroke is centred on the letter's edge and the fill then covers its inner half: a
        // width of 4 shows about 2 outside. Preserving the path lets the fill reuse it.
        cairo_stroke_preserve(cr);
    }
    setRgb(cr, fill);
    cairo_fill(cr);
}

// Measures with the same font settings outlinedText draws with, and leaves them set on cr. The
// outline's width isn't included.
double textWidth(cairo_t* cr, cairo_font_face_t* face, double size, const char* text) {
    selectFace(cr, face, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    return extents.width;
}
