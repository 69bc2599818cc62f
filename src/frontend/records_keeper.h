// The player's best results while the game runs: loaded when a front end starts, entered when
// the player's race ends, written to the disk at that moment. It only reads the game state,
// after each step, so nothing the game does depends on what the records file holds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "records/records_store.h"
#include "shell/game.h"

class RecordKeeper {
public:
    // Seconds since the epoch, for the day a record is set.
    using Clock = std::function<int64_t()>;

    // An empty path keeps no records: nothing is read, written or shown.
    explicit RecordKeeper(std::string path, Clock clock = {});

    // Reads the file. A damaged one is set aside and named on stderr; one that cannot be
    // read at all is named and left alone, and records stay off for the run.
    void open();

    // Call after every game step. Sees the step that ends the player's race (race mode to
    // result mode), enters the finishing time and rank, and writes the file when one of them
    // is a record. A write that fails is named on stderr; the game goes on.
    void afterStep(const Game& game);

    bool active() const { return active_; }
    // The records of course `course` (an index into the course table), or null.
    const CourseRecord* recordOf(int32_t course) const;
    // What the finish on show in the result mode improved.
    Improvement shownFinish() const { return shown_; }

private:
    std::string path_;
    Clock clock_;
    bool active_ = false;
    Records records_;
    int32_t lastMode_ = -1;
    Improvement shown_;
};

// The course table's file name of course `course`, the id records are kept under; "" when
// out of range.
std::string courseRecordId(int32_t course);
