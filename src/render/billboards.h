// The flat, two-faced driver pictures standing in the carts, and the dropped items.
#pragma once

#include <cstdint>

#include "shell/device.h"
#include "shell/game.h"

// An upright rectangle, -halfWidth..halfWidth wide and 0..height tall in its own z = 0 plane,
// at (x, y, z) turned by angleX then angleY. Seen from its +z side it shows cell frontCell of
// the 4 x 4 sheet in textureSlot, from its -z side cell backCell. Nothing is drawn or set when
// (x, z) is not near the eye.
void drawBillboard(const Game& game, Device& device, float x, float y, float z, float angleX,
                   float angleY, int8_t textureSlot, int8_t frontCell, int8_t backCell,
                   float halfWidth, float height);

// Every near cart's driver picture, from cart 7 down to cart 0.
void drawDrivers(const Game& game, Device& device);

// Every live, unfrozen item, wherever it is.
void drawItems(const Game& game, Device& device);
