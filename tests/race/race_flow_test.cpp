/*
 * Drives the game's modes one update at a time, from the title through course choice, countdown
 * and race to the result and back, and checks the reset that prepares a race. A test writes the
 * mode, clock, keys or cart figures straight into a Game, calls updateGameMode or resetRace, and
 * reads the outcome from the same Game. The race clock is set by hand, so no test waits for real
 * time. The recording device shows which course pictures were asked for, and the fake platform
 * supplies the calendar second that seeds the random numbers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "race/course.h"
#include "race/race_flow.h"
#include "shell/fake_platform.h"
#include "shell/recording_device.h"

namespace {

// A game whose course files do not exist: loading prints lines we silence, and the paths
// the device is asked for show which course was loaded.
struct Flow {
    std::unique_ptr<Game> game = std::make_unique<Game>();
    RecordingDevice device;

    Flow() { game->shell.dataDir = "/nonexistent-plonko-data"; }

    // One mode step with the given keys pressed this frame (all others off).
    void step(std::initializer_list<KeyState InputState::*> pressed = {}) {
        InputState& in = game->input;
        // The keys are cleared on each call, so a press lasts for one step unless the test names
        // it again.
        in.keyLeft = in.keyRight = in.keySpace = keyOff;
        for (auto key : pressed) in.*key = keyPressed;
        ::testing::internal::CaptureStderr();
        updateGameMode(*game, device);
        ::testing::internal::GetCapturedStderr();
    }

    // Empties the record after reading it, so the next call reports only what was loaded since
    // this one.
    std::vector<std::string> loadedPictures() {
        std::vector<std::string> out;
        for (const RecordedCall& c : device.calls) {
            if (c.kind == RecordedCall::CreateTexture) out.push_back(c.path);
        }
        device.calls.clear();
        return out;
    }
};

std::string picture(int course) {
    return std::string("/nonexistent-plonko-data/") + kCourseFiles[course] + ".bmp";
}

TEST(UpdateGameMode, TitleToCourseSelectLoadsTheSelectedCourse) {
    Flow f;
    f.game->race.selectedCourse = 2;
    // A step without keys must neither leave the title nor load anything; only then is Space
    // tried.
    f.step();
    EXPECT_EQ(f.game->race.gameMode, modeTitle);
    EXPECT_TRUE(f.loadedPictures().empty());
    f.step({&InputState::keySpace});
    EXPECT_EQ(f.game->race.gameMode, modeCourseSelect);
    EXPECT_EQ(f.loadedPictures(), std::vector<std::string>{picture(2)});
}

TEST(UpdateGameMode, CourseSelectionStepsWithWrapAndReloads) {
    struct Case {
        int from;
        std::initializer_list<KeyState InputState::*> keys;
        int to;
        std::vector<int> loads;
    };
    // There are five courses, 0 to 4, so left from 0 wraps to 4 and right from 4 wraps to 0.
    const Case cases[] = {
        {0, {&InputState::keyLeft}, 4, {4}},
        {4, {&InputState::keyRight}, 0, {0}},
        {2, {&InputState::keyRight}, 3, {3}},
        // Both in one frame: back, then forth; the same course twice.
        {1, {&InputState::keyLeft, &InputState::keyRight}, 1, {0, 1}},
        {3, {}, 3, {}},
    };
    for (const Case& c : cases) {
        Flow f;
        f.game->race.gameMode = modeCourseSelect;
        f.game->race.selectedCourse = c.from;
        f.step(c.keys);
        EXPECT_EQ(f.game->race.selectedCourse, c.to) << "from " << c.from;
        std::vector<std::string> expected;
        for (int k : c.loads) expected.push_back(picture(k));
        // The comparison covers order and count: handling right before left would load 2 and then
        // 1, end on the same course, and still fail here.
        EXPECT_EQ(f.loadedPictures(), expected) << "from " << c.from;
        EXPECT_EQ(f.game->race.gameMode, modeCourseSelect);
    }
}

TEST(UpdateGameMode, SpaceConfirmsTheSteppedCourseAndAsksForAReset) {
    Flow f;
    f.game->race.gameMode = modeCourseSelect;
    f.game->race.selectedCourse = 0;
    // The arrow is handled before Space in the same step, so course 1 is confirmed and not course
    // 0.
    f.step({&InputState::keyRight, &InputState::keySpace});
    EXPECT_EQ(f.game->race.selectedCourse, 1);
    EXPECT_EQ(f.game->race.gameMode, modeCountdown);
    EXPECT_EQ(f.game->clock.resetRequested, 1);
    // The reset itself waits for the next frame.
    EXPECT_EQ(f.game->clock.raceClock, 0);
}

TEST(UpdateGameMode, HeldSpaceAdvancesOnlyOneMode) {
    Flow f;
    f.step({&InputState::keySpace});
    ASSERT_EQ(f.game->race.gameMode, modeCourseSelect);
    // step() can only press or release keys, so the held state is set here and the update called
    // directly. Changing mode needs keyPressed; reacting to keyHeld would run through several
    // modes on one long press.
    f.game->input.keySpace = keyHeld;
    updateGameMode(*f.game, f.device);
    EXPECT_EQ(f.game->race.gameMode, modeCourseSelect);
}

TEST(UpdateGameMode, CountdownSwitchesToTheRaceAtClockZero) {
    Flow f;
    f.game->race.gameMode = modeCountdown;
    // A reset starts the clock at -4, so these are the values a countdown passes through before 0.
    for (int clock : {-4, -3, -2, -1}) {
        f.game->clock.raceClock = clock;
        f.step();
        EXPECT_EQ(f.game->race.gameMode, modeCountdown) << clock;
    }
    f.game->clock.raceClock = 0;
    f.step();
    EXPECT_EQ(f.game->race.gameMode, modeRace);
    EXPECT_EQ(f.game->clock.messageTimer, 60);
    EXPECT_STREQ(f.game->clock.messageText, "START");
}

TEST(UpdateGameMode, CartsStandStillUntilTheRaceAndPlayerKeysDriveOnlyInIt) {
    Flow f;
    FakePlatform platform;
    f.game->race.gameMode = modeCountdown;
    f.game->clock.raceClock = -2;
    resetRace(*f.game, platform);
    Cart before[kCartCount];
    // Copied after the reset, so any difference found later comes from the mode updates.
    std::memcpy(before, f.game->sim.carts, sizeof before);

    // Space held through the countdown moves nothing.
    for (int frame = 0; frame < 5; ++frame) {
        f.game->input.keySpace = keyHeld;
        // Kept at -1, since 0 would start the race and let the carts move.
        f.game->clock.raceClock = -1;
        updateGameMode(*f.game, f.device);
    }
    // Comparing the raw bytes catches a change in any field of any cart.
    EXPECT_EQ(std::memcmp(before, f.game->sim.carts, sizeof before), 0);

    // In the race the player's keys reach the player's cart.
    f.game->race.gameMode = modeRace;
    f.game->input.keySpace = keyHeld;
    f.game->input.keyLeft = keyHeld;
    updateGameMode(*f.game, f.device);
    // The mask leaves other control bits out of the check, but both of these must be set.
    EXPECT_EQ(f.game->sim.carts[0].controls & (accelerate | steerLeft), accelerate | steerLeft);
}

TEST(UpdateGameMode, TenthPassEndsTheRaceWithThatFramesFigures) {
    Flow f;
    FakePlatform platform;
    resetRace(*f.game, platform);
    f.game->race.gameMode = modeRace;
    Cart& player = f.game->sim.carts[0];

    // One pass short of the finish, so this frame must leave the race running.
    player.passes = 9;
    f.game->clock.raceClock = 70;
    updateGameMode(*f.game, f.device);
    EXPECT_EQ(f.game->race.gameMode, modeRace);
    EXPECT_EQ(f.game->race.raceOver, 0);

    player.passes = 10;
    player.rank = 3;
    f.game->clock.raceClock = 75;
    updateGameMode(*f.game, f.device);
    EXPECT_EQ(f.game->race.gameMode, modeResult);
    // 75 is the clock of the frame with the tenth pass; 70 would mean a figure left from the frame
    // before.
    EXPECT_EQ(f.game->race.finishTime, 75);
    EXPECT_EQ(f.game->race.finishRank, 3);
    EXPECT_EQ(f.game->race.raceOver, 1);

    // Result mode: the player's keys no longer drive, Space returns to the title.
    f.game->clock.raceClock = 76;
    f.step({&InputState::keySpace});
    EXPECT_EQ(f.game->race.gameMode, modeTitle);
}

TEST(UpdateGameMode, UnknownModeDoesNothing) {
    Flow f;
    // A number none of the modes uses: the update must neither change it nor touch the device,
    // even with keys pressed.
    f.game->race.gameMode = 7;
    f.step({&InputState::keySpace, &InputState::keyLeft});
    EXPECT_EQ(f.game->race.gameMode, 7);
    EXPECT_TRUE(f.device.calls.empty());
}

TEST(ResetRace, PutsEightCartsOnTheGridAndRestartsTheClocks) {
    auto game = std::make_unique<Game>();
    // Heights vary from sample to sample, so a cart placed at the height of another spot would
    // show.
    for (int k = 0; k < kHeightGridSize; ++k) game->course.heightGrid[k] = static_cast<uint8_t>(k % 97);
    // Leftovers of an earlier race.
    for (Cart& cart : game->sim.carts) {
        cart.active = 1;
        cart.passes = 10;
    }
    for (Item& item : game->sim.items) item.life = 50;
    game->race.raceOver = 1;
    game->clock.raceClock = 99;
    game->clock.clockStamp = 12345;
    game->clock.messageTimer = 30;
    std::strcpy(game->clock.messageText, "GOAL !");
    game->camera.cameraEye = {1, 2, 3};
    game->camera.cameraTarget = {4, 5, 6};
    game->camera.cameraHeading = 7;
    game->clock.resetRequested = 1;
    FakePlatform platform;
    // The fake calendar second, which must come out as the random state at the end of this test.
    platform.seconds = 1800000123;

    resetRace(*game, platform);

    // The x, z start of each cart. Cart 0, the player's, stands at z = -23; the other seven stand
    // 1 apart from -15 to -21, with x switching between 30 and 31.
    const float grid[kCartCount][2] = {{31, -23}, {30, -15}, {31, -16}, {30, -17},
                                       {31, -18}, {30, -19}, {31, -20}, {30, -21}};
    EXPECT_EQ(game->sim.playerCart, 0);
    for (int k = 0; k < kCartCount; ++k) {
        const Cart& cart = game->sim.carts[k];
        // Exact comparison works because small whole numbers have exact float values.
        EXPECT_EQ(cart.x, grid[k][0]) << k;
        EXPECT_EQ(cart.z, grid[k][1]) << k;
        EXPECT_EQ(cart.y, groundHeight(game->course, grid[k][0], grid[k][1], 0)) << k;
        EXPECT_EQ(cart.heading, 0.0f);
        // Drivers count from 1 and carts from 0, so cart 0 has driver 1.
        EXPECT_EQ(cart.driver, k + 1);
        EXPECT_EQ(cart.active, 1);
        EXPECT_EQ(cart.nextSector, 2);
        EXPECT_EQ(cart.passes, 0);
        EXPECT_EQ(cart.rank, 0);
    }
    for (const Item& item : game->sim.items) EXPECT_EQ(item.life, 0);
    EXPECT_EQ(game->race.raceOver, 0);
    EXPECT_EQ(game->clock.raceClock, -4);
    EXPECT_EQ(game->clock.clockStamp, 0u);
    EXPECT_EQ(game->clock.messageTimer, 0);
    EXPECT_STREQ(game->clock.messageText, "GOAL !") << "the text stays, only hidden";
    EXPECT_EQ(game->camera.cameraEye.x, 0.0f);
    EXPECT_EQ(game->camera.cameraEye.z, 0.0f);
    EXPECT_EQ(game->camera.cameraTarget.y, 0.0f);
    EXPECT_EQ(game->camera.cameraHeading, 0.0f);
    // The reset withdraws its own request; left at 1, it would still be asking for another.
    EXPECT_EQ(game->clock.resetRequested, 0);
    EXPECT_EQ(game->sim.random.state, 1800000123u);
}

TEST(ResetRace, FixedSeedReplacesTheCalendarSecond) {
    auto game = std::make_unique<Game>();
    game->tweaks.fixedSeed = true;
    game->tweaks.seed = 42;
    FakePlatform platform;
    // Differs from the seed of 42, so the final state tells which of the two was used.
    platform.seconds = 1800000123;
    resetRace(*game, platform);
    EXPECT_EQ(game->sim.random.state, 42u);
}

}  // namespace
