#include "sound/placement.h"

#include <cmath>

namespace {

constexpr float kFalloff = 2.0f;  // units: the gain is 1/2 this far from the eye
constexpr float kQuarterPi = 0.78539816f;

}  // namespace

SoundPositions soundPositionsOf(const CameraState& camera, const SimState& sim) {
    SoundPositions where{};
    where.eye = camera.cameraEye;
    where.target = camera.cameraTarget;
    for (int i = 0; i < kCartCount; ++i) {
        const Cart& c = sim.carts[i];
        where.carts[i] = {c.x, c.y, c.z};
    }
    return where;
}

SoundPositions soundPositionsOf(const Game& game) { return soundPositionsOf(game.camera, game.sim); }

float distanceGain(float distance) {
    const float r = distance / kFalloff;
    return 1.0f / (1.0f + r * r);
}

Placement centred(float gain) { return {gain * 0.70710678f, gain * 0.70710678f}; }

Placement placeSound(const SoundPositions& where, Vector3 at) {
    const float dx = at.x - where.eye.x;
    const float dy = at.y - where.eye.y;
    const float dz = at.z - where.eye.z;
    const float gain = distanceGain(std::sqrt(dx * dx + dy * dy + dz * dz));

    // A heading h looks along (sin h, cos h) and its right hand is (cos h, -sin h): facing
    // +z, +x is on the right.
    float fx = where.target.x - where.eye.x;
    float fz = where.target.z - where.eye.z;
    const float forward = std::sqrt(fx * fx + fz * fz);
    const float across = std::sqrt(dx * dx + dz * dz);
    float pan = 0.0f;
    // Looking straight down or up, or a source right at the eye: no side to put it on.
    if (forward > 1e-6f && across > 1e-6f) {
        fx /= forward;
        fz /= forward;
        pan = (dx * fz - dz * fx) / across;
        if (pan > 1.0f) pan = 1.0f;
        if (pan < -1.0f) pan = -1.0f;
    }
    const float angle = (pan + 1.0f) * kQuarterPi;
    return {gain * std::cos(angle), gain * std::sin(angle)};
}
