// plonko [-f] [options]: the window by default, or a headless run with --headless.
#include <cstdio>

#include "app/command_line.h"
#include "app/data_dir.h"
#include "headless/headless.h"
#include "headless/timedemo.h"
#include "window/window_main.h"

int main(int argc, char** argv) {
    OptionsResult parsed = parseOptions(argc, argv);
    if (!parsed.ok) {
        std::fprintf(stderr, "plonko: %s\n%s\n", parsed.error.c_str(), usageHint());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    // Found once here, so every front end reads its pictures and courses from the same place.
    parsed.options.dataDir = findDataDir(parsed.options.dataDir);
    if (!parsed.options.timedemoPath.empty()) return runTimedemo(parsed.options);
    if (parsed.options.headless) return runHeadless(parsed.options);
    return runWindow(parsed.options);
}
