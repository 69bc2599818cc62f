// Race progress of one cart, run inside its update right after it has moved: counting the
// sector zones it crosses in turn (laps, rank, the two messages, items at the start line),
// dropping a held item, and pushing apart carts that touch.
#include <cstdio>

#include "sim/sim_local.h"
#include "sim/simulation.h"

namespace {

constexpr int8_t kFinalLapPass = 7;
constexpr int8_t kFinishPass = 10;
constexpr int32_t kFinalLapFrames = 60;
constexpr int32_t kFinishFrames = 80;
constexpr int8_t kItemsPerLap = 2;
constexpr int16_t kItemLife = 120;

constexpr int32_t kPushRange = 50;      // hundredths of a unit, by the cheap distance
constexpr int32_t kPushHeightGate = 2;  // tenths of a unit
constexpr double kPushStrength = 0.05;

void showMessage(Game& game, const char* text, int32_t frames) {
    game.clock.messageTimer = frames;
    std::snprintf(game.clock.messageText, sizeof game.clock.messageText, "%s", text);
}

void pushAxis(float& mine, float& theirs, float a, float b, double sum) {
    const double p = (static_cast<double>(a) - b) / sum * kPushStrength;
    mine = static_cast<float>(mine + p);
    theirs = static_cast<float>(theirs - p);
}

}  // namespace

void countSectorPass(Game& game, int cartIndex, uint8_t cell) {
    Cart& cart = game.sim.carts[cartIndex];
    // Only the zone expected next counts, so cutting back across a zone or touching them out
    // of order gains nothing, and standing on one counts it once.
    if (cell != static_cast<uint8_t>(cart.nextSector)) return;

    cart.nextSector = static_cast<int8_t>(cart.nextSector + 1);
    if (cart.nextSector > kLastSector) cart.nextSector = kFirstSector;
    // An 8-bit counter: it wraps after 127 passes (about 40 laps), long after any race ends.
    cart.passes = static_cast<int8_t>(cart.passes + 1);

    // A cart reaching a count others already hold counts them too, so it ranks behind them.
    int rank = 0;
    for (const Cart& other : game.sim.carts) {
        if (other.active > 0 && other.passes >= cart.passes) ++rank;
    }
    cart.rank = static_cast<int8_t>(rank);

    if (cartIndex == game.sim.playerCart) {
        if (cart.passes == kFinalLapPass) showMessage(game, "FINAL LAP", kFinalLapFrames);
        if (cart.passes == kFinishPass) showMessage(game, "GOAL !", kFinishFrames);
    }
    // Passes 1, 4, 7, 10... are the start-line crossings.
    if (cart.passes % 3 == 1) cart.itemsHeld = static_cast<int8_t>(cart.itemsHeld + kItemsPerLap);
}

void dropHeldItem(Game& game, int cartIndex) {
    Cart& cart = game.sim.carts[cartIndex];
    if (!(cart.controls & dropItem) || cart.itemsHeld <= 0) return;
    // The item is used up even when the pool is full and nothing appears.
    cart.itemsHeld = static_cast<int8_t>(cart.itemsHeld - 1);
    spawnItem(game, cart.x, cart.y, cart.z, cart.heading, 0.0f, 0, 0, kItemLife, 0);
}

void pushCarts(Game& game, int cartIndex) {
    Cart& cart = game.sim.carts[cartIndex];
    for (int k = 0; k < kCartCount; ++k) {
        Cart& other = game.sim.carts[k];
        if (k == cartIndex || other.active <= 0) continue;
        const int32_t ax = truncatedGap(cart.x, other.x, 100.0);
        const int32_t az = truncatedGap(cart.z, other.z, 100.0);
        if (simApproxDistance(static_cast<float>(ax), static_cast<float>(az)) >= kPushRange) {
            continue;
        }
        // A cart flying over another does not touch it.
        if (truncatedGap(cart.y, other.y, 10.0) >= kPushHeightGate) continue;
        const int32_t ay = truncatedGap(cart.y, other.y, 100.0);
        // The divisor is a float division: the carts are well under a unit apart here.
        const float sum = static_cast<float>(ax + ay + az) / 100.0f;
        // Two carts on the very same spot have no direction to be pushed in.
        if (sum == 0.0f) continue;
        pushAxis(cart.velX, other.velX, cart.x, other.x, sum);
        pushAxis(cart.velY, other.velY, cart.y, other.y, sum);
        pushAxis(cart.velZ, other.velZ, cart.z, other.z, sum);
    }
}
