// Placeholder until this module is written.
#include "platform/options.h"
OptionsResult parseOptions(int, const char* const*) { return {}; }
const char* usageText() { return ""; }
const char* usageHint() { return ""; }
