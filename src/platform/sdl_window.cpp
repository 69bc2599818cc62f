// Placeholder until the window front end is written.
#include <cstdio>
#include "platform/window_main.h"
int runWindow(const Options&) { std::fputs("plonko: the window is not built yet\n", stderr); return 1; }
