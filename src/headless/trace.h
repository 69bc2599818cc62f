// The per-frame CSV trace of headless runs: the frame loop's clocks and counters, the race
// flow, the random state, the camera, every cart field and every item field. Floats are
// written with %.9g of the stored float, so every value reads back bit for bit.
#pragma once

#include <cstdio>
#include <string>

#include "shell/game.h"

// The header line, without the newline.
std::string traceHeader();
// One frame's line, without the newline.
std::string traceLine(const Game& game);

// Writes the header on open and a line per frame. Keeps the first write error so a full disk
// is reported at the end instead of giving a silently short trace.
class TraceWriter {
public:
    TraceWriter() = default;
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;
    ~TraceWriter();

    bool open(const std::string& path, std::string& error);
    void write(const Game& game);
    // Flushes and closes; false (with the reason) when any write failed.
    bool close(std::string& error);

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    int errorNumber_ = 0;
};
