// Course pictures: scenery painted texel by texel from noise, the track stroked over it with
// cairo in world units (rough band, kerbs, surface), then the start line and the grid marks.
#include "course_picture.h"

#include <algorithm>
#include <cmath>

#include "course_files.h"
#include "course_hairpin.h"
#include "course_roads.h"
#include "paint.h"

namespace {

constexpr int kSize = 1024;
// The ground mesh spans -60..58: 118 units over the whole picture.
constexpr double kTexelsPerUnit = kSize / 118.0;

double worldOf(int texel) { return -60.0 + (texel + 0.5) / kTexelsPerUnit; }

uint32_t* surfaceRow(cairo_surface_t* s, int y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + static_cast<size_t>(y) * cairo_image_surface_get_stride(s));
}

// Paints an opaque surface texel by texel from a colour function of world (x, z).
template <typename F>
cairo_surface_t* paintTexels(F colourAt) {
    cairo_surface_t* s = newSurface(kSize, kSize);
    cairo_surface_flush(s);
    for (int y = 0; y < kSize; ++y) {
        uint32_t* row = surfaceRow(s, y);
        for (int x = 0; x < kSize; ++x) row[x] = 0xff000000u | colourAt(worldOf(x), worldOf(y));
    }
    cairo_surface_mark_dirty(s);
    return s;
}

uint32_t islandGround(const CourseShape& shape, double x, double z) {
    const double n = fractalNoise(x / 9.0, z / 9.0, 11u, 4);
    const double grain = hashNoise(static_cast<int>(std::floor(x * 8)), static_cast<int>(std::floor(z * 8)), 5u);
    const double shore = std::min(x, z);
    if (isSea(shape, x, z)) {
        // Shallow turquoise at the beach, deep blue further out, with wave streaks.
        const double depth = std::clamp((-47.5 - shore) / 10.0, 0.0, 1.0);
        uint32_t c = mixRgb(0x3fc8c8, 0x1a5e9e, depth);
        const double wave = std::sin((x + z) * 1.7 + 6 * fractalNoise(x / 6, z / 6, 3u, 2));
        if (wave > 0.93) c = mixRgb(c, 0xe8f6ff, 0.5);
        if (shore > -48.4) c = mixRgb(c, 0xf4f8f0, 0.7);  // foam on the beach
        return c;
    }
    uint32_t sand = mixRgb(0xe6d3a0, 0xd4b97c, n);
    sand = mixRgb(sand, 0xf0e2b8, grain * 0.35);
    // Grass takes over the dunes away from the beach.
    const double grass = std::clamp((fractalNoise(x / 16.0, z / 16.0, 23u, 3) - 0.52) * 6.0, 0.0, 1.0) *
                         std::clamp((shore + 40.0) / 8.0, 0.0, 1.0);
    return mixRgb(sand, mixRgb(0x6f9e45, 0x4f7f33, grain), grass);
}

uint32_t futureGround(double x, double z) {
    // Dark metal plates, 4 units square, each a slightly different shade, with lit seams.
    const int px = static_cast<int>(std::floor(x / 4.0)), pz = static_cast<int>(std::floor(z / 4.0));
    const double shade = hashNoise(px, pz, 41u);
    uint32_t c = mixRgb(0x1e2636, 0x2c3850, shade);
    const double fx = x / 4.0 - px, fz = z / 4.0 - pz;
    const double seam = std::min(std::min(fx, 1 - fx), std::min(fz, 1 - fz));
    if (seam < 0.03) c = mixRgb(c, 0x5fd8ff, 0.55);
    else if (seam < 0.06) c = mixRgb(c, 0x3a90c0, 0.3);
    if (hashNoise(px, pz, 43u) > 0.86 && std::hypot(fx - 0.5, fz - 0.5) < 0.12) c = 0xffe27a;  // a lamp
    return mixRgb(c, 0x10141c, hashNoise(static_cast<int>(x * 8), static_cast<int>(z * 8), 47u) * 0.2);
}

