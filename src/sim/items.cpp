// Placeholder until this module is written.
#include "sim/simulation.h"
void updateItems(Game&) {}
int32_t spawnItem(Game&, float, float, float, float, float, int8_t, int8_t, int16_t, int16_t) { return -1; }
