// The records file: what it reads and refuses, which finishes are records, files set aside
// instead of written over, and a write that a crash can never leave half done.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "records/atomic_file.h"
#include "records/records_store.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class RecordsFolder : public ::testing::Test {
protected:
    // The process id keeps two runs at the same time apart, and the test name keeps the tests of
    // one run apart. The folder is emptied first because a killed run with the same id may have
    // left files, which would upset the tests that count files or expect none.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("plonko-records-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

// Reads in binary, so line ends and damaged bytes compare exactly. A file that cannot be opened
// gives an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // the caller goes on to load it.
    std::ofstream(path, std::ios::binary) << text;
}

const std::string kHeader = "plonko records 1\n";

TEST(RecordsText, ReadsWholeFilesOfOurFormat) {
    struct Case {
        const char* what;
        std::string text;
        size_t courses;
    };
    const Case cases[] = {
        {"no courses yet", kHeader + "end\n", 0},
        {"comments and blank lines", kHeader + "# note\n\n  \nend\n", 0},
        {"two courses",
         kHeader + "course i_beach_side time 95 2026-12-18 rank 2 2026-12-17\n"
                   "course h_overdrive_way time 120 2025-01-31 rank 1 2025-01-31\nend\n",
         2},
        {"Windows line ends", "plonko records 1\r\ncourse f_jump_hill time 7 2026-02-03 rank 8 "
                              "2026-02-03\r\nend\r\n",
         1},
        {"an older format number is ours too", "plonko records 1\nend\n", 0},
    };
    for (const Case& c : cases) {
        Records r;
        std::string why;
        EXPECT_TRUE(parseRecords(c.text, r, why)) << c.what << ": " << why;
        EXPECT_EQ(r.courses.size(), c.courses) << c.what;
    }
    Records r;
    std::string why;
    // Parses the "two courses" text again, this time to check the fields. The index depends on the
    // order of the table above, so a new case belongs after it.
    ASSERT_TRUE(parseRecords(cases[2].text, r, why));
    const CourseRecord& beach = r.courses.at("i_beach_side");
    EXPECT_EQ(beach.bestTime, 95);
    EXPECT_EQ(beach.timeDay, "2026-12-18");
    EXPECT_EQ(beach.bestRank, 2);
    EXPECT_EQ(beach.rankDay, "2026-12-17");
}

// Each text breaks one rule of the format, and the reason must name that rule. A last line without
// its newline counts as cut short even if it reads "end": only the newline proves that the line
// was written out in full.
TEST(RecordsText, RefusesAnythingElseAndSaysWhy) {
    const std::string entry = "course i_beach_side time 95 2026-12-18 rank 2 2026-12-17\n";
    struct Case {
        std::string text;
        const char* why;  // part of the reason
    };
    // The cut-short entry keeps 30 characters and so stops inside the first date, after "time 95
    // 20".
    const Case cases[] = {
        {"", "not a records file"},
        {"hello\n", "not a records file"},
        {"\x89PNG\r\n\x1a\n", "not a records file"},
        {"plonko records x\nend\n", "not a records file"},
        {"plonko records 2\nend\n", "newer version (format 2)"},
        {"plonko records 0\nend\n", "not a records file"},
        {kHeader + entry, "no end line"},
        {kHeader + entry.substr(0, 30), "cut short"},
        {kHeader + "end", "cut short"},
        {kHeader + "end\n" + entry, "after the end line"},
        {kHeader + entry + entry + "end\n", "listed twice"},
        {kHeader + "course i_beach_side time 95 2026-13-18 rank 2 2026-12-17\nend\n", "line 2"},
        {kHeader + "course i_beach_side time -3 2026-12-18 rank 2 2026-12-17\nend\n", "line 2"},
        {kHeader + "course i_beach_side time 95 2026-12-18 rank 0 2026-12-17\nend\n", "line 2"},
        {kHeader + "course Beach time 95 2026-12-18 rank 2 2026-12-17\nend\n", "line 2"},
        {kHeader + "course i_beach_side time 95 2026-12-18 rank 2\nend\n", "line 2"},
        {kHeader + "course i_beach_side time 9x 2026-12-18 rank 2 2026-12-17\nend\n", "line 2"},
    };
    for (const Case& c : cases) {
        Records r;
        // An entry found in none of the texts. It must survive the failed parse, so the parser may
        // not clear or fill the caller's records before the whole text has been accepted.
        r.courses["kept"] = CourseRecord{1, "2020-01-01", 1, "2020-01-01"};
        std::string why;
        EXPECT_FALSE(parseRecords(c.text, r, why)) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.text << " -> " << why;
        EXPECT_EQ(r.courses.count("kept"), 1u) << "a refused text must not change the records";
    }
}

