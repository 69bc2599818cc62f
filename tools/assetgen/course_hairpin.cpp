// Hairpin roads beside the track and the track-relative shapes painted into the course map
// around their mouths.
#include "course_hairpin.h"

#include <algorithm>
#include <cmath>

#include "course_files.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

bool holdsOneOf(uint8_t value, const std::vector<uint8_t>& set) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

double wrapLap(double d, double length) {
    while (d < -length / 2) d += length;
    while (d >= length / 2) d -= length;
    return d;
}

bool insidePolygon(const std::vector<TrackPoint>& polygon, double along, double rightward) {
    bool inside = false;
    const size_t n = polygon.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const TrackPoint& a = polygon[i];
        const TrackPoint& b = polygon[j];
        if ((a.rightward > rightward) != (b.rightward > rightward) &&
            along < (b.along - a.along) * (rightward - a.rightward) / (b.rightward - a.rightward) + a.along) {
            inside = !inside;
        }
    }
    return inside;
}

void appendSegment(std::vector<Vec2>& out, Vec2 a, Vec2 b) {
    const int steps = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.z - a.z) / 0.25));
    for (int k = out.empty() ? 0 : 1; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        out.push_back({a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t});
    }
}

}  // namespace

TrackFrame trackFrame(const CentreLine& line, double along) {
    const size_t m = line.point.size();
    double s = std::fmod(along, line.length);
    if (s < 0) s += line.length;
    const size_t i = static_cast<size_t>(s / line.length * m) % m;
    const Vec2 f = line.direction[i];
    // Heading (sin h, cos h) = (dx, dz); right of it is (dz, -dx).
    return {line.point[i], f, {f.z, -f.x}};
}

double hairpinMouthGap(const Hairpin& hairpin) { return 2 * hairpin.radius / std::sin(hairpin.angle); }

std::vector<Vec2> hairpinLine(const CentreLine& line, const Hairpin& loop) {
    const TrackFrame first = trackFrame(line, loop.along);
    const TrackFrame second = trackFrame(line, loop.along + hairpinMouthGap(loop));
    // Both legs point back and away from the track, in the first mouth's frame.
    const double back = -std::cos(loop.angle), out = std::sin(loop.angle) * loop.side;
    const Vec2 legDir{first.forward.x * back + first.right.x * out, first.forward.z * back + first.right.z * out};
    const Vec2 a0 = first.origin, b0 = second.origin;
    const Vec2 a1{a0.x + legDir.x * loop.leg, a0.z + legDir.z * loop.leg};
    // The second leg is longer by the first mouth's lead along the legs, so that the half
    // circle meets both legs square.
    const double legB = loop.leg + std::cos(loop.angle) * hairpinMouthGap(loop);
    const Vec2 b1{b0.x + legDir.x * legB, b0.z + legDir.z * legB};
    std::vector<Vec2> out_;
    appendSegment(out_, a0, a1);
    // Half circle from a1 to b1 bulging on along the legs' direction.
    const Vec2 centre{(a1.x + b1.x) / 2, (a1.z + b1.z) / 2};
    const Vec2 toA{a1.x - centre.x, a1.z - centre.z};
    const double r = std::hypot(toA.x, toA.z);
    const int steps = std::max(8, static_cast<int>(kPi * r / 0.25));
    for (int k = 1; k <= steps; ++k) {
        const double t = kPi * k / steps;
        out_.push_back({centre.x + toA.x * std::cos(t) + legDir.x * r * std::sin(t),
                        centre.z + toA.z * std::cos(t) + legDir.z * r * std::sin(t)});
    }
    appendSegment(out_, b1, b0);
    return out_;
}

void paintTrackPolygon(std::vector<uint8_t>& map, const TrackField& field, const CentreLine& line, double base,
                       const std::vector<TrackPoint>& polygon, uint8_t value, const std::vector<uint8_t>& over) {
    for (int row = 0; row < field.size; ++row) {
        for (int column = 0; column < field.size; ++column) {
            const TrackNear& near = field.at(column, row);
            if (near.distance > 1e8) continue;
            const double along = wrapLap(near.along - base, line.length);
            const double rightward = near.side > 0 ? near.distance : -near.distance;
            if (!insidePolygon(polygon, along, rightward)) continue;
            uint8_t& cell = map[static_cast<size_t>(row) * kMapCells + column];
            if (holdsOneOf(cell, over)) cell = value;
        }
    }
}

std::vector<double> hairpinMouths(const Hairpin& hairpin) {
    return {hairpin.along, hairpin.along + hairpinMouthGap(hairpin)};
}

std::vector<TrackPoint> toothShape(double trackHalfWidth, const Hairpin& hairpin) {
    // From the edge toothLead before the mouth (as a wrong-way cart meets it) slanting in to
    // toothInner short of the centre line toothBack past the mouth, then square back to the
    // edge. With an inner 0.4 a cart on the grid beside a tooth (0.5 off the centre line) stays
    // clear of it. It reaches past the edge so that no sliver of track is left between it and
    // the rough.
    const double far = -hairpin.side;
    const double edge = trackHalfWidth - 0.1, beyond = trackHalfWidth + 1.0;
    const double lead = hairpin.toothLead, back = -hairpin.toothBack;
    return {{lead, far * beyond}, {lead, far * edge}, {back, far * hairpin.toothInner}, {back, far * beyond}};
}

Vec2 trackPointAt(const CentreLine& line, double base, TrackPoint p) {
    const TrackFrame f = trackFrame(line, base + p.along);
    return {f.origin.x + f.right.x * p.rightward, f.origin.z + f.right.z * p.rightward};
}

void addHairpinTeeth(std::vector<uint8_t>& map, const TrackField& field, const CentreLine& line, double trackHalfWidth,
                     const Hairpin& hairpin) {
    for (const double mouth : hairpinMouths(hairpin)) {
        paintTrackPolygon(map, field, line, mouth, toothShape(trackHalfWidth, hairpin), kCellRough, {kCellTrack});
    }
}
