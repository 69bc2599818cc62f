// Placeholder until this module is written.
#include "input/keys.h"
void pollKey(Platform&, int, KeyState&) {}
void pollJoystick(Game&, Platform&) {}
void readInput(Game&, Platform&) {}
void applyPlayerControls(Game&) {}
