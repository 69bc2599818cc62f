// The windowed front end: SDL2 window, keyboard, mouse and controller.
#pragma once

#include "frontend/options.h"

// Runs the game in a window until it is closed; returns the process exit status.
int runWindow(const Options& options);
