// The command line. No option name may contain "-f": the full-screen rule looks for that pair
// of characters anywhere in the joined command line.
#pragma once

#include <string>

#include "frontend/options.h"

struct OptionsResult {
    Options options;
    bool ok = true;
    std::string error;  // one line naming the bad option or value
};

OptionsResult parseOptions(int argc, const char* const* argv);
const char* usageText();
