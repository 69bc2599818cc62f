// Course centre lines, the nearest-track field, heights and the shape rules.
#include "course_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "paint.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSampleStep = 0.25;

// The grid stands at x 30 and 31 from z -23 to -15, facing +z; the track is centred between
// the two files. Lap distance 0 is level with the middle of the grid.
constexpr Vec2 kGridCentre{30.5, -19.0};
constexpr double kStartLineZ = -12.0;  // the front cart stands at -15: the line is 3 ahead

double smoothStep(double edge0, double edge1, double x) {
    double t = (x - edge0) / (edge1 - edge0);
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Lap distance from a to b going forward, 0..length.
double forwardGap(double a, double b, double length) {
    double d = b - a;
    while (d < 0) d += length;
    while (d >= length) d -= length;
    return d;
}

double lapGap(double a, double b, double length) {
    const double d = forwardGap(a, b, length);
    return std::min(d, length - d);
}

// A turning loop: a stem from the track (its first corner, on the centre line) to a tip, then
// a teardrop ring from the tip round and back to it. A cart that runs into the stem goes round
// the ring either way, meets the stem again nearly straight ahead (the ring's other end leaves
// backwards) and comes out along it.
Road turningLoop(std::vector<Corner> stem, double length, double width, double halfWidth) {
    const Corner tip = stem.back();
    const Corner& before = stem[stem.size() - 2];
    const double dl = std::hypot(tip.x - before.x, tip.z - before.z);
    const Vec2 d{(tip.x - before.x) / dl, (tip.z - before.z) / dl};
    const Vec2 side{-d.z, d.x};
    const double half = width / 2, radius = std::min(half * 0.9, length / 3);
    Road road{std::move(stem), halfWidth, false};
    road.corners.back().radius = 3;
    const double shoulder = length * 0.35;
    road.corners.push_back({tip.x + d.x * shoulder + side.x * half, tip.z + d.z * shoulder + side.z * half, radius});
    road.corners.push_back({tip.x + d.x * length + side.x * half, tip.z + d.z * length + side.z * half, radius});
    road.corners.push_back({tip.x + d.x * length - side.x * half, tip.z + d.z * length - side.z * half, radius});
    road.corners.push_back({tip.x + d.x * shoulder - side.x * half, tip.z + d.z * shoulder - side.z * half, radius});
    road.corners.push_back({tip.x, tip.z, 0});
    return road;
}

// Parking bays (see course_parking_bays.cpp): rectangles x0, z0, x1, z1 in world units, their
// edges on cell edges (to two decimals), so that each takes exactly the cells it was measured
// with. A search placed them, not a hand; what they do is in course_parking_bays.cpp.
const std::vector<ParkingBay> kBeachSideBays = {
    {-21.3, -51.25, -18.99, -48.02}, {33.07, -50.32, 34.45, -48.02}, {31.23, -49.4, 34.91, -48.48},
    {-37.88, -48.94, -34.66, -47.56}, {-40.65, -47.56, -39.27, -46.18}, {-25.9, -47.1, -24.52, -43.87},
    {-20.38, -46.18, -11.62, -40.19}, {-25.44, -41.11, -22.68, -37.42}, {38.14, -39.27, 42.29, -36.04},
    {48.28, -36.04, 51.5, -33.74}, {-42.49, -34.66, -38.34, -33.28}, {-42.95, -31.43, -36.96, -27.29},
    {-34.2, -28.67, -31.89, -25.44}, {-35.12, -25.44, -32.82, -23.14}, {0.82, -18.99, 4.97, -15.77},
    {-2.87, -17.15, -1.48, -15.31}, {-43.41, -16.69, -41.11, -13.46}, {-36.96, -13.46, -34.66, -11.16},
    {3.12, -7.47, 4.5, 0.36}, {-12.08, -4.25, -10.7, -2.87}, {-36.5, -3.79, -35.12, 0.36},
    {14.64, 0.36, 16.02, 1.74}, {41.83, 1.74, 44.13, 3.12}, {-39.27, 13.26, -37.88, 15.1},
    {-39.73, 14.18, -36.5, 16.48}, {-36.96, 25.7, -33.74, 28}, {31.69, 26.16, 33.07, 27.54},
    {39.52, 26.62, 41.83, 28}, {-30.97, 27.08, -26.83, 30.31}, {-27.29, 27.54, -23.14, 28.92},
    {38.6, 28.92, 42.75, 31.23}, {-32.36, 29.39, -28.21, 31.69}, {36.3, 29.85, 42.29, 33.99},
    {48.74, 31.23, 51.04, 33.99}, {22.01, 33.99, 24.32, 36.3}, {-39.73, 35.38, -38.34, 39.52},
    {-3.79, 35.38, -2.41, 36.76}, {-15.31, 37.22, -13.92, 38.6}, {36.76, 39.98, 40.9, 41.36},
    {49.2, 41.36, 50.58, 44.59}, {8.65, 43.21, 10.03, 44.59}, {-27.75, 44.13, -26.37, 45.51},
    {16.48, 45.51, 17.87, 46.89}, {-43.41, 48.28, -37.42, 51.5}};
const std::vector<ParkingBay> kEightRoadBays = {
    {-11.62, -49.4, -8.4, -48.02}, {-33.28, -47.1, -30.97, -43.87}, {-18.99, -45.26, -16.69, -43.87},
    {-19.45, -43.87, -18.07, -42.49}, {-4.71, -43.87, -3.33, -42.49}, {-5.63, -42.49, -3.33, -40.19},
    {34.91, -41.57, 37.22, -39.27}, {-13.92, -39.73, -10.7, -35.58}, {-41.11, -39.27, -40.19, -38.34},
    {-38.34, -35.58, -36.96, -34.2}, {-22.68, -35.58, -21.3, -32.36}, {-31.89, -33.28, -30.97, -29.13},
    {14.64, -27.29, 16.02, -25.9}, {-49.4, -25.44, -48.02, -22.22}, {-16.69, -23.6, -15.31, -22.22},
    {-18.99, -21.76, -14.85, -18.99}, {-26.37, -20.38, -24.06, -18.07}, {-24.98, -20.38, -20.84, -17.15},
    {-15.77, -18.07, -14.39, -16.69}, {-45.26, -14.85, -43.87, -11.62}, {-11.16, -14.85, -9.78, -13.46},
    {-14.39, -14.39, -10.24, -11.16}, {-15.77, -7.94, -12.54, -6.55}, {47.82, -1.95, 49.2, 0.36},
    {39.52, 2.66, 43.67, 4.97}, {43.67, 6.81, 45.05, 8.19}, {-49.4, 10.49, -46.18, 13.72},
    {30.31, 12.8, 34.45, 16.02}, {-12.08, 14.18, -10.7, 17.41}, {-13.92, 15.56, -12.54, 18.33},
    {28, 18.33, 32.15, 19.71}, {28.92, 18.33, 33.07, 19.71}, {44.13, 26.62, 46.43, 29.85},
    {-49.86, 30.31, -48.48, 33.53}, {34.91, 34.91, 36.3, 39.06}, {-37.88, 38.14, -35.58, 39.52},
    {-32.36, 38.6, -31.43, 40.44}, {-5.17, 39.52, -1.02, 43.67}, {-16.69, 43.67, -14.39, 45.05},
    {-26.37, 44.13, -24.52, 45.97}, {-25.44, 44.59, -23.14, 45.97}, {22.94, 45.05, 26.16, 46.43}};
const std::vector<ParkingBay> kHighSpeedLinkBays = {
    {-39.27, -49.4, -37.88, -48.02}, {-18.07, -48.94, -13.92, -47.56}, {36.3, -47.1, 39.98, -44.33},
    {-40.19, -38.81, -37.88, -37.42}, {47.82, -35.58, 50.12, -31.43}, {-41.57, -34.66, -40.19, -33.28},
    {-49.86, -34.2, -48.48, -32.82}, {38.6, -30.97, 42.75, -29.59}, {-45.72, -18.99, -44.8, -17.15},
    {-46.18, -18.07, -42.95, -15.77}, {-46.18, -17.61, -44.8, -13.46}, {43.21, -17.15, 45.51, -11.16},
    {-42.03, -15.31, -39.73, -13.92}, {-0.56, -10.7, 3.58, -6.55}, {0.82, -10.7, 2.2, -9.32},
    {1.74, -9.78, 4.97, -6.55}, {39.06, -7.01, 43.21, -4.71}, {-1.48, -6.55, 2.66, -4.25},
    {-7.47, -6.09, -6.09, -4.71}, {-6.55, -6.09, -2.41, -3.79}, {39.98, -5.17, 43.21, -2.87},
    {-1.95, -4.71, 0.82, 1.28}, {-7.01, -3.33, -5.63, -1.02}, {-4.25, -2.41, -1.95, -1.02},
    {-6.09, 2.2, -4.71, 6.35}, {-0.56, 3.12, 1.74, 6.35}, {13.72, 4.04, 15.1, 8.19},
    {16.02, 4.04, 18.33, 5.43}, {-2.41, 5.43, -0.1, 8.19}, {-14.85, 5.89, -13.46, 9.11},
    {-15.31, 6.35, -12.08, 10.49}, {10.03, 10.49, 12.34, 14.64}, {16.48, 10.96, 19.25, 15.1},
    {-21.76, 11.42, -18.53, 17.41}, {43.67, 11.42, 44.59, 13.26}, {-13, 13.26, -8.86, 17.41},
    {19.25, 13.72, 20.63, 15.1}, {44.13, 14.64, 45.51, 16.95}, {9.57, 15.1, 10.96, 17.41},
    {-4.25, 15.56, -2.87, 17.87}, {-20.38, 16.48, -17.15, 18.79}, {47.82, 16.48, 49.2, 20.63},
    {40.9, 16.95, 45.05, 21.09}, {-12.08, 17.41, -7.94, 20.63}, {-4.71, 17.41, -1.48, 18.79},
    {13.72, 17.41, 15.1, 21.55}, {-13.46, 17.87, -9.32, 22.01}, {-18.99, 20.63, -17.61, 23.86},
    {-4.71, 21.09, -1.95, 23.4}, {47.35, 21.09, 48.74, 22.47}, {-16.69, 21.55, -13.46, 22.94},
    {-11.62, 21.55, -7.47, 22.94}, {7.27, 21.55, 9.57, 22.94}, {5.89, 22.94, 7.27, 24.32},
    {-13, 23.4, -11.62, 24.78}, {-42.49, 23.86, -40.19, 27.08}, {-13.46, 23.86, -11.62, 28},
    {-42.49, 32.61, -39.27, 35.84}, {33.07, 33.99, 34.45, 35.38}, {-36.5, 37.68, -32.36, 39.06},
    {28, 38.6, 33.99, 40.9}, {35.84, 38.6, 37.22, 42.75}, {-31.89, 39.98, -29.59, 41.36},
    {27.08, 41.36, 29.39, 42.75}, {24.78, 43.21, 28, 47.35}, {22.01, 43.67, 25.24, 46.89},
    {33.07, 45.97, 36.3, 47.35}, {32.61, 46.89, 34.91, 50.12}, {19.71, 47.82, 23.86, 49.2},
    {-42.95, 48.28, -40.65, 51.5}};
const std::vector<ParkingBay> kJumpHillBays = {
    {30.77, -50.78, 33.99, -48.48}, {43.67, -45.72, 45.97, -44.33}, {42.75, -40.65, 46.89, -36.5},
    {-2.87, -8.4, 1.28, -5.17}, {-4.25, -7.94, -0.1, -4.71}, {-13, -7.47, -11.16, -4.25},
    {41.36, -6.55, 44.59, -3.33}, {2.66, -3.33, 4.5, -1.02}, {1.28, -2.87, 2.66, 0.36},
    {-8.86, -1.48, -4.71, -0.1}, {-7.94, -0.1, -7.01, 3.12}, {45.05, 0.36, 46.43, 4.5},
    {41.36, 2.66, 42.75, 4.04}, {9.11, 10.03, 12.34, 14.18}, {5.43, 10.49, 6.81, 11.88},
    {8.65, 13.72, 11.42, 17.87}, {4.5, 16.48, 7.27, 18.33}, {-1.48, 17.41, 0.82, 20.63},
    {-3.79, 17.87, 0.36, 19.25}, {-0.1, 18.79, 1.28, 22.01}, {11.42, 18.79, 13.72, 22.94},
    {10.49, 24.32, 11.88, 25.7}, {38.6, 25.7, 41.83, 29.85}, {45.51, 31.23, 46.89, 33.53},
    {47.82, 31.23, 49.2, 33.53}, {48.28, 37.22, 49.66, 39.52}, {36.3, 39.98, 40.44, 41.36}};
const std::vector<ParkingBay> kOverdriveWayBays = {
    {30.77, -50.78, 33.99, -48.48}, {11.88, -50.32, 16.02, -48.94}, {31.69, -49.4, 33.07, -48.02},
    {-29.13, -48.48, -26.37, -46.18}, {-32.82, -47.1, -28.67, -42.95}, {-32.82, -46.18, -28.67, -42.03},
    {-28.67, -46.18, -24.52, -44.8}, {-25.9, -44.8, -23.6, -41.57}, {38.6, -41.11, 39.98, -39.73},
    {-38.34, -40.65, -35.12, -38.34}, {-31.89, -39.73, -30.05, -37.88}, {45.51, -32.36, 46.89, -29.13},
    {-47.1, -29.13, -45.72, -27.75}, {-46.64, -24.98, -44.33, -23.6}, {18.33, -21.76, 22.47, -19.45},
    {-25.9, -20.84, -24.52, -19.45}, {-30.51, -19.91, -29.13, -17.61}, {-46.64, -15.77, -42.49, -11.62},
    {9.57, -9.78, 10.96, -8.4}, {13.26, -7.94, 16.48, -3.79}, {-6.09, -5.63, -3.79, -4.25},
    {17.41, -3.33, 21.55, -1.02}, {23.4, 14.64, 27.54, 15.56}, {22.94, 19.71, 24.32, 22.94},
    {1.28, 30.77, 2.66, 32.15}, {1.28, 34.45, 2.66, 35.84}, {49.2, 36.3, 50.58, 37.68},
    {2.2, 42.75, 6.35, 44.13}, {-26.37, 43.67, -22.22, 46.89}, {25.24, 43.67, 28.46, 45.05},
    {0.36, 45.51, 1.74, 48.74}, {-40.19, 48.74, -38.81, 51.04}, {-14.85, 48.74, -13.92, 49.66}};

// Bound bays (see boundBayCells), the same way: a second search placed them, nearer the bound.
const std::vector<ParkingBay> kBeachSideBoundBays = {
    {-17.61, -47.1, -14.85, -46.64}, {-38.34, -46.64, -32.36, -46.18}, {48.74, -44.33, 49.2, -40.19},
    {26.62, -42.95, 30.77, -42.49}, {47.82, -42.49, 51.96, -39.27}, {45.51, -20.84, 46.89, -17.61},
    {39.98, -15.31, 40.44, -12.08}, {2.2, -11.62, 3.58, -10.24}, {-6.09, -9.32, -0.1, -7.01},
    {-44.8, -7.47, -44.33, -7.01}, {-46.64, -7.01, -46.18, -4.71}, {47.82, 33.99, 49.2, 34.45},
    {-9.78, 36.76, -6.55, 37.22}, {-39.73, 38.6, -37.42, 41.83}, {-7.01, 44.59, -3.79, 45.51},
    {11.42, 46.43, 14.64, 46.89}, {45.97, 46.89, 47.35, 52.88}, {-15.77, 47.82, -12.54, 48.28}};
const std::vector<ParkingBay> kEightRoadBoundBays = {
    {-27.29, -50.78, -26.83, -48.48}, {-37.88, -48.48, -34.66, -48.02}, {11.88, -46.64, 12.34, -43.41},
    {9.11, -46.18, 10.49, -42.03}, {14.18, -46.18, 14.64, -42.03}, {-27.29, -44.8, -24.06, -43.87},
    {28, -42.49, 31.23, -42.03}, {45.97, -40.19, 47.35, -36.96}, {48.74, -19.45, 50.12, -18.07},
    {-44.33, -15.77, -42.03, -14.39}, {-49.4, 3.58, -48.02, 4.04}, {47.35, 10.03, 50.58, 11.42},
    {47.82, 10.03, 51.04, 12.34}, {48.74, 28.92, 49.2, 32.15}, {47.35, 33.53, 47.82, 36.76},
    {36.76, 38.6, 42.75, 41.83}, {-47.56, 42.75, -47.1, 45.05}, {0.36, 42.75, 1.28, 46.43},
    {-6.09, 45.05, -4.71, 45.51}, {6.81, 48.74, 10.03, 49.2}, {31.69, 48.74, 34.91, 49.2}};
const std::vector<ParkingBay> kHighSpeedLinkBoundBays = {
    {-36.04, -50.78, -31.89, -48.48}, {-38.34, -46.64, -36.04, -46.18}, {4.04, -44.8, 7.27, -43.41},
    {-45.72, -31.43, -44.33, -28.21}, {40.44, -25.9, 44.59, -24.06}, {-49.86, -20.38, -48.48, -18.07},
    {-46.64, -15.31, -42.49, -12.08}, {39.06, 13.72, 42.29, 19.71}, {-46.18, 14.64, -43.87, 18.79},
    {45.51, 16.02, 46.89, 16.48}, {-46.18, 20.63, -44.8, 22.94}, {-45.26, 24.32, -41.11, 28.46},
    {44.59, 26.16, 46.89, 27.54}, {31.23, 33.99, 34.45, 38.14}, {-48.94, 36.3, -48.48, 39.52},
    {39.98, 37.68, 40.9, 41.36}, {-40.65, 38.14, -40.19, 39.06}, {-29.59, 39.98, -25.44, 41.36},
    {48.28, 39.98, 49.66, 45.97}, {-13.92, 41.83, -13, 43.67}, {28.92, 42.75, 30.31, 45.97},
    {6.35, 43.21, 10.49, 43.67}, {-7.47, 43.67, -1.48, 46.43}, {-24.52, 45.05, -22.22, 45.51},
    {29.39, 47.82, 32.61, 50.12}, {-12.54, 48.28, -12.08, 49.66}};
const std::vector<ParkingBay> kJumpHillBoundBays = {
    {-31.89, -44.8, -28.67, -43.87}, {-46.18, -36.04, -42.03, -31.89}, {-47.56, -33.28, -41.57, -30.97},
    {-46.18, -23.6, -44.8, -22.22}, {-45.72, 6.35, -44.8, 9.57}, {13.26, 13.72, 14.64, 19.71},
    {46.89, 23.86, 47.35, 25.24}, {6.35, 42.75, 7.27, 44.59}, {10.03, 42.75, 11.42, 46.43},
    {15.56, 45.97, 18.79, 46.43}};
const std::vector<ParkingBay> kOverdriveWayBoundBays = {
    {-36.04, -50.78, -31.89, -48.48}, {39.52, -46.64, 40.9, -46.18}, {-3.79, -46.18, -0.56, -42.03},
    {43.67, -27.75, 45.97, -26.37}, {-42.49, -13.46, -38.34, -7.47}, {-46.64, -5.63, -46.18, 0.36},
    {-46.18, -5.17, -40.19, 0.82}, {45.05, 1.74, 45.97, 5.89}, {42.29, 6.81, 43.67, 10.03},
    {45.05, 17.87, 45.51, 21.55}, {43.21, 28.46, 46.43, 30.77}, {45.51, 32.15, 46.89, 33.99},
    {-22.68, 37.68, -21.3, 43.67}, {38.14, 48.74, 40.44, 49.2}};

}  // namespace

