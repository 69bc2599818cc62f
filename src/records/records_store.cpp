// Reading is strict: anything but a whole file we wrote is refused, so that the caller sets
// it aside instead of writing over something it did not understand.
#include "records/records_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "records/atomic_file.h"

namespace {

// Turns course records into a small text file and back, and decides what happens to a file it
// cannot use. Loading reads the whole file into memory and parses it strictly, moving a rejected
// file aside under another name. Saving first loads what is on disk now, merges it with the
// caller's records, then formats the result and replaces the file in one step. A file that can be
// neither read nor moved stops the save. Times and places compete separately, and in both a lower
// number wins.
constexpr std::string_view kMagic = "plonko records ";
// Far beyond five courses' worth; a bigger file is not one of ours.
constexpr size_t kMaxFileSize = 1 << 20;

// The returned words are views into the line, so the text behind it must outlive them. Runs of
// spaces and tabs count as one gap.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Trailing blanks leave start at the end of the line, which would otherwise add an empty
        // word.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole text must be one decimal number within low..high: "12x" stops early, empty text and
// overflow set err. On failure out keeps its old value.
bool readInt(std::string_view text, int32_t low, int32_t high, int32_t& out) {
    int32_t value = 0;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (err != std::errc() || end != text.data() + text.size()) return false;
    if (value < low || value > high) return false;
    out = value;
    return true;
}

// Checks shape and ranges only, not how many days the month has.
bool isDay(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (s[i] < '0' || s[i] > '9') return false;
    const int month = (s[5] - '0') * 10 + (s[6] - '0');
    const int day = (s[8] - '0') * 10 + (s[9] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// With blanks ruled out, an ID always stays a single word when its line is split again.
bool isCourseId(std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// Strictly less, so a tie is no improvement and the day already stored stays.
bool better(const CourseRecord& a, const CourseRecord& b, bool time) {
    return time ? a.bestTime < b.bestTime : a.bestRank < b.bestRank;
}

}  // namespace

std::string formatRecords(const Records& records) {
    std::string text = std::string(kMagic) + std::to_string(kRecordsVersion) + "\n";
    text += "# course ID time SECONDS DAY rank PLACE DAY\n";
    // The map iterates in ID order, so equal records always give identical text.
    for (const auto& [id, r] : records.courses) {
        text += "course " + id + " time " + std::to_string(r.bestTime) + " " + r.timeDay +
                " rank " + std::to_string(r.bestRank) + " " + r.rankDay + "\n";
    }
    text += "end\n";
    return text;
}

bool parseRecords(std::string_view text, Records& records, std::string& why) {
    if (!text.starts_with(kMagic)) {
        why = "not a records file";
        return false;
    }
    // Besides catching a cut last line, this guarantees that every find in the loop below meets a
    // newline.
    if (!text.ends_with('\n')) {
        why = "cut short";
        return false;
    }
    // Filled separately and moved out only at the end, so a refused file leaves the caller's
    // records as they were.
    Records parsed;
    bool ended = false;
    int lineNumber = 0;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string where = "line " + std::to_string(lineNumber);

        if (lineNumber == 1) {
            int32_t version = 0;
            // The prefix test above already proved that this line is at least as long as kMagic,
            // so substr cannot throw.
            if (!readInt(line.substr(kMagic.size()), 1, 1 << 30, version)) {
                why = "not a records file";
                return false;
            }
            if (version > kRecordsVersion) {
                why = "written by a newer version (format " + std::to_string(version) + ")";
                return false;
            }
            continue;
        }
        const auto w = words(line);
        // Blank and comment lines are skipped before the end test, so they may also follow the end
        // line.
        if (w.empty() || w[0].starts_with('#')) continue;
        if (ended) {
            why = where + ": more after the end line";
            return false;
        }
        if (w.size() == 1 && w[0] == "end") {
            ended = true;
            continue;
        }
        CourseRecord r;
        // The word count is tested first because the later tests index up to w[7]. In "course
        // i_beach_side time 95 2026-12-18 rank 2 2026-12-17", w[3] is the time 95 and w[6] the
        // place 2.
        if (w.size() != 8 || w[0] != "course" || w[2] != "time" || w[5] != "rank" ||
            !isCourseId(w[1]) || !readInt(w[3], 0, 99999999, r.bestTime) || !isDay(w[4]) ||
            !readInt(w[6], 1, 99, r.bestRank) || !isDay(w[7])) {
            why = where + ": not a course entry";
            return false;
        }
        r.timeDay = w[4];
        r.rankDay = w[7];
        if (!parsed.courses.emplace(std::string(w[1]), r).second) {
            why = where + ": course " + std::string(w[1]) + " listed twice";
            return false;
        }
    }
    if (!ended) {
        why = "cut short (no end line)";
        return false;
    }
    records = std::move(parsed);
    return true;
}

Improvement enterFinish(Records& records, const std::string& course, int32_t time,
                        int32_t rank, const std::string& day) {
    Improvement got;
    // A new entry starts with time 0 and place 0, which no real finish could beat; hence the tests
    // for fresh below.
    auto [it, fresh] = records.courses.try_emplace(course);
    CourseRecord& r = it->second;
    if (fresh || time < r.bestTime) {
        r.bestTime = time;
        r.timeDay = day;
        got.time = true;
    }
    if (fresh || rank < r.bestRank) {
        r.bestRank = rank;
        r.rankDay = day;
        got.rank = true;
    }
    return got;
}

void mergeRecords(Records& into, const Records& other) {
    for (const auto& [id, theirs] : other.courses) {
        auto [it, fresh] = into.courses.try_emplace(id, theirs);
        if (fresh) continue;
        CourseRecord& ours = it->second;
        // Time and place are taken over independently: ours 95 s and place 2, theirs 97 s and
        // place 1, gives 95 s and place 1, each with its own day.
        if (better(theirs, ours, true)) {
            ours.bestTime = theirs.bestTime;
            ours.timeDay = theirs.timeDay;
        }
        if (better(theirs, ours, false)) {
            ours.bestRank = theirs.bestRank;
            ours.rankDay = theirs.rankDay;
        }
    }
}

RecordsLoadResult loadRecords(const std::string& path) {
    RecordsLoadResult result;
    auto unreadable = [&](const std::string& why) {
        result.status = RecordsLoad::unreadable;
        result.message = "cannot read the records file " + path + ": " + why +
                         "; records are off for this run";
        return result;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No file yet is a normal start: the result still has its default status, missing, and no
        // message.
        if (errno == ENOENT) return result;
        return unreadable(std::strerror(errno));
    }
    std::string text, why;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The text is taken before close, which may change errno.
            const std::string error = std::strerror(errno);
            ::close(fd);
            return unreadable(error);
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > kMaxFileSize) {
            why = "far too large";
            break;
        }
    }
    ::close(fd);
    // An oversized file already has its reason in why, so it skips parsing and goes straight to
    // being set aside.
    if (why.empty() && parseRecords(text, result.records, why)) {
        result.status = RecordsLoad::loaded;
        return result;
    }
    std::string movedTo, error;
    if (!setFileAside(path, movedTo, error)) {
        result.status = RecordsLoad::unreadable;
        result.message = "the records file " + path + " is unusable (" + why +
                         ") and cannot be set aside: " + error + "; records are off for this run";
        return result;
    }
    result.status = RecordsLoad::setAside;
    result.message = "the records file " + path + " is unusable (" + why + "); kept as " +
                     movedTo + ", starting with no records";
    return result;
}

bool saveRecords(const std::string& path, const Records& records, std::string& message) {
    message.clear();
    RecordsLoadResult current = loadRecords(path);
    if (current.status == RecordsLoad::unreadable) {
        message = current.message;
        return false;
    }
    if (current.status == RecordsLoad::setAside) message = current.message;
    // After a missing or set-aside file, current.records is empty and the merge changes nothing.
    Records merged = records;
    mergeRecords(merged, current.records);
    std::string writeError;
    if (!writeFileAtomically(path, formatRecords(merged), writeError)) {
        // A write failure replaces any earlier note about a file set aside.
        message = writeError;
        return false;
    }
    return true;
}

std::string defaultRecordsPath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative or empty value fails the slash test and falls through to HOME.
    if (data && data[0] == '/') return std::string(data) + "/plonko/records";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/plonko/records";
    return "";
}

std::string calendarDay(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // The fallback is still a well-formed day, so a record carrying it passes isDay when read
    // back.
    if (!localtime_r(&t, &local)) return "1970-01-01";
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}
