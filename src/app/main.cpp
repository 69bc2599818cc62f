// plonko [-f] [options]: the window by default, or a headless run with --headless.
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/data_dir.h"
#include "app/settings.h"
#include "app/version.h"
#include "headless/headless.h"
#include "headless/timedemo.h"
#include "window/window_main.h"

int main(int argc, char** argv) {
    // The settings file first (when this run reads one), the command line over it.
    std::vector<std::string> warnings;
    OptionsResult parsed = resolveOptions(argc, argv, warnings);
    for (const std::string& line : warnings) std::fprintf(stderr, "plonko: %s\n", line.c_str());
    if (!parsed.ok) {
        std::fprintf(stderr, "plonko: %s\n%s\n", parsed.error.c_str(), usageHint());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::fputs(versionText().c_str(), stdout);
        return 0;
    }
    if (parsed.options.writeConfig) return writeSettingsFile(parsed.options);
    // Found once here, so every front end reads its pictures and courses from the same place.
    parsed.options.dataDir = findDataDir(parsed.options.dataDir);
    if (!parsed.options.timedemoPath.empty()) return runTimedemo(parsed.options);
    if (parsed.options.headless) return runHeadless(parsed.options);
    return runWindow(parsed.options);
}
