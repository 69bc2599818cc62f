// The headless front end, in process (the virtual platform) and as the built program (the
// command line, exit status, script and trace files, a fixture course).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "headless/headless.h"
#include "shell/game.h"
#include "shell/recording_device.h"
#include "shell/startup.h"

namespace {

namespace fs = std::filesystem;

// A parse error is reported with EXPECT, not ASSERT, because ASSERT needs a void function. The
// test then carries on with whatever script came back.
Script scriptOf(const std::string& text) {
    ScriptResult r = parseScript(text, "test");
    EXPECT_TRUE(r.ok) << r.error;
    return r.script;
}

// What one step of the session looked like from outside: the game's own clock fields beside the
// platform's two time sources, so a test can compare them row by row.
struct Tick {
    int64_t frame;
    uint32_t ms;
    int64_t seconds;
    int frameLate;
    int32_t raceClock;
};

// Runs a whole session on an empty script for a given number of steps and keeps one Tick for each
// call of the step callback. The data folder does not exist, so whatever the session prints on
// standard error is captured and dropped to keep the test log readable.
std::vector<Tick> runVirtual(uint32_t clockStart, int64_t steps) {
    auto game = std::make_unique<Game>();
    game->shell.dataDir = "/nonexistent-plonko-data";
    // With true as the second argument the step count ends the run. With false, as in the script
    // test below, the run ends with the script and the count is 0.
    HeadlessPlatform platform(Script{}, true, steps, clockStart);
    NullDevice device;
    std::vector<Tick> ticks;
    ::testing::internal::CaptureStderr();
    runSession(*game, platform, device, [&](const Game& g) {
        ticks.push_back({g.clock.frameNumber, platform.milliseconds(), platform.calendarSeconds(),
                         g.clock.frameLate, g.clock.raceClock});
    });
    ::testing::internal::GetCapturedStderr();
    return ticks;
}

// With a start of 1000000 ms, the frame at index 39 must read 1001170 ms. Its calendar second is
// 1800000000 plus 1001, as the milliseconds are divided as integers.
TEST(HeadlessPlatform, FirstFrameIsLateThenEveryFrameLastsThirtyMilliseconds) {
    const auto ticks = runVirtual(1000000, 40);
    ASSERT_EQ(ticks.size(), 40u);
    EXPECT_EQ(ticks[0].frame, 1);
    EXPECT_EQ(ticks[0].frameLate, 1);
    EXPECT_EQ(ticks[0].ms, 1000000u);
    for (size_t k = 1; k < ticks.size(); ++k) {
        EXPECT_EQ(ticks[k].frameLate, 0) << k;
        EXPECT_EQ(ticks[k].ms, 1000000u + 30u * k) << k;
        EXPECT_EQ(ticks[k].seconds, 1800000000 + ticks[k].ms / 1000) << k;
    }
}

TEST(HeadlessPlatform, ClockKeepsGoingAcrossTheSignedAndUnsignedWraps) {
    // Both starts lie 256 ms before a wrap, the first at 0x80000000 and the second back to 0. At
    // 30 ms a frame the wrap falls about nine frames in, which leaves most of the 200 frames to
    // show that pacing recovers.
    for (uint32_t start : {0x7fffff00u, 0xffffff00u}) {
        const auto ticks = runVirtual(start, 200);
        ASSERT_EQ(ticks.size(), 200u);
        // Across the signed wrap a few frames end their wait at once; time must still move
        // and pacing must come back to 30 ms frames.
        int late = 0;
        for (size_t k = 1; k < ticks.size(); ++k) {
            // Times are compared as unsigned distances from the first tick, since raw values would
            // go backwards at the wrap. From 0xffffff00, 270 ms later the clock reads 14, and 14
            // minus the start is 270 again.
            EXPECT_GE(ticks[k].ms - ticks[0].ms, ticks[k - 1].ms - ticks[0].ms) << start << " " << k;
            late += ticks[k].frameLate;
        }
        // The sum starts at index 1, so the first frame, which is late in the ordinary case too,
        // does not count towards the limit.
        EXPECT_LT(late, 40) << start;
        EXPECT_EQ(ticks.back().frameLate, 0) << start;
        EXPECT_EQ(ticks.back().ms - ticks[ticks.size() - 2].ms, 30u) << start;
        // 200 frames of 30 ms are about 6 seconds, so a race clock that counted through the wrap
        // has reached at least 5.
        EXPECT_GE(ticks.back().raceClock, 5) << start << ": the race clock stood still";
    }
}

// Plays the part of the main loop by hand: a true result from pumpMessage means a message was
// handled, a false one means the queue is empty and a frame runs. The list of turns therefore
// fixes the order of moves and frames. The last move has no frame after it and must not show up as
// a turn.
TEST(HeadlessPlatform, DeliversMovesBeforeTheNextFrameAndStopsAtTheScriptsEnd) {
    HeadlessPlatform platform(scriptOf("move 10 20\n2 left\nmove 65535 -1\n1 mouse\nmove 3 3\n"),
                              false, 0, 1000);
    auto shell = std::make_unique<ShellState>();
    std::vector<std::string> turns;
    // The limit of 20 turns keeps a platform that never asks to quit from hanging the test. This
    // script needs six: two moves, three frames and the quit.
    for (int turn = 0; turn < 20 && shell->quitRequested == 0; ++turn) {
        if (platform.pumpMessage(*shell)) {
            // The turn that delivers the quit also returns true, so without this check it would be
            // listed as one more move.
            if (shell->quitRequested == 0) {
                turns.push_back("move " + std::to_string(shell->mouseX) + " " +
                                std::to_string(shell->mouseY));
            }
        } else {
            std::string keys;
            if (platform.keyDown(kVkLeft)) keys += "L";
            if (platform.keyDown(kVkMouseLeft)) keys += "M";
            if (platform.keyDown(kVkSpace)) keys += "S";
            turns.push_back("frame " + keys);
        }
    }
    // -1 arrives as a mouse message carries it: the unsigned 16-bit half.
    EXPECT_EQ(turns, (std::vector<std::string>{"move 10 20", "frame L", "frame L",
                                               "move 65535 65535", "frame M"}));
    EXPECT_EQ(shell->quitRequested, 1);
    // Two frames holding Left and one holding the mouse button. The quit does not count as a
    // started frame.
    EXPECT_EQ(platform.framesStarted(), 3);
}

// The step count is longer than the script here: frame 1 holds Space as scripted, and frames 2 and
// 3 run with the key released.
TEST(HeadlessPlatform, StepsOutlastTheScriptWithNoKeyDown) {
    HeadlessPlatform platform(scriptOf("1 space\n"), true, 3, 1000);
    auto shell = std::make_unique<ShellState>();
    std::vector<bool> space;
    while (shell->quitRequested == 0) {
        if (!platform.pumpMessage(*shell)) space.push_back(platform.keyDown(kVkSpace));
    }
    EXPECT_EQ(space, (std::vector<bool>{true, false, false}));
}

// ---- The built program ----

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

// Runs the real executable through the shell. Each test works in a folder named after the process
// and the test, so tests running side by side do not share scripts, traces or captured output.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("plonko_headless_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    void write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before a following run() starts the program.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string, with no failure reported. Tests that
    // compare two files must check for that themselves.
    std::string read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    ProgramRun run(const std::string& args) const {
        // The arguments go to the shell as they are so that one string can hold several options.
        // Callers put single quotes around their own paths, and no path may contain one.
        const std::string command = std::string("'") + PLONKO_BINARY + "' " + args + " >'" +
                                    path("out.txt") + "' 2>'" + path("err.txt") + "'";
        ProgramRun r;
        const int raw = std::system(command.c_str());
        // std::system returns a wait status, not an exit code, so it has to be unpacked. -1 stands
        // for anything but a normal exit and cannot equal a real exit status.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        // Both output files are overwritten by the next run in the same test, so their text is
        // copied into the result now.
        r.out = read("out.txt");
        r.err = read("err.txt");
        return r;
    }

