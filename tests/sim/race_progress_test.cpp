// Sector passes, ranks, the race messages, items granted and dropped, and the pushes between
// carts, all through the cart update (and the push step directly where its figures matter).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "sim/sim_fixture.h"
#include "sim/sim_local.h"
#include "sim/simulation.h"

using namespace simtest;

namespace {

// Carts that stand still on flat ground, far enough apart never to push each other.
struct Field {
    // Declared ahead of the constructor, so the game already exists when the constructor body puts
    // carts into it.
    std::unique_ptr<Game> game = makeGame();

    // Carts take slots 0, 1, 2 and so on in the order they are put, at x = -20, -10, 0, all on z =
    // 0. The tests rely on that to address them by number.
    explicit Field(int carts) {
        for (int k = 0; k < carts; ++k) putCart(*game, -20.0f + 10.0f * k, 0.0f);
    }
    Cart& cart(int k) { return game->sim.carts[k]; }
    // The course-map cells around cart k.
    void under(int k, uint8_t value) {
        // The square reaches one unit to each side of the cart. With carts 10 apart it stays clear
        // of the neighbours, so each cart can be given its own zone. A later call replaces the
        // earlier value.
        fillCells(*game, cart(k).x - 1.0, cart(k).z - 1.0, cart(k).x + 1.0, cart(k).z + 1.0, value);
    }
};

TEST(SectorPass, ZonesCountOnlyInTurnAndOnce) {
    struct Step {
        uint8_t cell;
        int8_t nextSector, passes, itemsHeld;
    };
    // The steps share one cart, so each row starts from the state the previous row left. The
    // awaited sector goes 2, 3, 4 and back to 2, which makes three passes a lap: pass 1 starts lap
    // 1 and pass 4 starts lap 2. Two items come with each crossing of zone 2.
    const Step steps[] = {
        {3, 2, 0, 0},  // out of turn from the grid: nothing
        {4, 2, 0, 0},
        {2, 3, 1, 2},  // first crossing of the start: items for the first lap
        {2, 3, 1, 2},  // still standing on the line
        {0, 3, 1, 2},
        {3, 4, 2, 2},
        {3, 4, 2, 2},
        {2, 4, 2, 2},  // cutting back to the line does not count
        {4, 2, 3, 2},
        {2, 3, 4, 4},  // lap 2 begins
        {3, 4, 5, 4},
    };
    Field field(1);
    int index = 0;
    for (const Step& step : steps) {
        field.under(0, step.cell);
        updateCarts(*field.game);
        const Cart& cart = field.cart(0);
        EXPECT_EQ(cart.nextSector, step.nextSector) << "step " << index;
        EXPECT_EQ(cart.passes, step.passes) << "step " << index;
        EXPECT_EQ(cart.itemsHeld, step.itemsHeld) << "step " << index;
        // Rank stays 0 until the first pass. From then on a lone cart is first.
        EXPECT_EQ(cart.rank, cart.passes > 0 ? 1 : 0) << "step " << index;
        ++index;
    }
}

TEST(SectorPass, CartsLevelOnPassesRankInTheOrderTheyGotThere) {
    Field field(3);
    // With 3 passes each, the carts have finished a lap and await zone 2 again, so the line counts
    // for all three.
    for (int k = 0; k < 3; ++k) {
        field.cart(k).passes = 3;
        field.under(k, 2);
    }
    // A free slot with a large count must not be counted.
    field.cart(5).passes = 100;
    field.cart(5).active = 0;

    updateCarts(*field.game);  // all three cross the line in the same frame, in slot order
    // A cart's rank is worked out at its own pass, behind the active carts that already have as
    // many passes. Cart 0 reaches 4 while the others have 3 and ranks 1; cart 1 then finds one
    // cart on 4, and cart 2 finds two.
    EXPECT_EQ(field.cart(0).rank, 1);
    EXPECT_EQ(field.cart(1).rank, 2);
    EXPECT_EQ(field.cart(2).rank, 3);

    field.under(0, 0);
    field.under(2, 0);
    field.under(1, 3);
    updateCarts(*field.game);  // cart 1 moves ahead; the others keep their old ranks
    EXPECT_EQ(field.cart(1).passes, 5);
    EXPECT_EQ(field.cart(1).rank, 1);
    // Two carts now hold rank 1. Cart 0 made no pass in this frame, so its rank was not worked out
    // again.
    EXPECT_EQ(field.cart(0).rank, 1);
    EXPECT_EQ(field.cart(2).rank, 3);
}

// One pass by one cart, with the message and items expected afterwards. The text "old" with timer
// 5 means the clock must be left as the test set it.
struct PassCase {
    const char* name;
    int cart;  // 0 is the player
    int8_t passesBefore;
    // Serves both as the sector the cart awaits and as the zone laid under it, so the pass always
    // counts.
    int8_t nextSector;
    const char* message;
    int32_t timer;
    int8_t itemsGained;
};

class PassEffects : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassEffects, MessagesAndItems) {
    const PassCase& c = GetParam();
    Field field(2);
    std::strcpy(field.game->clock.messageText, "old");
    field.game->clock.messageTimer = 5;
    Cart& cart = field.cart(c.cart);
    cart.passes = c.passesBefore;
    cart.nextSector = c.nextSector;
    cart.itemsHeld = 1;
    field.under(c.cart, static_cast<uint8_t>(c.nextSector));
    updateCarts(*field.game);
    EXPECT_EQ(cart.passes, c.passesBefore + 1) << c.name;
    EXPECT_STREQ(field.game->clock.messageText, c.message) << c.name;
    EXPECT_EQ(field.game->clock.messageTimer, c.timer) << c.name;
    EXPECT_EQ(cart.itemsHeld, 1 + c.itemsGained) << c.name;
}

