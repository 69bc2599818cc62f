// The five game modes: the transition out of the current mode, then that mode's per-frame
// work. Which simulation steps run in which mode is decided here and nowhere else. And the
// race reset that puts eight carts on the grid.
#include "race/race_flow.h"

#include <cstdio>

#include "input/keys.h"
#include "race/course.h"
#include "screen/camera.h"
#include "sim/random.h"
#include "sim/simulation.h"
#include "sim/start_grid.h"

namespace {

constexpr int kFinishPasses = 10;      // the first crossing of the start plus three laps of three
constexpr int kStartMessageFrames = 60;

void setMessage(Game& game, const char* text, int32_t frames) {
    std::snprintf(game.clock.messageText, sizeof game.clock.messageText, "%s", text);
    game.clock.messageTimer = frames;
}

// Carts and items move only in the race and result modes; the camera moves from the countdown on.
void runSimulation(Game& game, Device& device, bool playerDrives) {
    if (playerDrives) applyPlayerControls(game);
    driveComputerCarts(game);
    updateItems(game);
    updateCarts(game);
    updateCamera(game, device);
}

}  // namespace

void updateGameMode(Game& game, Device& device) {
    RaceFlow& race = game.race;
    const InputState& in = game.input;

    switch (race.gameMode) {
    case modeTitle:
        if (in.keySpace == keyPressed) {
            race.gameMode = modeCourseSelect;
            loadCourse(game, device);
        }
        break;

    case modeCourseSelect:
        // Left and Right in the same frame step back and forth, loading twice; Space in that
        // frame confirms whatever course the steps ended on.
        if (in.keyLeft == keyPressed) {
            race.selectedCourse = race.selectedCourse - 1 < 0 ? kCourseCount - 1
                                                              : race.selectedCourse - 1;
            loadCourse(game, device);
        }
        if (in.keyRight == keyPressed) {
            race.selectedCourse = race.selectedCourse + 1 >= kCourseCount
                                      ? 0
                                      : race.selectedCourse + 1;
            loadCourse(game, device);
        }
        if (in.keySpace == keyPressed) {
            race.gameMode = modeCountdown;
            // The reset waits for the start of the next frame, so this frame still draws
            // the old race's state.
            game.clock.resetRequested = 1;
        }
        break;

    case modeCountdown:
        // The switch frame still does only the countdown's work; carts move a frame later.
        if (game.clock.raceClock >= 0) {
            race.gameMode = modeRace;
            setMessage(game, "START", kStartMessageFrames);
        }
        updateCamera(game, device);
        break;

    case modeRace: {
        const Cart& player = game.sim.carts[game.sim.playerCart];
        if (player.passes >= kFinishPasses) {
            race.finishTime = game.clock.raceClock;
            race.finishRank = player.rank;
            race.raceOver = 1;
            race.gameMode = modeResult;
        }
        runSimulation(game, device, true);
        break;
    }

    case modeResult:
        if (in.keySpace == keyPressed) race.gameMode = modeTitle;
        // No player controls: the computer drivers steer the player's cart now.
        runSimulation(game, device, false);
        break;

    default:
        break;
    }
}

void resetRace(Game& game, Platform& platform) {
    game.race.raceOver = 0;
    for (Cart& cart : game.sim.carts) cart.active = 0;
    for (Item& item : game.sim.items) item.life = 0;

    // The player goes first so it gets slot 0, and starts last on the grid, two units behind
    // two staggered files of computer carts, all facing +z. y = -1 stands each on the ground.
    struct GridSpot {
        float x, z;
    };
    constexpr GridSpot kGrid[kCartCount] = {
        {31.0f, -23.0f}, {30.0f, -15.0f}, {31.0f, -16.0f}, {30.0f, -17.0f},
        {31.0f, -18.0f}, {30.0f, -19.0f}, {31.0f, -20.0f}, {30.0f, -21.0f},
    };
    for (int k = 0; k < kCartCount; ++k) {
        int32_t slot = placeCart(game, kGrid[k].x, -1.0f, kGrid[k].z, 0.0f, k + 1);
        if (k == 0) game.sim.playerCart = slot;
    }

    // The same frame's clock step ticks at once (the stamp is 0), so the countdown reads
    // -3, -2, -1, 0 at one-second intervals.
    game.clock.clockStamp = 0;
    game.clock.raceClock = -4;

    game.camera.cameraTarget = Vector3{0, 0, 0};
    game.camera.cameraEye = Vector3{0, 0, 0};
    game.camera.cameraHeading = 0;

    // The old text stays in the buffer but is not shown.
    game.clock.messageTimer = 0;

    const uint32_t seed = game.tweaks.fixedSeed
                              ? game.tweaks.seed
                              : static_cast<uint32_t>(platform.calendarSeconds());
    seedRandom(game.sim.random, seed);

    game.clock.resetRequested = 0;
}