const std::vector<CourseShape>& courseShapes() {
    constexpr double k45 = kPi / 4;
    // Every course starts up the start straight at x 30.5 heading +z, and turns left off it
    // (the right-hand side has only 11 units to the bound). The first two corners stand on
    // x 30.5 far below and above the grid, so the straight runs from behind it to past the line.
    // The computer drivers know nothing of the way round, so every course turns wrong-way carts
    // round. Every course has hairpins beside straights, their mouths faced by teeth of rough
    // (see Hairpin); the beach side also has a turning loop: the
    // track kinks by about 30 degrees, and the loop's stem carries straight on from the kink, so
    // a cart coming the wrong way runs into it while one going the right way passes its mouth,
    // which opens backwards for it. A loop's stem runs beside the track for a while before it
    // turns away (a mouth at a sharp corner is a T-junction that race carts take). Zones 3 and 4
    // sit where a cart turned round soon meets them in turn. Where loops
    // and hairpins were measured against each other (1024 races and the recovery checks), a
    // hairpin on the start straight brought back more carts than the beach side's second loop,
    // and two hairpins on the overdrive way than its loop (its hills were moved along the lap so
    // that no hairpin lies beside a stretch of track far below it). Places and sizes were
    // measured too: a hairpin a little too big, or a few units along the lap from the best, can
    // lose several times as many carts. A hairpin's first mouth on the start straight stands
    // level with the front of the grid, the start line between its mouths, so a cart turned
    // round there makes its pass at the next zone.
    // A cart crawling square at a straight that runs along a grid axis meets its edge with
    // both probes of a pair at once, never steers, and crosses it to the bound. The beach
    // side's bottom straight and the jump hill's top and left ones lean off the axes for that;
    // on the eight road every leaning tried lost more carts, and on the overdrive way all but
    // one small one.
    static const std::vector<CourseShape> shapes = {
        // The bottom straight leans 7 degrees: over seven 1024-race sweeps it lost 92 carts
        // where the level one lost 153, and 379 of the off-track starts stayed lost, not 429.
        // The start-straight hairpin's legs are 11 long, not 10: as many race carts lost over
        // ten 1024-race sweeps, a seventh fewer off-track starts stranded on three lattices.
        // Its fence lane leans half a unit either way every 8 units: 106 carts lost over eight
        // 1024-race sweeps where the straight edge lost 114, and 300 off-track starts stranded,
        // not 327; leans of 0.75 to 1.25 did about as well, periods of 6, 12 or 16 worse.
        {"i_beach_side", Theme::island, Relief::dunes,
         {{30.5, -37, 9}, {30.5, 16, 12}, {10, 26, 12}, {-16, 22, 12}, {-26, 6, 10}, {-22, -6, 10},
          {-26, -22, 10}, {-18, -28.5, 10}, {5, -31.5, 10}, {17.1, -37, 10}},
         3.4, {}, {}, 1.0 / 3, 2.0 / 3,
         {turningLoop({{-22, -6, 0}, {-19.1, 5.6, 8}, {-8, 9, 3}}, 15, 10, 3.0)},
         {{12, -1, k45, 6, 11, 3}}, {0.5, 8}, kBeachSideBays, kBeachSideBoundBays},
        // Two square lobes meeting at one crossing, the roads at right angles there: the right
        // lobe is driven anticlockwise, the left one clockwise. Carts thrown off the left lobe
        // are brought back by the fence lane and its exits: with a narrow road along the top
        // and left bound as well the course lost more than twice as many. Zones 3 and 4 start
        // 0.36 and 0.84 of the lap on, not 0.30 and 0.80: over six fresh 1024-race sweeps
        // (seeds 17000 to 37000) the course lost 79 carts where it lost 136, a wrong-way cart
        // came back within 1372 frames, not 1465, and on three lattices 384, 282 and 302
        // off-track starts stayed lost, not 424, 297 and 341. A small hairpin on the right of the
        // start straight, just past the grid, runs out through the bound: with the corner aprons,
        // over six fresh 1024-race sweeps the course lost 61 carts where it lost 58, and on three
        // lattices 277, 188 and 211 off-track starts stayed lost, not 327, 241 and 274. One at
        // 228 along the lap did better on the lattices (260, 165, 187) but lost 69 race carts.
        {"i_eight_road", Theme::island, Relief::eight,
         {{30.5, -37, 9}, {30.5, 4, 10}, {-26, 4, 10}, {-26, 31, 10}, {0, 31, 10}, {0, -37, 10}},
         3.3, {{0, 4}}, {}, 0.36, 0.84,
         {}, {{6, 1, k45, 5, 6, 3}, {136, -1, k45, 7, 10, 3}, {170, -1, k45, 5, 6, 3}}, {}, kEightRoadBays, kEightRoadBoundBays},
        // Round the corner at (-37, 10) the track swings within 8 units of the left bound, too near
        // for the fence lane. A small hairpin on the right just after it runs out through the bound
        // there: a cart pressed against the bound finds its road and is carried back, and a
        // wrong-way cart on the long way down the left meets a turn sooner. Of the off-track starts
        // that stayed lost, those that ended inside the bound went from 209 to 130 and those
        // pressed against the left bound from 37 to 22. Over six fresh 1024-race sweeps (seeds
        // 17000 to 37000) the course lost 189 carts where it lost 206, and on three lattices 294,
        // 162 and 225 off-track starts stayed lost, not 385, 208 and 279. Its size and place matter
        // more than on any other course: on the two scoring sweeps (seeds 1000 and 5000) legs of 5
        // or 6 lost a fifth to two thirds more carts, radius 4 six times as many, and the hairpin 4
        // units along the lap either way from half as many again to hundreds of times as many. With
        // the hairpin, zones 3 and 4 start 0.30 and 0.60 of the lap on, not one and two thirds: as
        // many carts lost on the fresh sweeps (190), none in the 64 races from seed 1000 where 2
        // were, a wrong-way cart back within 1219 frames, not 1280, and on the three lattices 286,
        // 146 and 217 off-track starts stayed lost, not 294, 162 and 225.
        {"f_high_speed_link", Theme::future, Relief::sweepers,
         {{30.5, -37, 10}, {30.5, 24, 16}, {12, 37, 18}, {-24, 35, 16}, {-37, 10, 14}, {-14, -6, 11},
          {-37, -28, 12}, {-20, -37.5, 12}},
         3.5, {}, {}, 0.30, 0.60, {},
         {{12, -1, k45, 7, 10, 3}, {138, 1, k45, 5, 8, 3}, {210, -1, k45, 7, 8, 3}}, {}, kHighSpeedLinkBays, kHighSpeedLinkBoundBays},
        // The crests stand just after corners: items fly straight on out of a corner, off the
        // track, so fewer of them follow the carts over the crests and hit them in the air.
        // The top and left straights lean a few degrees: over six 1024-race sweeps (seeds 1000
        // to 22023) they lost 387 carts where the square ones lost 526, and 205 of the off-track
        // starts stayed lost, not 324. Leaning the bottom straight as well, or by other
        // amounts, lost more, and the top crest at z 35 to 36 a few more. Zone 4 starts 0.78
        // of the lap on, not two thirds: over six fresh 1024-race sweeps (seeds 17000 to 37000)
        // the course lost 331 carts where it lost 425, a wrong-way cart came back within 1083
        // frames, not 1346, and on three lattices 193, 105 and 133 off-track starts stayed
        // lost, not 205, 110 and 142. Other places for zones 3 and 4 lost more or stranded more.
        {"f_jump_hill", Theme::future, Relief::jumps,
         {{30.5, -37, 9}, {30.5, 33.5, 10}, {-37, 38.5, 10}, {-38.5, -37, 10}},
         3.4, {}, {{12, 34.5}, {-18, -37}}, 1.0 / 3, 0.78, {},
         {{12, -1, k45, 9, 10, 3}, {145, -1, k45, 9, 10, 3}, {214, -1, k45, 9, 10, 3}}, {}, kJumpHillBays, kJumpHillBoundBays},
        // The straight up from (-8.5, 6) leans one degree: over nine 1024-race sweeps it lost
        // 506 carts where the square one lost 634, and brought back every wrong-way cart of
        // the sweep. With that corner at x -9 the course lost five times as many. Its fence
        // lane's inner edge leans as a sawtooth 1.5 either way of 3 units: over eight 1024-race
        // sweeps it lost 404 carts where the straight edge lost 444, every sweep as few or
        // fewer, and 384 of the off-track starts stayed lost, not 401. Periods of 12, 20 or 24
        // units were worse or no better. Two small hairpins on the right, beside the start
        // straight and on the way down the left side, run out through the bound: a cart sliding
        // along it finds their road with its probes and is carried back to the track, and a
        // wrong-way cart meets a turn sooner. Over six fresh 1024-race sweeps (seeds 17000 to
        // 37000) the course lost 239 carts where it lost 296, and on three lattices 238, 114
        // and 148 off-track starts stayed lost, not 384, 209 and 265. Kept inside the bound
        // the same hairpins lost more carts than none at all.
        {"h_overdrive_way", Theme::zuzivu, Relief::overdrive,
         {{30.5, -37, 9}, {30.5, 0, 10}, {36.5, 10.4, 10}, {36.5, 34, 9}, {12, 34, 9}, {12, 6, 10}, {-8.5, 6, 10},
          {-8, 34, 9}, {-36, 34, 9}, {-36, -8, 10}, {-14, -8, 10}, {-14, -37, 9}},
         3.3, {}, {}, 1.0 / 3, 2.0 / 3,
         {},
         {{18, 1, k45, 5, 6, 3}, {126, -1, k45, 7, 8, 3}, {184, 1, k45, 4, 4, 3}, {266, -1, k45, 7, 9, 3}},
         {1.5, 16}, kOverdriveWayBays, kOverdriveWayBoundBays},
    };
    return shapes;
}

