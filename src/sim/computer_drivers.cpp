// Placeholder until this module is written.
#include "sim/simulation.h"
void driveComputerCarts(Game&) {}
