// Blending two steps' drawable states for the pictures between them. None of this runs in
// the game's own step, and none of it writes the game: it works on copies.
#include "screen/motion_blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "input/input_state.h"
#include "render/matrix.h"
#include "screen/frame.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The most a cart, an item or the camera point can move in one step by its own motion, with
// room to spare: a cart's top speed is 0.2 a step, an item slides 0.3, a shove adds 0.1 and
// the chase eye swings around the cart by less than a unit. Farther than this is a jump.
constexpr float kMostTravel = 2.0f;
// The most anything turns in one step: a cart steers 3 degrees, a hit spins it 8 more. An
// item thrown off in a new direction turns by up to half a turn, which is not motion.
constexpr double kMostTurn = 1.0;

float lerp(float a, float b, float t) { return static_cast<float>(a + (static_cast<double>(b) - a) * t); }

// The short way round: a heading that grew by 350 degrees in a step turned 10 degrees back.
double angleStep(float a, float b) { return std::remainder(static_cast<double>(b) - a, kTwoPi); }
float lerpAngle(float a, float b, float t) { return static_cast<float>(a + angleStep(a, b) * t); }

Vector3 lerp(const Vector3& a, const Vector3& b, float t) {
    return {lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t)};
}

bool nearEnough(float ax, float ay, float az, float bx, float by, float bz) {
    const double dx = static_cast<double>(bx) - ax;
    const double dy = static_cast<double>(by) - ay;
    const double dz = static_cast<double>(bz) - az;
    // NaN compares false: a position that is not a number never blends.
    return dx * dx + dy * dy + dz * dz <= static_cast<double>(kMostTravel) * kMostTravel;
}

bool nearEnough(const Vector3& a, const Vector3& b) { return nearEnough(a.x, a.y, a.z, b.x, b.y, b.z); }

bool smallTurn(float a, float b) { return std::fabs(angleStep(a, b)) <= kMostTurn; }

bool cartsBlend(const Cart& a, const Cart& b) {
    return a.active > 0 && b.active > 0 && a.driver == b.driver &&
           nearEnough(a.x, a.y, a.z, b.x, b.y, b.z) && smallTurn(a.heading, b.heading) &&
           smallTurn(a.pitch, b.pitch) && smallTurn(a.roll, b.roll) &&
           smallTurn(a.wheelSpin, b.wheelSpin);
}

// Only items drawn in both steps blend; one dropped, spent or thrown off shows where it is.
bool itemsBlend(const Item& a, const Item& b) {
    return a.life > 0 && b.life > 0 && a.frozen == 0 && b.frozen == 0 &&
           nearEnough(a.x, a.y, a.z, b.x, b.y, b.z) && smallTurn(a.heading, b.heading);
}

bool camerasBlend(const DrawState& from, const DrawState& to) {
    return from.mouseLook == to.mouseLook && nearEnough(from.camera.cameraEye, to.camera.cameraEye) &&
           nearEnough(from.camera.cameraTarget, to.camera.cameraTarget);
}

void blendCart(const Cart& a, Cart& out, float t) {
    // `out` holds the later step's cart; only what the world drawing reads moves back.
    out.x = lerp(a.x, out.x, t);
    out.y = lerp(a.y, out.y, t);
    out.z = lerp(a.z, out.z, t);
    out.pitch = lerpAngle(a.pitch, out.pitch, t);
    out.heading = lerpAngle(a.heading, out.heading, t);
    out.roll = lerpAngle(a.roll, out.roll, t);
    out.wheelSpin = lerpAngle(a.wheelSpin, out.wheelSpin, t);
}

void blendItem(const Item& a, Item& out, float t) {
    out.x = lerp(a.x, out.x, t);
    out.y = lerp(a.y, out.y, t);
    out.z = lerp(a.z, out.z, t);
    out.heading = lerpAngle(a.heading, out.heading, t);
}

