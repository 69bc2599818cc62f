// Key states advanced once per frame, the controller folded into them, and the player's
// control bits.
#pragma once

#include "input/input_state.h"
#include "shell/game.h"
#include "shell/platform.h"

void pollKey(Platform& platform, int virtualKey, KeyState& state);
void pollJoystick(Game& game, Platform& platform);
void readInput(Game& game, Platform& platform);
void applyPlayerControls(Game& game);