TEST(RecordsText, WhatIsWrittenReadsBackTheSame) {
    Records r;
    r.courses["i_beach_side"] = {95, "2026-12-18", 2, "2026-12-17"};
    // A time of 0 is valid and must survive the round trip; only negative times are refused.
    r.courses["f_jump_hill"] = {0, "1999-12-31", 8, "2000-01-01"};
    const std::string text = formatRecords(r);
    EXPECT_TRUE(text.starts_with(kHeader));
    Records back;
    std::string why;
    ASSERT_TRUE(parseRecords(text, back, why)) << why;
    // The loop below walks the original records only, so this count is what would catch an extra
    // course in the text read back.
    ASSERT_EQ(back.courses.size(), 2u);
    for (const auto& [id, rec] : r.courses) {
        const CourseRecord& b = back.courses.at(id);
        EXPECT_EQ(b.bestTime, rec.bestTime) << id;
        EXPECT_EQ(b.timeDay, rec.timeDay) << id;
        EXPECT_EQ(b.bestRank, rec.bestRank) << id;
        EXPECT_EQ(b.rankDay, rec.rankDay) << id;
    }
}

// Time and place are judged separately, each with its own day. A finish of 90 in fourth place
// against 95 and third moves the time and its day to the 18th, while the place stays third, dated
// the 10th.
TEST(RecordsFinish, OnlyAStrictlyBetterTimeOrPlaceIsARecord) {
    // Standing records: 1'35, third place, both from the 10th.
    struct Case {
        const char* what;
        int32_t time, rank;
        bool newTime, newRank;
        int32_t bestTime, bestRank;
    };
    const Case cases[] = {
        {"faster but lower place", 90, 4, true, false, 90, 3},
        {"slower but higher place", 100, 2, false, true, 95, 2},
        {"both beaten", 80, 1, true, true, 80, 1},
        {"equal is no record", 95, 3, false, false, 95, 3},
        {"worse in both", 200, 8, false, false, 95, 3},
    };
    for (const Case& c : cases) {
        Records r;
        // Set up anew for each case, because enterFinish changes the records it is given as well
        // as returning what improved.
        r.courses["i_eight_road"] = {95, "2026-12-10", 3, "2026-12-10"};
        const Improvement got = enterFinish(r, "i_eight_road", c.time, c.rank, "2026-12-18");
        EXPECT_EQ(got.time, c.newTime) << c.what;
        EXPECT_EQ(got.rank, c.newRank) << c.what;
        const CourseRecord& now = r.courses.at("i_eight_road");
        EXPECT_EQ(now.bestTime, c.bestTime) << c.what;
        EXPECT_EQ(now.bestRank, c.bestRank) << c.what;
        EXPECT_EQ(now.timeDay, c.newTime ? "2026-12-18" : "2026-12-10") << c.what;
        EXPECT_EQ(now.rankDay, c.newRank ? "2026-12-18" : "2026-12-10") << c.what;
    }
    Records empty;
    const Improvement first = enterFinish(empty, "i_beach_side", 300, 8, "2026-12-18");
    EXPECT_TRUE(first.time && first.rank) << "the first finish on a course sets both";
    EXPECT_EQ(empty.courses.size(), 1u);
}

