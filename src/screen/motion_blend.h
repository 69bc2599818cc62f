// Smooth motion: pictures between two game steps. The game moves in whole 30 ms steps; a
// screen refreshing faster can show more pictures than that if the carts, their wheels, the
// items, the driver pictures and the camera are placed between where the last two steps put
// them. Only drawing reads these: the game state is never touched, so traces, recordings and
// their checksums are the same with smooth motion on or off.
//
// A picture at fraction t of the way from step A to step B shows the world blended, and the
// HUD, texts and map exactly as step A drew them. At t = 0 it is step A's own picture, bit for
// bit. Whatever no motion explains (a race reset, a course load, a mode change, a cart or item
// that leapt, mouse look switched on or off) is not blended: the picture snaps to step B.
#pragma once

#include <cstdint>

#include "shell/device.h"
#include "shell/game.h"

// The modes that draw the world (countdown, race, result): the only ones where anything moves.
bool showsWorld(int32_t gameMode);

// The drawable values of one step: everything a picture of it reads except the textures and
// the course grids, which only change where a picture would snap anyway.
struct DrawState {
    bool valid = false;
    int64_t frameNumber = 0;
    // The next step starts with a race reset: nothing may be blended across it.
    int32_t resetPending = 0;
    // The camera circled the cart under the mouse in this step.
    bool mouseLook = false;
    FrameClock clock{};
    RaceFlow race{};
    SimState sim{};
    CameraState camera{};
};

// Takes the drawable values of `game` as they are now. Taken where the step draws its picture,
// it holds exactly what that picture showed (the clocks tick after the drawing).
void captureDrawState(const Game& game, DrawState& state);

// The last two steps' states, in order.
struct StepHistory {
    DrawState previous;
    DrawState latest;
};
// Keeps the state of the step game.clock.frameNumber as the latest, the one before it as the
// previous. Called more than once in a step, only the first call counts.
void recordStep(StepHistory& history, const Game& game);

// Whether a picture between the two states blends at all: consecutive steps of the same mode
// with a world on screen, no reset between them and the same course.
bool stepsBlend(const DrawState& from, const DrawState& to);

// The drawable state at fraction t (0..1) of the way from `from` to `to`: positions and camera
// points on the straight line, angles the short way round, each cart, item and the camera
// snapping to `to` where it jumped. t <= 0 gives `from`, t >= 1 or states that do not blend
// give `to`. Other parts (sound) may place things with it too.
void blendDrawState(const DrawState& from, const DrawState& to, float t, DrawState& out);
// Where cart `index` (0..7) is drawn at fraction t: blendDrawState for one cart.
Vector3 blendedCartPosition(const DrawState& from, const DrawState& to, int index, float t);

// Two games used as the blended world and the step's screen; about 140 KB, so make it once.
struct BlendScratch {
    Game world;
    Game screen;
};

// Composes and presents the picture at fraction t between the two states through the same
// composition as the steps' own pictures, with the textures and course grids of `live`. A
// blended picture sets the view from its camera and puts the view of `to` back afterwards
// (what the game's camera step set); a snapped picture uses the view the device holds, as the
// step's own picture did.
void drawBlendedFrame(const Game& live, const DrawState& from, const DrawState& to, float t,
                      BlendScratch& scratch, Device& device);
