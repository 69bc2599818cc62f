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
#include "course_parking_bays.h"

#include <algorithm>
#include <cmath>

#include "course_files.h"

namespace {

bool isTrackOrRoad(uint8_t cell) {
    return cell == kCellTrack || (cell >= 2 && cell <= 4) || cell == kCellRoad;
}

// Cells no nearer than the clearance to any track, zone or road cell (a hairpin's road past the
// bound included).
std::vector<bool> clearOfTrack(const std::vector<uint8_t>& map) {
    std::vector<bool> clear(map.size(), true);
    const int reach = static_cast<int>(std::ceil(kParkingBayClearance / kMapCell));
    for (int row = 0; row < kMapCells; ++row) {
        for (int column = 0; column < kMapCells; ++column) {
            const size_t i = static_cast<size_t>(row) * kMapCells + column;
            if (!isTrackOrRoad(map[i])) continue;
            for (int dr = -reach; dr <= reach; ++dr) {
                for (int dc = -reach; dc <= reach; ++dc) {
                    const int r = row + dr, c = column + dc;
                    if (r < 0 || c < 0 || r >= kMapCells || c >= kMapCells) continue;
                    if (std::sqrt(static_cast<double>(dr * dr + dc * dc)) * kMapCell < kParkingBayClearance)
                        clear[static_cast<size_t>(r) * kMapCells + c] = false;
                }
            }
        }
    }
    return clear;
}

}  // namespace

std::vector<bool> parkingBayCells(const std::vector<uint8_t>& map, const std::vector<ParkingBay>& bays) {
    std::vector<bool> bay(map.size(), false);
    if (bays.empty()) return bay;
    const std::vector<bool> clear = clearOfTrack(map);
    for (int row = 0; row < kMapCells; ++row) {
        for (int column = 0; column < kMapCells; ++column) {
            const size_t i = static_cast<size_t>(row) * kMapCells + column;
            const double x = mapCellCentre(column), z = mapCellCentre(row);
            if (map[i] != kCellRough || !clear[i] || std::max(std::fabs(x), std::fabs(z)) >= kParkingBayReach) continue;
            bay[i] = std::any_of(bays.begin(), bays.end(), [&](const ParkingBay& b) {
                return x >= b.x0 && x <= b.x1 && z >= b.z0 && z <= b.z1;
            });
        }
    }
    return bay;
}