std::vector<Vec2> roundedPath(const std::vector<Corner>& c, bool closed) {
    // Straight edges between the corners, each corner rounded by an arc of its radius tangent
    // to both edges: the radius a driver meets is exactly the one written in the table. The
    // straights are the gaps between one arc's end and the next arc's start.
    const size_t n = c.size();
    std::vector<Vec2> fine;
    for (size_t i = 0; i < n; ++i) {
        const Corner& at = c[i];
        if (!closed && (i == 0 || i + 1 == n)) {
            fine.push_back({at.x, at.z});
            continue;
        }
        const Corner& prev = c[(i + n - 1) % n];
        const Corner& next = c[(i + 1) % n];
        const double inX = at.x - prev.x, inZ = at.z - prev.z, inLen = std::hypot(inX, inZ);
        const double outX = next.x - at.x, outZ = next.z - at.z, outLen = std::hypot(outX, outZ);
        const Vec2 din{inX / inLen, inZ / inLen}, dout{outX / outLen, outZ / outLen};
        const double turn = std::atan2(din.x * dout.z - din.z * dout.x, din.x * dout.x + din.z * dout.z);
        const double tangent = at.radius * std::tan(std::fabs(turn) / 2);
        const Vec2 arcStart{at.x - din.x * tangent, at.z - din.z * tangent};
        // The arc's centre lies on the inside of the turn, one radius from the incoming edge.
        const double sideSign = turn > 0 ? 1.0 : -1.0;
        const Vec2 centre{arcStart.x - din.z * at.radius * sideSign, arcStart.z + din.x * at.radius * sideSign};
        const double a0 = std::atan2(arcStart.z - centre.z, arcStart.x - centre.x);
        const int steps = std::max(8, static_cast<int>(std::fabs(turn) * at.radius / 0.05));
        for (int k = 0; k <= steps; ++k) {
            const double a = a0 + turn * k / steps;
            fine.push_back({centre.x + at.radius * std::cos(a), centre.z + at.radius * std::sin(a)});
        }
    }
    return fine;
}

