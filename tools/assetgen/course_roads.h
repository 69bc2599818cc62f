// The roads off the track of a course, ready to be drawn into the course map, the heights and
// the picture: their centre lines sampled, and the heights their surfaces run at.
#pragma once

#include <string>
#include <vector>

#include "course_shape.h"

struct RoadLine {
    std::vector<Vec2> point;    // the rounded centre line as a polyline
    std::vector<double> along;  // distance from the first point
    double halfWidth = 0;
    bool closed = false;
    bool rejoins = false;  // its last point lies on the track too: a second mouth (a hairpin)
    bool ramps = false;    // a hairpin far from the other roads, not levelled with them
    double height = 0;     // the road lies level (see roadLines), a hairpin's at its first mouth
    double heightEnd = 0;  // a hairpin's height at its second mouth
    // Height of the road's surface at a point near it: a ramped hairpin's climbs evenly from one
    // mouth to the other in the direction from the first to the second, so the ground between
    // its legs is as smooth as on them.
    double heightAt(double x, double z) const;
};

struct RoadNear {
    double distance = 1e9;  // beyond the nearest road's edge (negative on the road)
    double height = 0;      // that road's surface height there
    double along = 0;       // how far along that road from its mouth (the nearer one of a hairpin)
    bool rejoins = false;   // that road is a hairpin's
    bool ramps = false;     // and not levelled with the others
};

// Up to this far from its first corner a road runs beside the track it leaves; beyond it rough
// ground lies between them.
constexpr double kRoadMouth = 18.0;
// A hairpin whose edge stays this far from every other road's is not levelled with them: the
// ground near a road gives way to the scenery within 9 units of its edge, so no ground between
// two roads this far apart belongs to both.
constexpr double kRoadsApart = 18.0;

std::vector<RoadLine> roadLines(const CourseShape& shape, const CentreLine& line);
RoadNear nearestRoad(const std::vector<RoadLine>& roads, double x, double z);
// How far (x, z) lies beyond one road's edge (negative on it).
double beyondRoadEdge(const RoadLine& road, double x, double z);

// The rules a course's roads must keep, one line per broken rule: a road meets the track only at
// its mouth (its first corner; a hairpin also at its last) and keeps clear of it and of the other
// roads everywhere else, so that no cart finds a way between them that the table does not show.
std::vector<std::string> checkRoads(const CourseShape& shape, const CentreLine& line);

// Height of the ground (0..2.55) with the roads levelled into it.
double groundWithRoads(const CourseShape& shape, const CentreLine& line, const std::vector<RoadLine>& roads, double x,
                       double z);