TEST_F(RecordsFolder, SavedRecordsLoadBackAndMergeWithWhatAnotherGameWrote) {
    // Neither folder exists yet, so the first save also has to create the path to the file.
    const std::string file = path("sub/folder/records");
    Records mine;
    enterFinish(mine, "i_beach_side", 100, 4, "2026-12-18");
    std::string message;
    ASSERT_TRUE(saveRecords(file, mine, message)) << message;
    EXPECT_TRUE(message.empty()) << message;

    RecordsLoadResult loaded = loadRecords(file);
    ASSERT_EQ(loaded.status, RecordsLoad::loaded);
    EXPECT_EQ(loaded.records.courses.at("i_beach_side").bestTime, 100);

    // Meanwhile another game set a better time on this course and one on another course;
    // our next save keeps both of its records and adds our better place.
    Records theirs;
    enterFinish(theirs, "i_beach_side", 90, 5, "2026-12-19");
    enterFinish(theirs, "f_jump_hill", 150, 1, "2026-12-19");
    ASSERT_TRUE(saveRecords(file, theirs, message)) << message;
    // In memory our records still say 100 and fourth. A time of 110 does not beat 100, but second
    // place beats fourth, so we save 100 and 2. The file holds 90 from the other game, and the
    // merge takes the better of each: 90 from the 19th and second place from the 20th.
    enterFinish(mine, "i_beach_side", 110, 2, "2026-12-20");
    ASSERT_TRUE(saveRecords(file, mine, message)) << message;

    loaded = loadRecords(file);
    ASSERT_EQ(loaded.status, RecordsLoad::loaded);
    const CourseRecord& beach = loaded.records.courses.at("i_beach_side");
    EXPECT_EQ(beach.bestTime, 90);
    EXPECT_EQ(beach.timeDay, "2026-12-19");
    EXPECT_EQ(beach.bestRank, 2);
    EXPECT_EQ(beach.rankDay, "2026-12-20");
    EXPECT_EQ(loaded.records.courses.at("f_jump_hill").bestRank, 1);
    // No temporary file is left behind.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(fs::path(file).parent_path())) {
        ++files;
        EXPECT_EQ(e.path().filename(), "records");
    }
    EXPECT_EQ(files, 1u);
}

