// The game binary with --record, --replay and --timedemo: scripted headless races recorded
// and played back, the regression recordings under tests/data/replays, and the exit status
// and message for every kind of refusal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "replay/replay_format.h"
#include "replay/replay_fixture.h"

namespace fs = std::filesystem;

namespace {

const std::string kGame = PLONKO_BINARY;
const std::string kData = std::string(PLONKO_BUILD_DIR) + "/data";
const std::string kReplays = std::string(PLONKO_SOURCE_DIR) + "/tests/data/replays";

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<uint8_t> readBytes(const std::string& path) {
    const std::string s = readText(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct RunResult {
    int status = -1;
    std::string out, err;
};

class ReplayE2E : public testing::Test {
protected:
    void SetUp() override {
        // Other build folders may run these same tests at the same time: keep apart.
        dir_ = fs::path(testing::TempDir()) /
               ("plonko_replay_" + std::to_string(getpid()) + "_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    RunResult run(const std::string& args) const {
        const std::string out = path("stdout.txt"), err = path("stderr.txt");
        const std::string command = kGame + " " + args + " > " + out + " 2> " + err;
        const int raw = std::system(command.c_str());
        RunResult r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readText(out);
        r.err = readText(err);
        return r;
    }

    // The window on SDL's dummy video driver (no display needed). It runs until its stdout
    // shows `until` (or it ends by itself), then gets the same close request a desktop sends
    // on logout (SIGTERM reaches the game as a quit event).
    RunResult window(const std::string& args, const std::string& until, int maxSeconds) const {
        const std::string out = path("stdout.txt"), err = path("stderr.txt");
        // Sound plays into SDL's disk driver, thrown away: the window runs with its mixer
        // going, as a player's does, and still matches the recording frame for frame.
        // The last run's output goes first: the game truncates it only once it has started,
        // and a loop that looked sooner would see the last run's line and stop this one.
        const std::string script =
            "rm -f " + out + " " + err + "; SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null " + kGame + " --data " + kData + " " + args + " > " + out + " 2> " +
            err + " & pid=$!; for i in $(seq 1 " + std::to_string(maxSeconds * 5) + "); do grep -q '" +
            until + "' " + out + " && break; kill -0 $pid 2>/dev/null || break; sleep 0.2; done; " +
            "kill -TERM $pid 2>/dev/null; wait $pid";
        std::ofstream(path("window.sh")) << script << "\n";
        const int raw = std::system(("bash " + path("window.sh")).c_str());
        RunResult r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readText(out);
        r.err = readText(err);
        return r;
    }

    std::string headless(const std::string& args) const {
        return "--headless --data " + kData + " " + args;
    }

    fs::path dir_;
};

// Columns by name, one map per frame.
std::vector<std::map<std::string, std::string>> readTrace(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> names;
    std::vector<std::map<std::string, std::string>> rows;
    auto split = [](const std::string& l) {
        std::vector<std::string> cells;
        std::stringstream s(l);
        std::string cell;
        while (std::getline(s, cell, ',')) cells.push_back(cell);
        return cells;
    };
    if (std::getline(in, line)) names = split(line);
    while (std::getline(in, line)) {
        const auto cells = split(line);
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < names.size() && i < cells.size(); ++i) row[names[i]] = cells[i];
        rows.push_back(row);
    }
    return rows;
}

const char* kShortRace =
    "5\n1 space\n3\n1 right\n3\n1 space\n"
    "110\nmove 100 100\n30 space mouse\nmove 500 300\n30 space mouse\n1 enter numpad0\n"
    "80 space\n";

TEST_F(ReplayE2E, RecordedRaceReplaysToTheSameTrace) {
    std::ofstream(path("race.txt")) << kShortRace;
    const RunResult recorded = run(headless("--nodraw --autopilot --script " + path("race.txt") + " --record " +
                                      path("race.rec") + " --trace " + path("live.csv")));
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const RunResult replayed = run(headless("--nodraw --replay " + path("race.rec") + " --trace " +
                                      path("replay.csv")));
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.err, "");
    // The information box went to standard output both times.
    EXPECT_EQ(replayed.out, recorded.out);
    EXPECT_NE(replayed.out.find("VERSION 2.3"), std::string::npos);

    const std::string live = readText(path("live.csv")), again = readText(path("replay.csv"));
    EXPECT_EQ(std::count(live.begin(), live.end(), '\n'), 1 + 5 + 1 + 3 + 1 + 3 + 1 + 110 + 30 + 30 + 1 + 80);
    EXPECT_TRUE(live == again) << "traces differ";
    // The recording ran with the autopilot and a calendar seed; the playback was given
    // neither and took both from the file.
    const auto rows = readTrace(path("replay.csv"));
    EXPECT_EQ(rows.back().at("gameMode"), "3");
}

struct Refusal {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    int status;
    const char* message;
};

class ReplayRefusalE2E : public ReplayE2E, public testing::WithParamInterface<Refusal> {};

// The damage is done to an older recording kept as it was made (format 1): a damaged file is
// refused on its own bytes, whatever the courses it was recorded on have become since.
TEST_P(ReplayRefusalE2E, ExitsWithItsStatusAndOneLine) {
    std::vector<uint8_t> bytes = readBytes(kReplays + "/jump_mouse_format1.rec");
    ASSERT_GT(bytes.size(), 1000u);
    GetParam().damage(bytes);
    writeBytes(path("bad.rec"), bytes);
    const RunResult r = run(headless("--nodraw --replay " + path("bad.rec")));
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    const std::string firstLine = r.err.substr(0, r.err.find('\n'));
    EXPECT_EQ(firstLine.rfind("plonko: ", 0), 0u) << r.err;
}

const Refusal kRefusals[] = {
    {"CorruptByte", [](auto& b) { b[b.size() / 2] ^= 0x01; }, 2, "corrupt (checksum mismatch)"},
    {"Truncated", [](auto& b) { b.resize(b.size() - 100); }, 2, "truncated"},
    {"Foreign", [](auto& b) { b.assign(2000, 'x'); }, 2, "not a plonko replay"},
    {"Newer", [](auto& b) { b[8] = kReplayFormatVersion + 1; }, 2, "newer plonko"},
};

INSTANTIATE_TEST_SUITE_P(Files, ReplayRefusalE2E, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// One key reading changed in the middle of a recording, behind a forged file checksum: the
// playback stops at that very frame and says what went its own way.
TEST_F(ReplayE2E, DesyncNamesTheFrameItHappens) {
    std::ofstream(path("race.txt")) << kShortRace;
    const RunResult recorded = run(headless("--nodraw --autopilot --script " + path("race.txt") +
                                            " --record " + path("race.rec")));
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    std::vector<uint8_t> bytes = readBytes(path("race.rec"));
    ReplayDecoder d;
    std::string error;
    ASSERT_TRUE(d.open(bytes.data(), bytes.size(), error) && d.validate(error)) << error;
    const int64_t target = 200;
    int64_t frame = 1;
    ReplayEvent e;
    size_t keyAt = 0;
    while (keyAt == 0 && d.next(e)) {
        if (e.tag == ReplayTag::endFrame) ++frame;
        if (frame == target && e.tag == ReplayTag::keyUp) keyAt = eventOffsetInFile(bytes, d.position() - 2);
    }
    ASSERT_NE(keyAt, 0u);
    bytes[keyAt] = static_cast<uint8_t>(ReplayTag::keyDown);
    refreshReplayCrc(bytes);
    writeBytes(path("forged.rec"), bytes);

    const RunResult r = run(headless("--nodraw --replay " + path("forged.rec") + " --trace " + path("bad.csv")));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "plonko: replay desync at frame 200: the game state differs from the recording in: input\n");
    // Playback stopped there: the trace ends with the frame that desynced.
    EXPECT_EQ(readTrace(path("bad.csv")).size(), static_cast<size_t>(target));
}

TEST_F(ReplayE2E, BadRecordAndReplayOptionsAreUsageErrors) {
    const RunResult unwritable = run(headless("--steps 3 --record /nonexistent-dir/x.rec"));
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_EQ(unwritable.err, "plonko: /nonexistent-dir/x.rec: No such file or directory\n");
    const RunResult missing = run(headless("--replay /nonexistent-dir/x.rec"));
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "plonko: /nonexistent-dir/x.rec: No such file or directory\n");
    const RunResult both = run(headless("--steps 3 --record " + path("a.rec") + " --replay " + path("a.rec")));
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("cannot be used together"), std::string::npos) << both.err;
    const RunResult demo = run("--data " + kData + " --timedemo /nonexistent-dir/x.rec");
    EXPECT_EQ(demo.status, 2);
}

