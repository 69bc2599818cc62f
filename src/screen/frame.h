// Composition of one drawn frame: world, then the mode's screen, then present.
#pragma once

#include "shell/device.h"
#include "shell/game.h"

void drawFrame(Game& game, Device& device);

// The same composition with the world (sky, ground, items, carts, drivers) drawn from `world`
// and everything else (mode, HUD, texts, map, message line) from `screen`. The in-between
// pictures of smooth motion pass a blended copy as `world` and a step's own state as `screen`.
void drawFrameFrom(const Game& world, const Game& screen, Device& device);
