// Why the bays are there: a cart lost in the rough drives straight, every probe on rough ground,
// until it meets an edge of ordinary ground; a cart pressed square against the bound stays there
// for good unless the ground its probes see past the bound differs from one side to the other.
// Each patch of ordinary ground in the rough is an edge that turns such a cart: its driver steers
// towards the patch when one probe finds it, and away from the rough beyond as it crosses.
// Where the bays stand was found by a search, one bay added, moved or taken away at a time and
// kept when fewer carts stayed lost: off-track starts on four lattices (the suite's two, one
// shifted by 4.5 units and one by 1.5 with the headings turned by 11.25 degrees) and four times
// the carts lost in 512 races from seed 50000; on the beach side and the high speed link a last
// round added larger bays (2 to 8 units a side). Measured where the search never looked, against
// the same courses without bays: over six fresh 1024-race sweeps (seeds 17000 to 37000) the five
// courses lost 588 carts where they lost 781, every course fewer; on a lattice shifted by 2.25
// units with the headings turned by 0.5 radians 440 off-track starts stayed lost, not 706, and
// on one shifted by 5.25 and turned by 0.1, 506, not 829. In the 64 races of seeds 1000 to 1063
// the beach side now loses none (it lost 1), the others as many as before. Every wrong-way start
// still comes back, no slower. A bay near the track would draw race carts off it, so none comes
// within a probe's reach of the track or its roads.
// The bound bays came from a second search of the same kind on top of the parking bays: bays of
// half a unit to 6 a side, three in four of them tried in the band by the bound; scored on the
// same four lattices and three times the carts lost in 1024 races from seed 50000, some 400
// steps a course. On the jump hill and the overdrive way the bays whose removal did not
// worsen 2048 other races (seeds 60000 to 62047) and the lattices were then taken away again.
// On the high speed link a second round on top, scored with the races from seed 70000 instead,
// added ten more (on the jump hill it did no better where it never looked, and on the overdrive
// way it lost a cart more in the 64 races below).
// Three of the jump hill's stand by the fence behind its top straight, where a cart spun square
// crossed the track and stayed pressed against the fence, nose out. Measured where
// the searches never looked, against the courses with parking bays alone: over the same six
// fresh sweeps the five courses lost 428 carts where they lost 588 (24, 20, 52, 195 and 137
// where 32, 30, 95, 261 and 170); on the two unseen lattices 383 and 460 starts stayed lost,
// not 440 and 506; of the carts started 2 units from the bound facing straight out, every 0.7
// units along it, 1638 of 2291 stayed lost, not 1798. In the 64 races of seeds 1000 to 1063 the
// overdrive way loses 1 cart, not 3, the others as many as before, and every wrong-way start
// still comes back, no slower. The search kept some bays that a cart pressed square against
// the bound settles by: one of the jump hill's two carts lost in those 64 races ends so.
#include "course_parking_bays.h"

#include <algorithm>
#include <cmath>

#include "course_files.h"

namespace {

bool isTrackOrRoad(uint8_t cell) {
    return cell == kCellTrack || (cell >= 2 && cell <= 4) || cell == kCellRoad;
}

// Cells no nearer than `clearance` to any track, zone or road cell (a hairpin's road past the
// bound included).
std::vector<bool> clearOfTrack(const std::vector<uint8_t>& map, double clearance) {
    std::vector<bool> clear(map.size(), true);
    const int reach = static_cast<int>(std::ceil(clearance / kMapCell));
    for (int row = 0; row < kMapCells; ++row) {
        for (int column = 0; column < kMapCells; ++column) {
            const size_t i = static_cast<size_t>(row) * kMapCells + column;
            if (!isTrackOrRoad(map[i])) continue;
            for (int dr = -reach; dr <= reach; ++dr) {
                for (int dc = -reach; dc <= reach; ++dc) {
                    const int r = row + dr, c = column + dc;
                    if (r < 0 || c < 0 || r >= kMapCells || c >= kMapCells) continue;
                    if (std::sqrt(static_cast<double>(dr * dr + dc * dc)) * kMapCell < clearance)
                        clear[static_cast<size_t>(r) * kMapCells + c] = false;
                }
            }
        }
    }
    return clear;
}

// The rough cells under the rectangles, less than kParkingBayReach out on both axes, that
// `allowed` accepts (given the cell's index and how far out it lies on its outer axis).
template <typename Allowed>
std::vector<bool> cellsUnder(const std::vector<uint8_t>& map, const std::vector<ParkingBay>& bays, Allowed allowed) {
    std::vector<bool> bay(map.size(), false);
    for (int row = 0; row < kMapCells; ++row) {
        for (int column = 0; column < kMapCells; ++column) {
            const size_t i = static_cast<size_t>(row) * kMapCells + column;
            const double x = mapCellCentre(column), z = mapCellCentre(row);
            const double outward = std::max(std::fabs(x), std::fabs(z));
            if (map[i] != kCellRough || outward >= kParkingBayReach || !allowed(i, outward)) continue;
            bay[i] = std::any_of(bays.begin(), bays.end(), [&](const ParkingBay& b) {
                return x >= b.x0 && x <= b.x1 && z >= b.z0 && z <= b.z1;
            });
        }
    }
    return bay;
}

}  // namespace

std::vector<bool> parkingBayCells(const std::vector<uint8_t>& map, const std::vector<ParkingBay>& bays) {
    if (bays.empty()) return std::vector<bool>(map.size(), false);
    const std::vector<bool> clear = clearOfTrack(map, kParkingBayClearance);
    return cellsUnder(map, bays, [&](size_t i, double) { return clear[i]; });
}

std::vector<bool> boundBayCells(const std::vector<uint8_t>& map, const std::vector<ParkingBay>& bays) {
    if (bays.empty()) return std::vector<bool>(map.size(), false);
    const std::vector<bool> clear = clearOfTrack(map, kParkingBayClearance);
    const std::vector<bool> clearByBound = clearOfTrack(map, kBoundBayClearance);
    return cellsUnder(map, bays, [&](size_t i, double outward) {
        return clear[i] || (clearByBound[i] && outward >= kBoundBayBand);
    });
}