    fs::path dir;
};

// The trace as rows of named columns.
struct Trace {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;

    // The first line gives the column names and each later line becomes a row. Cells are split at
    // every comma without quoting, and an empty cell at the very end of a line is lost, so a test
    // should compare a row's length with the header's before trusting its columns.
    explicit Trace(const std::string& text) {
        std::stringstream in(text);
        std::string line;
        bool header = true;
        while (std::getline(in, line)) {
            std::vector<std::string> fields;
            std::stringstream cells(line);
            std::string cell;
            while (std::getline(cells, cell, ',')) fields.push_back(cell);
            if (header) names = fields;
            else rows.push_back(fields);
            header = false;
        }
    }
    size_t column(const std::string& name) const {
        for (size_t k = 0; k < names.size(); ++k) {
            if (names[k] == name) return k;
        }
        // A missing column fails the test but still yields index 0, so later checks may fail as
        // well, on the wrong column.
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
    // Rows count from 0 while frames count from 1, so frame 10 is row 9. A missing row or a cell
    // that is not a number throws, which GoogleTest reports as a failure.
    long integer(size_t row, const std::string& name) const {
        return std::stol(rows.at(row).at(column(name)));
    }
    float real(size_t row, const std::string& name) const {
        return std::strtof(rows.at(row).at(column(name)).c_str(), nullptr);
    }
};

TEST_F(Program, RunsAFixtureCourseFromTheTitleToTheRace) {
    // Course 0 is flat at 0.10; course 1 rises by 0.01 per sample along x (heights 0.50 +
    // column * 0.01), so the grid shows which course's heights the carts stand on.
    write("i_beach_side.cd", std::string(65536, '\0'));
    write("i_beach_side.hd", std::string(3600, '\x0a'));
    std::string heights(3600, '\0');
    // One byte per sample, in hundredths, 60 samples to a row. Column 45 gets 50 + 45 = 95, read
    // as 0.95, and the largest value, 109, still fits a signed char.
    for (int k = 0; k < 3600; ++k) heights[k] = static_cast<char>(50 + k % 60);
    write("i_eight_road.cd", std::string(65536, '\0'));
    write("i_eight_road.hd", heights);
    // The holds add up to 2+1+2+1+2+1+130 = 139 frames. Space is down on frames 3 and 9 and Right
    // on frame 6, which is where the mode and course checks below get their rows.
    write("script.txt",
          "# title, then into the course selection\n"
          "2\n1 space\n2\n"
          "# one course to the right, confirm\n"
          "1 right\n2\n1 space\n"
          "130\n");

    ProgramRun r = run("--headless --seed 7 --data '" + dir.string() + "' --script '" +
                path("script.txt") + "' --trace '" + path("trace.csv") + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    Trace t(read("trace.csv"));
    ASSERT_EQ(t.rows.size(), 139u) << "the run ends with the script";
    for (size_t k = 0; k < t.rows.size(); ++k) {
        ASSERT_EQ(t.rows[k].size(), t.names.size()) << k;
        ASSERT_EQ(t.integer(k, "frame"), static_cast<long>(k + 1));
    }
    // The pictures are missing: one line each, and the game went on.
    EXPECT_NE(r.err.find("sky.bmp"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("i_eight_road.bmp"), std::string::npos) << r.err;

    // Frame numbers (1-based) where each mode first appears.
    std::map<long, long> firstFrameOfMode;
    // try_emplace leaves an existing entry alone, so the first frame of a mode stays. Comparing
    // the whole map also shows that no other mode was entered.
    for (size_t k = 0; k < t.rows.size(); ++k) firstFrameOfMode.try_emplace(t.integer(k, "gameMode"), k + 1);
    const std::map<long, long> expectedModes = {{0, 1}, {1, 3}, {2, 9}, {3, 113}};
    EXPECT_EQ(firstFrameOfMode, expectedModes);
    EXPECT_EQ(t.integer(2, "selectedCourse"), 0);
    EXPECT_EQ(t.integer(5, "selectedCourse"), 1);
    EXPECT_EQ(t.integer(0, "frameLate"), 1);
    EXPECT_EQ(t.integer(1, "frameLate"), 0);

    // The reset runs at the start of frame 10: the clock reads -3 after it, then each
    // second is 34 frames of 30 ms; the race starts the frame after 0 is first seen.
    const size_t reset = 9;  // row of frame 10
    EXPECT_EQ(t.integer(reset - 1, "playerCart"), 0);
    EXPECT_EQ(t.integer(reset, "raceClock"), -3);
    EXPECT_EQ(t.integer(reset + 33, "raceClock"), -3);
    EXPECT_EQ(t.integer(reset + 34, "raceClock"), -2);
    EXPECT_EQ(t.integer(reset + 68, "raceClock"), -1);
    EXPECT_EQ(t.integer(reset + 101, "raceClock"), -1);
    EXPECT_EQ(t.integer(reset + 102, "raceClock"), 0);
    EXPECT_EQ(t.integer(reset + 102, "gameMode"), 2);
    EXPECT_EQ(t.integer(reset + 103, "gameMode"), 3);
    EXPECT_EQ(t.rows[reset + 103][t.column("messageText")], "START");
    EXPECT_EQ(t.integer(reset + 103, "messageTimer"), 59);
    EXPECT_EQ(t.integer(reset, "random"), 7) << "seeded with --seed at the reset";

    // The eight carts on the grid, standing on course 1's heights, still in the countdown.
    const float grid[8][2] = {{31, -23}, {30, -15}, {31, -16}, {30, -17},
                              {31, -18}, {30, -19}, {31, -20}, {30, -21}};
    // The first and the last frame of the countdown must give the same grid, so the carts have not
    // moved or sunk in between.
    for (size_t row : {reset, reset + 102}) {
        for (int k = 0; k < 8; ++k) {
            const std::string c = "c" + std::to_string(k) + ".";
            EXPECT_EQ(t.integer(row, c + "active"), 1);
            EXPECT_EQ(t.integer(row, c + "driver"), k + 1);
            EXPECT_EQ(t.real(row, c + "x"), grid[k][0]);
            EXPECT_EQ(t.real(row, c + "z"), grid[k][1]);
            // x = 31 is halfway between columns 45 and 46 (0.95 and 0.96); x = 30 is on 45.
            EXPECT_NEAR(t.real(row, c + "y"), grid[k][0] == 31 ? 0.955f : 0.95f, 1e-6) << k;
        }
    }
}

TEST_F(Program, BadCommandLinesAndScriptsExitWithStatusTwo) {
    write("bad.txt", "1 space\n# fine\n3 jump\n");
    struct Case {
        std::string args;
        std::string named;
    } cases[] = {
        {"--headless --steps 2 --bogus", "--bogus"},
        {"--headless --steps many", "many"},
        {"--headless", "--steps"},
        {"--headless --script '" + path("bad.txt") + "'", path("bad.txt") + ":3:"},
        {"--headless --script '" + path("none.txt") + "'", path("none.txt")},
        {"--headless --steps 1 --trace '" + path("no/such/dir.csv") + "'", path("no/such/dir.csv")},
    };
    for (const Case& c : cases) {
        ProgramRun r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << "usage hint: " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    }
    ProgramRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--clock-start"), std::string::npos) << help.out;
}

TEST_F(Program, InformationBoxGoesToStandardOutput) {
    // The key is down on frames 1 and 42. The second box comes after the change of second at frame
    // 36 and before the next one, so it shows the totals closed there: 35 loops less 1 late gives
    // FPS 34.
    write("box.txt", "1 numpad0\n40\n1 numpad0\n");
    ProgramRun r = run("--headless --nodraw --data '" + dir.string() + "' --script '" + path("box.txt") + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    // Frame 1 sees no completed second yet. The virtual second changes at frame 36, which
    // closes frames 2..36 with the first frame's lateness in them: 35 loops, 1 late.
    EXPECT_EQ(r.out, "plonko beta\nVERSION 2.3\nFPS 0\nLOOP 0\n"
                     "plonko beta\nVERSION 2.3\nFPS 34\nLOOP 35\n");
}

TEST_F(Program, DrawingAndNotDrawingGiveTheSameState) {
    // The 110 idle frames outlast the countdown, so the keys held afterwards drive the cart and
    // the traces cover real racing.
    write("race.txt", "1 space\n2\n1 space\n110\n200 space right\n50 space enter\n");
    const std::string common = "--headless --seed 3 --data '" + dir.string() + "' --script '" +
                               path("race.txt") + "' --trace ";
    ProgramRun drawn = run(common + "'" + path("drawn.csv") + "'");
    ProgramRun bare = run(common + "'" + path("bare.csv") + "' --nodraw");
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    ASSERT_EQ(bare.status, 0) << bare.err;
    const std::string a = read("drawn.csv"), b = read("bare.csv");
    // Two traces that were never written would both read as empty and compare equal.
    EXPECT_FALSE(a.empty());
    // Compared as a plain condition so that a mismatch does not print both traces in full.
    EXPECT_TRUE(a == b) << "the traces differ";
}

}  // namespace
