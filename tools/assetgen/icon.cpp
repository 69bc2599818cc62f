// The program's icon for the desktop's menus: a kart in the game's livery (orange body, white
// stripe, yellow nose, silver rims with a yellow band and a red hub) on a road over the title's
// sea and sky, inside a rounded square. One drawing serves every size; below 32 pixels the fine
// lines (stripes, spokes, kerbs, sun) are left out because they only turn into mud.
#include "icon.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "paint.h"

namespace {

constexpr double kTau = 6.283185307179586;

// Adds a closed path and leaves it current, so the caller decides whether to clip to it or stroke
// it. Cairo's y axis points down here and angles grow clockwise on screen: the arc from -kTau / 4
// to 0 is the top right corner. cairo_arc joins each arc to the one before with a straight line,
// which gives the sides.
void roundedSquare(cairo_t* cr, double x, double y, double side, double radius) {
    // Without a new sub-path, a current point left by earlier drawing would be joined to the first
    // arc by a stray line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + side - radius, y + radius, radius, -kTau / 4, 0);
    cairo_arc(cr, x + side - radius, y + side - radius, radius, 0, kTau / 4);
    cairo_arc(cr, x + radius, y + side - radius, radius, kTau / 4, kTau / 2);
    cairo_arc(cr, x + radius, y + radius, radius, kTau / 2, 3 * kTau / 4);
    cairo_close_path(cr);
}

// Paints back to front in unit coordinates, each layer covering the lower part of the one before.
// cairo_paint fills the whole clip, so the caller's clip is what gives the scenery its rounded
// outline.
void drawScenery(cairo_t* cr, bool detailed) {
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0.04, 0, 0.6);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.12, 0.30, 0.70);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.70, 0.86, 0.96);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    if (detailed) {
        cairo_pattern_t* sun = cairo_pattern_create_radial(0.78, 0.2, 0.02, 0.78, 0.2, 0.3);
        cairo_pattern_add_color_stop_rgba(sun, 0, 1, 1, 0.85, 1);
        cairo_pattern_add_color_stop_rgba(sun, 0.25, 1, 0.95, 0.6, 0.7);
        // The last stop has zero alpha, and a gradient continues its end colour outwards, so the
        // sky beyond radius 0.3 stays as it was.
        cairo_pattern_add_color_stop_rgba(sun, 1, 1, 0.9, 0.6, 0);
        cairo_set_source(cr, sun);
        cairo_paint(cr);
        cairo_pattern_destroy(sun);
    }
    cairo_pattern_t* sea = cairo_pattern_create_linear(0, 0.5, 0, 1);
    cairo_pattern_add_color_stop_rgb(sea, 0, 0.30, 0.62, 0.78);
    cairo_pattern_add_color_stop_rgb(sea, 1, 0.06, 0.22, 0.42);
    cairo_set_source(cr, sea);
    cairo_rectangle(cr, 0, 0.5, 1, 0.5);
    cairo_fill(cr);
    cairo_pattern_destroy(sea);
    // The island's sand and grass, then the road the kart stands on.
    cairo_move_to(cr, 0, 0.56);
    // The curve peaks near y 0.48, above the sea's top edge at 0.5, so sand hides the horizon in
    // the middle and water shows only towards the sides.
    cairo_curve_to(cr, 0.25, 0.46, 0.6, 0.46, 1, 0.55);
    cairo_line_to(cr, 1, 1);
    cairo_line_to(cr, 0, 1);
    cairo_close_path(cr);
    setRgb(cr, 0xe3cf98);
    cairo_fill(cr);
    cairo_move_to(cr, 0, 0.62);
    cairo_curve_to(cr, 0.3, 0.55, 0.6, 0.56, 1, 0.63);
    cairo_line_to(cr, 1, 1);
    cairo_line_to(cr, 0, 1);
    cairo_close_path(cr);
    setRgb(cr, 0x6e9e46);
    cairo_fill(cr);
    setRgb(cr, 0x5a5a60);
    cairo_rectangle(cr, 0, 0.74, 1, 0.26);
    cairo_fill(cr);
    if (detailed) {
        // Eight blocks of 0.125 span the full width, white first. They reach from y 0.725 to
        // 0.755, straddling the road's top edge at 0.74.
        for (int k = 0; k < 8; ++k) {
            setRgb(cr, k % 2 ? 0xd82020 : 0xf4f4f4);
            cairo_rectangle(cr, k * 0.125, 0.725, 0.125, 0.03);
            cairo_fill(cr);
        }
    }
}

