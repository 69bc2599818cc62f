// The item pool: spawning, sliding and arming, hits on carts with their three draws, the
// short life after a hit, bouncing, and items that slide off the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sim/sim_fixture.h"
#include "sim/simulation.h"

using namespace simtest;

namespace {

constexpr double kItemDeg = 0.017453289;
constexpr double kSpin = 8 * 0.01745328888888889;

// Item hits test every slot, so the tests keep all eight carts in known places: far away
// unless a test puts one close.
std::unique_ptr<Game> gameWithCartsAway() {
    auto game = makeGame();
    for (int k = 0; k < kCartCount; ++k) putCart(*game, -40.0f, -40.0f + 3.0f * k);
    seedRandom(game->sim.random, 777);
    return game;
}

int32_t spawnArmedFrozen(Game& game, float x, float z, float heading = 0.0f) {
    return spawnItem(game, x, 0.0f, z, heading, 0.0f, 1, 1, 100, 4);
}

TEST(ItemPool, TakesTheFirstFreeSlotAndRefusesAnEleventh) {
    auto game = gameWithCartsAway();
    for (int k = 0; k < kItemCount; ++k) {
        EXPECT_EQ(spawnItem(*game, 1.0f * k, 0, 0, 0, 0, 0, 0, 120, 0), k);
    }
    Item before[kItemCount];
    std::memcpy(before, game->sim.items, sizeof before);
    EXPECT_EQ(spawnItem(*game, 5, 5, 5, 1, 1, 1, 1, 99, 3), -1);
    EXPECT_EQ(std::memcmp(before, game->sim.items, sizeof before), 0);

    // Spent slots (life 0 or below) are free again, lowest first.
    game->sim.items[6].life = 0;
    game->sim.items[3].life = -4;
    EXPECT_EQ(spawnItem(*game, 2, 3, 4, 0.5f, 0.1f, 1, 0, 7, 2), 3);
    const Item& item = game->sim.items[3];
    EXPECT_EQ(item.x, 2.0f);
    EXPECT_EQ(item.y, 3.0f);
    EXPECT_EQ(item.z, 4.0f);
    EXPECT_EQ(item.heading, 0.5f);
    EXPECT_EQ(item.velY, 0.1f);
    EXPECT_EQ(item.armed, 1);
    EXPECT_EQ(item.frozen, 0);
    EXPECT_EQ(item.life, 7);
    EXPECT_EQ(item.age, 2);
    EXPECT_EQ(spawnItem(*game, 0, 0, 0, 0, 0, 0, 0, 120, 0), 6);
}

TEST(ItemPool, FreshItemHitsNothingUntilItsFourthUpdate) {
    auto game = gameWithCartsAway();
    const int32_t slot = spawnItem(*game, 10.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0, 0, 120, 0);
    Item& item = game->sim.items[slot];
    Cart& cart = game->sim.carts[0];
    cart.x = 10.0f;
    cart.y = 0.0f;
    cart.speed = 0.1f;
    for (int update = 1; update <= 4; ++update) {
        cart.z = item.z + 0.3f;  // right where the item is about to be
        updateItems(*game);
        EXPECT_EQ(item.age, update);
        if (update < 4) {
            EXPECT_EQ(item.armed, 0) << update;
            EXPECT_EQ(cart.drifting, 0) << update;
            EXPECT_EQ(cart.speed, 0.1f) << update;
        }
    }
    // Armed in the fourth update and hit the cart in the same one.
    EXPECT_EQ(cart.drifting, 1);
    EXPECT_EQ(item.armed, 0);
    EXPECT_EQ(item.life, 14);
    EXPECT_NEAR(item.z, 10.0f + 1.2f, 1e-5);
}

struct RangeCase {
    const char* name;
    float dx, dy, dz;
    bool hit;
};

class HitRange : public ::testing::TestWithParam<RangeCase> {};

// Offsets chosen exact in binary where they sit on a boundary, so the truncation to
// hundredths is not at the mercy of rounding.
TEST_P(HitRange, CheapDistanceAndHeightGate) {
    const RangeCase& c = GetParam();
    auto game = gameWithCartsAway();
    spawnArmedFrozen(*game, 10.0f, 10.0f);
    Cart& cart = game->sim.carts[2];
    cart.x = 10.0f + c.dx;
    cart.y = c.dy;
    cart.z = 10.0f + c.dz;
    updateItems(*game);
    EXPECT_EQ(cart.drifting, c.hit ? 1 : 0) << c.name;
    EXPECT_EQ(game->sim.items[0].armed, c.hit ? 0 : 1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    ItemPool, HitRange,
    ::testing::Values(RangeCase{"beside and level", 0.2f, 0, 0, true},
                      RangeCase{"on it", 0, 0, 0, true},
                      RangeCase{"0.2 above", 0.2f, 0.2f, 0, false},
                      RangeCase{"0.2 below", 0.2f, -0.2f, 0, false},
                      RangeCase{"just inside the height gate", 0, 0.140625f, 0, true},
                      RangeCase{"on the height gate", 0, 0.15625f, 0, false},
                      RangeCase{"just in range", 0.3984375f, 0, 0, true},
                      RangeCase{"just out of range", -0.40625f, 0, 0, false},
                      RangeCase{"diagonal in range", 0.3125f, 0, 0.125f, true},
                      RangeCase{"diagonal out of range", 0.3125f, 0, -0.1875f, false}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(ItemPool, HitSpinsTheCartAndThrowsTheItemOff) {
    auto game = gameWithCartsAway();
    spawnArmedFrozen(*game, 10.0f, 10.0f, 0.5f);
    Cart& cart = game->sim.carts[1];
    cart.x = 10.2f;
    cart.y = 0.0f;
    cart.z = 10.0f;
    cart.velX = 0.02f;
    cart.yawRate = 0.01f;
    cart.speed = 0.15f;

    RandomGenerator replica = game->sim.random;
    const int32_t spin = nextRandom(replica);
    const int32_t heading = nextRandom(replica);
    const int32_t hop = nextRandom(replica);

    updateItems(*game);

    EXPECT_NEAR(cart.velX, 0.02 + std::sin(0.5) * 0.1, 1e-7);
    EXPECT_NEAR(cart.velZ, std::cos(0.5) * 0.1, 1e-7);
    EXPECT_NEAR(cart.yawRate, 0.01 + (spin % 2 ? kSpin : -kSpin), 1e-7);
    EXPECT_EQ(cart.drifting, 1);
    EXPECT_EQ(cart.skidCount, 8);
    EXPECT_NEAR(cart.speed, 0.09, 1e-7);

    const Item& item = game->sim.items[0];
    EXPECT_EQ(item.armed, 0);
    EXPECT_FLOAT_EQ(item.heading, static_cast<float>((heading % 360) * kItemDeg));
    EXPECT_FLOAT_EQ(item.velY, static_cast<float>((hop % 3 + 2) * 0.02));
    EXPECT_EQ(item.life, 14);
    EXPECT_EQ(game->sim.random.state, replica.state);  // exactly three draws
}

TEST(ItemPool, OneItemHitsTwoBunchedCartsEachAlongItsNewHeading) {
    auto game = gameWithCartsAway();
    spawnArmedFrozen(*game, 10.0f, 10.0f, 0.0f);
    for (int k : {3, 6}) {
        Cart& cart = game->sim.carts[k];
        cart.x = k == 3 ? 10.2f : 9.8f;
        cart.y = 0.0f;
        cart.z = 10.0f;
    }
    RandomGenerator replica = game->sim.random;
    nextRandom(replica);
    const double headingAfterFirst = (nextRandom(replica) % 360) * kItemDeg;
    const uint32_t afterSix = stateAfter(replica, 4);

    updateItems(*game);

    const Cart& first = game->sim.carts[3];
    const Cart& second = game->sim.carts[6];
    EXPECT_EQ(first.drifting, 1);
    EXPECT_EQ(second.drifting, 1);
    EXPECT_NEAR(first.velZ, 0.1, 1e-7);  // the item's heading at its drop: straight +z
    EXPECT_NEAR(second.velX, std::sin(static_cast<float>(headingAfterFirst)) * 0.1, 1e-7);
    EXPECT_NEAR(second.velZ, std::cos(static_cast<float>(headingAfterFirst)) * 0.1, 1e-7);
    EXPECT_EQ(game->sim.random.state, afterSix);
    EXPECT_EQ(game->sim.carts[0].drifting, 0);  // the far carts are left alone
}

TEST(ItemPool, HitItemVanishesFourteenUpdatesLater) {
    auto game = gameWithCartsAway();
    spawnArmedFrozen(*game, 10.0f, 10.0f);
    Cart& cart = game->sim.carts[0];
    cart.x = 10.0f;
    cart.y = 0.0f;
    cart.z = 10.0f;
    updateItems(*game);  // the hit: life 100 becomes 15, then 14
    Item& item = game->sim.items[0];
    ASSERT_EQ(item.life, 14);
    for (int update = 1; update <= 14; ++update) {
        updateItems(*game);
        EXPECT_EQ(item.life, 14 - update);
    }
    EXPECT_EQ(spawnItem(*game, 0, 0, 0, 0, 0, 0, 0, 120, 0), 0);
}

TEST(ItemPool, UnhitItemSlides36UnitsInItsLife) {
    auto game = gameWithCartsAway();
    spawnItem(*game, -20.0f, 0.0f, -20.0f, 0.0f, 0.0f, 0, 0, 120, 0);
    const Item& item = game->sim.items[0];
    for (int update = 1; update <= 119; ++update) updateItems(*game);
    EXPECT_EQ(item.life, 1);
    EXPECT_EQ(item.age, 4);
    EXPECT_EQ(item.armed, 1);
    updateItems(*game);
    EXPECT_EQ(item.life, 0);
    EXPECT_NEAR(item.z, 16.0, 1e-3);
    EXPECT_EQ(item.x, -20.0f);
    const float z = item.z;
    updateItems(*game);  // a free slot is left alone
    EXPECT_EQ(item.z, z);
}

// Gravity is taken before the bounce halves the speed, so the hops never quite die out: they
// shrink to a steady hop of well under a hundredth of a unit. A long life shows the whole way.
TEST(ItemPool, BouncesLoseHeightUntilTheItemSitsOnTheGround) {
    auto game = gameWithCartsAway();
    fillHeights(*game, 50);
    spawnItem(*game, 0.0f, 0.5f, -20.0f, 0.0f, 0.08f, 0, 0, 400, 0);
    Item& item = game->sim.items[0];
    std::vector<float> peaks;
    float previous = item.y;
    float highestLate = 0.0f;
    bool rising = true;
    for (int update = 0; update < 300; ++update) {
        item.heading = update % 2 ? 0.0f : 3.14159265f;  // to and fro, away from the grid's edge
        updateItems(*game);
        ASSERT_GE(item.y, 0.5f);
        if (rising && item.y < previous) peaks.push_back(previous);
        rising = item.y >= previous;
        previous = item.y;
        if (update >= 270) highestLate = std::max(highestLate, item.y - 0.5f);
    }
    ASSERT_GE(peaks.size(), 5u);
    // Each hop lower than the one before, down to the steady hop.
    for (size_t k = 1; k < peaks.size() && peaks[k - 1] > 0.51f; ++k) {
        EXPECT_LT(peaks[k], peaks[k - 1]) << k;
    }
    EXPECT_GT(peaks.front(), 1.5f);  // 0.08 up against 0.003 a frame: about a unit high
    EXPECT_LT(highestLate, 0.01f);
}

TEST(ItemPool, FrozenItemNeitherSlidesNorArmsButStillFalls) {
    auto game = gameWithCartsAway();
    spawnItem(*game, 5.0f, 1.0f, 5.0f, 0.3f, 0.0f, 0, 1, 120, 0);
    const Item& item = game->sim.items[0];
    for (int update = 0; update < 10; ++update) updateItems(*game);
    EXPECT_EQ(item.x, 5.0f);
    EXPECT_EQ(item.z, 5.0f);
    EXPECT_EQ(item.age, 0);
    EXPECT_EQ(item.armed, 0);
    EXPECT_LT(item.y, 1.0f);
    EXPECT_EQ(item.life, 110);
}

TEST(ItemPool, ItemsSlidingOffTheGridStayFinite) {
    auto game = gameWithCartsAway();
    for (uint8_t& h : game->course.heightGrid) h = 200;
    spawnItem(*game, 43.0f, 2.0f, 43.0f, 0.785398f, 0.0f, 0, 0, 120, 0);
    spawnItem(*game, -43.0f, 2.0f, -43.0f, 3.926991f, 0.0f, 0, 0, 120, 0);
    for (int update = 0; update < 120; ++update) updateItems(*game);
    const Item& out = game->sim.items[0];
    const Item& back = game->sim.items[1];
    EXPECT_GT(out.x, 60.0f);
    EXPECT_LT(back.z, -60.0f);
    for (const Item* item : {&out, &back}) {
        EXPECT_TRUE(std::isfinite(item->y));
        EXPECT_NEAR(item->y, 2.0f, 0.01f);  // the clamped edge of the grid, height 2.0
    }
}

}  // namespace
