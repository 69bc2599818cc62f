#include "screen/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/matrix.h"
#include "render_fixture.h"

namespace {

void expectNear(const Vector3& a, const Vector3& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

std::unique_ptr<Game> raceAt(float x, float y, float z, float heading, int32_t mode = modeRace) {
    auto game = texturedGame();
    placeTestCart(*game, 0, x, y, z);
    game->sim.carts[0].heading = heading;
    game->sim.playerCart = 0;
    game->race.gameMode = mode;
    return game;
}

// The view the camera set: it must be the single view transform of the call, finite, with
// the eye at the origin and the target straight ahead.
void expectViewFrom(const RecordingDevice& device, const CameraState& camera) {
    ASSERT_EQ(device.calls.size(), 1u);
    ASSERT_EQ(device.calls[0].kind, RecordedCall::SetTransform);
    EXPECT_EQ(device.calls[0].a, D3DTS_VIEW);
    const Matrix4& view = device.calls[0].matrix;
    for (const auto& row : view.m)
        for (float e : row) ASSERT_TRUE(std::isfinite(e));
    expectNear(carry(camera.cameraEye, view), {0, 0, 0}, 1e-4f, "eye");
    const Vector3 ahead = carry(camera.cameraTarget, view);
    EXPECT_NEAR(ahead.x, 0, 1e-4);
    EXPECT_NEAR(ahead.y, 0, 1e-4);
    EXPECT_GT(ahead.z, 0);
}

TEST(Camera, ChaseViewSitsBehindAndAboveTheCart) {
    auto game = raceAt(31, 0.5f, -23, 0);
    RecordingDevice device;
    updateCamera(*game, device);
    const CameraState& c = game->camera;
    expectNear(c.cameraEye, {31, 1.0f, -23.8f}, 1e-6f, "eye");
    expectNear(c.cameraTarget, {31, 0.8f, -22.8f}, 1e-6f, "target");
    EXPECT_EQ(c.cameraHeading, 0.0f);
    EXPECT_EQ(c.orbitAngle, 0.0f);
    expectViewFrom(device, c);
}

TEST(Camera, HeadingClosesAFifthOfTheGapEachFrame) {
    auto game = raceAt(0, 0, 0, 1.0f);
    for (int n = 1; n <= 30; ++n) {
        // The eye uses the heading from before this frame's step.
        const float before = game->camera.cameraHeading;
        RecordingDevice device;
        updateCamera(*game, device);
        EXPECT_NEAR(game->camera.cameraEye.x, -0.8 * std::sin(before), 1e-6);
        EXPECT_NEAR(game->camera.cameraEye.z, -0.8 * std::cos(before), 1e-6);
        EXPECT_NEAR(1.0f - game->camera.cameraHeading, std::pow(0.8, n), 1e-6) << "frame " << n;
    }
}

TEST(Camera, FollowsTheHeadingThroughWholeTurns) {
    for (float rate : {0.1f, -0.1f}) {
        auto game = raceAt(0, 0, 0, 0);
        float previous = 0;
        for (int frame = 0; frame < 400; ++frame) {
            if (frame < 300) game->sim.carts[0].heading += rate;  // about 4.8 turns
            RecordingDevice device;
            updateCamera(*game, device);
            // Never swings the other way, even past a full turn.
            const float step = game->camera.cameraHeading - previous;
            EXPECT_GE(step * rate, 0.0f) << "frame " << frame;
            previous = game->camera.cameraHeading;
        }
        EXPECT_NEAR(game->camera.cameraHeading, game->sim.carts[0].heading, 1e-4);
        EXPECT_GT(std::fabs(game->camera.cameraHeading), 4 * 6.283184f);
    }
}

TEST(Camera, MouseLookWhileTheButtonIsNotOff) {
    struct Case { KeyState key; bool mouseLook; } cases[] = {
        {keyPressed, true}, {keyHeld, true}, {keyReleased, true}, {keyOff, false},
    };
    for (const Case& c : cases) {
        auto game = raceAt(5, 0.25f, -7, 0);
        game->input.keyMouseLeft = c.key;
        RecordingDevice device;
        updateCamera(*game, device);
        if (c.mouseLook) {
            // Pointer at (0, 0): one unit on the -z side, level with the cart, looking at it.
            expectNear(game->camera.cameraEye, {5, 0.25f, -8}, 1e-6f, "eye");
            expectNear(game->camera.cameraTarget, {5, 0.25f, -7}, 0, "target");
        } else {
            expectNear(game->camera.cameraEye, {5, 0.75f, -7.8f}, 1e-6f, "chase eye");
        }
        expectViewFrom(device, game->camera);
    }
}

TEST(Camera, MouseLookCirclesTheCartOneDegreePerPixel) {
    struct Case { int32_t mouseX, mouseY; Vector3 offset; } cases[] = {
        {90, 0, {-1, 0, 0}},     // turned round to the -x side
        {180, 0, {0, 0, 1}},     // in front of the cart
        {0, 45, {0, -0.70710678f, -0.70710678f}},
        {0, 90, {0, -1, 0}},     // straight below: looking straight up
        {0, 270, {0, 1, 0}},     // straight above: looking straight down
        {360 + 90, 360 + 90, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        auto game = raceAt(31, 0.5f, -23, 0.3f);
        game->input.keyMouseLeft = keyHeld;
        game->shell.mouseX = c.mouseX;
        game->shell.mouseY = c.mouseY;
        RecordingDevice device;
        updateCamera(*game, device);
        expectNear(game->camera.cameraEye,
                   {31 + c.offset.x, 0.5f + c.offset.y, -23 + c.offset.z}, 2e-5f, "eye");
        // Even with the look direction along the up vector the view is finite and points at
        // the cart.
        expectViewFrom(device, game->camera);
    }
}

TEST(Camera, ResultOrbitStartsBehindAndOverridesMouseLook) {
    auto game = raceAt(2, 0.5f, 3, 1.0f, modeResult);
    game->input.keyMouseLeft = keyHeld;
    game->shell.mouseX = 100;
    RecordingDevice device;
    updateCamera(*game, device);
    expectNear(game->camera.cameraTarget, {2, 0.9f, 3}, 1e-6f, "target");
    expectNear(game->camera.cameraEye, {2, 1.3f, 1.8f}, 1e-6f, "eye");
    EXPECT_EQ(game->camera.orbitAngle, 0.017453289f);
    expectViewFrom(device, game->camera);

    // One degree per frame: a quarter turn later the eye is on the -x side.
    for (int frame = 1; frame <= 90; ++frame) {
        RecordingDevice more;
        updateCamera(*game, more);
    }
    expectNear(game->camera.cameraEye, {0.8f, 1.3f, 3}, 1e-4f, "after 90 frames");

    // Leaving the result screen puts the orbit back to its start.
    game->race.gameMode = modeCountdown;
    RecordingDevice countdown;
    updateCamera(*game, countdown);
    EXPECT_EQ(game->camera.orbitAngle, 0.0f);
}

TEST(Camera, OrbitWrapsOnlyPastTheFullTurn) {
    // The largest angle from which one step lands exactly on the full turn.
    float landing = 6.283184f - 0.017453289f;
    while (landing + 0.017453289f > 6.283184f) landing = std::nextafter(landing, 0.0f);
    while (landing + 0.017453289f < 6.283184f) landing = std::nextafter(landing, 7.0f);
    ASSERT_EQ(landing + 0.017453289f, 6.283184f);

    auto game = raceAt(0, 0, 0, 0, modeResult);
    game->camera.orbitAngle = landing;
    RecordingDevice device;
    updateCamera(*game, device);
    EXPECT_EQ(game->camera.orbitAngle, 6.283184f);
    updateCamera(*game, device);
    EXPECT_NEAR(game->camera.orbitAngle, 0.017453289f, 1e-6);
}

}  // namespace