// A first start is no error: the status tells it apart from a file that was set aside, and there
// is no message to show.
TEST_F(RecordsFolder, MissingFileMeansNoRecordsAndCreatesNothing) {
    RecordsLoadResult loaded = loadRecords(path("records"));
    EXPECT_EQ(loaded.status, RecordsLoad::missing);
    EXPECT_TRUE(loaded.records.courses.empty());
    EXPECT_TRUE(loaded.message.empty());
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(RecordsFolder, UnusableFilesAreSetAsideNeverOverwritten) {
    const std::string file = path("records");
    const std::string damaged[] = {
        "plonko records 1\ncourse i_beach_side time 9",  // cut short
        "plonko records 7\nend\n",                       // a newer game's
        "some other program's notes\n",                  // not ours
    };
    // The first name has no number and later ones count up from 2, so a name already taken is
    // passed over and earlier files stay as they were.
    const std::string asideNames[] = {"records.bad", "records.2.bad", "records.3.bad"};
    for (size_t i = 0; i < 3; ++i) {
        writeFile(file, damaged[i]);
        RecordsLoadResult loaded = loadRecords(file);
        EXPECT_EQ(loaded.status, RecordsLoad::setAside) << i;
        EXPECT_TRUE(loaded.records.courses.empty()) << i;
        EXPECT_NE(loaded.message.find(asideNames[i]), std::string::npos) << loaded.message;
        // Loading moves the file away rather than copying it, which leaves the name free for the
        // next save.
        EXPECT_FALSE(fs::exists(file)) << i;
    }
    // Each one kept, byte for byte, under its own name.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(readFile(path(asideNames[i])), damaged[i]);

    // A save over a damaged file sets it aside first, and says so.
    writeFile(file, "garbage");
    Records r;
    enterFinish(r, "i_beach_side", 100, 4, "2026-12-18");
    std::string message;
    // A save can succeed and still leave a message, so callers should look at the text as well as
    // the result.
    ASSERT_TRUE(saveRecords(file, r, message));
    EXPECT_NE(message.find("records.4.bad"), std::string::npos) << message;
    EXPECT_EQ(readFile(path("records.4.bad")), "garbage");
    EXPECT_EQ(loadRecords(file).status, RecordsLoad::loaded);
}

TEST_F(RecordsFolder, AFileThatCannotBeReadIsLeftAloneAndNotWritten) {
    // A folder where the file should be cannot be read as one; it is neither moved nor
    // replaced, and records are off.
    const std::string file = path("records");
    fs::create_directories(file);
    RecordsLoadResult loaded = loadRecords(file);
    EXPECT_EQ(loaded.status, RecordsLoad::unreadable);
    EXPECT_FALSE(loaded.message.empty());
    Records r;
    enterFinish(r, "i_beach_side", 100, 4, "2026-12-18");
    std::string message;
    EXPECT_FALSE(saveRecords(file, r, message));
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(fs::is_directory(file));
    // Setting aside is for files that were read and refused. Here nothing could be read, so no
    // .bad name may appear.
    EXPECT_FALSE(fs::exists(file + ".bad"));
}

// Records of `courses` made-up courses: a file of about 60 bytes per course, and a different
// one on every call, so a torn write could not pass for a whole one.
Records recordsOfSize(int courses, int serial) {
    Records r;
    for (int i = 0; i < courses; ++i) {
        // Every entry carries the same serial as its time, which marks the whole file as one
        // write. The rank stays within the valid 1 to 8: serial 0 and course 9 give 1 + 9 % 8 = 2.
        r.courses["course_" + std::to_string(i)] = {serial, "2026-12-18", 1 + (serial + i) % 8,
                                                    "2026-12-18"};
    }
    return r;
}

// Each round forks a writer that replaces the file over and over, kills it after a random delay
// and then parses what is left. The file must be complete and come from a single write, be it the
// newest or an earlier one.
TEST_F(RecordsFolder, AWriteKilledAtAnyMomentLeavesTheOldFileOrTheNewOneWhole) {
    const std::string file = path("records");
    std::string message;
    // Serial 0 marks this starting file. The writers count from 1, so a reader can tell whether
    // any of their writes got through.
    ASSERT_TRUE(saveRecords(file, recordsOfSize(3, 0), message)) << message;

    // The fixed seed repeats the same delays on every run, though where in a write the kill lands
    // still varies.
    std::mt19937 random(20261218);
    int serialsSeen = 0;
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Writes of very different sizes, as fast as it can, until killed. Each record
            // set is worse than the last, so every save really rewrites the file.
            for (int serial = 1;; ++serial) {
                std::string m;
                // Gives 1 to 3000 courses and large jumps between neighbours: serial 81 writes
                // 2998 and serial 82 only 35. A short text put over a long one in place would
                // leave old entries behind the new end line, which the parser refuses.
                Records r = recordsOfSize(1 + (serial * 37) % 3000, 0);
                for (auto& [id, rec] : r.courses) rec.bestTime = serial;
                // Written straight over, not merged: the point is the replacement itself.
                if (!writeFileAtomically(file, formatRecords(r), m)) ::_exit(3);
            }
        }
        // Up to 40 milliseconds, so some kills may come before the first write is finished and
        // others in the middle of a later one.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        // Waits until the child is gone, so nothing can change the file while it is read, and no
        // dead process is left over between rounds.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A writer whose save failed leaves with status 3. The kill above can still succeed on
        // such a child until it has been waited for, so only this check tells the two endings
        // apart.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: status " << status;

        Records r;
        std::string why;
        // A missing file reads as empty text, which the parser refuses, so a moment without any
        // file under this name fails the round too.
        const std::string text = readFile(file);
        ASSERT_TRUE(parseRecords(text, r, why))
            << "round " << round << ": " << why << " (" << text.size() << " bytes)";
        // A header and an end line alone would parse, but no writer here saves fewer than one
        // course, and the next step needs a first entry.
        ASSERT_FALSE(r.courses.empty());
        // Every entry of the file comes from one and the same write.
        const int32_t serial = r.courses.begin()->second.bestTime;
        for (const auto& [id, rec] : r.courses) ASSERT_EQ(rec.bestTime, serial) << id;
        // Counts rounds that ended with a child's file in place, including one left by an earlier
        // round. If it stayed at 0, every round would only have read the starting file again and
        // proved nothing about replacing it.
        if (serial > 0) ++serialsSeen;
    }
    EXPECT_GT(serialsSeen, 0) << "no kill ever landed after a finished write";
    EXPECT_FALSE(fs::exists(file + ".bad"));
}

}  // namespace
