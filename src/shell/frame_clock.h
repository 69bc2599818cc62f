// The frame loop's clocks and counters: pacing, the per-second figures, the race clock and
// the message line.
#pragma once

#include <cstdint>

constexpr const char* kProductVersion = "2.3";
constexpr int kMessageTextSize = 16;

struct FrameClock {
    int32_t resetRequested;
    uint8_t frameLate;
    uint32_t lastFrameTick;
    uint8_t lateFrames;
    uint16_t loopCount;
    int64_t lastSecond;
    int16_t loopsPerSecond;
    uint8_t lateFramesPerSecond;
    int32_t raceClock;      // seconds; -4 at a race reset
    uint32_t clockStamp;    // timer reading at the race clock's last tick
    int32_t messageTimer;   // frames left to show messageText
    char messageText[kMessageTextSize];
    // Ours: frames run since start, counted at the start of runFrame (the first frame is 1).
    // Traces, screenshots and replays name frames by it; nothing in the game reads it.
    int64_t frameNumber;
};