CentreLine sampleCentreLine(const CourseShape& shape) {
    std::vector<Vec2> fine = roundedPath(shape.corners, true);
    // Start the lap at the fine point nearest the middle of the grid.
    size_t start = 0;
    double best = 1e18;
    for (size_t i = 0; i < fine.size(); ++i) {
        const double d = std::hypot(fine[i].x - kGridCentre.x, fine[i].z - kGridCentre.z);
        if (d < best) {
            best = d;
            start = i;
        }
    }
    std::rotate(fine.begin(), fine.begin() + static_cast<long>(start), fine.end());
    fine.push_back(fine.front());

    CentreLine line;
    double travelled = 0, nextSample = 0;
    for (size_t i = 0; i + 1 < fine.size(); ++i) {
        const Vec2 a = fine[i], b = fine[i + 1];
        const double seg = std::hypot(b.x - a.x, b.z - a.z);
        while (seg > 0 && nextSample <= travelled + seg) {
            const double t = (nextSample - travelled) / seg;
            line.point.push_back({a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t});
            line.along.push_back(nextSample);
            nextSample += kSampleStep;
        }
        travelled += seg;
    }
    line.length = travelled;
    const size_t m = line.point.size();
    line.direction.resize(m);
    for (size_t i = 0; i < m; ++i) {
        const Vec2 a = line.point[(i + m - 1) % m], b = line.point[(i + 1) % m];
        const double len = std::hypot(b.x - a.x, b.z - a.z);
        line.direction[i] = {(b.x - a.x) / len, (b.z - a.z) / len};
    }
    return line;
}

