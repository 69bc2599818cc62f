// Placeholder until this module is written.
#include "sim/start_grid.h"
int32_t placeCart(Game&, float, float, float, float, int) { return -1; }