// The recordings kept in the repository, made with the game itself on the generated courses.
// A failure here after a deliberate change to the simulation, the frame loop or the course
// generator means the recordings must be made again: tests/data/replays/record.sh.
TEST_F(ReplayE2E, RegressionRecordingsStillPlayFrameForFrame) {
    const RunResult full = run(headless("--nodraw --replay " + kReplays + "/full_race.rec --trace " +
                                  path("full.csv")));
    ASSERT_EQ(full.status, 0) << full.err << "(re-record with tests/data/replays/record.sh if intended)";
    const auto rows = readTrace(path("full.csv"));
    bool hit = false, finished = false, orbit = false;
    for (size_t f = 1; f < rows.size(); ++f) {
        const auto& a = rows[f - 1];
        const auto& b = rows[f];
        for (int j = 0; j < kItemCount; ++j) {
            const std::string i = "i" + std::to_string(j) + ".";
            // A live item takes a new random heading when it hits a cart.
            if (std::stoi(a.at(i + "life")) > 0 && std::stoi(b.at(i + "life")) > 0 &&
                a.at(i + "heading") != b.at(i + "heading"))
                hit = true;
        }
        if (b.at("raceOver") == "1" && b.at("c0.passes") == "10") finished = true;
        if (b.at("gameMode") == "4" && a.at("gameMode") == "4" && a.at("orbitAngle") != b.at("orbitAngle"))
            orbit = true;
    }
    EXPECT_TRUE(hit);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(orbit);

    const RunResult jumpMouse = run(headless("--nodraw --replay " + kReplays + "/jump_mouse.rec --trace " +
                                       path("jump.csv")));
    ASSERT_EQ(jumpMouse.status, 0) << jumpMouse.err << "(re-record with tests/data/replays/record.sh if intended)";
    const auto jr = readTrace(path("jump.csv"));
    ASSERT_FALSE(jr.empty());
    EXPECT_EQ(jr.back().at("selectedCourse"), "3");
    // Carts leave the ground on the jump hill (not counting the drop onto the grid at the start).
    int raceFrames = 0, airborne = 0;
    for (const auto& row : jr) {
        if (row.at("gameMode") != "3" || ++raceFrames < 30) continue;
        for (int k = 0; k < kCartCount; ++k) airborne += row.at("c" + std::to_string(k) + ".onGround") == "0";
    }
    EXPECT_GT(airborne, 10);
    EXPECT_NE(jumpMouse.out.find("LOOP "), std::string::npos);
    // The mouse: moves and the held button are in the recording.
    const std::vector<uint8_t> bytes = readBytes(kReplays + "/jump_mouse.rec");
    ReplayDecoder d;
    std::string error;
    ASSERT_TRUE(d.open(bytes.data(), bytes.size(), error) && d.validate(error)) << error;
    int moves = 0, held = 0;
    ReplayEvent e;
    while (d.next(e)) {
        moves += e.tag == ReplayTag::messages;
        held += e.tag == ReplayTag::keyDown && e.virtualKey == kVkMouseLeft;
    }
    EXPECT_EQ(moves, 4);
    EXPECT_EQ(held, 80);
}

