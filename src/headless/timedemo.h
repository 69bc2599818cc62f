// --timedemo FILE: the whole game measured on the work of one recording. The recording is
// played headless as fast as it goes, every frame the game draws goes through the software
// rasterizer, and the figures are printed at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/options.h"

struct TimedemoFigures {
    int64_t frames = 0;
    int64_t drawnFrames = 0;
    double totalSeconds = 0;
    double framesPerSecond = 0;
    // Milliseconds per frame. Simulation: the frame minus its drawing (input, mode step,
    // clocks, the replay's own answers); drawing: from the frame's Clear to its Present.
    double simulationMedian = 0, simulationWorst = 0;
    double drawingMedian = 0, drawingWorst = 0;
    int64_t simulationWorstFrame = 0, drawingWorstFrame = 0;
    // What drew: the picture's size and the device's drawing threads.
    int width = 0, height = 0, threads = 0;
};

// The median and maximum of per-frame times (milliseconds); 0 for an empty list.
double medianOf(std::vector<double> values);

std::string formatTimedemo(const std::string& path, const TimedemoFigures& figures);

// Runs the timedemo from parsed options; returns the process exit status (0, 1 on a
// desync, 2 for a refused file).
int runTimedemo(const Options& options);
