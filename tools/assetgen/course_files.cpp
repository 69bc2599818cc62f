// Rasterising a course shape into the 256 x 256 course map and the 60 x 60 height grid.
#include "course_files.h"

#include <algorithm>
#include <cmath>

#include "course_fence_lane.h"
#include "course_hairpin.h"
#include "course_parking_bays.h"
#include "course_roads.h"

// Carts stay within +-44 and a driver looks at most 6 units ahead.
constexpr double kProbeReach = 44.0 + 6.0 + 0.5;

bool isSea(const CourseShape& shape, double x, double z) {
    return shape.theme == Theme::island && std::min(x, z) < -47.5;
}

std::vector<uint8_t> makeCourseMap(const CourseShape& shape, const CentreLine& line) {
    const TrackField field = makeTrackField(line, kMapCells, -60.0, kMapCell, shape.halfWidth + kRoughWidth + 1);
    double zones[3];
    zoneStarts(shape, line, zones);
    const std::vector<RoadLine> roads = roadLines(shape, line);
    std::vector<uint8_t> map(static_cast<size_t>(kMapCells) * kMapCells);
    for (int row = 0; row < kMapCells; ++row) {
        for (int column = 0; column < kMapCells; ++column) {
            const TrackNear& near = field.at(column, row);
            const double x = mapCellCentre(column), z = mapCellCentre(row);
            // Everything a cart or a driver's probe can reach off the track is rough: ordinary
            // ground beside the rough band would steer a driver who strayed onto it further
            // away, out to the bound, where nothing turns it back. (Far from the track the
            // fence lane is the one exception, see course_fence_lane.cpp.)
            uint8_t value = isSea(shape, x, z) ? kCellSea : kCellLand;
            if (std::max(std::fabs(x), std::fabs(z)) < kProbeReach) value = kCellRough;
            // Roads are ordinary ground through the rough: a driver that finds one keeps to it.
            // A hairpin's road is marked as track: a driver whose probe pair sees road on one
            // side and track on the other stops looking and does not steer, and at a hairpin's
            // mouth that would lose the steer the tooth gives a wrong-way cart into the leg.
            const RoadNear nearRoad = roads.empty() ? RoadNear{} : nearestRoad(roads, x, z);
            const bool road = value == kCellRough && nearRoad.distance < 0;
            if (road) value = nearRoad.rejoins ? kCellTrack : kCellRoad;
            if (near.distance < shape.halfWidth) value = kCellTrack;
            // A zone band reaches across a road's mouth running beside the track too, so that no
            // way past the band misses it.
            const bool mouth = road && nearRoad.along < kRoadMouth && near.distance < shape.halfWidth + kRoughWidth;
            if (near.distance < shape.halfWidth + kZoneOverhang || mouth) {
                for (int k = 0; k < 3; ++k) {
                    double gap = near.along - zones[k];
                    if (gap < 0) gap += line.length;
                    if (gap < kZoneThickness) value = static_cast<uint8_t>(2 + k);
                }
            }
            map[static_cast<size_t>(row) * kMapCells + column] = value;
        }
    }
    for (const Hairpin& hairpin : shape.hairpins) addHairpinTeeth(map, field, line, shape.halfWidth, hairpin);
    // Where a road meets the track their edges close in at a sharp angle and can leave a lone
    // cell of rough between them, and so can a tooth's slanting edge: that speck is road too,
    // or track where no road touches it (a hairpin's leg is track).
    std::vector<uint8_t> filled = map;
    for (int row = 1; row + 1 < kMapCells; ++row) {
        for (int column = 1; column + 1 < kMapCells; ++column) {
            const size_t i = static_cast<size_t>(row) * kMapCells + column;
            if (map[i] != kCellRough) continue;
            const size_t around[4] = {i - 1, i + 1, i - kMapCells, i + kMapCells};
            bool enclosed = true, byRoad = false;
            for (size_t j : around) {
                enclosed = enclosed && map[j] != kCellRough;
                byRoad = byRoad || map[j] == kCellRoad;
            }
            if (enclosed) filled[i] = byRoad ? kCellRoad : kCellTrack;
        }
    }
    const std::vector<bool> lane = fenceLaneCells(filled, shape.laneLean);
    const std::vector<bool> apron = cornerApronCells(filled);
    for (size_t i = 0; i < filled.size(); ++i) {
        if (lane[i]) filled[i] = kCellFenceLane;
        if (apron[i]) filled[i] = kCellCornerApron;
    }
    // Both kinds of bay are the same ground and only ever take rough cells, so neither depends on
    // the other having been painted.
    const std::vector<bool> bay = parkingBayCells(filled, shape.bays);
    const std::vector<bool> boundBay = boundBayCells(filled, shape.boundBays);
    for (size_t i = 0; i < filled.size(); ++i) {
        if (bay[i] || boundBay[i]) filled[i] = kCellParkingBay;
    }
    return filled;
}

std::vector<uint8_t> makeHeights(const CourseShape& shape, const CentreLine& line) {
    const std::vector<RoadLine> roads = roadLines(shape, line);
    std::vector<uint8_t> heights(static_cast<size_t>(kHeightSamples) * kHeightSamples);
    for (int j = 0; j < kHeightSamples; ++j) {
        for (int i = 0; i < kHeightSamples; ++i) {
            const double x = 2.0 * i - 60.0, z = 2.0 * j - 60.0;
            const double h = groundWithRoads(shape, line, roads, x, z);
            heights[static_cast<size_t>(j) * kHeightSamples + i] = static_cast<uint8_t>(std::lround(h * 100.0));
        }
    }
    return heights;
}
