// Helpers shared by the files of the cart simulation and nobody else: the angle unit, the
// cheap distance the pushes and item hits use, the course-map values the simulation gives
// meaning to, and the three race-progress steps the cart update runs for each cart.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "shell/game.h"

// One degree in radians, held as a float: the steering and the wheels multiply by this
// rounded value, not by the exact one, and replays depend on it.
constexpr float kDegree = 0.017453289f;

// Course-map values.
constexpr uint8_t kRoughGround = 1;
constexpr int8_t kFirstSector = 2;  // the start and finish line
constexpr int8_t kLastSector = 4;

// The larger plus half the smaller. The choice of "larger" is made on the truncated values
// while the sum uses the arguments themselves; our callers pass whole hundredths, so the
// result is always a multiple of 0.5. Same rule as the drawing code's copy.
inline float simApproxDistance(float a, float b) {
    const int ia = std::abs(static_cast<int>(a));
    const int ib = std::abs(static_cast<int>(b));
    return ia < ib ? a / 2.0f + b : b / 2.0f + a;
}

// |trunc(difference * scale)| as a whole number: differences of cart and item positions in
// hundredths (or tenths) of a unit. Computed in double so that the same float positions give
// the same integer on every machine.
inline int32_t truncatedGap(float a, float b, double scale) {
    return std::abs(static_cast<int32_t>((static_cast<double>(a) - b) * scale));
}

// Steps 16 to 18 of one cart's update (race_progress.cpp). `cell` is the course-map value
// under the cart after its move.
void countSectorPass(Game& game, int cartIndex, uint8_t cell);
void dropHeldItem(Game& game, int cartIndex);
void pushCarts(Game& game, int cartIndex);