// All sizes are fractions of r, so one drawing fits both wheels. Fills and strokes clear the path,
// so each circle starts afresh with no line from the last one.
void drawWheel(cairo_t* cr, double cx, double cy, double r, bool detailed) {
    setRgb(cr, 0x1a1a1a);
    cairo_arc(cr, cx, cy, r, 0, kTau);
    cairo_fill(cr);
    // The gradient's inner circle is shifted up and to the left of the hub, which puts the
    // highlight on that side of the rim.
    cairo_pattern_t* rim = cairo_pattern_create_radial(cx - 0.2 * r, cy - 0.2 * r, 0.05 * r, cx, cy, 0.6 * r);
    cairo_pattern_add_color_stop_rgb(rim, 0, 0.95, 0.95, 0.97);
    cairo_pattern_add_color_stop_rgb(rim, 1, 0.55, 0.57, 0.62);
    cairo_set_source(cr, rim);
    cairo_arc(cr, cx, cy, 0.6 * r, 0, kTau);
    cairo_fill(cr);
    cairo_pattern_destroy(rim);
    if (detailed) {
        setRgb(cr, 0xf0c020);
        // Centred on 0.55 r and 0.08 r wide, the band covers 0.51 r to 0.59 r and so stays just
        // inside the 0.6 r rim.
        cairo_set_line_width(cr, 0.08 * r);
        cairo_arc(cr, cx, cy, 0.55 * r, 0, kTau);
        cairo_stroke(cr);
        setRgb(cr, 0x30343a);
        for (int k = 0; k < 5; ++k) {
            const double a = k * kTau / 5 + 0.3;
            cairo_move_to(cr, cx + 0.15 * r * std::cos(a), cy + 0.15 * r * std::sin(a));
            cairo_line_to(cr, cx + 0.5 * r * std::cos(a), cy + 0.5 * r * std::sin(a));
            cairo_set_line_width(cr, 0.12 * r);
            cairo_stroke(cr);
        }
    }
    // Drawn last, because its radius of 0.18 r hides the spokes' inner ends, which start at 0.15
    // r.
    setRgb(cr, 0xd02020);
    cairo_arc(cr, cx, cy, 0.18 * r, 0, kTau);
    cairo_fill(cr);
}

// Side view, nose on the left as on the body's picture: a low tub with a wedge nose, the seat
// back at the rear and the driver's helmet above it.
void drawKart(cairo_t* cr, bool detailed) {
    // In units of the icon's side: 0.014 is about 0.45 pixels at size 32, and the thicker 0.03 is
    // about 0.48 at size 16, so small icons keep a visible outline.
    const double outline = detailed ? 0.014 : 0.03;
    // Filling, clipping and stroking each use up the current path, so the tub is a lambda that
    // lays the same path again for all three.
    auto tub = [cr]() {
        cairo_move_to(cr, 0.1, 0.66);
        cairo_line_to(cr, 0.14, 0.57);
        cairo_line_to(cr, 0.4, 0.53);
        cairo_line_to(cr, 0.84, 0.52);
        cairo_line_to(cr, 0.9, 0.58);
        cairo_line_to(cr, 0.88, 0.7);
        cairo_line_to(cr, 0.12, 0.71);
        cairo_close_path(cr);
    };
    // Helmet first, so the tub's top edge sits over the driver's shoulders.
    setRgb(cr, 0x14264a);
    // A larger dark disc under the white one leaves a ring of outline / 2, matching the part of
    // the tub's stroke that lies outside its edge.
    cairo_arc(cr, 0.6, 0.42, 0.1 + outline / 2, 0, kTau);
    cairo_fill(cr);
    setRgb(cr, 0xf8f8f8);
    cairo_arc(cr, 0.6, 0.42, 0.1, 0, kTau);
    cairo_fill(cr);
    setRgb(cr, 0x2050c0);
    cairo_move_to(cr, 0.5, 0.4);
    cairo_line_to(cr, 0.6, 0.4);
    cairo_line_to(cr, 0.6, 0.46);
    cairo_line_to(cr, 0.52, 0.46);
    cairo_close_path(cr);
    cairo_fill(cr);
    // Seat back.
    setRgb(cr, 0x2a2a30);
    // Reaches down to y 0.56, below the tub's top edge at about 0.52, so the tub painted next
    // covers its foot and leaves no gap.
    cairo_rectangle(cr, 0.7, 0.36, 0.09, 0.2);
    cairo_fill(cr);

    tub();
    cairo_pattern_t* body = cairo_pattern_create_linear(0, 0.52, 0, 0.71);
    cairo_pattern_add_color_stop_rgb(body, 0.0, 1.0, 0.55, 0.25);
    cairo_pattern_add_color_stop_rgb(body, 0.55, 0.90, 0.20, 0.12);
    cairo_pattern_add_color_stop_rgb(body, 1.0, 0.55, 0.08, 0.06);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    // Stripe, pin line and yellow nose, clipped to the tub.
    cairo_save(cr);
    tub();
    cairo_clip(cr);
    if (detailed) {
        setRgb(cr, 0xf4f4f4);
        cairo_rectangle(cr, 0, 0.6, 1, 0.04);
        cairo_fill(cr);
        setRgb(cr, 0x2050c0);
        cairo_rectangle(cr, 0, 0.645, 1, 0.012);
        cairo_fill(cr);
    }
    setRgb(cr, 0xffd020);
    // Runs the full height of the icon; the clip keeps only the part of the tub left of x 0.2.
    cairo_rectangle(cr, 0, 0, 0.2, 1);
    cairo_fill(cr);
    // Brings back the rounded square's clip, which the tub's clip had narrowed. The outline must
    // come after this, or its outer half would be cut away.
    cairo_restore(cr);
    tub();
    setRgb(cr, 0x14264a);
    cairo_set_line_width(cr, outline);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);

    drawWheel(cr, 0.27, 0.74, 0.12, detailed);
    drawWheel(cr, 0.75, 0.73, 0.14, detailed);
}

