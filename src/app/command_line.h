// The command line. No option name may contain "-f": the full-screen rule looks for that pair
// of characters anywhere in the joined command line.
#pragma once

#include <string>

#include "frontend/options.h"

struct OptionsResult {
    Options options;
    bool ok = true;
    std::string error;  // one line naming the bad option or value
    bool unknownOption = false;  // the failure is an option name this build does not know
};

OptionsResult parseOptions(int argc, const char* const* argv);
// The command line over options already set (by a settings file): the same checks, the
// given options win, and -f can only turn full screen on (--windowed, wherever it stands,
// turns it off).
OptionsResult parseOptions(const Options& base, int argc, const char* const* argv);
// One option written as one argument ("--scale=2", "--mute") over `base`, as a settings
// line is; the -f rule does not look at it.
OptionsResult parseOptionText(const Options& base, const std::string& text);
const char* usageText();
