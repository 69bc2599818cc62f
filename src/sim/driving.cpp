// The driving physics of every cart: steering and throttle, the grip model with its drift
// state, integration over the height grid, tilting to the ground, rough ground and the
// course bound. The race-progress steps (passes, drops, pushes) run inside the same per-cart
// pass, from race_progress.cpp.
//
// Every field is a float and every step stores back to float before the next one reads it;
// the arithmetic in between is double. Changing either changes every replay, so keep the
// casts where they are.
#include <cmath>
#include <cstdint>

#include "race/course.h"
#include "sim/sim_local.h"
#include "sim/simulation.h"

namespace {

constexpr float kSteerLimit = 3.0f;      // degrees per frame
constexpr double kThrottleStep = 0.0015;
constexpr double kTopSpeed = 0.2;
constexpr double kReverseStep = 0.0015;
constexpr double kReverseLimit = -0.05;
constexpr double kRollingResistance = 0.0005;
constexpr double kProbeHalfLength = 0.15;  // ground probes ahead and behind, 0.3 apart
constexpr double kProbeHalfWidth = 0.08;   // left and right, 0.16 apart
constexpr double kQuarterTurn = 1.570796;
constexpr double kGravity = 0.004;
constexpr float kBound = 44.0f;

// Skid thresholds of the drift hysteresis, units per frame between the velocity the cart
// points at and the one it has. Starting a drift takes a larger skid than keeping one.
constexpr double kGripSkidSmall = 0.012;
constexpr double kGripSkidLarge = 0.018;
constexpr double kGripSkidHuge = 0.025;
constexpr double kDriftSkidLow = 0.07;
constexpr double kDriftSkidHigh = 0.08;
constexpr int8_t kSkidCountMax = 8;

float toFloat(double value) { return static_cast<float>(value); }

float height(const Game& game, double x, double z) {
    return groundHeight(game.course, toFloat(x), toFloat(z), 0);
}

// Steps 2 to 4: the steering target in radians per frame, and the new drive speed.
float steerAndThrottle(Cart& cart) {
    float s = cart.speed * 20.0f;  // speed 0.15 and above gives the full 3 degrees
    if (s > kSteerLimit) s = kSteerLimit;
    float steerTarget = 0.0f;
    // Right is tested last, so holding both steers right.
    if (cart.controls & steerLeft) steerTarget = -s * kDegree;
    if (cart.controls & steerRight) steerTarget = s * kDegree;

    if (cart.controls & accelerate) {
        cart.speed = toFloat(cart.speed + kThrottleStep);
        if (cart.speed > kTopSpeed) cart.speed = static_cast<float>(kTopSpeed);
    } else if (cart.controls & brake) {
        // Braking bites in proportion while rolling forward, then turns into reverse.
        if (cart.speed > 0.0f) {
            cart.speed = toFloat(cart.speed - cart.speed / 20.0);
        } else {
            cart.speed = toFloat(cart.speed - kReverseStep);
        }
        if (cart.speed < kReverseLimit) cart.speed = static_cast<float>(kReverseLimit);
    }

    if (cart.speed != 0.0f) {
        if (cart.speed > 0.0f) {
            cart.speed = toFloat(cart.speed - kRollingResistance);
        } else {
            cart.speed = toFloat(cart.speed + kRollingResistance);
        }
        // Below half a thousandth the cart is at rest; without this it would creep forever.
        if (std::abs(static_cast<int64_t>(cart.speed * 10000.0)) < 5) cart.speed = 0.0f;
    }
    return steerTarget;
}

// Step 8: drifting starts once the skid has stayed large for a few frames (skidCount up to
// 8) and stops once it has stayed small until the count runs out.
void updateDriftState(Cart& cart, double skid) {
    int count = cart.skidCount;
    if (cart.drifting) {
        if (skid > kDriftSkidHigh) count += 1;
        if (skid < kDriftSkidLow) count -= 1;
        if (count <= 0) cart.drifting = 0;
    } else {
        if (skid > kGripSkidLarge) count += 1;
        if (skid > kGripSkidHuge) count += 1;
        if (skid < kGripSkidSmall) count -= 1;
        if (count >= kSkidCountMax) cart.drifting = 1;
    }
    if (count < 0) count = 0;
    if (count > kSkidCountMax) count = kSkidCountMax;
    cart.skidCount = static_cast<int8_t>(count);
}

// Step 9: on the ground the velocity is pulled towards where the cart points; a drifting
// cart keeps most of its old motion. In the air nothing pulls.
void applyGrip(Cart& cart, float tx, float tz, float steerTarget) {
    if (!cart.onGround) return;
    if (!cart.drifting) {
        cart.velX = toFloat((static_cast<double>(tx) + cart.velX) / 2.0);
        cart.velZ = toFloat((static_cast<double>(tz) + cart.velZ) / 2.0);
        cart.yawRate = toFloat((static_cast<double>(steerTarget) + cart.yawRate) / 2.0);
    } else if (cart.skidCount > 2) {
        cart.velX = toFloat((29.0 * cart.velX + tx) / 30.0);
        cart.velZ = toFloat((29.0 * cart.velZ + tz) / 30.0);
        cart.yawRate = toFloat((9.0 * cart.yawRate + steerTarget) / 10.0);
    } else {
        cart.velX = toFloat((19.0 * cart.velX + tx) / 20.0);
        cart.velZ = toFloat((19.0 * cart.velZ + tz) / 20.0);
        cart.yawRate = toFloat((4.0 * cart.yawRate + steerTarget) / 5.0);
    }
}

// Angle of the ground between two probes `span` apart; exactly 0 on level ground, where
// atan2 is not asked at all.
float slopeAngle(double drop, double span) {
    return drop != 0.0 ? toFloat(std::atan2(drop, span)) : 0.0f;
}

// Step 11: rest on the ground and take pitch and roll from it, or fly.
void touchGround(const Game& game, Cart& cart) {
    const float g = height(game, cart.x, cart.z);
    if (cart.y > g) {
        cart.onGround = 0;
        cart.skidCount = 0;
        return;
    }
    cart.y = g;
    cart.onGround = 1;

    const double h = cart.heading;
    const double fx = kProbeHalfLength * std::sin(h);
    const double fz = kProbeHalfLength * std::cos(h);
    // Behind minus ahead: positive when the nose points uphill.
    const double pitchDrop = static_cast<double>(height(game, cart.x - fx, cart.z - fz)) -
                             height(game, cart.x + fx, cart.z + fz);
    cart.pitch = slopeAngle(pitchDrop, 2.0 * kProbeHalfLength);

    const double q = h - kQuarterTurn;  // points to the cart's left
    const double sx = kProbeHalfWidth * std::sin(q);
    const double sz = kProbeHalfWidth * std::cos(q);
    // Right minus left.
    const double rollDrop = static_cast<double>(height(game, cart.x - sx, cart.z - sz)) -
                            height(game, cart.x + sx, cart.z + sz);
    cart.roll = slopeAngle(rollDrop, 2.0 * kProbeHalfWidth);
}

void updateCart(Game& game, int index) {
    Cart& cart = game.sim.carts[index];

    cart.prevX = cart.x;
    cart.prevY = cart.y;
    cart.prevZ = cart.z;
    cart.prevHeading = cart.heading;

    const float steerTarget = steerAndThrottle(cart);

    // Multiplied in this order, left to right: another order rounds differently.
    const double level = std::cos(static_cast<double>(cart.pitch));
    const float tx = toFloat(level * std::sin(static_cast<double>(cart.heading)) * cart.speed);
    const float tz = toFloat(level * std::cos(static_cast<double>(cart.heading)) * cart.speed);

    cart.wheelSpin = toFloat(cart.wheelSpin + cart.speed * 300.0 * kDegree);

    const double dx = static_cast<double>(tx) - cart.velX;
    const double dz = static_cast<double>(tz) - cart.velZ;
    updateDriftState(cart, std::sqrt(dx * dx + dz * dz));

    applyGrip(cart, tx, tz, steerTarget);

    cart.x = toFloat(static_cast<double>(cart.x) + cart.velX);
    cart.y = toFloat(static_cast<double>(cart.y) + cart.velY);
    cart.z = toFloat(static_cast<double>(cart.z) + cart.velZ);
    cart.heading = toFloat(static_cast<double>(cart.heading) + cart.yawRate);

    touchGround(game, cart);

    // The velocity becomes what the cart really moved, snapping to the ground included:
    // that is what throws a cart climbing a crest into the air.
    cart.velX = toFloat(static_cast<double>(cart.x) - cart.prevX);
    cart.velY = toFloat(static_cast<double>(cart.y) - cart.prevY);
    cart.velZ = toFloat(static_cast<double>(cart.z) - cart.prevZ);
    cart.yawRate = toFloat(static_cast<double>(cart.heading) - cart.prevHeading);

    const double groundSpeed = std::sqrt(static_cast<double>(cart.velX) * cart.velX +
                                         static_cast<double>(cart.velZ) * cart.velZ);
    // Only the low 8 bits are kept: a cart thrown faster than 0.85 units per frame wraps.
    cart.speedometer = static_cast<uint8_t>(static_cast<int64_t>(groundSpeed * 300.0) & 0xff);

    cart.velX = toFloat(cart.velX - cart.velX / 70.0);
    cart.velZ = toFloat(cart.velZ - cart.velZ / 70.0);
    cart.yawRate = toFloat(cart.yawRate - cart.yawRate / 40.0);
    cart.velY = toFloat(cart.velY - kGravity);

    const uint8_t cell = courseMapCell(game.course, cart.x, cart.z);
    if (cell == kRoughGround && cart.onGround) {
        cart.speed = toFloat(cart.speed - cart.speed / 60.0);
        cart.velX = toFloat(cart.velX - cart.velX / 40.0);
        cart.velZ = toFloat(cart.velZ - cart.velZ / 40.0);
    }

    countSectorPass(game, index, cell);
    dropHeldItem(game, index);
    pushCarts(game, index);

    // Only the position is held: the velocity stays, so a cart against the bound slides
    // along it.
    if (cart.x > kBound) cart.x = kBound;
    if (cart.x < -kBound) cart.x = -kBound;
    if (cart.z > kBound) cart.z = kBound;
    if (cart.z < -kBound) cart.z = -kBound;
}

}  // namespace

void updateCarts(Game& game) {
    // Each cart finishes its whole update before the next starts, so later carts see the
    // earlier ones already moved (and pushed).
    for (int i = 0; i < kCartCount; ++i) {
        if (game.sim.carts[i].active > 0) updateCart(game, i);
    }
}
