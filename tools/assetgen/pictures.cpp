// Sky, cart body, tyre, item and title pictures.
#include "pictures.h"

#include <cmath>

namespace {

constexpr double kTau = 6.283185307179586;

uint32_t* rowOf(cairo_surface_t* s, int y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + static_cast<size_t>(y) * cairo_image_surface_get_stride(s));
}

double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace

// The prism is 280 units tall round the eye: its top ring 160 above, its bottom ring 120 below,
// so the eye's level, the horizon, falls at v = 160 / 280. The lid and the floor sample only
// the top and bottom rows, which are kept one flat colour each.
Picture makeSky() {
    const int w = 1024, h = 512;
    const double horizon = 160.0 / 280.0;
    cairo_surface_t* s = newSurface(w, h);
    cairo_surface_flush(s);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = rowOf(s, y);
        const double v = (y + 0.5) / h;
        for (int x = 0; x < w; ++x) {
            const double u = (x + 0.5) / w;
            uint32_t c;
            if (v < horizon) {
                const double up = (horizon - v) / horizon;  // 0 at the horizon, 1 at the top
                c = mixRgb(0xcfe6f5, 0x3a78c8, std::pow(up, 0.6));
                // Clouds: periodic noise, flattened towards the horizon.
                const double n = periodicNoise(u, v * 3.0, 7u, 12, 5);
                const double cloud = clamp01((n - 0.55) * 4.0) * clamp01(up * 4.0) * clamp01((1 - up) * 2.5);
                c = mixRgb(c, 0xffffff, cloud * 0.85);
                if (y == 0) c = 0x3a78c8;
            } else {
                const double down = (v - horizon) / (1 - horizon);  // 0 at the horizon, 1 at the bottom
                c = mixRgb(0x6aa8c8, 0x123a66, std::pow(down, 0.5));
                const double glint = periodicNoise(u, v * 40.0, 13u, 160, 2);
                if (down < 0.5 && glint > 0.72) c = mixRgb(c, 0xe0f0ff, (glint - 0.72) * 2.0 * (1 - down * 2));
                if (y == h - 1) c = 0x123a66;
            }
            row[x] = 0xff000000u | c;
        }
    }
    cairo_surface_mark_dirty(s);

    // Distant islands and a far-off city on the horizon line, spread round the whole wrap so
    // every direction shows land; each wraps across the seam by being drawn twice.
    cairo_t* cr = cairo_create(s);
    const double hy = horizon * h;
    struct Island {
        double centre, width, height;
        bool city;
    };
    const Island islands[] = {{0.09, 0.12, 22, false}, {0.24, 0.07, 12, false}, {0.40, 0.15, 30, false},
                              {0.58, 0.10, 14, true},  {0.74, 0.06, 10, false}, {0.88, 0.11, 18, false}};
    for (const Island& is : islands) {
        for (double shift : {-1.0, 0.0, 1.0}) {
            const double cx = (is.centre + shift) * w, half = is.width * w / 2;
            if (is.city) {
                for (int k = 0; k < 14; ++k) {
                    const double bx = cx - half + k * (2 * half / 14);
                    const double bh = is.height * (0.4 + 0.6 * hashNoise(k, 3, 17u));
                    setRgb(cr, mixRgb(0x4a6680, 0x5a7890, hashNoise(k, 5, 19u)));
                    cairo_rectangle(cr, bx, hy - bh, 2 * half / 14 - 2, bh + 1);
                    cairo_fill(cr);
                    setRgb(cr, 0xffe8a0, 0.8);
                    for (int l = 0; l < 3; ++l) {
                        cairo_rectangle(cr, bx + 3, hy - bh + 4 + l * 7, 3, 2);
                        cairo_fill(cr);
                    }
                }
                continue;
            }
            cairo_move_to(cr, cx - half, hy + 1);
            cairo_curve_to(cr, cx - half * 0.5, hy - is.height * 0.9, cx - half * 0.2, hy - is.height, cx, hy - is.height);
            cairo_curve_to(cr, cx + half * 0.3, hy - is.height, cx + half * 0.6, hy - is.height * 0.5, cx + half, hy + 1);
            cairo_close_path(cr);
            setRgb(cr, 0x5b8a6a);
            cairo_fill_preserve(cr);
            setRgb(cr, 0x3e6e50, 0.5);
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
            // A pale beach at the waterline.
            setRgb(cr, 0xe8dcb0);
            cairo_rectangle(cr, cx - half * 0.9, hy - 1.5, half * 1.8, 2.5);
            cairo_fill(cr);
        }
    }
    cairo_destroy(cr);
    Picture p = pictureFromSurface(s);
    cairo_surface_destroy(s);
    return p;
}

