// The pool of dropped items: ten fixed slots, first free taken. A dropped item shoots ahead
// faster than any cart, bounces on the ground, arms after four updates and spins out the
// carts it meets. Items are not held inside the carts' course bound; the height query clamps
// for those that slide off the grid.
#include <cmath>
#include <cstdint>

#include "race/course.h"
#include "sim/random.h"
#include "sim/sim_local.h"
#include "sim/simulation.h"

namespace {

constexpr double kSlide = 0.3;           // units per frame, faster than the carts' 0.2
constexpr int16_t kArmingAge = 4;        // updates; by then 1.2 units ahead of the dropper
constexpr double kItemGravity = 0.003;
constexpr int32_t kHitRange = 40;        // hundredths of a unit, by the cheap distance
constexpr int32_t kHitHeightGate = 15;   // hundredths of a unit
constexpr double kShove = 0.1;
constexpr double kSpin = 8 * 0.01745328888888889;  // radians per frame, once
constexpr double kSpeedKept = 0.6;
constexpr int16_t kLifeAfterHit = 15;
constexpr double kItemDegree = 0.017453289;

float toFloat(double value) { return static_cast<float>(value); }

// The item's effect on the cart: a shove along the item's path, a spin to a random side,
// straight into a full drift, and most of the drive speed gone.
void hitCart(Game& game, const Item& item, Cart& cart) {
    const double h = item.heading;
    cart.velX = toFloat(cart.velX + std::sin(h) * kShove);
    cart.velZ = toFloat(cart.velZ + std::cos(h) * kShove);
    const bool spinRight = (nextRandom(game.sim.random) & 1) != 0;
    cart.yawRate = toFloat(spinRight ? cart.yawRate + kSpin : cart.yawRate - kSpin);
    cart.drifting = 1;
    cart.skidCount = 8;
    cart.speed = toFloat(cart.speed * kSpeedKept);
}

// The item is spent: thrown off in a random whole-degree direction with a small hop, and
// gone 14 updates later.
void bounceOff(Game& game, Item& item) {
    item.armed = 0;
    item.heading = toFloat((nextRandom(game.sim.random) % 360) * kItemDegree);
    item.velY = toFloat((nextRandom(game.sim.random) % 3 + 2) * 0.02);
    item.life = kLifeAfterHit;
}

void updateItem(Game& game, Item& item) {
    if (item.frozen == 0) {
        item.x = toFloat(item.x + std::sin(static_cast<double>(item.heading)) * kSlide);
        item.z = toFloat(item.z + std::cos(static_cast<double>(item.heading)) * kSlide);
        if (item.age < kArmingAge) {
            item.age = static_cast<int16_t>(item.age + 1);
            if (item.age == kArmingAge) item.armed = 1;
        }
    }
    item.y = toFloat(static_cast<double>(item.y) + item.velY);
    item.velY = toFloat(item.velY - kItemGravity);

    const float g = groundHeight(game.course, item.x, item.z, 0);
    if (!(item.y > g)) {
        item.y = g;
        item.velY = toFloat(-item.velY / 2.0);
    }

    if (item.armed == 1) {
        // The position stays put during the test while the heading may change with a hit,
        // so one item can catch several carts bunched together, each shoved its new way.
        for (Cart& cart : game.sim.carts) {
            const int32_t ax = truncatedGap(item.x, cart.x, 100.0);
            const int32_t az = truncatedGap(item.z, cart.z, 100.0);
            if (simApproxDistance(static_cast<float>(ax), static_cast<float>(az)) >= kHitRange) {
                continue;
            }
            if (truncatedGap(item.y, cart.y, 100.0) >= kHitHeightGate) continue;
            hitCart(game, item, cart);
            bounceOff(game, item);
        }
    }

    item.life = static_cast<int16_t>(item.life - 1);
}

}  // namespace

int32_t spawnItem(Game& game, float x, float y, float z, float heading, float velY,
                  int8_t armed, int8_t frozen, int16_t life, int16_t age) {
    for (int32_t i = 0; i < kItemCount; ++i) {
        Item& item = game.sim.items[i];
        if (item.life > 0) continue;
        item = Item{x, y, z, heading, velY, armed, frozen, life, age};
        return i;
    }
    return -1;
}

void updateItems(Game& game) {
    for (Item& item : game.sim.items) {
        if (item.life > 0) updateItem(game, item);
    }
}
