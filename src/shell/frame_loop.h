// One frame of the game and the three timing steps at its end.
#pragma once

#include "shell/device.h"
#include "shell/game.h"
#include "shell/platform.h"

// Reset if asked, read input, advance the mode one step, draw unless the last frame was
// late, then the clocks, the per-second counters and the 30 ms pacing wait.
void runFrame(Game& game, Platform& platform, Device& device);

void paceFrame(Game& game, Platform& platform);
void countLoops(Game& game, Platform& platform);
void tickClocks(Game& game, Platform& platform);
