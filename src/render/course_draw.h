// The ground: the cells of the height grid around the eye, flat-shaded, fading out towards
// the drawing radius, with the two red strips just outside the carts' reach.
#pragma once

#include <cstdint>

#include "shell/device.h"
#include "shell/game.h"

// layer: which height grid (the course holds one; pass 0). textureSlot: the picture laid
// over the whole field (the course picture is slot 1).
void drawCourse(const Game& game, Device& device, int8_t layer, int8_t textureSlot);
