/*
 * Adds a slash only where needed; after an empty dataDir it would mean the root.
 */
#include "shell/shell_state.h"

std::string dataPath(const ShellState& shell, const char* fileName) {
    if (shell.dataDir.empty()) return fileName;
    if (shell.dataDir.back() == '/') return shell.dataDir + fileName;
    return shell.dataDir + "/" + fileName;
}
