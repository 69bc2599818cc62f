// The camera: a chase view that trails the player's cart with a lag, mouse look around the
// cart while the left button is down, and a slow orbit on the result screen. Later views
// override earlier ones; the chase heading keeps trailing underneath so letting go of the
// mouse returns at once to an already aligned chase view.
#include "screen/camera.h"

#include <cmath>

#include "render/matrix.h"
#include "render/shading.h"

namespace {

constexpr double kChaseBehind = 0.8;
constexpr double kChaseHeight = 0.5;
constexpr double kChaseLookDrop = 0.2;
// The chase heading closes this fraction's reciprocal of the gap every frame.
constexpr float kHeadingLag = 5.0f;
constexpr double kOrbitRadius = 1.2;
constexpr double kOrbitLift = 0.4;

}  // namespace

void updateCamera(Game& game, Device& device) {
    CameraState& camera = game.camera;
    const Cart& player = game.sim.carts[game.sim.playerCart];

    // Chase view, from the heading as it was before this frame's step.
    const float h = camera.cameraHeading;
    const double sinH = std::sin(static_cast<double>(h));
    const double cosH = std::cos(static_cast<double>(h));
    camera.cameraEye.x = static_cast<float>(player.x - kChaseBehind * sinH);
    camera.cameraEye.z = static_cast<float>(player.z - kChaseBehind * cosH);
    camera.cameraTarget.x = static_cast<float>(camera.cameraEye.x + sinH);
    camera.cameraTarget.z = static_cast<float>(camera.cameraEye.z + cosH);
    camera.cameraEye.y = static_cast<float>(player.y + kChaseHeight);
    camera.cameraTarget.y = static_cast<float>(player.y + kChaseHeight - kChaseLookDrop);
    // The gap is not wrapped into +-pi: the cart's heading is never wrapped either, so
    // wrapping only one side would swing the camera the long way round after a full turn.
    camera.cameraHeading = static_cast<float>(h + (player.heading - h) / kHeadingLag);

    // Mouse look, also on the frame the button comes up. One pixel is one degree.
    if (game.input.keyMouseLeft != keyOff) {
        camera.cameraTarget = {player.x, player.y, player.z};
        const float a = static_cast<float>(game.shell.mouseX) * kRadiansPerDegree;
        const float b = static_cast<float>(game.shell.mouseY) * kRadiansPerDegree;
        const double cosB = std::cos(static_cast<double>(b));
        camera.cameraEye.x =
            static_cast<float>(camera.cameraTarget.x - std::sin(static_cast<double>(a)) * cosB);
        camera.cameraEye.z =
            static_cast<float>(camera.cameraTarget.z - std::cos(static_cast<double>(a)) * cosB);
        camera.cameraEye.y =
            static_cast<float>(camera.cameraTarget.y - std::sin(static_cast<double>(b)));
    }

    // Result orbit: overrides mouse look; one degree per frame, starting behind the cart.
    if (game.race.gameMode == modeResult) {
        const float o = camera.orbitAngle;
        camera.cameraTarget = {player.x, static_cast<float>(player.y + kOrbitLift), player.z};
        camera.cameraEye.x =
            static_cast<float>(camera.cameraTarget.x - kOrbitRadius * std::sin(static_cast<double>(o)));
        camera.cameraEye.z =
            static_cast<float>(camera.cameraTarget.z - kOrbitRadius * std::cos(static_cast<double>(o)));
        camera.cameraEye.y = static_cast<float>(camera.cameraTarget.y + kOrbitLift);
        float next = o + kRadiansPerDegree;
        // Only a value past the full turn is wrapped; landing exactly on it is kept.
        if (next > kFullTurn) next -= kFullTurn;
        camera.orbitAngle = next;
    } else {
        camera.orbitAngle = 0.0f;
    }

    device.SetTransform(D3DTS_VIEW,
                        lookAtMatrix(camera.cameraEye, camera.cameraTarget, {0.0f, 1.0f, 0.0f}));
}
