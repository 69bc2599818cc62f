// The driving physics of one cart on small hand-made grounds.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/sim_fixture.h"
#include "sim/simulation.h"

using namespace simtest;

namespace {

constexpr float kDeg = 0.017453289f;
constexpr float kQuarter = 1.5707964f;

// A game with flat ordinary ground at height `level` bytes and one cart on it.
struct OneCart {
    std::unique_ptr<Game> game = makeGame();
    Cart* cart = nullptr;

    explicit OneCart(uint8_t level = 0, float x = 0.0f, float z = 0.0f) {
        fillHeights(*game, level);
        cart = &putCart(*game, x, z);
        cart->onGround = 1;
    }
    void run(int frames, int8_t controls) {
        for (int k = 0; k < frames; ++k) {
            cart->controls = controls;
            updateCarts(*game);
        }
    }
};

TEST(Driving, CartAtRestWithNoControlsStaysPut) {
    OneCart t(30, 5.0f, 7.0f);
    t.run(20, 0);
    EXPECT_EQ(t.cart->speed, 0.0f);
    EXPECT_EQ(t.cart->x, 5.0f);
    EXPECT_EQ(t.cart->z, 7.0f);
    EXPECT_EQ(t.cart->y, 0.3f);
    EXPECT_EQ(t.cart->onGround, 1);
    // Gravity pulls it down every frame and the ground puts it back in the same frame.
    EXPECT_NEAR(t.cart->velY, -0.004f, 1e-9);
    EXPECT_EQ(t.cart->velX, 0.0f);
    EXPECT_EQ(t.cart->velZ, 0.0f);
}

struct SpeedCase {
    const char* name;
    float startSpeed;
    int8_t controls;
    int frames;
    double expected;
};

class SpeedRamp : public ::testing::TestWithParam<SpeedCase> {};

// Throttle and reverse gain 0.0015 per frame, rolling resistance takes 0.0005 back, so the
// net ramp is 0.001 per frame and the limits 0.2 and -0.05 settle 0.0005 inside.
TEST_P(SpeedRamp, SpeedAfterHoldingControls) {
    const SpeedCase& c = GetParam();
    OneCart t(0, 0.0f, -40.0f);
    t.cart->speed = c.startSpeed;
    t.run(c.frames, c.controls);
    EXPECT_NEAR(t.cart->speed, c.expected, 2e-6) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Driving, SpeedRamp,
    ::testing::Values(SpeedCase{"accelerate one frame", 0.0f, accelerate, 1, 0.001},
                      SpeedCase{"accelerate 50 frames", 0.0f, accelerate, 50, 0.05},
                      SpeedCase{"top speed", 0.0f, accelerate, 400, 0.1995},
                      SpeedCase{"brake from rest", 0.0f, brake, 1, -0.001},
                      SpeedCase{"reverse 20 frames", 0.0f, brake, 20, -0.02},
                      SpeedCase{"reverse limit", 0.0f, brake, 200, -0.0495},
                      SpeedCase{"brake while rolling", 0.1f, brake, 1, 0.1 - 0.005 - 0.0005},
                      SpeedCase{"accelerate wins over brake", 0.0f, accelerate | brake, 1, 0.001},
                      SpeedCase{"rolls to a stop", 0.003f, 0, 6, 0.0},
                      SpeedCase{"creep below the rest threshold stops", 0.00095f, 0, 1, 0.0}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(Driving, SpeedNeverLeavesItsRangeAndSettlesAtTopSpeed) {
    OneCart t(0, 0.0f, -40.0f);
    float previous = 0.0f;
    for (int k = 0; k < 300; ++k) {
        t.run(1, accelerate);
        ASSERT_LE(t.cart->speed, 0.2f);
        if (previous < 0.198f) {
            EXPECT_NEAR(t.cart->speed - previous, 0.001, 1e-6) << k;
        }
        previous = t.cart->speed;
    }
    const float settled = t.cart->speed;
    t.run(1, accelerate);
    EXPECT_EQ(t.cart->speed, settled);
}

struct SteerCase {
    float speed;
    int8_t controls;
    float degreesPerFrame;  // the steering target
};

class SteeringTarget : public ::testing::TestWithParam<SteerCase> {};

// A gripping cart with no yaw moves halfway to the target in one frame.
TEST_P(SteeringTarget, FirstFrameTurnsHalfTheTarget) {
    const SteerCase& c = GetParam();
    OneCart t;
    t.cart->speed = c.speed;
    t.run(1, c.controls);
    EXPECT_NEAR(t.cart->heading, c.degreesPerFrame * kDeg / 2.0, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Driving, SteeringTarget,
                         ::testing::Values(SteerCase{0.15f, steerRight, 3.0f},
                                           SteerCase{0.2f, steerRight, 3.0f},
                                           SteerCase{0.05f, steerRight, 1.0f},
                                           SteerCase{0.05f, steerLeft, -1.0f},
                                           SteerCase{0.2f, steerLeft, -3.0f},
                                           SteerCase{0.05f, steerLeft | steerRight, 1.0f},
                                           SteerCase{-0.05f, steerRight, -1.0f},
                                           SteerCase{-0.05f, steerLeft, 1.0f},
                                           SteerCase{0.1f, 0, 0.0f}));

struct DriftCase {
    int8_t drifting;
    int8_t skidCount;
    float skid;
    int8_t expectedCount;
    int8_t expectedDrifting;
};

class DriftHysteresis : public ::testing::TestWithParam<DriftCase> {};

// A cart with no drive speed points at zero velocity, so its skid is its own speed.
TEST_P(DriftHysteresis, OneFrame) {
    const DriftCase& c = GetParam();
    OneCart t;
    t.cart->drifting = c.drifting;
    t.cart->skidCount = c.skidCount;
    t.cart->velX = c.skid;
    t.run(1, 0);
    EXPECT_EQ(t.cart->skidCount, c.expectedCount);
    EXPECT_EQ(t.cart->drifting, c.expectedDrifting);
}

INSTANTIATE_TEST_SUITE_P(Driving, DriftHysteresis,
                         ::testing::Values(DriftCase{0, 0, 0.02f, 1, 0},   // above 0.018
                                           DriftCase{0, 0, 0.03f, 2, 0},   // above 0.025 too
                                           DriftCase{0, 6, 0.03f, 8, 1},   // reaches 8: drifts
                                           DriftCase{0, 7, 0.03f, 8, 1},   // clamped to 8
                                           DriftCase{0, 3, 0.015f, 3, 0},  // dead band
                                           DriftCase{0, 3, 0.005f, 2, 0},  // below 0.012
                                           DriftCase{0, 0, 0.005f, 0, 0},  // not below 0
                                           DriftCase{1, 5, 0.09f, 6, 1},   // above 0.08
                                           DriftCase{1, 8, 0.09f, 8, 1},   // clamped
                                           DriftCase{1, 5, 0.075f, 5, 1},  // dead band
                                           DriftCase{1, 8, 0.05f, 7, 1},   // below 0.07
                                           DriftCase{1, 1, 0.05f, 0, 0})); // runs out: grips

TEST(Driving, DriftStartsAfterFourLargeSkidsAndEndsAfterEightSmallOnes) {
    OneCart t;
    for (int frame = 1; frame <= 4; ++frame) {
        t.cart->velX = 0.03f;
        t.run(1, 0);
        EXPECT_EQ(t.cart->drifting, frame == 4 ? 1 : 0) << frame;
    }
    for (int frame = 1; frame <= 8; ++frame) {
        t.cart->velX = 0.05f;
        t.run(1, 0);
        EXPECT_EQ(t.cart->drifting, frame == 8 ? 0 : 1) << frame;
    }
}

struct GripCase {
    const char* name;
    int8_t onGround;
    int8_t drifting;
    int8_t skidCount;
    double kept;  // share of the old velocity and yaw left after the grip
    double keptYaw;
};

class Grip : public ::testing::TestWithParam<GripCase> {};

// The cart points at zero velocity (no drive speed) and steers nowhere, so its move this
// frame is the share of the old motion the grip leaves. It starts at x = 0 in the air or on
// flat ground, so the move is exact.
TEST_P(Grip, MoveKeepsShareOfOldMotion) {
    const GripCase& c = GetParam();
    OneCart t;
    t.cart->onGround = c.onGround;
    if (!c.onGround) t.cart->y = 2.0f;
    t.cart->drifting = c.drifting;
    t.cart->skidCount = c.skidCount;
    t.cart->velX = 0.05f;
    t.cart->yawRate = 0.02f;
    t.run(1, 0);
    EXPECT_NEAR(t.cart->x, 0.05 * c.kept, 1e-8) << c.name;
    EXPECT_NEAR(t.cart->heading, 0.02 * c.keptYaw, 1e-8) << c.name;
}

// The skid of 0.05 moves skidCount by one before the grip reads it.
INSTANTIATE_TEST_SUITE_P(
    Driving, Grip,
    ::testing::Values(GripCase{"gripping", 1, 0, 0, 1.0 / 2, 1.0 / 2},
                      GripCase{"deep drift", 1, 1, 6, 29.0 / 30, 9.0 / 10},
                      GripCase{"drift at a count of 3", 1, 1, 4, 29.0 / 30, 9.0 / 10},
                      GripCase{"drift running out", 1, 1, 3, 19.0 / 20, 4.0 / 5},
                      GripCase{"in the air", 0, 0, 0, 1.0, 1.0}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(Driving, FallingCartAcceleratesDownAndLandsFlat) {
    OneCart t(20);
    t.cart->y = 1.2f;
    t.cart->onGround = 0;
    t.cart->pitch = 0.3f;
    t.cart->roll = -0.2f;
    float previousDrop = 0.0f;
    int frames = 0;
    while (t.cart->onGround == 0 && frames < 100) {
        const float before = t.cart->y;
        t.run(1, 0);
        ++frames;
        if (t.cart->onGround) break;
        const float drop = before - t.cart->y;
        EXPECT_NEAR(drop - previousDrop, frames == 1 ? 0.0 : 0.004, 1e-6) << frames;
        previousDrop = drop;
    }
    // 1.0 above the ground: the drops 0, 0.004, 0.008... sum past 1.0 in frame 23.
    EXPECT_EQ(frames, 23);
    EXPECT_EQ(t.cart->y, 0.2f);
    EXPECT_EQ(t.cart->pitch, 0.0f);
    EXPECT_EQ(t.cart->roll, 0.0f);
}

struct TiltCase {
    const char* name;
    bool slopeAlongX;  // else flat
    float heading;
    double pitch;
    double roll;
};

class GroundTilt : public ::testing::TestWithParam<TiltCase> {};

// The slope rises 0.01 every 2 units towards +x: atan(0.005) is about 0.005.
TEST_P(GroundTilt, PitchAndRollFollowTheGround) {
    const TiltCase& c = GetParam();
    auto game = makeGame();
    for (int j = 0; j < 60; ++j) {
        for (int i = 0; i < 60; ++i) {
            game->course.heightGrid[j * 60 + i] = static_cast<uint8_t>(c.slopeAlongX ? i : 40);
        }
    }
    Cart& cart = putCart(*game, 10.5f, 3.0f, c.heading);
    cart.pitch = 0.3f;  // stale tilt from an earlier slope
    cart.roll = -0.2f;
    updateCarts(*game);
    ASSERT_EQ(cart.onGround, 1);
    if (!c.slopeAlongX) {
        // Level ground gives exactly zero, not a tiny atan2.
        EXPECT_EQ(cart.pitch, 0.0f);
        EXPECT_EQ(cart.roll, 0.0f);
    } else {
        EXPECT_NEAR(cart.pitch, c.pitch, 1e-6) << c.name;
        EXPECT_NEAR(cart.roll, c.roll, 1e-6) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Driving, GroundTilt,
    ::testing::Values(TiltCase{"flat", false, 0.7f, 0.0, 0.0},
                      TiltCase{"across the slope, right side high", true, 0.0f, 0.0,
                               std::atan2(0.0008, 0.16)},
                      TiltCase{"facing up the slope", true, kQuarter,
                               std::atan2(-0.0015, 0.3), 0.0},
                      TiltCase{"down the slope", true, -kQuarter, std::atan2(0.0015, 0.3), 0.0}),
    [](const auto& info) { return std::to_string(info.index); });

struct BoundCase {
    float x, z, velX, velZ;
    float expectedX, expectedZ;
};

class CourseBound : public ::testing::TestWithParam<BoundCase> {};

// A cart in the air keeps its velocity through the grip, so the move is known.
TEST_P(CourseBound, PositionIsHeldVelocityIsNot) {
    const BoundCase& c = GetParam();
    auto game = makeGame();
    Cart& cart = putCart(*game, c.x, c.z);
    cart.y = 0.5f;
    cart.velX = c.velX;
    cart.velZ = c.velZ;
    updateCarts(*game);
    EXPECT_EQ(cart.x, c.expectedX);
    EXPECT_EQ(cart.z, c.expectedZ);
    // What the cart moved before the bound, less the air drag.
    EXPECT_NEAR(cart.velX, c.velX * 69.0 / 70.0, 1e-5);
    EXPECT_NEAR(cart.velZ, c.velZ * 69.0 / 70.0, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Driving, CourseBound,
                         ::testing::Values(BoundCase{44.3f, 0.0f, 0.2f, 0.0f, 44.0f, 0.0f},
                                           BoundCase{-44.3f, 1.0f, -0.2f, 0.0f, -44.0f, 1.0f},
                                           BoundCase{2.0f, 43.9f, 0.0f, 0.15f, 2.0f, 44.0f},
                                           BoundCase{0.0f, -43.9f, 0.0f, -0.15f, 0.0f, -44.0f},
                                           BoundCase{44.3f, 43.9f, 0.2f, 0.2f, 44.0f, 44.0f},
                                           BoundCase{43.0f, 0.0f, 0.5f, 0.0f, 43.5f, 0.0f}));

struct RoughCase {
    const char* name;
    bool inAir;
    uint8_t cell;
    double expectedSpeed;
};

class RoughGround : public ::testing::TestWithParam<RoughCase> {};

TEST_P(RoughGround, SlowsOnlyCartsTouchingIt) {
    const RoughCase& c = GetParam();
    auto game = makeGame();
    fillCells(*game, -2.0, -2.0, 2.0, 2.0, c.cell);
    Cart& cart = putCart(*game, 0.0f, 0.0f);
    cart.onGround = 1;
    if (c.inAir) cart.y = 1.0f;
    cart.speed = 0.1f;
    updateCarts(*game);
    EXPECT_NEAR(cart.speed, c.expectedSpeed, 1e-7) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Driving, RoughGround,
    ::testing::Values(RoughCase{"on rough ground", false, 1, 0.0995 * 59.0 / 60.0},
                      RoughCase{"on ordinary ground", false, 0, 0.0995},
                      RoughCase{"on a sector zone", false, 3, 0.0995},
                      RoughCase{"flying over rough ground", true, 1, 0.0995}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(Driving, RoughGroundAlsoBleedsVelocity) {
    auto rough = makeGame();
    auto smooth = makeGame();
    fillCells(*rough, -2.0, -2.0, 2.0, 2.0, 1);
    for (Game* game : {rough.get(), smooth.get()}) {
        Cart& cart = putCart(*game, 0.0f, 0.0f);
        cart.onGround = 1;
        cart.velX = 0.04f;
        updateCarts(*game);
    }
    EXPECT_NEAR(rough->sim.carts[0].velX, smooth->sim.carts[0].velX * 39.0 / 40.0, 1e-8);
}

struct SpeedometerCase {
    float velX;
    uint8_t expected;
};

class Speedometer : public ::testing::TestWithParam<SpeedometerCase> {};

// Horizontal speed times 300 in 8 bits: a cart thrown at a unit per frame wraps.
TEST_P(Speedometer, ReadsTheTrueHorizontalSpeed) {
    auto game = makeGame();
    Cart& cart = putCart(*game, 0.0f, 0.0f);
    cart.y = 3.0f;  // in the air, so nothing grips the velocity
    cart.velX = GetParam().velX;
    updateCarts(*game);
    EXPECT_EQ(cart.speedometer, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Driving, Speedometer,
                         ::testing::Values(SpeedometerCase{0.25f, 75}, SpeedometerCase{-0.25f, 75},
                                           SpeedometerCase{0.0f, 0}, SpeedometerCase{1.0f, 44}));

// The wheels turn by the drive speed of this frame (after throttle and resistance), 300
// degrees per unit, backwards when reversing and whether or not the cart grips.
TEST(Driving, WheelsTurnWithTheDriveSpeed) {
    for (float speed : {0.1f, -0.04f}) {
        OneCart t;
        t.cart->speed = speed;
        t.cart->wheelSpin = 1.0f;
        t.run(2, 0);
        const double afterOne = speed > 0 ? speed - 0.0005 : speed + 0.0005;
        const double afterTwo = speed > 0 ? speed - 0.001 : speed + 0.001;
        EXPECT_NEAR(t.cart->wheelSpin, 1.0 + (afterOne + afterTwo) * 300 * kDeg, 1e-6) << speed;
    }
}

TEST(Driving, InactiveSlotsAreNotMoved) {
    auto game = makeGame();
    Cart& cart = game->sim.carts[3];
    cart.velX = 0.1f;
    cart.speed = 0.1f;
    cart.active = 0;
    updateCarts(*game);
    EXPECT_EQ(cart.x, 0.0f);
    EXPECT_EQ(cart.speed, 0.1f);
}

}  // namespace
