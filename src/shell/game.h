// The whole state of one game, one plain part per owning module. Nothing mutable lives
// anywhere else, so a test makes a game with `auto game = std::make_unique<Game>();` and
// several games can run side by side.
#pragma once

#include <cstdint>

#include "input/input_state.h"
#include "race/course_state.h"
#include "race/race_state.h"
#include "screen/camera_state.h"
#include "shell/frame_clock.h"
#include "shell/shell_state.h"
#include "sim/sim_state.h"

// Our own additions, set from the command line; all off by default.
struct GameTweaks {
    // The computer driver also drives the player's cart in the race mode.
    bool autopilot;
    // The race reset seeds the generator with `seed` instead of the calendar second.
    bool fixedSeed;
    uint32_t seed;
};

struct Game {
    ShellState shell;
    FrameClock clock;
    InputState input;
    RaceFlow race;
    CourseData course;
    SimState sim;
    CameraState camera;
    GameTweaks tweaks;
};
