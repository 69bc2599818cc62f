// Where the pictures and course files are read from.
#pragma once

#include <string>

// An explicit folder wins. Otherwise the working directory when it holds "sky.bmp", else the
// data folder built beside the program (<program dir>/data) or installed for it
// (<program dir>/../share/plonko), the first that holds "sky.bmp". Returns "" (the working
// directory) when none does: the missing pictures are then reported one by one.
std::string findDataDir(const std::string& explicitDir);

// The same search with the program's folder given, for tests.
std::string findDataDir(const std::string& explicitDir, const std::string& programDir);