// A short recording into the countdown, so the world is drawn; the rasterizer is slow
// under the sanitizers.
TEST_F(ReplayE2E, TimedemoReportsItsFigures) {
    std::ofstream(path("short.txt")) << "5\n1 space\n3\n1 space\n40\n";
    const RunResult recorded = run(headless("--nodraw --script " + path("short.txt") + " --record " +
                                            path("short.rec") + " --trace " + path("t.csv")));
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const RunResult r = run("--data " + kData + " --timedemo " + path("short.rec") + " --threads 3");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\ndrawn at 640 x 480 on 3 threads\n"), std::string::npos) << r.out;
    // A frame after a late one is not drawn, in a timedemo as in the game.
    const auto rows = readTrace(path("t.csv"));
    long long undrawn = 0;
    for (size_t f = 1; f < rows.size(); ++f) undrawn += rows[f - 1].at("frameLate") == "1";
    const std::vector<uint8_t> bytes = readBytes(path("short.rec"));
    ReplayDecoder d;
    std::string error;
    ASSERT_TRUE(d.open(bytes.data(), bytes.size(), error)) << error;
    long long frames = 0, drawn = 0;
    double seconds = 0, fps = 0, simMedian = 0, simWorst = 0, drawMedian = 0, drawWorst = 0;
    long long simFrame = 0, drawFrame = 0;
    char path[256];
    ASSERT_EQ(std::sscanf(r.out.c_str(),
                          "timedemo %255s %lld frames (%lld drawn) in %lf s, %lf fps\n"
                          "simulation per frame: median %lf ms, worst %lf ms (frame %lld)\n"
                          "drawing per frame: median %lf ms, worst %lf ms (frame %lld)",
                          path, &frames, &drawn, &seconds, &fps, &simMedian, &simWorst, &simFrame,
                          &drawMedian, &drawWorst, &drawFrame),
              11)
        << r.out;
    EXPECT_EQ(frames, d.header().frameCount);
    EXPECT_GE(undrawn, 1);  // at least the frame after the first, which is always late
    EXPECT_EQ(drawn, frames - undrawn);
    EXPECT_GT(seconds, 0);
    // fps is printed to one decimal: on a slow machine that rounding is more than 1%.
    EXPECT_NEAR(fps, static_cast<double>(frames) / seconds, std::max(fps * 0.01, 0.051));
    EXPECT_LE(simMedian, simWorst);
    EXPECT_LE(drawMedian, drawWorst);
    EXPECT_GT(drawMedian, 0);
    EXPECT_GE(simFrame, 1);
    EXPECT_LE(simFrame, frames);
    EXPECT_GE(drawFrame, 1);
}

