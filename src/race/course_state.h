// The loaded course's two grids.
#pragma once

#include <cstdint>

constexpr int kCourseMapSize = 65536;   // 256 x 256 cells of 0.46075 units
constexpr int kHeightGridSize = 3600;   // 60 x 60 samples, 2 units apart
constexpr int kCourseCount = 5;

struct CourseData {
    uint8_t courseMap[kCourseMapSize];
    uint8_t heightGrid[kHeightGridSize];
};
