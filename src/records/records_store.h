// The player's best results, one entry per course: the best finishing time and the best
// place, each with the day it was set. Kept in a small text file:
//
//   plonko records 1
//   # course ID time SECONDS DAY rank PLACE DAY
//   course i_beach_side time 95 2026-12-18 rank 2 2026-12-17
//   end
//
// The first line names the format and its version; "end" closes the file, so a file cut
// short anywhere is told apart from a whole one. Courses are named by their file names,
// which stay put when the table is reordered.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

struct CourseRecord {
    int32_t bestTime = 0;  // seconds on the race clock at the finish
    std::string timeDay;   // "YYYY-MM-DD", local time
    int32_t bestRank = 0;  // 1 is first
    std::string rankDay;
};

struct Records {
    std::map<std::string, CourseRecord> courses;  // by course id
};

constexpr int kRecordsVersion = 1;

std::string formatRecords(const Records& records);

// Reads the text of a records file; false with `why` (one short phrase) when it is not a
// whole records file of a version we read.
bool parseRecords(std::string_view text, Records& records, std::string& why);

// What one finish improved.
struct Improvement {
    bool time = false;
    bool rank = false;
    bool any() const { return time || rank; }
};

// Enters a finish; the first finish on a course sets both.
Improvement enterFinish(Records& records, const std::string& course, int32_t time,
                        int32_t rank, const std::string& day);

// Both sets together, the better of each entry kept (for a file another game wrote to
// meanwhile).
void mergeRecords(Records& into, const Records& other);

enum class RecordsLoad {
    missing,    // no file yet: no records
    loaded,
    setAside,   // the file was damaged, from a newer version or not ours: moved to *.bad
    unreadable  // there but cannot be read or moved: it must not be written over
};

struct RecordsLoadResult {
    RecordsLoad status = RecordsLoad::missing;
    Records records;
    std::string message;  // for stderr, for setAside and unreadable
};

RecordsLoadResult loadRecords(const std::string& path);

// Writes the records to `path` atomically, merged with what the file holds now (another game
// may have finished a race meanwhile). Refuses when that file cannot be read: it would be
// lost unseen. `message` says why on failure; on success it is empty unless the file found
// there had to be set aside first.
bool saveRecords(const std::string& path, const Records& records, std::string& message);

// $XDG_DATA_HOME/plonko/records, else $HOME/.local/share/plonko/records; "" when neither
// variable is set to an absolute path.
std::string defaultRecordsPath();

// The local calendar day of `seconds` since the epoch, as "YYYY-MM-DD".
std::string calendarDay(int64_t seconds);
