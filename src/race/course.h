// The course table, loading a course's three files and the ground height query.
#pragma once

#include <cstdint>

#include "race/course_state.h"
#include "shell/device.h"
#include "shell/game.h"

constexpr const char* kCourseFiles[kCourseCount] = {
    "i_beach_side", "i_eight_road", "f_high_speed_link", "f_jump_hill", "h_overdrive_way",
};
constexpr const char* kCourseNames[kCourseCount] = {
    "ISLAND beach side",      "ISLAND eight road",    "FUTURE high speed link",
    "FUTURE jump hill",       "ZUZIVU overdrive way",
};

// Loads picture (slot 1), map and heights of course race.selectedCourse.
void loadCourse(Game& game, Device& device);

// Height of the ground at (x, z); positions outside the grid are clamped into it.
float groundHeight(const CourseData& course, float x, float z, int8_t layer);

// The course-map byte under (x, z), by the plain index rule the simulation uses.
uint8_t courseMapCell(const CourseData& course, float x, float z);
