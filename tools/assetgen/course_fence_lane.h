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

// Corner aprons: ordinary ground just past the bound, kCornerApronDepth deep, along the last
// kCornerApronLength units of every side before a corner (not in the square beyond the corner
// itself), wherever it keeps the lane's clearance from the track and the roads. No cart ever
// stands on it; it is there for what a driver's probes see from the bound.
constexpr double kCornerApronDepth = 2.3;
constexpr double kCornerApronLength = 11.0;
std::vector<bool> cornerApronCells(const std::vector<uint8_t>& map);
// Why: a cart pressed against the bound with its nose turned a little towards a corner slides along
// the fence into the corner, and there it stays, clamped on both axes, every probe on the rough
// beyond. Near a corner the apron turns it before it gets there: the probe of its second pair on
// the side it is turned towards points more along the fence, so it reaches less far past the bound
// and finds the apron, while its twin reaches deeper, into the rough beyond; the driver steers
// towards the apron, which turns the nose further the same way, and it keeps turning until the cart
// faces back along the lane. Over six fresh 1024-race sweeps a course (seeds 17000 to 37000) the
// five courses lost 794 carts where they lost 997, none of them now in a corner on the high speed
// link (26 of its 41 on seeds 1000 to 2023 were there before). Fewer off-track starts stayed lost
// on every course, on the suite's lattice and on one shifted by 4.5 units; on the one shifted by 3
// and turned 22.5 degrees on all but the overdrive way (118 against 114). Aprons along the whole
// side, or along 14 or 20 units of it, lost more carts than none: a cart running along the lane
// pressed to the fence takes the apron for more lane and rides on past the exits. Shorter ones (6
// to 9 units), deeper ones (3.5 and 4.5) and ones that take in the square beyond the corner did
// less well; depths from 1.8 to 2.9 about the same.
