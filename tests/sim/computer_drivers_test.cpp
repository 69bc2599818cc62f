// The computer drivers: the three probe pairs, the random lifts and drops, who gets driven,
// and how many numbers they draw.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/sim_fixture.h"
#include "sim/simulation.h"

using namespace simtest;

namespace {

constexpr double kLook = 0.17453289;  // driver 1: 10 degrees, 4 units
constexpr double kReach = 4.0;

struct Draws {
    int32_t throttle, drop, lift;
};

Draws drawsFrom(RandomGenerator random) {
    Draws d;
    d.throttle = nextRandom(random);
    d.drop = nextRandom(random);
    d.lift = nextRandom(random);
    return d;
}

// A seed whose next three draws neither lift the throttle, nor drop, nor let go.
uint32_t plainSeed() {
    for (uint32_t seed = 1;; ++seed) {
        const Draws d = drawsFrom(RandomGenerator{seed});
        if (d.throttle % 30 != 1 && d.drop % 300 != 1 && d.lift % 40 != 1) return seed;
    }
}

// One computer cart (slot 1) on ordinary ground; the player's slot 0 stands elsewhere.
struct Driver {
    std::unique_ptr<Game> game = makeGame();
    Cart* cart = nullptr;

    explicit Driver(float heading = 0.0f, int driver = 1, float x = 0.2f, float z = 0.1f) {
        putCart(*game, -30.0f, -30.0f);
        cart = &putCart(*game, x, z, heading, driver);
        seedRandom(game->sim.random, plainSeed());
    }
    // Paints the cell under the probe at `angle` off the heading and `reach` ahead.
    void paint(double angle, double reach, uint8_t value) {
        const double t = cart->heading + angle;
        setCell(*game, cart->x + std::sin(t) * reach, cart->z + std::cos(t) * reach, value);
    }
};

struct ProbeCase {
    const char* name;
    uint8_t right1, left1, right2, left2, right3, left3;
    int8_t steering;
};

class ProbePairs : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbePairs, SteerAwayFromRoughGround) {
    const ProbeCase& c = GetParam();
    // A heading off the axes, so that right and left really are rotated with the cart.
    Driver t(0.6f);
    t.paint(kLook, kReach, c.right1);
    t.paint(-kLook, kReach, c.left1);
    t.paint(5 * kLook, kReach, c.right2);
    t.paint(-5 * kLook, kReach, c.left2);
    t.paint(2 * kLook, 1.5 * kReach, c.right3);
    t.paint(-2 * kLook, 1.5 * kReach, c.left3);
    driveComputerCarts(*t.game);
    EXPECT_EQ(t.cart->controls, accelerate | c.steering) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    ComputerDrivers, ProbePairs,
    ::testing::Values(ProbeCase{"open track: throttle only", 0, 0, 0, 0, 0, 0, 0},
                      ProbeCase{"rough on the right", 1, 0, 0, 0, 0, 0, steerLeft},
                      ProbeCase{"rough on the left", 0, 1, 0, 0, 0, 0, steerRight},
                      ProbeCase{"first pair decides alone", 1, 0, 0, 1, 0, 1, steerLeft},
                      ProbeCase{"both rough: second pair, right", 1, 1, 1, 0, 0, 0, steerLeft},
                      ProbeCase{"both rough: second pair, left", 1, 1, 0, 1, 0, 0, steerRight},
                      ProbeCase{"open first pair: second decides", 0, 0, 0, 1, 0, 0, steerRight},
                      ProbeCase{"third pair, right", 1, 1, 1, 1, 1, 0, steerLeft},
                      ProbeCase{"third pair, left", 1, 1, 1, 1, 0, 1, steerRight},
                      ProbeCase{"all rough", 1, 1, 1, 1, 1, 1, 0},
                      ProbeCase{"zone beside track ends the search", 0, 2, 1, 0, 1, 0, 0},
                      ProbeCase{"two zones end it too", 3, 2, 0, 1, 0, 1, 0},
                      ProbeCase{"same zone both sides: go on", 4, 4, 1, 0, 0, 0, steerLeft}),
    [](const auto& info) { return std::to_string(info.index); });

struct ProfileCase {
    int driver;
    bool steers;
};

