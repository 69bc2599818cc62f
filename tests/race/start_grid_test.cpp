/*
 * Checks how placeCart fills the start grid: which slot it picks, what it resets there and when it
 * refuses. Every test builds its own game over uneven ground, calls placeCart and compares the
 * returned slot index and the cart fields. The result depends on which slots are already active,
 * so the tests control that first: they occupy a slot, free them all or fill the whole grid.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "race/course.h"
#include "sim/start_grid.h"

namespace {

std::unique_ptr<Game> gameOnHill() {
    auto game = std::make_unique<Game>();
    for (int k = 0; k < kHeightGridSize; ++k) game->course.heightGrid[k] = static_cast<uint8_t>(k % 200);
    return game;
}

TEST(PlaceCart, FillsTheFirstFreeSlotWithAStartPose) {
    auto game = gameOnHill();
    game->sim.carts[0].active = 1;
    game->sim.carts[1].active = -3;  // 0 or less is free
    Cart& slot = game->sim.carts[1];
    slot.passes = 9;
    slot.speed = 0.1f;
    slot.itemsHeld = 2;
    slot.controls = 0x1f;

    EXPECT_EQ(placeCart(*game, 5.0f, 0.25f, -7.0f, 1.5f, 4), 1);
    EXPECT_EQ(slot.x, 5.0f);
    EXPECT_EQ(slot.y, 0.25f);
    EXPECT_EQ(slot.z, -7.0f);
    EXPECT_EQ(slot.heading, 1.5f);
    EXPECT_EQ(slot.prevX, 5.0f);
    EXPECT_EQ(slot.prevY, 0.25f);
    EXPECT_EQ(slot.prevZ, -7.0f);
    EXPECT_EQ(slot.prevHeading, 1.5f);
    EXPECT_EQ(slot.active, 1);
    EXPECT_EQ(slot.driver, 4);
    EXPECT_EQ(slot.nextSector, 2);
    EXPECT_EQ(slot.passes, 0);
    EXPECT_EQ(slot.rank, 0);
    EXPECT_EQ(slot.itemsHeld, 0);
    EXPECT_EQ(slot.controls, 0);
    EXPECT_EQ(slot.speed, 0.0f);
}

TEST(PlaceCart, MinusOneStandsOnTheGroundOtherHeightsAreKept) {
    auto game = gameOnHill();
    const float ground = groundHeight(game->course, 31.0f, -23.0f, 0);
    // At a ground height of 0 the -1 case could not be told from a cart simply put at 0.
    ASSERT_NE(ground, 0.0f);
    struct Case {
        float y, expected;
    } cases[] = {{-1.0f, ground}, {-1.5f, -1.5f}, {0.0f, 0.0f}, {2.0f, 2.0f}};
    for (const Case& c : cases) {
        // Frees every slot again, so that each case lands in slot 0.
        for (Cart& cart : game->sim.carts) cart.active = 0;
        ASSERT_EQ(placeCart(*game, 31.0f, c.y, -23.0f, 0.0f, 1), 0);
        EXPECT_EQ(game->sim.carts[0].y, c.expected) << "y " << c.y;
    }
}

TEST(PlaceCart, WhenFullReturnsMinusOneAndChangesNothing) {
    auto game = gameOnHill();
    for (int k = 0; k < kCartCount; ++k) {
        ASSERT_EQ(placeCart(*game, static_cast<float>(k), -1.0f, 0.0f, 0.0f, k + 1), k);
    }
    // Placing a cart sets its speed to 0, so a reset of slot 5 would show in the byte comparison.
    game->sim.carts[5].speed = 0.125f;
    Cart before[kCartCount];
    std::memcpy(before, game->sim.carts, sizeof before);
    EXPECT_EQ(placeCart(*game, 1.0f, 1.0f, 1.0f, 1.0f, 1), -1);
    EXPECT_EQ(std::memcmp(before, game->sim.carts, sizeof before), 0);
}

}  // namespace
