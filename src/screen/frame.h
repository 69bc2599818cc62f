// Composition of one drawn frame: world, then the mode's screen, then present.
#pragma once

#include "shell/device.h"
#include "shell/game.h"

void drawFrame(Game& game, Device& device);
