// Placeholder until this module is written.
#include "race/course.h"
void loadCourse(Game&, Device&) {}
float groundHeight(const CourseData&, float, float, int8_t) { return 0; }
uint8_t courseMapCell(const CourseData&, float, float) { return 0; }
