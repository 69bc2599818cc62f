// The command line. No option name may contain "-f": the full-screen rule looks for that pair
// of characters anywhere in the joined command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Options {
    bool fullScreen = false;        // the -f rule over the whole command line text
    bool help = false;

    bool headless = false;
    std::string dataDir;            // --data DIR; empty: the default search
    bool fixedSeed = false;         // --seed N
    uint32_t seed = 0;
    std::string scriptPath;         // --script FILE
    bool noDraw = false;            // --nodraw
    bool hasSteps = false;          // --steps N
    int64_t steps = 0;
    std::string tracePath;          // --trace FILE
    uint32_t clockStart = 1000000;  // --clock-start MS (headless virtual timer)
    bool autopilot = false;         // --autopilot

    std::string screenshotPattern;  // --screenshot PATTERN, %d = frame number
    std::vector<int64_t> shotFrames;  // --shot-at N[,N...]

    int scale = 1;                  // --scale N (window)

    std::string recordPath;         // --record FILE
    std::string replayPath;         // --replay FILE
    std::string timedemoPath;       // --timedemo FILE
};

struct OptionsResult {
    Options options;
    bool ok = true;
    std::string error;  // one line naming the bad option or value
};

OptionsResult parseOptions(int argc, const char* const* argv);
const char* usageText();
const char* usageHint();
