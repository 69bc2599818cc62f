// The course map (.cd) and heights (.hd) of a course, as the game reads them.
#pragma once

#include <cstdint>
#include <vector>

#include "course_shape.h"

// Course-map values. 1 to 4 mean something to the simulation; the rest is ordinary ground,
// numbered apart only so the pictures and the tests can tell track from scenery.
constexpr uint8_t kCellTrack = 0;
constexpr uint8_t kCellRough = 1;
constexpr uint8_t kCellLand = 8;
constexpr uint8_t kCellSea = 9;
constexpr uint8_t kCellRoad = 10;
constexpr uint8_t kCellFenceLane = 11;  // along the bound, apart from the track (course_fence_lane.h)
constexpr uint8_t kCellCornerApron = 12;  // just past the bound near the corners (course_fence_lane.h)
constexpr uint8_t kCellParkingBay = 13;   // in the rough, clear of the track (course_parking_bays.h)
// The lane and its corner aprons are drawn alike and kept clear of scenery alike.
inline bool isFenceGround(uint8_t cell) { return cell == kCellFenceLane || cell == kCellCornerApron; }

constexpr int kMapCells = 256;
constexpr double kMapCell = 0.46075;  // world units per map cell
constexpr int kHeightSamples = 60;

// World x (of a column) or z (of a row) at the centre of a map cell.
inline double mapCellCentre(int index) { return -60.0 + (index + 0.5) * kMapCell; }

std::vector<uint8_t> makeCourseMap(const CourseShape& shape, const CentreLine& line);
std::vector<uint8_t> makeHeights(const CourseShape& shape, const CentreLine& line);

// True where the island scenery is under water (shared by the map and the picture).
bool isSea(const CourseShape& shape, double x, double z);