void zoneStarts(const CourseShape& shape, const CentreLine& line, double starts[3]) {
    const TrackNear start = nearestOnTrack(line, kGridCentre.x, kStartLineZ);
    starts[0] = start.along;
    starts[1] = std::fmod(start.along + line.length * shape.zone3, line.length);
    starts[2] = std::fmod(start.along + line.length * shape.zone4, line.length);
}

TrackNear nearestOnTrack(const CentreLine& line, double x, double z) {
    TrackNear best;
    const size_t m = line.point.size();
    for (size_t i = 0; i < m; ++i) {
        const Vec2 a = line.point[i], b = line.point[(i + 1) % m];
        const double sx = b.x - a.x, sz = b.z - a.z;
        const double len2 = sx * sx + sz * sz;
        double t = len2 > 0 ? ((x - a.x) * sx + (z - a.z) * sz) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double px = a.x + sx * t, pz = a.z + sz * t;
        const double d = std::hypot(x - px, z - pz);
        if (d < best.distance) {
            best.distance = d;
            best.along = line.along[i] + t * std::sqrt(len2);
            // Heading (sin h, cos h) = (dx, dz); right of it is (dz, -dx).
            best.side = (x - px) * sz - (z - pz) * sx;
        }
    }
    if (best.along >= line.length) best.along -= line.length;
    return best;
}

