// The computer drivers: full throttle, a look at the course map a little ahead on both sides,
// and a steer away from rough ground. They know nothing of other carts, items, zones or
// heights, and keep no memory from frame to frame. Each driven cart draws exactly three random
// numbers per frame, in cart order, whatever it decides: the item hits draw after them, and a
// replay only holds if that order never changes.
#include <cmath>
#include <cstdint>

#include "race/course.h"
#include "sim/random.h"
#include "sim/sim_local.h"
#include "sim/simulation.h"

namespace {

struct DriverProfile {
    float lookAngle;     // radians either side of the heading
    float lookDistance;  // units ahead
};

// One per driver number 1..8; the player's cart is driver 1.
constexpr DriverProfile kDriverProfiles[kCartCount] = {
    {0.17453289f, 4.0f}, {0.17453289f, 3.8f}, {0.17453289f, 3.6f}, {0.19198617f, 4.0f},
    {0.19198617f, 3.8f}, {0.19198617f, 3.6f}, {0.15707961f, 4.0f}, {0.15707961f, 3.8f},
};

const DriverProfile& profileOf(const Cart& cart) {
    // The driver number indexes a fixed table; keep a stray value from reading past it.
    int driver = cart.driver;
    if (driver < 1) driver = 1;
    if (driver > kCartCount) driver = kCartCount;
    return kDriverProfiles[driver - 1];
}

uint8_t probe(const Game& game, const Cart& cart, double angle, double distance) {
    const double px = cart.x + std::sin(angle) * distance;
    const double pz = cart.z + std::cos(angle) * distance;
    return courseMapCell(game.course, static_cast<float>(px), static_cast<float>(pz));
}

// Three probe pairs, nearest in angle first; a pair whose two cells agree says nothing, so
// the next one is asked. A pair that differs ends the search, steering or not.
int8_t steerFromProbes(const Game& game, const Cart& cart) {
    const DriverProfile& profile = profileOf(cart);
    const double h = cart.heading;
    const double a = profile.lookAngle;
    const double r = profile.lookDistance;
    const struct {
        double angle;
        double distance;
    } pairs[3] = {{a, r}, {5.0 * a, r}, {2.0 * a, 1.5 * r}};

    for (const auto& pair : pairs) {
        const uint8_t right = probe(game, cart, h + pair.angle, pair.distance);
        const uint8_t left = probe(game, cart, h - pair.angle, pair.distance);
        if (right == left) continue;
        if (right == kRoughGround) return steerLeft;
        if (left == kRoughGround) return steerRight;
        return 0;
    }
    return 0;
}

bool drivenByComputer(const Game& game, int index) {
    if (game.sim.carts[index].active <= 0) return false;
    if (index != game.sim.playerCart) return true;
    // The player's cart joins once the player's race is over, or throughout with the
    // autopilot of the command line (which then overrides the keys read this frame).
    return game.race.raceOver != 0 || game.tweaks.autopilot;
}

}  // namespace

void driveComputerCarts(Game& game) {
    for (int i = 0; i < kCartCount; ++i) {
        if (!drivenByComputer(game, i)) continue;
        Cart& cart = game.sim.carts[i];
        int controls = 0;
        // A rare lift of the throttle keeps the field from running in lockstep.
        if (nextRandom(game.sim.random) % 30 != 1) controls |= accelerate;
        controls |= steerFromProbes(game, cart);
        if (nextRandom(game.sim.random) % 300 == 1) controls |= dropItem;
        // Now and then the driver lets go of everything for one frame.
        if (nextRandom(game.sim.random) % 40 == 1) controls = 0;
        cart.controls = static_cast<int8_t>(controls);
    }
}
