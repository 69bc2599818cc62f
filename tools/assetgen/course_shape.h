// The five courses as shapes: a closed polygon of corners, each rounded with its own radius,
// gives the centre line; with it the track width, the theme of the scenery and the relief. Everything the course files and the
// course pictures are made from is derived from these shapes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "course_fence_lane.h"
#include "course_parking_bays.h"

struct Vec2 {
    double x = 0;
    double z = 0;
};

enum class Theme { island, future, zuzivu };
enum class Relief { dunes, eight, sweepers, jumps, overdrive };

// A corner of the course polygon and the radius its arc is rounded with.
struct Corner {
    double x = 0;
    double z = 0;
    double radius = 10;
};

// A road off the track: ordinary ground through the rough, made of straights between corners
// rounded like the track's. An open road's first and last corners are its ends and are not
// rounded; a closed road is a ring (a car park's drive).
struct Road {
    std::vector<Corner> corners;
    double halfWidth = 2.5;
    bool closed = false;
};

// A hairpin road beside a straight: two parallel legs that leave the track at mouths a lap
// distance apart, both pointing back against the race direction, joined by a half circle. A cart
// that drives into either mouth comes out of the other one facing the race direction; a cart
// going the race direction meets both mouths from behind. Opposite each mouth a tooth of rough
// stands on the far edge of the track (see addHairpinTeeth).
struct Hairpin {
    double along = 0;      // lap distance of the first mouth; the second lies further on
    int side = -1;         // -1 left of the race direction, +1 right
    double angle = 0.785;  // between a leg and the track, radians
    double radius = 9;     // of the half circle
    double leg = 12;       // from the centre line to where the half circle starts
    double halfWidth = 3;  // of the hairpin's road
    // The tooth opposite each mouth: where its slanted face starts before the mouth and where
    // its square back stands past it, in lap distance, and how far short of the centre line
    // its point stops.
    double toothLead = 1.0;
    double toothBack = 2.0;
    double toothInner = 0.4;
};

struct CourseShape {
    const char* stem;
    Theme theme;
    Relief relief;
    std::vector<Corner> corners;  // the closed course polygon, in driving order
    double halfWidth;           // centre line to the track edge, kerb included
    std::vector<Vec2> crossings;  // where the track crosses itself on purpose
    std::vector<Vec2> jumps;      // crests of kickers, on straights
    double zone3;                 // lap fractions of zones 3 and 4 from the start line
    double zone4;
    std::vector<Road> roads;      // service roads, run-off roads and car parks off the track
    std::vector<Hairpin> hairpins;  // roads beside straights that rejoin the track, in lap order
    LaneLean laneLean;              // the fence lane's inner edge (see fenceLaneCells)
    std::vector<ParkingBay> bays;   // ordinary ground in the rough (see course_parking_bays.cpp)
    std::vector<ParkingBay> boundBays;  // the same by the bound, nearer the track (boundBayCells)
};

// The centre line sampled densely: points every ~0.25 units, their distance along the lap and
// the unit direction of travel there.
struct CentreLine {
    std::vector<Vec2> point;
    std::vector<double> along;  // distance from point 0, 0..length
    std::vector<Vec2> direction;
    double length = 0;
};

// What a point of the ground knows about the track nearest to it.
struct TrackNear {
    double distance = 1e9;  // to the centre line
    double along = 0;       // lap distance of the nearest centre-line point
    double side = 0;        // > 0 right of the direction of travel, < 0 left
};

// Rough ground reaches this far beyond the track edge: further than the computer drivers' longest
// probe (1.5 x 4.0 units ahead), so a cart on the track never looks past the rough band.
constexpr double kRoughWidth = 7.0;

// Sector zones: their thickness along the lap and how far they reach past the track edge into
// the rough band, so that a cart running wide on the rough still counts the pass.
constexpr double kZoneThickness = 2.2;
constexpr double kZoneOverhang = 1.0;

const std::vector<CourseShape>& courseShapes();
CentreLine sampleCentreLine(const CourseShape& shape);

// The corners joined by straights, each inner corner (every corner of a closed path) rounded
// by an arc of its radius tangent to both straights: the path as a polyline, arcs finely cut.
std::vector<Vec2> roundedPath(const std::vector<Corner>& corners, bool closed);

// Lap distances of the three zones: the start line just ahead of the grid, then about one and
// two thirds of the lap on.
void zoneStarts(const CourseShape& shape, const CentreLine& line, double starts[3]);

// Nearest centre-line point to (x, z), brute force over the samples. Slow; for a whole grid use
// a TrackField.
TrackNear nearestOnTrack(const CentreLine& line, double x, double z);

// The nearest-track answers for a square grid of points covering the world from origin with
// the given step, computed by stamping every centre-line segment into its neighbourhood.
struct TrackField {
    int size = 0;
    double origin = -60;
    double step = 1;
    std::vector<TrackNear> near;
    const TrackNear& at(int column, int row) const { return near[static_cast<size_t>(row) * size + column]; }
};
TrackField makeTrackField(const CentreLine& line, int size, double origin, double step, double reach);

// Height of the ground in world units (0..2.55) at a point, from the course's relief.
double courseHeight(const CourseShape& shape, const CentreLine& line, const TrackNear& near, double x, double z);

// Checks the rules every course must keep, returning one line per broken rule (empty if none):
// inside +-42, curves gentle enough for the computer drivers, other parts of the track never so
// close that a driver's probe could see them, the start grid straight.
std::vector<std::string> checkShape(const CourseShape& shape, const CentreLine& line);
