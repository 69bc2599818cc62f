// Road centre lines, the nearest road to a point, and the ground levelled under the roads.
#include "course_roads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

double smoothStep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double heightAt(const CourseShape& shape, const CentreLine& line, double x, double z) {
    return courseHeight(shape, line, nearestOnTrack(line, x, z), x, z);
}

}  // namespace

std::vector<RoadLine> roadLines(const CourseShape& shape, const CentreLine& line) {
    std::vector<RoadLine> lines;
    for (const Road& road : shape.roads) {
        RoadLine r;
        r.point = roundedPath(road.corners, road.closed);
        if (road.closed) r.point.push_back(r.point.front());
        r.along.push_back(0);
        for (size_t i = 1; i < r.point.size(); ++i) {
            r.along.push_back(r.along.back() + std::hypot(r.point[i].x - r.point[i - 1].x, r.point[i].z - r.point[i - 1].z));
        }
        r.length = r.along.back();
        r.halfWidth = road.halfWidth;
        r.closed = road.closed;
        r.startHeight = heightAt(shape, line, r.point.front().x, r.point.front().z);
        // A ring has no second end: it lies level.
        r.endHeight = road.closed ? r.startHeight : heightAt(shape, line, r.point.back().x, r.point.back().z);
        lines.push_back(std::move(r));
    }
    return lines;
}

RoadNear nearestRoad(const std::vector<RoadLine>& roads, double x, double z) {
    RoadNear best;
    for (const RoadLine& r : roads) {
        for (size_t i = 0; i + 1 < r.point.size(); ++i) {
            const Vec2 a = r.point[i], b = r.point[i + 1];
            const double sx = b.x - a.x, sz = b.z - a.z;
            const double len2 = sx * sx + sz * sz;
            const double t = len2 > 0 ? std::clamp(((x - a.x) * sx + (z - a.z) * sz) / len2, 0.0, 1.0) : 0.0;
            const double d = std::hypot(x - a.x - sx * t, z - a.z - sz * t) - r.halfWidth;
            if (d >= best.distance) continue;
            best.distance = d;
            best.along = r.along[i] + t * std::sqrt(len2);
            const double s = r.length > 0 ? best.along / r.length : 0;
            best.height = r.startHeight + (r.endHeight - r.startHeight) * s;
        }
    }
    return best;
}

double groundWithRoads(const CourseShape& shape, const CentreLine& line, const std::vector<RoadLine>& roads, double x,
                       double z) {
    const TrackNear near = nearestOnTrack(line, x, z);
    const double h = courseHeight(shape, line, near, x, z);
    if (roads.empty()) return h;
    const RoadNear road = nearestRoad(roads, x, z);
    // Like the track: level for 3 units beyond the edge (a ground triangle under a cart on the
    // road never reaches further), then blending into the scenery. Where a road meets the
    // track the track keeps its own profile, and the road's end height is the track's there.
    const double onRoad = 1 - smoothStep(3.0, 9.0, road.distance);
    const double onTrack = 1 - smoothStep(shape.halfWidth + 3.0, shape.halfWidth + 9.0, near.distance);
    const double w = onRoad * (1 - onTrack);
    return std::clamp(h * (1 - w) + road.height * w, 0.0, 2.55);
}

std::vector<std::string> checkRoads(const CourseShape& shape, const CentreLine& line) {
    std::vector<std::string> problems;
    const std::vector<RoadLine> roads = roadLines(shape, line);
    char text[200];
    constexpr double kGap = 1.0;
    for (size_t k = 0; k < roads.size(); ++k) {
        const RoadLine& r = roads[k];
        for (size_t i = 0; i < r.point.size(); i += 4) {
            const Vec2 p = r.point[i];
            if (r.along[i] > kRoadMouth) {
                const double d = nearestOnTrack(line, p.x, p.z).distance - shape.halfWidth - r.halfWidth;
                if (d < kGap) {
                    std::snprintf(text, sizeof text, "road %zu comes within %.1f of the track at (%.1f, %.1f)", k, d, p.x, p.z);
                    problems.push_back(text);
                    break;
                }
            }
            bool near = false;
            for (size_t j = 0; j < roads.size() && !near; ++j) {
                if (j == k) continue;
                const std::vector<RoadLine> other{roads[j]};
                const double d = nearestRoad(other, p.x, p.z).distance - r.halfWidth;
                if (d < 0) {
                    std::snprintf(text, sizeof text, "roads %zu and %zu come within %.1f at (%.1f, %.1f)", k, j, d, p.x, p.z);
                    problems.push_back(text);
                    near = true;
                }
            }
            if (near) break;
        }
    }
    return problems;
}