// Laps start on passes 1, 4 and 7, and the race ends on pass 10. So 6 passes before means the
// final lap begins, and 9 before means the goal. Only the player's cart sets a message, while
// computer carts still get their items. Tests are named by index because the case names hold
// spaces, which gtest does not accept in test names.
INSTANTIATE_TEST_SUITE_P(
    SectorPass, PassEffects,
    ::testing::Values(PassCase{"player starts lap 1", 0, 0, 2, "old", 5, 2},
                      PassCase{"player mid lap", 0, 5, 4, "old", 5, 0},
                      PassCase{"player starts lap 2", 0, 3, 2, "old", 5, 2},
                      PassCase{"player final lap", 0, 6, 2, "FINAL LAP", 60, 2},
                      PassCase{"player after final lap line", 0, 7, 3, "old", 5, 0},
                      PassCase{"player finishes", 0, 9, 2, "GOAL !", 80, 2},
                      PassCase{"player keeps racing", 0, 12, 2, "old", 5, 2},
                      PassCase{"computer final lap", 1, 6, 2, "old", 5, 2},
                      PassCase{"computer finishes", 1, 9, 2, "old", 5, 2}),
    [](const auto& info) { return std::to_string(info.index); });

struct DropCase {
    const char* name;
    int8_t itemsHeld;
    bool dropBit;
    bool poolFull;
    int8_t heldAfter;
    bool spawned;
};

class ItemDrop : public ::testing::TestWithParam<DropCase> {};

TEST_P(ItemDrop, UsesUpOneHeldItem) {
    const DropCase& c = GetParam();
    Field field(1);
    Cart& cart = field.cart(0);
    cart.heading = 0.5f;
    cart.itemsHeld = c.itemsHeld;
    cart.controls = c.dropBit ? dropItem : 0;
    if (c.poolFull) {
        // A life of 50 marks every slot as taken, so the spawn finds no room.
        for (Item& item : field.game->sim.items) item = Item{9, 9, 9, 0, 0, 0, 0, 50, 0};
    }
    // Taken after the pool may have been filled, so the later byte comparison shows what the
    // update alone did.
    Item before[kItemCount];
    std::memcpy(before, field.game->sim.items, sizeof before);

    updateCarts(*field.game);

    EXPECT_EQ(cart.itemsHeld, c.heldAfter) << c.name;
    const Item& slot0 = field.game->sim.items[0];
    if (c.spawned) {
        EXPECT_EQ(slot0.x, cart.x);
        EXPECT_EQ(slot0.y, cart.y);
        EXPECT_EQ(slot0.z, cart.z);
        EXPECT_EQ(slot0.heading, 0.5f);
        EXPECT_EQ(slot0.velY, 0.0f);
        EXPECT_EQ(slot0.armed, 0);
        EXPECT_EQ(slot0.frozen, 0);
        // The cart update does not age items, so life and age still have their starting values
        // here.
        EXPECT_EQ(slot0.life, 120);
        EXPECT_EQ(slot0.age, 0);
        for (int k = 1; k < kItemCount; ++k) EXPECT_EQ(field.game->sim.items[k].life, 0);
    } else {
        EXPECT_EQ(std::memcmp(before, field.game->sim.items, sizeof before), 0) << c.name;
    }
}

// A drop needs a count above zero, so -2 stays -2. With a full pool the count still goes from 3 to
// 2, although nothing appears.
INSTANTIATE_TEST_SUITE_P(
    SectorPass, ItemDrop,
    ::testing::Values(DropCase{"drop", 3, true, false, 2, true},
                      DropCase{"nothing held", 0, true, false, 0, false},
                      DropCase{"counter wrapped negative", -2, true, false, -2, false},
                      DropCase{"no drop asked", 3, false, false, 3, false},
                      DropCase{"pool full: item lost", 3, true, true, 2, false}),
    [](const auto& info) { return std::to_string(info.index); });