// A game holding `state` as its drawable values, with the textures and ground of `live`.
void fillGame(Game& game, const DrawState& state, const Game& live) {
    game.clock = state.clock;
    game.race = state.race;
    game.sim = state.sim;
    game.camera = state.camera;
    std::copy(std::begin(live.shell.textures), std::end(live.shell.textures),
              std::begin(game.shell.textures));
    std::memcpy(game.course.heightGrid, live.course.heightGrid, sizeof game.course.heightGrid);
}

}  // namespace

bool showsWorld(int32_t mode) {
    return mode == modeCountdown || mode == modeRace || mode == modeResult;
}

void captureDrawState(const Game& game, DrawState& state) {
    state.valid = true;
    state.frameNumber = game.clock.frameNumber;
    state.resetPending = game.clock.resetRequested;
    state.mouseLook = game.input.keyMouseLeft != keyOff;
    state.clock = game.clock;
    state.race = game.race;
    state.sim = game.sim;
    state.camera = game.camera;
}

void recordStep(StepHistory& history, const Game& game) {
    if (history.latest.valid && history.latest.frameNumber == game.clock.frameNumber) return;
    history.previous = history.latest;
    captureDrawState(game, history.latest);
}

bool stepsBlend(const DrawState& from, const DrawState& to) {
    return from.valid && to.valid && to.frameNumber == from.frameNumber + 1 &&
           from.resetPending == 0 && from.race.gameMode == to.race.gameMode &&
           showsWorld(to.race.gameMode) && from.race.selectedCourse == to.race.selectedCourse;
}

void blendDrawState(const DrawState& from, const DrawState& to, float t, DrawState& out) {
    // Not `t > 0`: a NaN fraction shows the later step rather than a picture of NaNs.
    if (t <= 0.0f) {
        out = from;
        return;
    }
    out = to;
    if (!(t < 1.0f) || !stepsBlend(from, to)) return;
    for (int i = 0; i < kCartCount; ++i) {
        if (cartsBlend(from.sim.carts[i], to.sim.carts[i])) blendCart(from.sim.carts[i], out.sim.carts[i], t);
    }
    for (int k = 0; k < kItemCount; ++k) {
        if (itemsBlend(from.sim.items[k], to.sim.items[k])) blendItem(from.sim.items[k], out.sim.items[k], t);
    }
    if (camerasBlend(from, to)) {
        out.camera.cameraEye = lerp(from.camera.cameraEye, to.camera.cameraEye, t);
        out.camera.cameraTarget = lerp(from.camera.cameraTarget, to.camera.cameraTarget, t);
    }
}

Vector3 blendedCartPosition(const DrawState& from, const DrawState& to, int index, float t) {
    if (index < 0 || index >= kCartCount) return {0.0f, 0.0f, 0.0f};
    const Cart* cart = &to.sim.carts[index];
    Cart blended;
    if (t <= 0.0f) {
        cart = &from.sim.carts[index];
    } else if (t < 1.0f && stepsBlend(from, to) && cartsBlend(from.sim.carts[index], *cart)) {
        blended = *cart;
        blendCart(from.sim.carts[index], blended, t);
        cart = &blended;
    }
    return {cart->x, cart->y, cart->z};
}

void drawBlendedFrame(const Game& live, const DrawState& from, const DrawState& to, float t,
                      BlendScratch& scratch, Device& device) {
    if (!(t < 1.0f) || !stepsBlend(from, to)) {
        // The later step's own picture, with the view its own picture had.
        fillGame(scratch.screen, to, live);
        drawFrameFrom(scratch.screen, scratch.screen, device);
        return;
    }
    DrawState blended;
    blendDrawState(from, to, t, blended);
    fillGame(scratch.world, blended, live);
    fillGame(scratch.screen, from, live);
    const Vector3 up{0.0f, 1.0f, 0.0f};
    const CameraState& eye = scratch.world.camera;
    device.SetTransform(D3DTS_VIEW, lookAtMatrix(eye.cameraEye, eye.cameraTarget, up));
    drawFrameFrom(scratch.world, scratch.screen, device);
    // Both steps ran the camera step (they blend), so this is the view the later one set.
    device.SetTransform(D3DTS_VIEW, lookAtMatrix(to.camera.cameraEye, to.camera.cameraTarget, up));
}
