// Placeholder until this module is written.
#include "shell/frame_loop.h"
void runFrame(Game&, Platform&, Device&) {}
void paceFrame(Game&, Platform&) {}
void countLoops(Game&, Platform&) {}
void tickClocks(Game&, Platform&) {}
