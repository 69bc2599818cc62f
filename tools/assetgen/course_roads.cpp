// Road centre lines, the nearest road to a point, and the ground levelled under the roads.
#include "course_roads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "course_hairpin.h"

namespace {

double smoothStep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The track's height abreast of a road's point.
double heightAbreast(const CourseShape& shape, const CentreLine& line, Vec2 p) {
    TrackNear abreast = nearestOnTrack(line, p.x, p.z);
    abreast.distance = 0;
    return courseHeight(shape, line, abreast, p.x, p.z);
}

}  // namespace

double RoadLine::heightAt(double x, double z) const {
    if (!ramps) return height;
    const Vec2 a = point.front(), b = point.back();
    const double sx = b.x - a.x, sz = b.z - a.z, len2 = sx * sx + sz * sz;
    if (len2 <= 0) return height;
    const double t = std::clamp(((x - a.x) * sx + (z - a.z) * sz) / len2, 0.0, 1.0);
    return height + (heightEnd - height) * t;
}

std::vector<RoadLine> roadLines(const CourseShape& shape, const CentreLine& line) {
    std::vector<RoadLine> lines;
    const size_t hairpinsFrom = shape.roads.size();
    for (size_t k = 0; k < shape.roads.size() + shape.hairpins.size(); ++k) {
        RoadLine r;
        if (k < hairpinsFrom) {
            const Road& road = shape.roads[k];
            r.point = roundedPath(road.corners, road.closed);
            if (road.closed) r.point.push_back(r.point.front());
            r.halfWidth = road.halfWidth;
            r.closed = road.closed;
        } else {
            const Hairpin& hairpin = shape.hairpins[k - hairpinsFrom];
            r.point = hairpinLine(line, hairpin);
            r.halfWidth = hairpin.halfWidth;
            r.rejoins = true;
        }
        r.along.push_back(0);
        for (size_t i = 1; i < r.point.size(); ++i) {
            r.along.push_back(r.along.back() + std::hypot(r.point[i].x - r.point[i - 1].x, r.point[i].z - r.point[i - 1].z));
        }
        // The track's height abreast of the end of the mouth, where the road has settled to
        // its level: beside the track it follows the track's profile up to there.
        size_t i = 0;
        while (i + 1 < r.point.size() && r.along[i] < kRoadMouth) ++i;
        r.height = r.heightEnd = heightAbreast(shape, line, r.point[i]);
        lines.push_back(std::move(r));
    }
    // Roads near one another lie level at one height, the mean of theirs, so the ground between
    // them does not tilt. A hairpin far from every other road climbs or falls evenly from the
    // track's height at one mouth to its height at the other (see heightAt) instead: on a steep
    // course a level one comes out steeper than the track.
    for (size_t k = 0; k < lines.size(); ++k) {
        if (!lines[k].rejoins) continue;
        double clearance = 1e9;
        for (size_t j = 0; j < lines.size(); ++j) {
            if (j == k) continue;
            for (const Vec2& p : lines[k].point) clearance = std::min(clearance, beyondRoadEdge(lines[j], p.x, p.z));
        }
        lines[k].ramps = clearance - lines[k].halfWidth > kRoadsApart;
    }
    double level = 0;
    int levelled = 0;
    for (const RoadLine& r : lines) {
        if (r.ramps) continue;
        level += r.height;
        ++levelled;
    }
    for (RoadLine& r : lines) {
        if (r.ramps) {
            r.height = heightAbreast(shape, line, r.point.front());
            r.heightEnd = heightAbreast(shape, line, r.point.back());
        } else {
            r.height = r.heightEnd = level / levelled;
        }
    }
    return lines;
}

namespace {

// The point of one road nearest to (x, z): how far beyond its edge, and how far along it from
// its mouth (the nearer one of a hairpin).
struct OnRoad {
    double distance = 1e9;
    double along = 0;
};

OnRoad nearestOnRoad(const RoadLine& r, double x, double z) {
    OnRoad best;
    for (size_t i = 0; i + 1 < r.point.size(); ++i) {
        const Vec2 a = r.point[i], b = r.point[i + 1];
        const double sx = b.x - a.x, sz = b.z - a.z;
        const double len2 = sx * sx + sz * sz;
        const double t = len2 > 0 ? std::clamp(((x - a.x) * sx + (z - a.z) * sz) / len2, 0.0, 1.0) : 0.0;
        const double d = std::hypot(x - a.x - sx * t, z - a.z - sz * t) - r.halfWidth;
        if (d >= best.distance) continue;
        best.distance = d;
        best.along = r.along[i] + t * std::sqrt(len2);
    }
    if (r.rejoins) best.along = std::min(best.along, r.along.back() - best.along);
    return best;
}

}  // namespace

