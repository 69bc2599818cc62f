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

// Bound bays: the same ground by the bound, where the track runs too near it for a parking bay.
// Their cells lie at least kBoundBayBand out on one axis (within 4 units of the bound, or past
// it) and keep only kBoundBayClearance from the track and the roads: a driver whose first pair of
// probes is on the track sees at most about 2.8 units past a straight edge (a probe of the second
// pair, 4 units out at 55 degrees), so a bound bay does not draw a cart off a track it follows.
// Further in they keep the parking bays' clearance. Painted with the parking bays, on rough
// cells only.
constexpr double kBoundBayClearance = 3.3;
constexpr double kBoundBayBand = 40.0;
std::vector<bool> boundBayCells(const std::vector<uint8_t>& map, const std::vector<ParkingBay>& bays);
