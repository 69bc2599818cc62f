// Placeholder until this module is written.
#include "shell/startup.h"
bool commandLineAsksFullScreen(const char*) { return false; }
void loadTextures(Game&, Device&) {}
void releaseTextures(Game&, Device&) {}
void runMessageLoop(Game&, Platform&, Device&) {}