TrackField makeTrackField(const CentreLine& line, int size, double origin, double step, double reach) {
    TrackField field;
    field.size = size;
    field.origin = origin;
    field.step = step;
    field.near.assign(static_cast<size_t>(size) * size, TrackNear{});
    const size_t m = line.point.size();
    const int radius = static_cast<int>(std::ceil(reach / step)) + 1;
    for (size_t i = 0; i < m; ++i) {
        const Vec2 a = line.point[i], b = line.point[(i + 1) % m];
        const double sx = b.x - a.x, sz = b.z - a.z;
        const double len2 = sx * sx + sz * sz;
        const int cc = static_cast<int>(std::floor((a.x - origin) / step));
        const int cr = static_cast<int>(std::floor((a.z - origin) / step));
        for (int r = std::max(0, cr - radius); r <= std::min(size - 1, cr + radius); ++r) {
            for (int c = std::max(0, cc - radius); c <= std::min(size - 1, cc + radius); ++c) {
                const double x = origin + (c + 0.5) * step, z = origin + (r + 0.5) * step;
                double t = len2 > 0 ? ((x - a.x) * sx + (z - a.z) * sz) / len2 : 0;
                t = std::clamp(t, 0.0, 1.0);
                const double px = a.x + sx * t, pz = a.z + sz * t;
                const double d = std::hypot(x - px, z - pz);
                TrackNear& near = field.near[static_cast<size_t>(r) * size + c];
                if (d < near.distance) {
                    near.distance = d;
                    near.along = line.along[i] + t * std::sqrt(len2);
                    if (near.along >= line.length) near.along -= line.length;
                    near.side = (x - px) * sz - (z - pz) * sx;
                }
            }
        }
    }
    return field;
}