double beyondRoadEdge(const RoadLine& road, double x, double z) { return nearestOnRoad(road, x, z).distance; }

RoadNear nearestRoad(const std::vector<RoadLine>& roads, double x, double z) {
    RoadNear best;
    const RoadLine* nearest = nullptr;
    for (const RoadLine& r : roads) {
        const OnRoad on = nearestOnRoad(r, x, z);
        if (on.distance >= best.distance) continue;
        best.distance = on.distance;
        best.along = on.along;
        best.rejoins = r.rejoins;
        best.ramps = r.ramps;
        nearest = &r;
    }
    if (nearest) best.height = nearest->heightAt(x, z);
    return best;
}

double groundWithRoads(const CourseShape& shape, const CentreLine& line, const std::vector<RoadLine>& roads, double x,
                       double z) {
    const TrackNear near = nearestOnTrack(line, x, z);
    if (roads.empty()) return courseHeight(shape, line, near, x, z);
    // The track's profile abreast of the point and the bare scenery, blended the way the track
    // blends them, with the road's surface taking the scenery's place near a road: level for 3
    // units beyond its edge (a ground triangle under a cart on the road never reaches further),
    // then giving way to the scenery. Along its mouth, beside the track, a road keeps the
    // track's own profile; further on it settles to its level.
    TrackNear abreast = near, far = near;
    abreast.distance = 0;
    far.distance = 1e9;
    const double profile = courseHeight(shape, line, abreast, x, z);
    const double scenery = courseHeight(shape, line, far, x, z);
    const double onTrack = 1 - smoothStep(shape.halfWidth + 3.0, shape.halfWidth + 9.0, near.distance);
    const RoadNear road = nearestRoad(roads, x, z);
    const double onRoad = 1 - smoothStep(3.0, 9.0, road.distance);
    // A ramped hairpin's surface already meets the track's at both mouths.
    const double surface =
        road.ramps ? road.height : profile + (road.height - profile) * smoothStep(0.0, kRoadMouth, road.along);
    const double off = surface * onRoad + scenery * (1 - onRoad);
    return std::clamp(profile * onTrack + off * (1 - onTrack), 0.0, 2.55);
}

std::vector<std::string> checkRoads(const CourseShape& shape, const CentreLine& line) {
    std::vector<std::string> problems;
    const std::vector<RoadLine> roads = roadLines(shape, line);
    char text[200];
    constexpr double kGap = 1.0;
    for (size_t k = 0; k < roads.size(); ++k) {
        const RoadLine& r = roads[k];
        bool reported = false;
        // Every half unit along the road, straights included.
        for (size_t i = 0; i + 1 < r.point.size() && !reported; ++i) {
            const Vec2 a = r.point[i], b = r.point[i + 1];
            const double segment = r.along[i + 1] - r.along[i];
            for (double t = 0; t < segment && !reported; t += 0.5) {
                const Vec2 p{a.x + (b.x - a.x) * t / segment, a.z + (b.z - a.z) * t / segment};
                const double along = r.along[i] + t;
                if ((r.rejoins ? std::min(along, r.along.back() - along) : along) > kRoadMouth) {
                    const double d = nearestOnTrack(line, p.x, p.z).distance - shape.halfWidth - r.halfWidth;
                    if (d < kGap) {
                        std::snprintf(text, sizeof text, "road %zu comes within %.1f of the track at (%.1f, %.1f)", k, d, p.x, p.z);
                        problems.push_back(text);
                        reported = true;
                    }
                }
                for (size_t j = 0; j < roads.size() && !reported; ++j) {
                    if (j == k) continue;
                    const double d = beyondRoadEdge(roads[j], p.x, p.z) - r.halfWidth;
                    if (d < kGap) {
                        std::snprintf(text, sizeof text, "roads %zu and %zu come within %.1f at (%.1f, %.1f)", k, j, d, p.x, p.z);
                        problems.push_back(text);
                        reported = true;
                    }
                }
            }
        }
    }
    return problems;
}