class Profiles : public ::testing::TestWithParam<ProfileCase> {};

// One column of rough cells starting 0.73 units to the right of the cart, heading +z: only
// driver 4's first right probe (11 degrees at 4 units, 0.76 across) lands in it; the other
// profiles' first probes fall short (0.59 to 0.73 across) and their wider pairs overshoot it.
TEST_P(Profiles, EachDriverLooksWithItsOwnProfile) {
    const ProfileCase& c = GetParam();
    const double boundary = 106 * kCellSize - 60.0;  // a cell edge
    Driver t(0.0f, c.driver, static_cast<float>(boundary - 0.73));
    fillCells(*t.game, boundary, -60.0, boundary + kCellSize, 60.0, 1);
    driveComputerCarts(*t.game);
    EXPECT_EQ(t.cart->controls, accelerate | (c.steers ? steerLeft : 0)) << c.driver;
}

INSTANTIATE_TEST_SUITE_P(ComputerDrivers, Profiles,
                         ::testing::Values(ProfileCase{4, true}, ProfileCase{1, false},
                                           ProfileCase{5, false}, ProfileCase{7, false},
                                           ProfileCase{8, false}));

// Over many seeds every frame's bits follow the three draws exactly; each rare branch must
// come up for the test to mean anything.
TEST(ComputerDrivers, RandomLiftsAndDropsFollowTheDraws) {
    int lifts = 0, drops = 0, letGo = 0;
    Driver t;
    t.paint(kLook, kReach, 1);  // would steer left
    for (uint32_t seed = 0; seed < 20000; ++seed) {
        seedRandom(t.game->sim.random, seed);
        const Draws d = drawsFrom(t.game->sim.random);
        driveComputerCarts(*t.game);
        int8_t expected = steerLeft;
        if (d.throttle % 30 != 1) expected |= accelerate; else ++lifts;
        if (d.drop % 300 == 1) {
            expected |= dropItem;
            ++drops;
        }
        if (d.lift % 40 == 1) {
            expected = 0;
            ++letGo;
        }
        ASSERT_EQ(t.cart->controls, expected) << "seed " << seed;
    }
    EXPECT_GT(lifts, 0);
    EXPECT_GT(drops, 0);
    EXPECT_GT(letGo, 0);
}

struct WhoCase {
    const char* name;
    int32_t raceOver;
    bool autopilot;
    int inactiveSlot;  // -1: all eight active
    bool playerDriven;
    int draws;
};

class WhoIsDriven : public ::testing::TestWithParam<WhoCase> {};

TEST_P(WhoIsDriven, PlayerJoinsOnlyWhenItsRaceIsOverOrOnAutopilot) {
    const WhoCase& c = GetParam();
    auto game = makeGame();
    for (int k = 0; k < kCartCount; ++k) putCart(*game, -20.0f + 5.0f * k, 0.0f, 0.0f, k + 1);
    if (c.inactiveSlot >= 0) game->sim.carts[c.inactiveSlot].active = 0;
    game->race.raceOver = c.raceOver;
    game->tweaks.autopilot = c.autopilot;
    seedRandom(game->sim.random, 12345);
    const uint32_t expectedState = stateAfter(game->sim.random, c.draws);
    for (Cart& cart : game->sim.carts) cart.controls = brake | steerLeft;  // the keys' bits

    driveComputerCarts(*game);

    EXPECT_EQ(game->sim.random.state, expectedState) << c.name;
    const Cart& player = game->sim.carts[0];
    if (c.playerDriven) {
        EXPECT_EQ(player.controls & brake, 0) << c.name;
    } else {
        EXPECT_EQ(player.controls, brake | steerLeft) << c.name;
    }
    if (c.inactiveSlot >= 0) {
        EXPECT_EQ(game->sim.carts[c.inactiveSlot].controls, brake | steerLeft) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ComputerDrivers, WhoIsDriven,
    ::testing::Values(WhoCase{"racing: seven drivers", 0, false, -1, false, 21},
                      WhoCase{"race over: eight", 1, false, -1, true, 24},
                      WhoCase{"autopilot: eight", 0, true, -1, true, 24},
                      WhoCase{"free slot draws nothing", 0, false, 5, false, 18}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace
