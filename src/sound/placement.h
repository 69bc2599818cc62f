// Where a sound is heard from: how loud a source is at its distance from the camera's eye and
// how far left or right it sits in the camera's view. Positions come in through
// SoundPositions, not straight from the game, so a front end that draws between steps can
// hand in the positions it drew and the engines move with the picture.
#pragma once

#include "shell/device.h"
#include "shell/game.h"

struct SoundPositions {
    Vector3 eye;
    Vector3 target;
    Vector3 carts[kCartCount];
};

// The camera and the carts as the last step left them.
SoundPositions soundPositionsOf(const Game& game);
// The same from a camera and carts kept apart from the game (a picture between two steps).
SoundPositions soundPositionsOf(const CameraState& camera, const SimState& sim);

// Gains of the left and right channels; a centred source gets 0.7071 on both (equal power).
struct Placement {
    float left;
    float right;
};

// 1 at the eye, falling off with the square of the distance beyond a couple of units: a cart
// right behind the camera is loud, one across the course is a murmur.
float distanceGain(float distance);

// Distance gain times an equal-power pan by the source's bearing from the view direction
// (only the horizontal plane counts: a source straight ahead or behind is centred).
Placement placeSound(const SoundPositions& where, Vector3 at);

// A sound with no place in the world (the countdown, the menus), or the player's own engine.
Placement centred(float gain);