// u runs from the nose (0) to the tail (1), v from the top of the body (y 9) down to its
// floor (y -1): the picture is the kart seen from the side, nose on the left.
Picture makeCartBody() {
    const int w = 256, h = 256;
    cairo_surface_t* s = newSurface(w, h);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, w, h);
    auto vOf = [](double y) { return (9.0 - y) / 10.0; };
    auto uOf = [](double z) { return (z + 14.0) / 28.0; };

    // Body colour everywhere, with a lighter top and darker floor.
    cairo_pattern_t* body = cairo_pattern_create_linear(0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgb(body, 0.0, 1.0, 0.55, 0.25);
    cairo_pattern_add_color_stop_rgb(body, 0.55, 0.90, 0.20, 0.12);
    cairo_pattern_add_color_stop_rgb(body, 1.0, 0.55, 0.08, 0.06);
    cairo_set_source(cr, body);
    cairo_paint(cr);
    cairo_pattern_destroy(body);
    // Chassis rail along the floor.
    setRgb(cr, 0x202024);
    cairo_rectangle(cr, 0, vOf(0.0), 1, 1);
    cairo_fill(cr);
    // A white stripe along the tub and nose, with a blue pin line.
    setRgb(cr, 0xf4f4f4);
    cairo_rectangle(cr, 0, vOf(2.3), 1, vOf(1.3) - vOf(2.3));
    cairo_fill(cr);
    setRgb(cr, 0x2050c0);
    cairo_rectangle(cr, 0, vOf(1.35), 1, 0.02);
    cairo_fill(cr);
    // The nose tip in yellow.
    setRgb(cr, 0xffd020);
    cairo_rectangle(cr, 0, 0, uOf(-11.0), 1);
    cairo_fill(cr);
    setRgb(cr, 0x202024);
    cairo_rectangle(cr, 0, vOf(0.0), uOf(-11.0), 1);
    cairo_fill(cr);
    // The seat back at the rear (y 3..8, z 7..10): dark padding with a head rest.
    setRgb(cr, 0x2a2a30);
    cairo_rectangle(cr, uOf(7.0), vOf(8.0), uOf(10.0) - uOf(7.0), vOf(3.0) - vOf(8.0));
    cairo_fill(cr);
    setRgb(cr, 0x484850);
    cairo_rectangle(cr, uOf(7.6), vOf(7.6), uOf(9.4) - uOf(7.6), vOf(6.2) - vOf(7.6));
    cairo_fill(cr);
    // A number roundel on the side pods.
    setRgb(cr, 0xffffff);
    cairo_arc(cr, uOf(2.0), vOf(0.9), 0.06, 0, kTau);
    cairo_fill(cr);
    setRgb(cr, 0x101010);
    cairo_set_line_width(cr, 0.012);
    cairo_arc(cr, uOf(2.0), vOf(0.9), 0.06, 0, kTau);
    cairo_stroke(cr);
    // The fin and the upper block carry a checker flash.
    for (int k = 0; k < 6; ++k) {
        for (int l = 0; l < 3; ++l) {
            setRgb(cr, (k + l) % 2 ? 0x101010 : 0xf8f8f8);
            cairo_rectangle(cr, uOf(-7.0) + k * 0.03, vOf(6.5) + l * 0.03, 0.03, 0.03);
            cairo_fill(cr);
        }
    }
    // Exhaust grille at the tail.
    setRgb(cr, 0x303034);
    for (int k = 0; k < 4; ++k) {
        cairo_rectangle(cr, uOf(11.0) + k * 0.02, vOf(1.0), 0.01, vOf(-1.0) - vOf(1.0));
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    Picture p = pictureFromSurface(s);
    cairo_surface_destroy(s);
    return p;
}

// The tyre's coordinates are a side projection too: the wheel's disc fills the picture, its
// centre at about (0.5, 0.49). The tread faces see only the ring near the rim.
Picture makeTyre() {
    const int w = 128, h = 128;
    cairo_surface_t* s = newSurface(w, h);
    cairo_t* cr = cairo_create(s);
    setRgb(cr, 0x1a1a1a);
    cairo_paint(cr);
    const double cx = 0.5 * w, cy = 0.49 * h;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, 0.5 * w, 0.54 * h);  // the disc in unit radius
    // Rubber with tread blocks round the rim.
    setRgb(cr, 0x242424);
    cairo_arc(cr, 0, 0, 1.0, 0, kTau);
    cairo_fill(cr);
    for (int k = 0; k < 24; ++k) {
        const double a = k * kTau / 24;
        setRgb(cr, 0x0c0c0c);
        cairo_move_to(cr, 0.78 * std::cos(a), 0.78 * std::sin(a));
        cairo_line_to(cr, 1.0 * std::cos(a + 0.08), 1.0 * std::sin(a + 0.08));
        cairo_line_to(cr, 1.0 * std::cos(a + 0.16), 1.0 * std::sin(a + 0.16));
        cairo_line_to(cr, 0.78 * std::cos(a + 0.08), 0.78 * std::sin(a + 0.08));
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // The rim: silver with a yellow band, five spokes and a hub, so the spin shows.
    cairo_pattern_t* rim = cairo_pattern_create_radial(-0.1, -0.1, 0.05, 0, 0, 0.6);
    cairo_pattern_add_color_stop_rgb(rim, 0, 0.95, 0.95, 0.97);
    cairo_pattern_add_color_stop_rgb(rim, 1, 0.55, 0.57, 0.62);
    cairo_set_source(cr, rim);
    cairo_arc(cr, 0, 0, 0.6, 0, kTau);
    cairo_fill(cr);
    cairo_pattern_destroy(rim);
    setRgb(cr, 0xf0c020);
    cairo_set_line_width(cr, 0.06);
    cairo_arc(cr, 0, 0, 0.55, 0, kTau);
    cairo_stroke(cr);
    setRgb(cr, 0x30343a);
    for (int k = 0; k < 5; ++k) {
        const double a = k * kTau / 5;
        cairo_save(cr);
        cairo_rotate(cr, a);
        cairo_rectangle(cr, 0.1, -0.06, 0.42, 0.12);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    setRgb(cr, 0xd02020);
    cairo_arc(cr, 0, 0, 0.14, 0, kTau);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_destroy(cr);
    Picture p = pictureFromSurface(s);
    cairo_surface_destroy(s);
    return p;
}

void drawItemTop(cairo_t* cr) {
    // The rim outline of the slab, then the raised plate with a warning face.
    cairo_move_to(cr, -5, -6);
    cairo_line_to(cr, 5, -6);
    cairo_line_to(cr, 4, 0);
    cairo_line_to(cr, 5, 6);
    cairo_line_to(cr, -5, 6);
    cairo_line_to(cr, -4, 0);
    cairo_close_path(cr);
    cairo_pattern_t* rim = cairo_pattern_create_linear(-5, -6, 5, 6);
    cairo_pattern_add_color_stop_rgb(rim, 0, 1.0, 0.62, 0.10);
    cairo_pattern_add_color_stop_rgb(rim, 1, 0.85, 0.30, 0.05);
    cairo_set_source(cr, rim);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(rim);
    setRgb(cr, 0x3a1a05);
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
    setRgb(cr, 0xffe040);
    cairo_rectangle(cr, -2.5, -3, 5, 6);
    cairo_fill(cr);
    // Black hazard chevrons on the plate.
    setRgb(cr, 0x141414);
    for (int k = -2; k <= 2; ++k) {
        cairo_move_to(cr, -2.5, k * 1.4 - 0.35);
        cairo_line_to(cr, 0, k * 1.4 + 0.35);
        cairo_line_to(cr, 2.5, k * 1.4 - 0.35);
        cairo_line_to(cr, 2.5, k * 1.4 + 0.15);
        cairo_line_to(cr, 0, k * 1.4 + 0.85);
        cairo_line_to(cr, -2.5, k * 1.4 + 0.15);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    setRgb(cr, 0x3a1a05);
    cairo_set_line_width(cr, 0.35);
    cairo_rectangle(cr, -2.5, -3, 5, 6);
    cairo_stroke(cr);
}

// The item model maps its upper side by u = (5 - x) / 20, v = (z + 6) / 12 and its lower side
// by u = 0.5 + (x + 5) / 20 with the same v.
Picture makeItemPicture() {
    const int w = 256, h = 256;
    cairo_surface_t* s = newSurface(w, h);
    cairo_t* cr = cairo_create(s);
    setRgb(cr, 0xd86010);
    cairo_paint(cr);
    cairo_save(cr);
    cairo_scale(cr, w / 20.0, h / 12.0);
    cairo_translate(cr, 5, 6);
    cairo_scale(cr, -1, 1);  // u grows as x falls on the upper side
    drawItemTop(cr);
    cairo_restore(cr);
    // Lower side: dark underside with a glowing ring.
    cairo_save(cr);
    cairo_scale(cr, w / 20.0, h / 12.0);
    cairo_translate(cr, 15, 6);
    setRgb(cr, 0x3a2418);
    cairo_rectangle(cr, -5, -6, 10, 12);
    cairo_fill(cr);
    setRgb(cr, 0xff4020);
    cairo_set_line_width(cr, 0.6);
    cairo_arc(cr, 0, 0, 2.2, 0, kTau);
    cairo_stroke(cr);
    setRgb(cr, 0xffc040);
    cairo_arc(cr, 0, 0, 0.8, 0, kTau);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_destroy(cr);
    Picture p = pictureFromSurface(s);
    cairo_surface_destroy(s);
    return p;
}

// Title art: a sunny sky over the sea, an island road sweeping in, the name large in the upper
// half. The top right stays plain for the version text and the band round y 380 stays calm
// for "PUSH SPACE KEY".
Picture makeTitle(const Fonts& fonts) {
    const int w = 640, h = 480;
    cairo_surface_t* s = newSurface(w, h);
    cairo_t* cr = cairo_create(s);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 300);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.12, 0.30, 0.70);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.70, 0.86, 0.96);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    // The sun and its glow.
    cairo_pattern_t* sun = cairo_pattern_create_radial(520, 120, 10, 520, 120, 160);
    cairo_pattern_add_color_stop_rgba(sun, 0, 1, 1, 0.85, 1);
    cairo_pattern_add_color_stop_rgba(sun, 0.2, 1, 0.95, 0.6, 0.7);
    cairo_pattern_add_color_stop_rgba(sun, 1, 1, 0.9, 0.6, 0);
    cairo_set_source(cr, sun);
    cairo_paint(cr);
    cairo_pattern_destroy(sun);
    // Sea below the horizon.
    cairo_pattern_t* sea = cairo_pattern_create_linear(0, 290, 0, 480);
    cairo_pattern_add_color_stop_rgb(sea, 0, 0.30, 0.62, 0.78);
    cairo_pattern_add_color_stop_rgb(sea, 1, 0.06, 0.22, 0.42);
    cairo_set_source(cr, sea);
    cairo_rectangle(cr, 0, 290, w, h - 290);
    cairo_fill(cr);
    cairo_pattern_destroy(sea);
    for (int k = 0; k < 40; ++k) {
        const double x = hashNoise(k, 1, 201u) * w, y = 300 + hashNoise(k, 2, 203u) * 170;
        setRgb(cr, 0xe0f4ff, 0.5);
        cairo_rectangle(cr, x, y, 10 + (y - 290) * 0.15, 1.5);
        cairo_fill(cr);
    }
    // The island: a sandy hill with a road sweeping up it.
    cairo_move_to(cr, -10, 330);
    cairo_curve_to(cr, 120, 250, 300, 240, 470, 300);
    cairo_curve_to(cr, 540, 320, 600, 330, 660, 340);
    cairo_line_to(cr, 660, 480);
    cairo_line_to(cr, -10, 480);
    cairo_close_path(cr);
    setRgb(cr, 0xe3cf98);
    cairo_fill(cr);
    cairo_move_to(cr, -10, 360);
    cairo_curve_to(cr, 150, 300, 330, 300, 660, 400);
    cairo_line_to(cr, 660, 480);
    cairo_line_to(cr, -10, 480);
    cairo_close_path(cr);
    setRgb(cr, 0x6e9e46);
    cairo_fill(cr);
    cairo_move_to(cr, 200, 480);
    cairo_curve_to(cr, 260, 400, 380, 360, 660, 350);
    cairo_line_to(cr, 660, 385);
    cairo_curve_to(cr, 420, 400, 330, 430, 330, 480);
    cairo_close_path(cr);
    setRgb(cr, 0x5a5a60);
    cairo_fill(cr);
    // Kerbs along the road's lower edge.
    for (int k = 0; k < 16; ++k) {
        const double t = k / 16.0;
        const double x = 330 + (660 - 330) * t, y = 480 - (480 - 385) * std::sqrt(t);
        setRgb(cr, k % 2 ? 0xd82020 : 0xf4f4f4);
        cairo_rectangle(cr, x, y - 4, 22, 5);
        cairo_fill(cr);
    }
    // A dark band behind "PUSH SPACE KEY" so it reads over the scene.
    cairo_pattern_t* band = cairo_pattern_create_linear(0, 345, 0, 415);
    cairo_pattern_add_color_stop_rgba(band, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(band, 0.3, 0, 0, 0.1, 0.45);
    cairo_pattern_add_color_stop_rgba(band, 0.7, 0, 0, 0.1, 0.45);
    cairo_pattern_add_color_stop_rgba(band, 1, 0, 0, 0, 0);
    cairo_set_source(cr, band);
    cairo_rectangle(cr, 0, 345, w, 70);
    cairo_fill(cr);
    cairo_pattern_destroy(band);
    // The name: a deep shadow, a thick dark outline, then a warm gradient face.
    const char* name = "plonko";
    const double size = 150;
    const double width = textWidth(cr, fonts.bold, size, name);
    const double x = (w - width) / 2 - 6, y = 220;
    outlinedText(cr, fonts.bold, size, x + 8, y + 8, name, 0x0a1a38, 0x0a1a38, 14);
    cairo_set_font_face(cr, fonts.bold);
    cairo_set_font_size(cr, size);
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, name);
    setRgb(cr, 0x14264a);
    cairo_set_line_width(cr, 12);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* face = cairo_pattern_create_linear(0, y - 110, 0, y + 10);
    cairo_pattern_add_color_stop_rgb(face, 0, 1.0, 0.95, 0.45);
    cairo_pattern_add_color_stop_rgb(face, 0.55, 1.0, 0.60, 0.10);
    cairo_pattern_add_color_stop_rgb(face, 1, 0.90, 0.25, 0.10);
    cairo_set_source(cr, face);
    cairo_fill(cr);
    cairo_pattern_destroy(face);
    // A tagline under the name.
    const char* tag = "KART RACING ON THE ISLANDS";
    const double tagWidth = textWidth(cr, fonts.condensedBold, 22, tag);
    outlinedText(cr, fonts.condensedBold, 22, (w - tagWidth) / 2, 262, tag, 0xffffff, 0x14264a, 4);
    cairo_destroy(cr);
    Picture p = pictureFromSurface(s);
    cairo_surface_destroy(s);
    return p;
}
