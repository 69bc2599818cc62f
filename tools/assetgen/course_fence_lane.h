// The fence lane: a strip of ordinary ground along the inside of the course bound, wherever the
// bound lies well clear of the track and the roads.
#pragma once

#include <cstdint>
#include <vector>

// Carts are held inside +-44. The lane runs along that bound, kFenceLaneWidth wide.
constexpr double kFenceLaneWidth = 3.0;
// Every cell of the lane keeps more than this from any track or road cell: further than a
// driver's longest probe on the track can see.
constexpr double kFenceLaneClearance = 6.5;

// True for the cells of the fence lane in a finished course map (kMapCells square), computed
// from the map itself: the band inside the bound, less everything within the clearance of
// ordinary ground inside the bound.
std::vector<bool> fenceLaneCells(const std::vector<uint8_t>& map);
