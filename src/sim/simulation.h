// The per-frame steps of the cart simulation, in the order the race mode calls them.
#pragma once

#include <cstdint>

#include "shell/game.h"

void driveComputerCarts(Game& game);
void updateItems(Game& game);
// Driving physics, sector passes, ranking, item drops and pushes, for every active cart.
void updateCarts(Game& game);

int32_t spawnItem(Game& game, float x, float y, float z, float heading, float velY,
                  int8_t armed, int8_t frozen, int16_t life, int16_t age);
