// The chase, mouse-look and result-orbit camera; sets the device's view transform.
#pragma once

#include "shell/device.h"
#include "shell/game.h"

void updateCamera(Game& game, Device& device);
