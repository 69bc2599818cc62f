// The five game modes, their transitions and the race reset.
#pragma once

#include "shell/device.h"
#include "shell/game.h"
#include "shell/platform.h"

void updateGameMode(Game& game, Device& device);
void resetRace(Game& game, Platform& platform);
