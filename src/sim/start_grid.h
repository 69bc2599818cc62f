// Putting carts on the start grid.
#pragma once

#include <cstdint>

#include "shell/game.h"

// First free slot gets the cart; -1 when all eight are active. y == -1.0 means "on the ground".
int32_t placeCart(Game& game, float x, float y, float z, float heading, int driver);
