// What there is to hear after a step, read from the game state and never written to it: the
// one-shot sounds the step set off (a beep, a hit, a landing...) and, for every cart, how its
// engine, tyres and wheels sound now. The watch remembers the few things of the previous step
// that a change is measured against.
#pragma once

#include <cstdint>

#include "shell/device.h"
#include "shell/game.h"
#include "sound/sound_bank.h"

struct Cue {
    Clip clip;
    bool placed;     // false: a sound of the screens, heard centred
    Vector3 at;      // where in the world, when placed
    float strength;  // 0..1, how hard the landing, knock... was
};

struct CartSound {
    bool audible;      // the cart is on the course and the world is on screen
    float throttle;    // drive speed over top speed, 0..1 (reverse counts by its size)
    float skid;        // 0..1 while the cart slides on the ground
    float rough;       // 0..1 while it rolls over rough ground
};

constexpr int kMaxCues = 32;

struct StepSounds {
    Cue cues[kMaxCues];
    int cueCount;
    CartSound carts[kCartCount];
    int32_t playerCart;
};

// Zero-initialised it matches the game at program start (title, nothing moving).
struct CueWatch {
    int32_t gameMode;
    int32_t raceClock;
    int8_t passes[kCartCount];
    int16_t airFrames[kCartCount];   // steps in the air since the cart last touched ground
    bool touching[kCartCount][kCartCount];
    Item items[kItemCount];
};

// Reads `game` as the step just left it; fills `out` and moves the watch on to this step.
void listenToStep(CueWatch& watch, const Game& game, StepSounds& out);