namespace {

// Height along the track, by lap distance s.
double trackProfile(const CourseShape& shape, const CentreLine& line, double s, double x, double z) {
    const double L = line.length;
    switch (shape.relief) {
        case Relief::dunes:
            // Long low swells: a cart rides them without leaving the ground.
            return 0.45 + 0.22 * std::sin(2 * kPi * s / (L / 5)) + 0.1 * std::sin(2 * kPi * s / (L / 11) + 1.0);
        case Relief::eight:
            // Set by position, not by lap distance: the two passes over the crossing must meet
            // at one height.
            return 0.55 + 0.25 * std::sin(x / 9.0) * std::cos(z / 11.0);
        case Relief::sweepers:
            return 0.7 + 0.35 * std::sin(2 * kPi * s / (L / 3) + 0.5);
        case Relief::jumps: {
            // Crests: a ramp up, then the ground falls away faster than a cart's flight path
            // curves (gravity 0.004 a frame at 0.2 a frame needs a fall of more than 0.1 per
            // unit), so the cart leaves it with the climb's upward speed: about 25 frames in the
            // air at top speed. Not more: a cart cannot steer or grip in the air, and one that
            // an item spins there lands facing any way. The far side is a ramp too, not a
            // wall, so a cart that comes the wrong way is not thrown sky high.
            double h = 0.3;
            const double rise = 0.7, up = 6.0, down = 4.0;
            std::vector<double> crests;
            for (const Vec2& j : shape.jumps) crests.push_back(nearestOnTrack(line, j.x, j.z).along);
            for (double crest : crests) {
                const double before = forwardGap(s, crest, L);
                const double after = forwardGap(crest, s, L);
                if (before <= up) h = std::max(h, 0.3 + rise * (1 - before / up));
                if (after <= down) h = std::max(h, 0.3 + rise * (1 - after / down));
            }
            return h;
        }
        case Relief::overdrive:
            return 0.35 + 0.5 * (1 + std::sin(2 * kPi * s / (L / 2) + 0.5)) + 0.12 * std::sin(2 * kPi * s / (L / 7));
    }
    return 0;
}

// Height of the scenery away from the track.
double sceneryHeight(const CourseShape& shape, double x, double z) {
    const double n = fractalNoise(x / 14.0, z / 14.0, 77u, 3);
    switch (shape.theme) {
        case Theme::island: {
            // The sea lies beyond the west and south bounds; sand, then dunes, rise from it.
            const double land = smoothStep(-52, -42, std::min(x, z));
            return 0.02 + land * (0.25 + 1.3 * n);
        }
        case Theme::future:
            return 0.2 + 1.2 * n * n;
        case Theme::zuzivu:
            return 0.3 + 1.8 * n;
    }
    return 0;
}

}  // namespace

