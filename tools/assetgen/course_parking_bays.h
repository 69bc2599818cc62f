// Parking bays: small rectangles of ordinary ground set in the rough well away from the track,
// drawn as bays of a car park. No driver on the track ever sees one; they are there for carts
// that are lost in the rough or pressed against the bound.
#pragma once

#include <cstdint>
#include <vector>

#include "course_fence_lane.h"

// A bay's rectangle in world units; the map cells whose centres lie inside it (edges included)
// are the bay's, less those the clearance rules out.
struct ParkingBay {
    double x0 = 0, z0 = 0, x1 = 0, z1 = 0;
};

// Every cell of a bay keeps at least this far from any track, zone or road cell: further than a
// driver's longest probe on the track can see, the same reach the fence lane keeps clear of.
constexpr double kParkingBayClearance = kFenceLaneClearance;
// Bays reach past the bound no further than a driver's probe can from it.
constexpr double kParkingBayReach = 50.0;

// True for the cells of the bays in a finished course map (kMapCells square): rough cells less
// than kParkingBayReach from the centre on both axes, inside one of the rectangles, and clear of
// the track and the roads.
std::vector<bool> parkingBayCells(const std::vector<uint8_t>& map, const std::vector<ParkingBay>& bays);
