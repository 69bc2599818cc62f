// Why the lane is there: a cart that a hit or a push sends off the track facing away from it
// sees rough ground on every probe, so its driver never steers, and it crawls straight on to
// the bound and stays pressed against it. Where it meets the lane instead at an angle, the rough
// beyond the bound is the lane's edge and turns it along the fence at full speed; the lane ends
// where the track comes near the bound, and there the cart runs on into the rough towards the
// track, where its probes find the edge again. Measured over 1024 races a course this lost a
// quarter fewer carts than all-rough ground; wider or narrower lanes and lanes nearer the track
// were worse, and ordinary ground beyond the bound changed nothing (a cart pressed square
// against the bound reads the same cells on both sides).
// A lane all round the course would keep a cart going round it for good, and even a long stretch of
// it takes more time than a lost cart should need, so the lane has exits: it is cut short at
// regular places, and where it ends a stub carries on inward at 45 degrees, so a cart following the
// lane leaves it heading for the track and crawls on through the rough until its probes find the
// edge. Each cut has a stub on either side, one for each way along the lane. Measured over 1024
// races a course, exits at the quarter points of every side lost 29% fewer carts than the lane
// alone (two thirds fewer on the beach side, half as many on the eight road), and carts started
// anywhere off the track came back more often. Stubs at 20 to 40 or at 50 to 60 degrees, cuts of 3,
// 5, 7 or 8 units, more or fewer exits, or exits nearer the corners were all worse.
#include "course_fence_lane.h"

#include <algorithm>
#include <cmath>

#include "course_files.h"

namespace {

constexpr double kBound = 44.0;

// Cells within the clearance of ordinary ground inside the bound can be neither lane nor apron.
// Only rough cells less than reachOut from the centre (on either axis) are looked at.
std::vector<bool> clearCells(const std::vector<uint8_t>& map, double reachOut) {
    std::vector<bool> clear(map.size(), false);
    const int reach = static_cast<int>(std::ceil(kFenceLaneClearance / kMapCell));
    const double clearance2 = kFenceLaneClearance * kFenceLaneClearance / (kMapCell * kMapCell);
    auto insideBound = [](int column, int row) {
        return std::max(std::fabs(mapCellCentre(column)), std::fabs(mapCellCentre(row))) < kBound;
    };
    for (int row = 0; row < kMapCells; ++row) {
        for (int column = 0; column < kMapCells; ++column) {
            const double outward = std::max(std::fabs(mapCellCentre(column)), std::fabs(mapCellCentre(row)));
            if (outward >= reachOut || map[static_cast<size_t>(row) * kMapCells + column] != kCellRough) continue;
            bool ok = true;
            for (int dr = -reach; dr <= reach && ok; ++dr) {
                for (int dc = -reach; dc <= reach && ok; ++dc) {
                    if (dr * dr + dc * dc > clearance2) continue;
                    const int r = row + dr, c = column + dc;
                    if (r < 0 || c < 0 || r >= kMapCells || c >= kMapCells || !insideBound(c, r)) continue;
                    ok = map[static_cast<size_t>(r) * kMapCells + c] == kCellRough;
                }
            }
            clear[static_cast<size_t>(row) * kMapCells + column] = ok;
        }
    }
    return clear;
}

// One exit: where on the lane's centre line it leaves, the way along the lane a cart comes to
// it, and the inward direction of the stub.
struct Exit {
    Vec2 at, along, stub;
};

std::vector<Exit> laneExits() {
    std::vector<Exit> exits;
    const double centre = kBound - kFenceLaneWidth / 2;
    const double c45 = std::sqrt(0.5);  // cos and sin of 45 degrees
    for (const double a : {-kBound / 2, 0.0, kBound / 2}) {
        for (const double way : {1.0, -1.0}) {
            // along each side in turn: top, bottom, right, left; the inward normal points at
            // the middle of the course
            const Vec2 sides[4][3] = {{{a, centre}, {way, 0}, {0, -1}},
                                       {{a, -centre}, {way, 0}, {0, 1}},
                                       {{centre, a}, {0, way}, {-1, 0}},
                                       {{-centre, a}, {0, way}, {1, 0}}};
            for (const auto& side : sides) {
                const Vec2 along = side[1], inward = side[2];
                exits.push_back({side[0], along, {(along.x + inward.x) * c45, (along.z + inward.z) * c45}});
            }
        }
    }
    return exits;
}

// How wide the band is at a point near the bound: the nearer side decides, and the place along
// it is measured anticlockwise round the course.
double bandWidth(double x, double z, LaneLean lean) {
    if (lean.depth == 0) return kFenceLaneWidth;
    const bool bySide = kBound - std::fabs(x) < kBound - std::fabs(z);
    const double along = bySide ? (x > 0 ? z : -z) : (z > 0 ? -x : x);
    const double phase = (along + kBound) / lean.period;
    return kFenceLaneWidth - lean.depth + 2 * lean.depth * (phase - std::floor(phase));
}

}  // namespace

std::vector<bool> fenceLaneCells(const std::vector<uint8_t>& map, LaneLean lean) {
    const std::vector<bool> clear = clearCells(map, kBound);
    std::vector<bool> lane(map.size(), false);
    for (int row = 0; row < kMapCells; ++row) {
        for (int column = 0; column < kMapCells; ++column) {
            const double x = mapCellCentre(column), z = mapCellCentre(row);
            const double outward = std::max(std::fabs(x), std::fabs(z));
            const size_t i = static_cast<size_t>(row) * kMapCells + column;
            lane[i] = clear[i] && outward > kBound - bandWidth(x, z, lean);
        }
    }
    for (const Exit& e : laneExits()) {
        for (int row = 0; row < kMapCells; ++row) {
            for (int column = 0; column < kMapCells; ++column) {
                const double dx = mapCellCentre(column) - e.at.x, dz = mapCellCentre(row) - e.at.z;
                const size_t i = static_cast<size_t>(row) * kMapCells + column;
                // The cut: the lane ahead of the stub, for a cart coming this way.
                const double u = dx * e.along.x + dz * e.along.z, v = dx * e.along.z - dz * e.along.x;
                if (u > 1.0 && u < 1.0 + kFenceLaneExitGap && std::fabs(v) < kFenceLaneWidth) lane[i] = false;
                // The stub: a strip as wide as the lane along its centre line.
                const double t = std::clamp(dx * e.stub.x + dz * e.stub.z, 0.0, kFenceLaneExitLength);
                if (std::hypot(dx - e.stub.x * t, dz - e.stub.z * t) < kFenceLaneWidth / 2 && clear[i]) lane[i] = true;
            }
        }
    }
    return lane;
}

std::vector<bool> cornerApronCells(const std::vector<uint8_t>& map) {
    const std::vector<bool> clear = clearCells(map, kBound + kCornerApronDepth);
    std::vector<bool> apron(map.size(), false);
    for (int row = 0; row < kMapCells; ++row) {
        for (int column = 0; column < kMapCells; ++column) {
            const double x = std::fabs(mapCellCentre(column)), z = std::fabs(mapCellCentre(row));
            // Past one side of the bound, not past both (the square beyond a corner).
            const double across = std::max(x, z) - kBound, along = std::min(x, z) - kBound;
            const bool nearCorner = along <= 0 && along > -kCornerApronLength;
            const size_t i = static_cast<size_t>(row) * kMapCells + column;
            apron[i] = across > 0 && across < kCornerApronDepth && nearCorner && clear[i];
        }
    }
    return apron;
}
