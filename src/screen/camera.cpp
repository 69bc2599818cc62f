// Placeholder until this module is written.
#include "screen/camera.h"
void updateCamera(Game&, Device&) {}
