// Long runs of whole races on the fixture track with every cart under computer control: the
// record's invariants after every frame, laps for everybody, and the same run twice giving
// the same frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "race/race_flow.h"
#include "shell/recording_device.h"
#include "sim/sim_fixture.h"

using namespace simtest;

namespace {

// A race reset on the fixture track with a fixed seed and the autopilot on, then straight
// into the race mode (the countdown moves nothing).
std::unique_ptr<Game> startAutopilotRace(uint32_t seed) {
    auto game = makeGame();
    buildFixtureTrack(*game);
    game->tweaks.autopilot = true;
    game->tweaks.fixedSeed = true;
    game->tweaks.seed = seed;
    StillPlatform platform;
    resetRace(*game, platform);
    game->race.gameMode = modeRace;
    return game;
}

bool allFinite(const Cart& c) {
    const float fields[] = {c.x,     c.y,     c.z,     c.pitch, c.heading, c.roll,
                            c.prevX, c.prevY, c.prevZ, c.prevHeading, c.velX, c.velY,
                            c.velZ,  c.yawRate, c.wheelSpin, c.speed};
    for (float f : fields) {
        if (!std::isfinite(f)) return false;
    }
    return true;
}

// The invariants of the cart record during a race, and finite items.
::testing::AssertionResult recordHolds(const Game& game) {
    for (int k = 0; k < kCartCount; ++k) {
        const Cart& c = game.sim.carts[k];
        auto fail = [k](const char* what) {
            return ::testing::AssertionFailure() << "cart " << k << ": " << what;
        };
        if (!allFinite(c)) return fail("a field is not finite");
        if (c.active != 1) return fail("not active");
        if (c.nextSector < 2 || c.nextSector > 4) return fail("nextSector outside 2..4");
        if (c.skidCount < 0 || c.skidCount > 8) return fail("skidCount outside 0..8");
        if (c.speed < -0.05f || c.speed > 0.2f) return fail("speed outside -0.05..0.2");
        if (std::fabs(c.x) > 44.0f || std::fabs(c.z) > 44.0f) return fail("outside the bound");
    }
    for (const Item& i : game.sim.items) {
        if (!(std::isfinite(i.x) && std::isfinite(i.y) && std::isfinite(i.z) &&
              std::isfinite(i.heading) && std::isfinite(i.velY))) {
            return ::testing::AssertionFailure() << "an item field is not finite";
        }
    }
    return ::testing::AssertionSuccess();
}

// Every field of the carts, the items and the generator, as text: what a trace would hold.
std::string snapshot(const Game& game) {
    std::string out;
    char line[512];
    for (const Cart& c : game.sim.carts) {
        std::snprintf(line, sizeof line,
                      "%a %a %a %a %a %a %a %a %a %a %a %a %a %a %a %a %d %d %d %d %d %d %d %d "
                      "%d %d %d\n",
                      c.x, c.y, c.z, c.pitch, c.heading, c.roll, c.prevX, c.prevY, c.prevZ,
                      c.prevHeading, c.velX, c.velY, c.velZ, c.yawRate, c.wheelSpin, c.speed,
                      c.speedometer, c.drifting, c.skidCount, c.onGround, c.active, c.driver,
                      c.controls, c.nextSector, c.passes, c.rank, c.itemsHeld);
        out += line;
    }
    for (const Item& i : game.sim.items) {
        std::snprintf(line, sizeof line, "%a %a %a %a %a %d %d %d %d\n", i.x, i.y, i.z,
                      i.heading, i.velY, i.armed, i.frozen, i.life, i.age);
        out += line;
    }
    std::snprintf(line, sizeof line, "%u %d %d\n", game.sim.random.state, game.race.gameMode,
                  game.race.raceOver);
    return out + line;
}

TEST(Soak, HundredThousandFramesKeepEveryInvariant) {
    auto game = startAutopilotRace(2026);
    NullDevice device;
    int passesSeen[kCartCount] = {};
    int8_t lastPasses[kCartCount] = {};
    long drops = 0, hits = 0, airborneFrames = 0, roughFrames = 0;
    long resultFrames = 0;

    for (long frame = 1; frame <= 100000; ++frame) {
        updateGameMode(*game, device);
        if (game->race.gameMode == modeResult) ++resultFrames;

        ASSERT_TRUE(recordHolds(*game)) << "frame " << frame;
        for (int k = 0; k < kCartCount; ++k) {
            const Cart& c = game->sim.carts[k];
            if (c.passes != lastPasses[k]) {
                ++passesSeen[k];
                lastPasses[k] = c.passes;
            }
            if (!c.onGround) ++airborneFrames;
            const int row = cellRow(c.z), col = cellRow(c.x);
            if (c.onGround && game->course.courseMap[row * 256 + col] == 1) ++roughFrames;
        }
        for (const Item& item : game->sim.items) {
            if (item.life == 120) ++drops;  // spawned by this frame's cart update
            // A hit disarms the item and cuts its life to 15; it reads 14 after that update.
            if (item.life == 14 && item.armed == 0) ++hits;
        }
    }

    // The player's tenth pass ends its race; the rest of the run is the result mode.
    EXPECT_GT(resultFrames, 0);
    EXPECT_EQ(game->race.raceOver, 1);
    for (int k = 0; k < kCartCount; ++k) {
        // Well over the ten passes of a race for everybody: nobody got stuck.
        EXPECT_GE(passesSeen[k], 30) << "cart " << k;
    }
    EXPECT_GT(drops, 0);
    EXPECT_GT(hits, 0);
    std::printf("passes per cart:");
    for (int p : passesSeen) std::printf(" %d", p);
    std::printf("\ndrops %ld, hits %ld, airborne cart-frames %ld, rough cart-frames %ld, "
                "result frames %ld, finish rank %d at %d s\n",
                drops, hits, airborneFrames, roughFrames, resultFrames, game->race.finishRank,
                game->race.finishTime);
}

// The player cannot break anything from the keys: every key in a random one of its four
// states every frame, then flat out into a corner of the bound, facing out.
TEST(Soak, KeyMashingAndDrivingIntoTheBoundKeepTheRecordSound) {
    auto game = startAutopilotRace(5);
    game->tweaks.autopilot = false;
    NullDevice device;
    uint32_t noise = 12345;
    auto pick = [&noise]() {
        noise = noise * 1103515245u + 12345u;
        return static_cast<KeyState>((noise >> 16) & 3);
    };
    for (long frame = 1; frame <= 30000; ++frame) {
        InputState& in = game->input;
        in.keyLeft = pick();
        in.keyRight = pick();
        in.keySpace = pick();
        in.keyShift = pick();
        in.keyEnter = pick();
        updateGameMode(*game, device);
        ASSERT_TRUE(recordHolds(*game)) << "frame " << frame;
    }

    Cart& player = game->sim.carts[game->sim.playerCart];
    player.x = 40.0f;
    player.z = 40.0f;
    player.heading = 0.785398f;
    game->input = InputState{};
    game->input.keySpace = keyHeld;
    game->race.gameMode = modeRace;
    bool reachedBound = false;
    for (long frame = 1; frame <= 2000; ++frame) {
        updateGameMode(*game, device);
        ASSERT_TRUE(recordHolds(*game)) << "frame " << frame;
        reachedBound = reachedBound || player.x == 44.0f || player.z == 44.0f;
    }
    // Pressed against the bound (where a computer cart knocked into the corner may sit too).
    EXPECT_TRUE(reachedBound);
}

TEST(Soak, SameSeedGivesTheSameFramesAndAnotherSeedDoesNot) {
    auto first = startAutopilotRace(99);
    auto second = startAutopilotRace(99);
    auto other = startAutopilotRace(100);
    NullDevice device;
    bool diverged = false;
    for (int frame = 1; frame <= 6000; ++frame) {
        updateGameMode(*first, device);
        updateGameMode(*second, device);
        updateGameMode(*other, device);
        const std::string a = snapshot(*first);
        ASSERT_EQ(a, snapshot(*second)) << "frame " << frame;
        if (a != snapshot(*other)) diverged = true;
    }
    EXPECT_TRUE(diverged);
}

}  // namespace