bool writePng(cairo_surface_t* surface, const std::filesystem::path& path) {
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    if (status == CAIRO_STATUS_SUCCESS) return true;
    std::fprintf(stderr, "plonko_assetgen: %s: %s\n", path.c_str(), cairo_status_to_string(status));
    return false;
}

}  // namespace

// Draws the icon at the origin of cr with a side of the given pixels. Everything below works in a
// unit square, and the save and restore pair gives the caller back its own scale and clip.
void drawIcon(cairo_t* cr, double pixels) {
    const bool detailed = pixels >= 32;
    cairo_save(cr);
    cairo_scale(cr, pixels, pixels);
    // A small margin round the square, as desktop icon themes leave, and a dark rim so the
    // icon stands out on light and dark panels alike.
    const double margin = pixels >= 32 ? 0.04 : 0.0;
    const double side = 1 - 2 * margin, radius = 0.18;
    roundedSquare(cr, margin, margin, side, radius);
    cairo_clip(cr);
    drawScenery(cr, detailed);
    drawKart(cr, detailed);
    // The rim is stroked along the clip's own edge, so with the clip still set only its inner half
    // would show.
    cairo_reset_clip(cr);
    roundedSquare(cr, margin, margin, side, radius);
    setRgb(cr, 0x14264a);
    // Line widths are scaled too: 0.02 is 5.12 pixels at size 256, while 1 / pixels comes to
    // exactly one pixel at the small sizes.
    cairo_set_line_width(cr, pixels >= 32 ? 0.02 : 1.0 / pixels);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Writes one PNG per entry of kIconSizes, then the SVG, and stops at the first failure with a
// message on stderr. Files written before that stay in place.
bool writeIcons(const std::string& dir) {
    const std::filesystem::path root = std::filesystem::path(dir) / "hicolor";
    auto makeFolder = [](const std::filesystem::path& folder) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // The error code decides, not the return value, since create_directories also returns
        // false when the folder already exists.
        if (!error) return true;
        std::fprintf(stderr, "plonko_assetgen: %s: %s\n", folder.c_str(), error.message().c_str());
        return false;
    };

    for (int pixels : kIconSizes) {
        const std::string size = std::to_string(pixels) + "x" + std::to_string(pixels);
        const std::filesystem::path folder = root / size / "apps";
        if (!makeFolder(folder)) return false;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels);
        cairo_t* cr = cairo_create(surface);
        drawIcon(cr, pixels);
        cairo_destroy(cr);
        // The result is kept so that the surface is released before an early return.
        const bool ok = writePng(surface, folder / "plonko.png");
        cairo_surface_destroy(surface);
        if (!ok) return false;
    }

    const std::filesystem::path folder = root / "scalable" / "apps";
    if (!makeFolder(folder)) return false;
    const std::filesystem::path svg = folder / "plonko.svg";
    cairo_surface_t* surface = cairo_svg_surface_create(svg.c_str(), 256, 256);
    cairo_t* cr = cairo_create(surface);
    drawIcon(cr, 256);
    cairo_destroy(cr);
    // Finishing writes out the rest of the SVG, so the status is read after it to catch write
    // errors, and before the surface is destroyed.
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "plonko_assetgen: %s: %s\n", svg.c_str(), cairo_status_to_string(status));
        return false;
    }
    return true;
}
