// Reading the generated data back for the tests: raw files, BMP and DDS headers and pixels,
// and the course grids through the game's own course query.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "race/course_state.h"

namespace assets_test {

// The folder every build fills with the generated data.
std::string builtDataDir();

std::vector<uint8_t> readFile(const std::string& path);

struct Texels {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    bool hasAlpha = false;
    std::vector<uint32_t> argb;  // row 0 at the top
    uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

// Both fail the calling test (and return an empty picture) on a malformed file.
Texels readBmp(const std::string& path);
Texels readDds(const std::string& path);

// A course's map and heights loaded into the game's buffers.
bool loadCourseData(const std::string& dir, const std::string& stem, CourseData& out);

}  // namespace assets_test