uint32_t zuzivuGround(double x, double z) {
    // Red earth with darker rock and dry scrub.
    const double n = fractalNoise(x / 10.0, z / 10.0, 61u, 4);
    const double grain = hashNoise(static_cast<int>(std::floor(x * 8)), static_cast<int>(std::floor(z * 8)), 67u);
    uint32_t c = mixRgb(0xb8643a, 0x8a4a2e, n);
    if (n > 0.62) c = mixRgb(c, 0x5c4a3c, (n - 0.62) * 4);
    return mixRgb(c, 0x6e7a34, grain > 0.93 ? 0.7 : 0.0);
}

uint32_t roughGround(Theme theme, double x, double z) {
    const double grain = hashNoise(static_cast<int>(std::floor(x * 8.7)), static_cast<int>(std::floor(z * 8.7)), 91u);
    const double clump = fractalNoise(x / 2.0, z / 2.0, 93u, 3);
    switch (theme) {
        case Theme::island: {
            // Tufted grass over sand, dark tufts scattered: plainly not the road.
            uint32_t c = mixRgb(0x7fae4c, 0x4d7a2c, clump);
            if (grain > 0.8) c = mixRgb(c, 0x2f5a1e, 0.7);
            if (grain < 0.08) c = mixRgb(c, 0xdcc894, 0.8);
            return c;
        }
        case Theme::future: {
            // A violet energy grating with bright specks.
            uint32_t c = mixRgb(0x3c2458, 0x5a3080, clump);
            const double fx = x * 2 - std::floor(x * 2), fz = z * 2 - std::floor(z * 2);
            if (fx < 0.12 || fz < 0.12) c = mixRgb(c, 0x1a1028, 0.6);
            if (grain > 0.93) c = 0xd8a8ff;
            return c;
        }
        case Theme::zuzivu: {
            uint32_t c = mixRgb(0x9a7a50, 0x6c5236, clump);
            if (grain > 0.75) c = mixRgb(c, 0x3e3022, 0.7);
            if (grain < 0.1) c = mixRgb(c, 0xd0b080, 0.6);
            return c;
        }
    }
    return 0;
}

// A paved surface: two shades mixed by a patchy noise, darkened by a fine grain.
struct Paving {
    uint32_t light, dark, grain;
    double grainWeight;
};

struct PavingNoise {
    unsigned grainSeed, patchSeed;
    double patchSize;
};

uint32_t paving(const Paving& p, const PavingNoise& n, double x, double z) {
    const double grain =
        hashNoise(static_cast<int>(std::floor(x * 8.7)), static_cast<int>(std::floor(z * 8.7)), n.grainSeed);
    const double patch = fractalNoise(x / n.patchSize, z / n.patchSize, n.patchSeed, 2);
    return mixRgb(mixRgb(p.light, p.dark, patch), p.grain, grain * p.grainWeight);
}

// One paving per theme, in the order of Theme: island, future, zuzivu.
uint32_t themePaving(const Paving (&byTheme)[3], const PavingNoise& noise, Theme theme, double x, double z) {
    return paving(byTheme[static_cast<int>(theme)], noise, x, z);
}

uint32_t trackSurface(Theme theme, double x, double z) {
    static constexpr Paving kTrack[3] = {{0x6a6a6e, 0x7c7a78, 0x4a4a4e, 0.4},
                                         {0x30384a, 0x3a4458, 0x222834, 0.4},
                                         {0x5c5656, 0x6e6664, 0x3e3a3a, 0.4}};
    return themePaving(kTrack, {71u, 73u, 5.0}, theme, x, z);
}

// Service roads: packed sand on the island, dark plating on the future courses, beaten earth on
// the red-earth course; paler than the track, so they read as the way round rather than the race.
uint32_t roadSurface(Theme theme, double x, double z) {
    static constexpr Paving kRoad[3] = {{0xcbb58a, 0xb89f74, 0x9c8660, 0.35},
                                        {0x283040, 0x323c50, 0x1c222e, 0.4},
                                        {0xa0684a, 0x8c5a40, 0x6e4430, 0.4}};
    return themePaving(kRoad, {131u, 137u, 4.0}, theme, x, z);
}

void tracePath(cairo_t* cr, const std::vector<Vec2>& points, bool closed) {
    cairo_new_path(cr);
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0) cairo_move_to(cr, points[i].x, points[i].z);
        else cairo_line_to(cr, points[i].x, points[i].z);
    }
    if (closed) cairo_close_path(cr);
}

void traceCentreLine(cairo_t* cr, const CentreLine& line) { tracePath(cr, line.point, true); }