struct PushCase {
    const char* name;
    float dx, dy, dz;                    // position of cart k relative to cart i
    float pushX, pushY, pushZ;           // velocity given to cart i (k gets the opposite)
};

class Push : public ::testing::TestWithParam<PushCase> {};

TEST_P(Push, AlongTheLineBetweenTheCarts) {
    const PushCase& c = GetParam();
    auto game = makeGame();
    Cart& i = putCart(*game, 0.0f, 0.0f);
    Cart& k = putCart(*game, c.dx, c.dz);
    i.y = 0.5f;
    k.y = 0.5f + c.dy;
    // Called for slot 0 alone, so the pair is pushed once. A full cart update would push it again
    // from the other cart's turn.
    pushCarts(*game, 0);
    EXPECT_NEAR(i.velX, c.pushX, 1e-6) << c.name;
    EXPECT_NEAR(i.velY, c.pushY, 1e-6) << c.name;
    EXPECT_NEAR(i.velZ, c.pushZ, 1e-6) << c.name;
    EXPECT_NEAR(k.velX, -c.pushX, 1e-6) << c.name;
    EXPECT_NEAR(k.velY, -c.pushY, 1e-6) << c.name;
    EXPECT_NEAR(k.velZ, -c.pushZ, 1e-6) << c.name;
}

// The push is 0.05 times each offset divided by the sum of the offsets, cut to hundredths. For
// 0.25 across and 0.15625 up the sum 0.40625 becomes 0.40, giving 0.03125 and 0.01953125. Range is
// not judged by that plain sum: 0.3 with 0.3 is in range, 0.4 with 0.2 is not.
INSTANTIATE_TEST_SUITE_P(
    SectorPass, Push,
    ::testing::Values(PushCase{"side by side", 0.3f, 0, 0, -0.05f, 0, 0},
                      PushCase{"behind", 0, 0, -0.2f, 0, 0, 0.05f},
                      PushCase{"diagonal", 0.3f, 0, 0.3f, -0.025f, 0, -0.025f},
                      PushCase{"just in range", 0.49f, 0, 0, -0.05f, 0, 0},
                      PushCase{"out of range", 0.5f, 0, 0, 0, 0, 0},
                      PushCase{"diagonal out of range", 0.4f, 0, 0.2f, 0, 0, 0},
                      PushCase{"slightly higher: pushed up too", 0.25f, 0.15625f, 0, -0.03125f, -0.01953125f, 0},
                      PushCase{"0.3 above: flies over", 0.1f, 0.3f, 0, 0, 0, 0},
                      PushCase{"a quarter above: over the gate", 0.1f, 0.25f, 0, 0, 0, 0},
                      PushCase{"same spot: no direction", 0, 0, 0, 0, 0, 0}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(Push, CloseCartsAreDrivenApartEveryFrame) {
    auto game = makeGame();
    Cart& a = putCart(*game, 0.0f, 0.0f);
    Cart& b = putCart(*game, 0.3f, 0.0f);
    a.onGround = b.onGround = 1;
    updateCarts(*game);
    // Cart 0 is pushed by its own update, then again by cart 1's, which has moved to a gap of
    // 0.325 (a truncated sum of 0.32): 0.05 + 0.325 / 0.32 * 0.05.
    EXPECT_NEAR(a.velX, -0.10078125, 1e-6);
    EXPECT_GT(b.velX, 0.05f);
    float gap = b.x - a.x;
    EXPECT_GT(gap, 0.3f);
    for (int frame = 0; frame < 3; ++frame) {
        updateCarts(*game);
        EXPECT_GT(b.x - a.x, gap) << frame;
        // Each frame is compared with the one before, so the carts must keep separating, not
        // merely stay wider apart than at the start.
        gap = b.x - a.x;
    }
}

TEST(Push, CartsOnTheSameSpotStayFinite) {
    auto game = makeGame();
    // All offsets are zero here, so a push that divided by their sum would give NaN, which would
    // fail the equality checks below as well.
    for (int k = 0; k < kCartCount; ++k) putCart(*game, 1.0f, 1.0f);
    for (int frame = 0; frame < 5; ++frame) updateCarts(*game);
    for (const Cart& cart : game->sim.carts) {
        EXPECT_EQ(cart.velX, 0.0f);
        EXPECT_EQ(cart.velZ, 0.0f);
        EXPECT_TRUE(std::isfinite(cart.velY));
    }
}

}  // namespace
