// plonko [-f] [options]: the window by default, or a headless run with --headless.
#include <cstdio>

#include "platform/headless.h"
#include "platform/options.h"
#include "platform/timedemo.h"
#include "platform/window_main.h"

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
    if (!parsed.options.timedemoPath.empty()) return runTimedemo(parsed.options);
    if (parsed.options.headless) return runHeadless(parsed.options);
    return runWindow(parsed.options);
}
