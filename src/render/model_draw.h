// Drawing a model part with a position, three angles, a per-axis scale and optional flat
// shading; and every near cart as a body carrying four spinning tyres. The callers set the
// texture; these only set the world transform and draw.
#pragma once

#include <cstdint>

#include "render/models.h"
#include "shell/device.h"
#include "shell/game.h"

// World matrix X(angleX) * Y(angleY) * Z(angleZ) * translation. The scale is applied to the
// vertices after the shading normal is taken, so a negative scale does not change the shade.
void drawModelPart(Device& device, float x, float y, float z, float angleX, float angleY,
                   float angleZ, ModelPart part, float scaleX, float scaleY, float scaleZ,
                   uint8_t alpha, int8_t shaded);

// World matrix Z(angleZ) * X(angleX) * Y(angleY) * translation * parent (note the different
// rotation order); returns it so a child part can be carried by it.
Matrix4 drawAttachedPart(Device& device, float x, float y, float z, float angleX, float angleY,
                         float angleZ, ModelPart part, float scaleX, float scaleY, float scaleZ,
                         uint8_t alpha, int8_t shaded, Matrix4 parent);

// Body and four tyres of every active cart near the camera eye, in cart order.
void drawCarts(const Game& game, Device& device);