double courseHeight(const CourseShape& shape, const CentreLine& line, const TrackNear& near, double x, double z) {
    // A ground triangle touching the track has its corners within 2 sqrt 2 units of any of its
    // points: up to that far beyond the edge the ground is pure track profile, so the track
    // surface never tilts sideways. Further out it blends into the scenery.
    const double edge = shape.halfWidth + 3.0;
    const double t = smoothStep(edge, edge + 6.0, near.distance);
    const double h = trackProfile(shape, line, near.along, x, z) * (1 - t) + sceneryHeight(shape, x, z) * t;
    return std::clamp(h, 0.0, 2.55);
}

std::vector<std::string> checkShape(const CourseShape& shape, const CentreLine& line) {
    std::vector<std::string> problems;
    char text[200];
    const std::vector<Corner>& c = shape.corners;
    for (size_t i = 0; i < c.size(); ++i) {
        const Corner& a = c[i];
        const Corner& b = c[(i + 1) % c.size()];
        const Corner& before = c[(i + c.size() - 1) % c.size()];
        const Corner& after = c[(i + 2) % c.size()];
        auto tangentAt = [](const Corner& p, const Corner& q, const Corner& r) {
            const double ax = q.x - p.x, az = q.z - p.z, bx = r.x - q.x, bz = r.z - q.z;
            const double turn = std::atan2(ax * bz - az * bx, ax * bx + az * bz);
            return q.radius * std::tan(std::fabs(turn) / 2);
        };
        const double need = tangentAt(before, a, b) + tangentAt(a, b, after);
        if (std::hypot(b.x - a.x, b.z - a.z) < need) {
            std::snprintf(text, sizeof text, "edge from (%.1f, %.1f) to (%.1f, %.1f) too short for its corners", a.x, a.z,
                          b.x, b.z);
            problems.push_back(text);
        }
    }
    const size_t m = line.point.size();
    const double limit = 42.0 - shape.halfWidth;
    for (size_t i = 0; i < m; ++i) {
        if (std::fabs(line.point[i].x) > limit || std::fabs(line.point[i].z) > limit) {
            std::snprintf(text, sizeof text, "track edge outside +-42 at (%.1f, %.1f)", line.point[i].x, line.point[i].z);
            problems.push_back(text);
            break;
        }
    }
    // Radius over a window of 2 units either side, steady against sampling noise.
    const int w = 8;
    double minRadius = 1e9;
    Vec2 where{};
    for (size_t i = 0; i < m; ++i) {
        const Vec2 a = line.direction[(i + m - w) % m], b = line.direction[(i + w) % m];
        const double turn = std::fabs(std::atan2(a.x * b.z - a.z * b.x, a.x * b.x + a.z * b.z));
        const double radius = turn > 0 ? (2 * w * kSampleStep) / turn : 1e9;
        if (radius < minRadius) {
            minRadius = radius;
            where = line.point[i];
        }
    }
    // At top speed a cart turns at most 3 degrees a frame: a radius of 3.8 units. The drivers
    // only steer once a probe sees rough ground, so they need a good margin over that.
    if (minRadius < 8.5) {
        std::snprintf(text, sizeof text, "curve of radius %.1f at (%.1f, %.1f) is too tight", minRadius, where.x, where.z);
        problems.push_back(text);
    }
    // Parts of the track that are far apart along the lap must stay apart on the ground, or a
    // driver's probe sees the other part's track through the rough between them.
    const double clearance = 2 * shape.halfWidth + 7.0;
    for (size_t i = 0; i < m; i += 2) {
        for (size_t j = i + 2; j < m; j += 2) {
            if (lapGap(line.along[i], line.along[j], line.length) < 3 * clearance) continue;
            const double d = std::hypot(line.point[i].x - line.point[j].x, line.point[i].z - line.point[j].z);
            if (d >= clearance) continue;
            bool atCrossing = false;
            for (const Vec2& c : shape.crossings) {
                atCrossing |= std::hypot(line.point[i].x - c.x, line.point[i].z - c.z) < 16 &&
                              std::hypot(line.point[j].x - c.x, line.point[j].z - c.z) < 16;
            }
            if (atCrossing) continue;
            std::snprintf(text, sizeof text, "track passes itself %.1f apart at (%.1f, %.1f) and (%.1f, %.1f)", d,
                          line.point[i].x, line.point[i].z, line.point[j].x, line.point[j].z);
            problems.push_back(text);
            i = m;  // one report is enough
            break;
        }
    }
    for (double z = -22; z <= -6; z += 0.5) {
        const TrackNear near = nearestOnTrack(line, kGridCentre.x, z);
        const size_t i = static_cast<size_t>(near.along / kSampleStep) % m;
        if (near.distance > 0.1 || line.direction[i].z < 0.998) {
            std::snprintf(text, sizeof text, "start straight not straight along +z at z %.1f", z);
            problems.push_back(text);
            break;
        }
    }
    double starts[3];
    zoneStarts(shape, line, starts);
    for (double s : starts) {
        const size_t i = static_cast<size_t>(s / kSampleStep) % m;
        for (const Vec2& c : shape.crossings) {
            if (std::hypot(line.point[i].x - c.x, line.point[i].z - c.z) < shape.halfWidth + kRoughWidth + 6) {
                problems.push_back("a sector zone lies at the crossing");
            }
        }
    }
    return problems;
}
