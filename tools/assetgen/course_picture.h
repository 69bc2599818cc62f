// The 1024 x 1024 picture laid over a course's ground: u along x from -60, v along z from -60,
// the same frame as the course map, which it is painted to match (the fence lane is drawn
// from its cells).
#pragma once

#include <cstdint>
#include <vector>

#include "course_shape.h"
#include "image_io.h"

Picture makeCoursePicture(const CourseShape& shape, const CentreLine& line, const std::vector<uint8_t>& map);
