// Placeholder until this module is written.
#include "screen/frame.h"
void drawFrame(Game&, Device&) {}