// The same recording gives the same state in the window as headless: every per-frame
// checksum matches, at the recorded pace, and then the window carries on live.
TEST_F(ReplayE2E, WindowPlaysAHeadlessRecordingFrameForFrame) {
    // Title, course selection and into the countdown with a look around: the world is drawn.
    std::ofstream(path("w.txt")) << "5\n1 space\n3\n1 space\n30\nmove 200 100\n10 mouse\n";
    const RunResult recorded = run(headless("--nodraw --script " + path("w.txt") + " --record " + path("w.rec")));
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const RunResult r = window("--replay " + path("w.rec"), "replay finished", 240);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "plonko: replay finished after 50 frames; live input from here\n");

    // A key changed in frame 8 stops the window there, with status 1.
    std::vector<uint8_t> bytes = readBytes(path("w.rec"));
    ReplayDecoder d;
    std::string error;
    ASSERT_TRUE(d.open(bytes.data(), bytes.size(), error)) << error;
    int64_t frame = 1;
    ReplayEvent e;
    size_t keyAt = 0;
    while (keyAt == 0 && d.next(e)) {
        if (e.tag == ReplayTag::endFrame) ++frame;
        if (frame == 8 && e.tag == ReplayTag::keyUp) keyAt = eventOffsetInFile(bytes, d.position() - 2);
    }
    ASSERT_NE(keyAt, 0u);
    bytes[keyAt] = static_cast<uint8_t>(ReplayTag::keyDown);
    refreshReplayCrc(bytes);
    writeBytes(path("forged.rec"), bytes);
    const RunResult bad = window("--replay " + path("forged.rec"), "replay finished", 240);
    EXPECT_EQ(bad.status, 1);
    // Left flipped in the course selection: another course, so more than the input differs.
    EXPECT_EQ(bad.err.rfind("plonko: replay desync at frame 8: the game state differs from the recording in: input", 0), 0u)
        << bad.err;

    const RunResult refused = window("--replay " + path("w.txt"), "replay finished", 60);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "plonko: " + path("w.txt") + ": not a plonko replay (wrong magic number)\n");
}