// Strokes the current path with a surface painted texel by texel.
// The source surface is in texels, the path in world units: the pattern matrix maps one to the
// other so the texture stays where it was painted.
void setTextureSource(cairo_t* cr, cairo_surface_t* source) {
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
    cairo_matrix_t m;
    cairo_matrix_init(&m, kTexelsPerUnit, 0, 0, kTexelsPerUnit, 60.0 * kTexelsPerUnit, 60.0 * kTexelsPerUnit);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
}

void strokePathWith(cairo_t* cr, cairo_surface_t* source, double width) {
    setTextureSource(cr, source);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void strokeWith(cairo_t* cr, const CentreLine& line, cairo_surface_t* source, double width) {
    traceCentreLine(cr, line);
    strokePathWith(cr, source, width);
}

// The line along a service road's edges (and the fence lane's).
uint32_t roadEdgeColour(Theme theme) {
    return theme == Theme::future ? 0x40e0ff : theme == Theme::island ? 0xf0ead8 : 0xd8c0a0;
}

// The roads under the track's kerbs: an edge line, the surface, then the theme's markings.
void drawRoads(cairo_t* cr, Theme theme, const std::vector<RoadLine>& roads, cairo_surface_t* surface) {
    // Round ends: a road's end lies inside the track or on its own ring.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const RoadLine& road : roads) {
        tracePath(cr, road.point, road.closed);
        cairo_set_line_width(cr, 2 * road.halfWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        setRgb(cr, roadEdgeColour(theme), 0.9);
        cairo_stroke(cr);
    }
    for (const RoadLine& road : roads) {
        tracePath(cr, road.point, road.closed);
        strokePathWith(cr, surface, 2 * (road.halfWidth - 0.3));
    }
    for (const RoadLine& road : roads) {
        // Island and red earth: a faded dashed centre line; future: a glowing guide strip.
        tracePath(cr, road.point, road.closed);
        if (theme == Theme::future) {
            cairo_set_line_width(cr, 0.35);
            setRgb(cr, 0x40e0ff, 0.35);
            cairo_stroke_preserve(cr);
            cairo_set_line_width(cr, 0.1);
            setRgb(cr, 0xb0f4ff, 0.9);
        } else {
            cairo_set_line_width(cr, 0.12);
            const double dash[] = {1.0, 1.5};
            cairo_set_dash(cr, dash, 2, 0);
            setRgb(cr, theme == Theme::island ? 0xfafaf0 : 0xf0dcc0, 0.6);
        }
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// Adds a rectangle for every map cell that `keep` accepts (given the cell's value and the world
// position of its centre), each grown by `grow` on every side.
template <typename Keep>
void traceCells(cairo_t* cr, const std::vector<uint8_t>& map, double grow, Keep keep) {
    cairo_new_path(cr);
    for (int row = 0; row < kMapCells; ++row) {
        for (int column = 0; column < kMapCells; ++column) {
            if (!keep(map[static_cast<size_t>(row) * kMapCells + column], mapCellCentre(column), mapCellCentre(row)))
                continue;
            cairo_rectangle(cr, -60.0 + column * kMapCell - grow, -60.0 + row * kMapCell - grow, kMapCell + 2 * grow,
                            kMapCell + 2 * grow);
        }
    }
}

// The cells `keep` accepts painted with `surface`, inside an outline of the road's edge colour:
// the edge colour a little wider first, then the surface over it, so only the outline shows.
template <typename Keep>
void paintCellsOutlined(cairo_t* cr, Theme theme, const std::vector<uint8_t>& map, Keep keep, cairo_surface_t* surface) {
    traceCells(cr, map, 0.3, keep);
    setRgb(cr, roadEdgeColour(theme), 0.9);
    cairo_fill(cr);
    traceCells(cr, map, 0.0, keep);
    setTextureSource(cr, surface);
    cairo_fill(cr);
}

// Parallel lines `spacing` apart across the cells `keep` accepts, along x or along z.
template <typename Keep>
void ruleCells(cairo_t* cr, const std::vector<uint8_t>& map, Keep keep, double spacing, bool alongZ) {
    cairo_save(cr);
    traceCells(cr, map, 0.0, keep);
    cairo_clip(cr);
    for (double t = -60.0; t < 60.0; t += spacing) {
        cairo_move_to(cr, alongZ ? t : -60.0, alongZ ? -60.0 : t);
        cairo_line_to(cr, alongZ ? t : 60.0, alongZ ? 60.0 : t);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

// The fence lane and the corner aprons past it, cell by cell as the course map has it, in gravel.
void drawFenceLane(cairo_t* cr, Theme theme, const std::vector<uint8_t>& map, cairo_surface_t* gravel) {
    paintCellsOutlined(cr, theme, map, [](uint8_t cell, double, double) { return isFenceGround(cell); }, gravel);
}

// The parking bays, cell by cell as the course map has them: on land paved like the track with
// white lines marking the stalls, and where the island's sea covers one past the bound a jetty of
// planks.
void drawParkingBays(cairo_t* cr, const CourseShape& shape, const std::vector<uint8_t>& map, cairo_surface_t* paving) {
    auto onLand = [&](uint8_t cell, double x, double z) { return cell == kCellParkingBay && !isSea(shape, x, z); };
    auto atSea = [&](uint8_t cell, double x, double z) { return cell == kCellParkingBay && isSea(shape, x, z); };
    paintCellsOutlined(cr, shape.theme, map, onLand, paving);
    cairo_set_line_width(cr, 0.1);
    setRgb(cr, 0xf0f0e8, 0.8);
    ruleCells(cr, map, onLand, 1.25, true);
    traceCells(cr, map, 0.12, atSea);
    setRgb(cr, 0x5a4028);
    cairo_fill(cr);
    traceCells(cr, map, 0.0, atSea);
    setRgb(cr, 0xa07a52);
    cairo_fill(cr);
    cairo_set_line_width(cr, 0.05);
    setRgb(cr, 0x6e5034, 0.9);
    ruleCells(cr, map, atSea, 0.35, false);
}

// A palm seen from above: a shadow, then fronds radiating from the crown.
void drawPalm(cairo_t* cr, double x, double z, double size, double turn) {
    setRgb(cr, 0x000000, 0.25);
    cairo_arc(cr, x + 0.5 * size, z + 0.4 * size, size * 0.9, 0, 6.283185307);
    cairo_fill(cr);
    for (int k = 0; k < 7; ++k) {
        const double a = turn + k * 6.283185307 / 7;
        cairo_save(cr);
        cairo_translate(cr, x, z);
        cairo_rotate(cr, a);
        cairo_move_to(cr, 0, 0);
        cairo_curve_to(cr, size * 0.4, -size * 0.35, size * 0.8, -size * 0.2, size, size * 0.1);
        cairo_curve_to(cr, size * 0.7, size * 0.05, size * 0.35, size * 0.12, 0, 0);
        setRgb(cr, k % 2 ? 0x2f7a2a : 0x3d9434);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    setRgb(cr, 0x7a5230);
    cairo_arc(cr, x, z, size * 0.12, 0, 6.283185307);
    cairo_fill(cr);
}

// A lit pad of the future courses: a glowing ring with a bright core.
void drawBeacon(cairo_t* cr, double x, double z, double size) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(x, z, 0, x, z, size);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.95, 0.7, 1.0);
    cairo_pattern_add_color_stop_rgba(glow, 0.3, 0.4, 0.85, 1.0, 0.8);
    cairo_pattern_add_color_stop_rgba(glow, 1, 0.2, 0.5, 1.0, 0.0);
    cairo_set_source(cr, glow);
    cairo_arc(cr, x, z, size, 0, 6.283185307);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
}

// A boulder of the red-earth course.
void drawRock(cairo_t* cr, double x, double z, double size, double turn) {
    setRgb(cr, 0x000000, 0.3);
    cairo_arc(cr, x + size * 0.3, z + size * 0.3, size, 0, 6.283185307);
    cairo_fill(cr);
    cairo_new_path(cr);
    for (int k = 0; k < 7; ++k) {
        const double a = turn + k * 6.283185307 / 7;
        const double r = size * (0.75 + 0.25 * hashNoise(k, static_cast<int>(x * 10), 5u));
        cairo_line_to(cr, x + r * std::cos(a), z + r * std::sin(a));
    }
    cairo_close_path(cr);
    setRgb(cr, 0x6a5a4c);
    cairo_fill_preserve(cr);
    setRgb(cr, 0x3a2e26);
    cairo_set_line_width(cr, 0.08);
    cairo_stroke(cr);
}

bool nearPavedGround(const std::vector<uint8_t>& map, double x, double z, double distance) {
    const int reach = static_cast<int>(std::ceil(distance / kMapCell));
    const int column = static_cast<int>((x + 60.0) / kMapCell), row = static_cast<int>((z + 60.0) / kMapCell);
    for (int r = std::max(0, row - reach); r <= std::min(kMapCells - 1, row + reach); ++r) {
        for (int c = std::max(0, column - reach); c <= std::min(kMapCells - 1, column + reach); ++c) {
            const uint8_t cell = map[static_cast<size_t>(r) * kMapCells + c];
            if (isFenceGround(cell) || cell == kCellParkingBay) return true;
        }
    }
    return false;
}

void drawScenery(cairo_t* cr, const CourseShape& shape, const CentreLine& line, const std::vector<RoadLine>& roads,
                 const std::vector<uint8_t>& map) {
    // Candidates on a jittered 5-unit lattice, kept only well clear of the rough band.
    for (int gz = -12; gz < 12; ++gz) {
        for (int gx = -12; gx < 12; ++gx) {
            if (hashNoise(gx, gz, 101u) < 0.45) continue;
            const double x = gx * 5.0 + 5.0 * hashNoise(gx, gz, 103u);
            const double z = gz * 5.0 + 5.0 * hashNoise(gx, gz, 107u);
            if (x < -59 || z < -59 || x > 57 || z > 57) continue;
            if (isSea(shape, x, z) || std::min(x, z) < -46) continue;
            const TrackNear near = nearestOnTrack(line, x, z);
            if (near.distance < shape.halfWidth + kRoughWidth + 1.5) continue;
            if (nearestRoad(roads, x, z).distance < 1.5 || nearPavedGround(map, x, z, 2.5)) continue;
            const double size = 1.2 + hashNoise(gx, gz, 109u);
            const double turn = hashNoise(gx, gz, 113u) * 6.283185307;
            switch (shape.theme) {
                case Theme::island: drawPalm(cr, x, z, size, turn); break;
                case Theme::future: drawBeacon(cr, x, z, size * 0.8); break;
                case Theme::zuzivu: drawRock(cr, x, z, size * 0.7, turn); break;
            }
        }
    }
}

// Start line: two rows of black and white squares across the track at the line, and the white
// grid boxes the carts stand in.
void drawStartMarks(cairo_t* cr, const CourseShape& shape, const CentreLine& line) {
    double zones[3];
    zoneStarts(shape, line, zones);
    const size_t i = static_cast<size_t>(zones[0] / 0.25) % line.point.size();
    const Vec2 p = line.point[i];  // the start straight runs along +z here
    const double half = shape.halfWidth - 0.45;
    const int squares = 10;
    const double side = 2 * half / squares;
    for (int row = 0; row < 2; ++row) {
        for (int k = 0; k < squares; ++k) {
            setRgb(cr, (k + row) % 2 ? 0x111111 : 0xf4f4f4);
            cairo_rectangle(cr, p.x - half + k * side, p.z + row * side, side, side);
            cairo_fill(cr);
        }
    }
    setRgb(cr, 0xf0f0f0, 0.85);
    cairo_set_line_width(cr, 0.06);
    for (int k = 0; k < 8; ++k) {
        const double x = k % 2 ? 30.0 : 31.0;
        const double z = k == 7 ? -23.0 : -15.0 - (k - 0) * 1.0;
        cairo_move_to(cr, x - 0.3, z + 0.35);
        cairo_line_to(cr, x + 0.3, z + 0.35);
        cairo_stroke(cr);
    }
}

// Kerb along the current path: white under dashes of the theme's colour, each dash long.
void strokeKerb(cairo_t* cr, Theme theme, double width, double dash) {
    cairo_set_line_width(cr, width);
    setRgb(cr, 0xf2f2f2);
    cairo_stroke_preserve(cr);
    const double pattern[] = {dash, dash};
    cairo_set_dash(cr, pattern, 2, 0);
    setRgb(cr, theme == Theme::future ? 0x18c8ff : 0xd82020);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

// The teeth opposite the hairpins' mouths: run-off ground over the track, edged with kerb along
// the slanted face a wrong-way cart meets. Drawn over the track's markings.
void drawTeeth(cairo_t* cr, const CourseShape& shape, const CentreLine& line, cairo_surface_t* rough) {
    for (const Hairpin& hairpin : shape.hairpins) {
        const std::vector<TrackPoint> tooth = toothShape(shape.halfWidth, hairpin);
        for (const double mouth : hairpinMouths(hairpin)) {
            for (size_t k = 0; k < tooth.size(); ++k) {
                const Vec2 p = trackPointAt(line, mouth, tooth[k]);
                if (k == 0) cairo_move_to(cr, p.x, p.z);
                else cairo_line_to(cr, p.x, p.z);
            }
            cairo_close_path(cr);
            setTextureSource(cr, rough);
            cairo_fill(cr);
            const Vec2 a = trackPointAt(line, mouth, tooth[1]), b = trackPointAt(line, mouth, tooth[2]);
            cairo_move_to(cr, a.x, a.z);
            cairo_line_to(cr, b.x, b.z);
            strokeKerb(cr, shape.theme, 0.5, 0.8);
        }
    }
}

}  // namespace

Picture makeCoursePicture(const CourseShape& shape, const CentreLine& line, const std::vector<uint8_t>& map) {
    cairo_surface_t* ground = paintTexels([&](double x, double z) {
        switch (shape.theme) {
            case Theme::island: return islandGround(shape, x, z);
            case Theme::future: return futureGround(x, z);
            case Theme::zuzivu: return zuzivuGround(x, z);
        }
        return 0u;
    });
    cairo_surface_t* rough = paintTexels([&](double x, double z) { return roughGround(shape.theme, x, z); });
    cairo_surface_t* asphalt = paintTexels([&](double x, double z) { return trackSurface(shape.theme, x, z); });
    const std::vector<RoadLine> roads = roadLines(shape, line);
    cairo_surface_t* gravel = paintTexels([&](double x, double z) { return roadSurface(shape.theme, x, z); });

    cairo_t* cr = cairo_create(ground);
    cairo_scale(cr, kTexelsPerUnit, kTexelsPerUnit);
    cairo_translate(cr, 60.0, 60.0);
    drawScenery(cr, shape, line, roads, map);
    drawFenceLane(cr, shape.theme, map, gravel);
    drawParkingBays(cr, shape, map, asphalt);

    strokeWith(cr, line, rough, 2 * (shape.halfWidth + kRoughWidth));
    drawRoads(cr, shape.theme, roads, gravel);
    // Kerbs: white under red dashes, 1 unit each, along both edges.
    traceCentreLine(cr, line);
    strokeKerb(cr, shape.theme, 2 * shape.halfWidth, 1.0);
    strokeWith(cr, line, asphalt, 2 * (shape.halfWidth - 0.45));
    if (shape.theme == Theme::future) {
        // Lit lane lines: a soft glow under a bright core, either side of the centre.
        for (double offsetWidth : {2 * (shape.halfWidth - 1.1)}) {
            traceCentreLine(cr, line);
            cairo_set_line_width(cr, offsetWidth + 0.5);
            setRgb(cr, 0x40e0ff, 0.35);
            cairo_stroke(cr);
            traceCentreLine(cr, line);
            cairo_set_line_width(cr, offsetWidth + 0.14);
            setRgb(cr, 0xb0f4ff);
            cairo_stroke(cr);
            strokeWith(cr, line, asphalt, offsetWidth - 0.14);
        }
    } else {
        // A dashed centre line.
        traceCentreLine(cr, line);
        cairo_set_line_width(cr, 0.12);
        const double centreDash[] = {1.5, 2.5};
        cairo_set_dash(cr, centreDash, 2, 0);
        setRgb(cr, 0xe8e8e0, 0.7);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    drawTeeth(cr, shape, line, rough);
    drawStartMarks(cr, shape, line);
    cairo_destroy(cr);

    Picture picture = pictureFromSurface(ground);
    cairo_surface_destroy(ground);
    cairo_surface_destroy(rough);
    cairo_surface_destroy(asphalt);
    cairo_surface_destroy(gravel);
    return picture;
}
