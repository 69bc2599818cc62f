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

// Exits: at a quarter, half and three quarters of each side the lane is cut, and a stub of lane
// leaves it on either side of the cut, turned inward by 45 degrees.
constexpr double kFenceLaneExitGap = 6.0;      // length of the lane cut away beyond each stub
constexpr double kFenceLaneExitLength = 14.0;  // of a stub, at most (the clearance ends it sooner)

// A leaning lane edge: the band's width runs as a sawtooth along each side, from
// kFenceLaneWidth - depth up to kFenceLaneWidth + depth over every `period` units, measured
// anticlockwise from a corner. A depth of 0 is a straight edge.
struct LaneLean {
    double depth = 0;
    double period = 16;
};

// True for the cells of the fence lane in a finished course map (kMapCells square), computed
// from the map itself: the band inside the bound (its inner edge leaning as `lean` says) and
// the exit stubs, less everything within the clearance of ordinary ground inside the bound.
std::vector<bool> fenceLaneCells(const std::vector<uint8_t>& map, LaneLean lean = {});