// Smooth motion only draws: a regression recording plays through in the window frame for
// frame, every checksum matching, with it (the default) and without it.
TEST_F(ReplayE2E, WindowPlaysARegressionRecordingTheSameSmoothAndClassic) {
    for (const char* way : {"", "--classic "}) {
        SCOPED_TRACE(way[0] ? way : "smooth");
        const RunResult r = window(std::string(way) + "--replay " + kReplays + "/jump_mouse.rec",
                                   "replay finished", 240);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("plonko: replay finished after 758 frames"), std::string::npos) << r.out;
    }
}

// And the other way: a window session on the real clock, recorded, plays back headless.
TEST_F(ReplayE2E, WindowRecordingPlaysBackHeadless) {
    // Long enough for a sanitized build on a busy machine to get past start-up and run frames.
    const RunResult recorded = window("--record " + path("win.rec"), "never printed", 10);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const std::vector<uint8_t> bytes = readBytes(path("win.rec"));
    ReplayDecoder d;
    std::string error;
    ASSERT_TRUE(d.open(bytes.data(), bytes.size(), error) && d.validate(error)) << error;
    EXPECT_GT(d.header().frameCount, 5u);
    const RunResult replayed = run(headless("--nodraw --replay " + path("win.rec") + " --trace " + path("t.csv")));
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(readTrace(path("t.csv")).size(), d.header().frameCount);
}

// The game recording to `rec` as a child of its own, so a test can signal it: a long
// headless race (with a trace), or the window on SDL's dummy video driver. Returns once the
// recording holds at least `bytes` bytes.
pid_t startLongRecording(const std::string& rec, const std::string& trace, const std::string& err,
                         size_t bytes, bool window = false) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int nullFd = ::open("/dev/null", O_RDWR);
        dup2(nullFd, 0);
        dup2(nullFd, 1);
        dup2(errFd, 2);
        // A suite started in the background of a script inherits Ctrl+C ignored, and a game
        // keeps ignoring what it was started to ignore; this one must see the signals.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        if (window) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            execl(kGame.c_str(), kGame.c_str(), "--data", kData.c_str(), "--record", rec.c_str(),
                  static_cast<char*>(nullptr));
        } else {
            execl(kGame.c_str(), kGame.c_str(), "--headless", "--data", kData.c_str(), "--nodraw",
                  "--autopilot", "--steps", "1000000", "--record", rec.c_str(), "--trace",
                  trace.c_str(), static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    for (int i = 0; i < 600; ++i) {
        std::error_code error;
        if (fs::exists(rec, error) && fs::file_size(rec, error) >= bytes) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return pid;
}

// The lines of a file that end with a newline (a killed writer may leave half a line).
std::vector<std::string> wholeLines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = readText(path);
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        lines.push_back(text.substr(start, nl - start));
    }
    return lines;
}

