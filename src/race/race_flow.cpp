// Placeholder until this module is written.
#include "race/race_flow.h"
void updateGameMode(Game&, Device&) {}
void resetRace(Game&, Platform&) {}
