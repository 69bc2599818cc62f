// Finish detection reads the race flow the way the result screen does: the step that
// switches to the result mode has just copied the race clock and the player's rank into
// finishTime and finishRank.
#include "frontend/records_keeper.h"

#include <cstdio>
#include <ctime>

#include "race/course.h"

RecordKeeper::RecordKeeper(std::string path, Clock clock)
    : path_(std::move(path)), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return static_cast<int64_t>(std::time(nullptr)); };
}

void RecordKeeper::open() {
    active_ = false;
    if (path_.empty()) return;
    RecordsLoadResult loaded = loadRecords(path_);
    if (!loaded.message.empty()) std::fprintf(stderr, "plonko: %s\n", loaded.message.c_str());
    if (loaded.status == RecordsLoad::unreadable) return;
    records_ = std::move(loaded.records);
    active_ = true;
}

void RecordKeeper::afterStep(const Game& game) {
    const int32_t mode = game.race.gameMode;
    const int32_t before = lastMode_;
    lastMode_ = mode;
    if (!active_) return;
    if (mode != modeResult) shown_ = {};
    if (before != modeRace || mode != modeResult) return;

    const std::string course = courseRecordId(game.race.selectedCourse);
    if (course.empty()) return;
    shown_ = enterFinish(records_, course, game.race.finishTime, game.race.finishRank,
                         calendarDay(clock_()));
    if (!shown_.any()) return;
    std::string message;
    const bool saved = saveRecords(path_, records_, message);
    if (!message.empty()) std::fprintf(stderr, "plonko: %s\n", message.c_str());
    if (!saved) {
        std::fprintf(stderr, "plonko: the new record is not kept\n");
        // What the disk holds is unknown now: better no more writes than one over it.
        if (loadRecords(path_).status == RecordsLoad::unreadable) active_ = false;
    }
}

const CourseRecord* RecordKeeper::recordOf(int32_t course) const {
    if (!active_) return nullptr;
    auto it = records_.courses.find(courseRecordId(course));
    return it == records_.courses.end() ? nullptr : &it->second;
}

std::string courseRecordId(int32_t course) {
    if (course < 0 || course >= kCourseCount) return "";
    return kCourseFiles[course];
}
