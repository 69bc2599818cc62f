// Race flow: the game mode, the chosen course and the player's finishing figures.
#pragma once

#include <cstdint>

enum GameMode : int32_t {
    modeTitle = 0,
    modeCourseSelect = 1,
    modeCountdown = 2,
    modeRace = 3,
    modeResult = 4,
};

struct RaceFlow {
    int32_t gameMode;        // a GameMode; kept as a plain int so odd values stay representable
    int32_t selectedCourse;  // 0..4
    int32_t finishTime;      // seconds
    int32_t finishRank;
    int32_t raceOver;
};
