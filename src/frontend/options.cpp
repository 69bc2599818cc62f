/*
 * Supplies the usage hint as a literal callers must not free.
 */
#include "frontend/options.h"

const char* usageHint() { return "Try 'plonko --help' for the list of options."; }
