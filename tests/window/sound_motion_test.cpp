// Smooth motion and sound: the voices are placed where the picture between two steps shows the
// carts and the camera, and where the picture snaps, so do they.
#include <gtest/gtest.h>

#include <memory>

#include "shell/game.h"
#include "window/sdl_audio.h"

namespace {

// Two race steps: cart 2 drives from x = 0 to x = 0.2 and the camera follows it along +z.
StepHistory twoSteps(int32_t laterMode) {
    auto game = std::make_unique<Game>();
    game->race.gameMode = modeRace;
    game->clock.frameNumber = 10;
    Cart& cart = game->sim.carts[2];
    cart.active = 1;
    cart.driver = 3;
    game->camera.cameraEye = {0.0f, 1.0f, 0.0f};
    game->camera.cameraTarget = {0.0f, 0.8f, 1.0f};
    StepHistory steps;
    captureDrawState(*game, steps.previous);
    game->clock.frameNumber = 11;
    game->race.gameMode = laterMode;
    cart.x = 0.2f;
    game->camera.cameraEye.z = 0.1f;
    game->camera.cameraTarget.z = 1.1f;
    captureDrawState(*game, steps.latest);
    return steps;
}

TEST(SoundMotion, VoicesSitWhereThePictureBetweenStepsShowsThem) {
    struct Case {
        const char* name;
        int32_t laterMode;
        float t;
        float cartX, eyeZ;
    };
    const Case cases[] = {
        {"start of the step", modeRace, 0.0f, 0.0f, 0.0f},
        {"half way", modeRace, 0.5f, 0.1f, 0.05f},
        {"the later step", modeRace, 1.0f, 0.2f, 0.1f},
        // The race ended between the two: the picture snaps to the later step, the sound too.
        {"a mode change", modeResult, 0.0f, 0.2f, 0.1f},
    };
    for (const Case& c : cases) {
        const SoundPositions where = soundPositionsBetween(twoSteps(c.laterMode), c.t);
        EXPECT_NEAR(where.carts[2].x, c.cartX, 1e-6f) << c.name;
        EXPECT_NEAR(where.eye.z, c.eyeZ, 1e-6f) << c.name;
        EXPECT_NEAR(where.target.z, c.eyeZ + 1.0f, 1e-6f) << c.name;
    }
}

}  // namespace