// The process dies without any warning in the middle of a race. What reached the file plays
// back, cut wherever the file is cut, frame for frame as the live run went, and says where
// it ends; a damaged byte is still refused.
TEST_F(ReplayE2E, KilledRecordingPlaysUpToItsLastWholeFrame) {
    const pid_t pid = startLongRecording(path("k.rec"), path("live.csv"), path("k.err"), 40000);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended by itself: " << readText(path("k.err"));
    const std::vector<uint8_t> left = readBytes(path("k.rec"));
    ASSERT_GE(left.size(), 40000u);
    const std::vector<std::string> live = wholeLines(path("live.csv"));

    struct Cut {
        const char* name;
        size_t size;
        int flipAt;  // -1: no damage
    };
    const Cut cuts[] = {
        {"as the kill left it", left.size(), -1},
        {"one byte less", left.size() - 1, -1},
        {"at an arbitrary byte", left.size() * 3 / 5 + 7, -1},
        {"just after the header", kReplayHeaderBlockSize + 1, -1},
        {"with a damaged byte", left.size() * 3 / 5 + 7, static_cast<int>(left.size() / 3)},
    };
    for (const Cut& c : cuts) {
        std::vector<uint8_t> bytes(left.begin(), left.begin() + static_cast<long>(c.size));
        if (c.flipAt >= 0) bytes[static_cast<size_t>(c.flipAt)] ^= 0x04;
        writeBytes(path("cut.rec"), bytes);
        const RunResult r = run(headless("--nodraw --replay " + path("cut.rec") + " --trace " + path("again.csv")));
        if (c.flipAt >= 0) {
            EXPECT_EQ(r.status, 2) << c.name << ": " << r.err;
            EXPECT_NE(r.err.find("checksum mismatch in the block at byte"), std::string::npos) << c.name << ": " << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        ReplayDecoder d;
        std::string error;
        ASSERT_TRUE(d.open(bytes.data(), bytes.size(), error) && d.validate(error)) << c.name << ": " << error;
        const std::string where = d.header().frameCount == 0
                                      ? "ends before its first frame"
                                      : "ends after frame " + std::to_string(d.lastFrame());
        EXPECT_EQ(r.err.rfind("plonko: " + path("cut.rec") + " " + where + ": the recording was not finished", 0), 0u)
            << c.name << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
        // The played frames are the live ones, as far as the live trace got to disk.
        const std::vector<std::string> again = wholeLines(path("again.csv"));
        ASSERT_EQ(again.size(), d.header().frameCount + 1) << c.name;  // and the column names
        for (size_t k = 0; k < again.size() && k < live.size(); ++k) {
            ASSERT_EQ(again[k], live[k]) << c.name << ": line " << k;
        }
    }
}

// Ctrl+C and SIGTERM stop a recording the way the end of its script or closing the window
// does: the file is finished and plays back whole.
TEST_F(ReplayE2E, InterruptedRecordingIsFinished) {
    for (int signal : {SIGINT, SIGTERM}) {
        const std::string rec = path("s" + std::to_string(signal) + ".rec");
        const pid_t pid = startLongRecording(rec, path("live.csv"), path("s.err"), 20000);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, signal), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << strsignal(signal) << ": ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << strsignal(signal) << ": " << readText(path("s.err"));
        const std::vector<uint8_t> bytes = readBytes(rec);
        ReplayDecoder d;
        std::string error;
        ASSERT_TRUE(d.open(bytes.data(), bytes.size(), error) && d.validate(error)) << error;
        EXPECT_TRUE(d.finished()) << strsignal(signal);
        const RunResult r = run(headless("--nodraw --replay " + rec + " --trace " + path("again.csv")));
        EXPECT_EQ(r.status, 0) << strsignal(signal) << ": " << r.err;
        EXPECT_EQ(r.err, "") << strsignal(signal);
        EXPECT_EQ(wholeLines(path("again.csv")), wholeLines(path("live.csv"))) << strsignal(signal);
    }
    // The window at its real pace: a block a second, so two blocks are a couple of seconds in.
    const std::string rec = path("window.rec");
    const pid_t pid = startLongRecording(rec, "", path("w.err"), kReplayHeaderBlockSize + 2000, true);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "window: ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << readText(path("w.err"));
    const std::vector<uint8_t> bytes = readBytes(rec);
    ReplayDecoder d;
    std::string error;
    ASSERT_TRUE(d.open(bytes.data(), bytes.size(), error) && d.validate(error)) << error;
    EXPECT_TRUE(d.finished()) << "window";
    const RunResult r = run(headless("--nodraw --replay " + rec));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

}  // namespace
