// Why the lane is there: a cart that a hit or a push sends off the track facing away from it
// sees rough ground on every probe, so its driver never steers, and it crawls straight on to
// the bound and stays pressed against it. Where it meets the lane instead at an angle, the rough
// beyond the bound is the lane's edge and turns it along the fence at full speed; the lane ends
// where the track comes near the bound, and there the cart runs on into the rough towards the
// track, where its probes find the edge again. Measured over 1024 races a course this lost a
// quarter fewer carts than all-rough ground; wider or narrower lanes and lanes nearer the track
// were worse, and ordinary ground beyond the bound changed nothing (a cart pressed square
// against the bound reads the same cells on both sides).
#include "course_fence_lane.h"

#include <algorithm>
#include <cmath>

#include "course_files.h"

namespace {

constexpr double kBound = 44.0;

}  // namespace

std::vector<bool> fenceLaneCells(const std::vector<uint8_t>& map) {
    std::vector<bool> lane(map.size(), false);
    const int reach = static_cast<int>(std::ceil(kFenceLaneClearance / kMapCell));
    const double clearance2 = kFenceLaneClearance * kFenceLaneClearance / (kMapCell * kMapCell);
    auto insideBound = [](int column, int row) {
        return std::max(std::fabs(mapCellCentre(column)), std::fabs(mapCellCentre(row))) < kBound;
    };
    for (int row = 0; row < kMapCells; ++row) {
        for (int column = 0; column < kMapCells; ++column) {
            const double outward = std::max(std::fabs(mapCellCentre(column)), std::fabs(mapCellCentre(row)));
            if (outward >= kBound || outward <= kBound - kFenceLaneWidth) continue;
            if (map[static_cast<size_t>(row) * kMapCells + column] != kCellRough) continue;
            bool clear = true;
            for (int dr = -reach; dr <= reach && clear; ++dr) {
                for (int dc = -reach; dc <= reach && clear; ++dc) {
                    if (dr * dr + dc * dc > clearance2) continue;
                    const int r = row + dr, c = column + dc;
                    if (r < 0 || c < 0 || r >= kMapCells || c >= kMapCells || !insideBound(c, r)) continue;
                    clear = map[static_cast<size_t>(r) * kMapCells + c] == kCellRough;
                }
            }
            lane[static_cast<size_t>(row) * kMapCells + column] = clear;
        }
    }
    return lane;
}
