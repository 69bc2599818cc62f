// --audio-out end to end: the program's WAV file of a race, checked against the trace of the
// same run. The trace says in which step something happened; the sound track must have it in
// that step's 30 ms.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "headless/sound_track.h"
#include "sound/sound_bank.h"
#include "../sound/signal.h"

using namespace soundtest;

namespace {

namespace fs = std::filesystem;

constexpr size_t kStep = kSoundTrackFramesPerStep;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Wav {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved
    size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

Wav readWav(const fs::path& path) {
    Wav wav;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
        return wav;
    }
    wav.rate = info.samplerate;
    wav.channels = info.channels;
    wav.samples.resize(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_short(file, wav.samples.data(), info.frames);
    sf_close(file);
    return wav;
}

// The trace as rows of named columns.
struct Trace {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;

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
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
    long integer(size_t row, const std::string& name) const {
        return std::stol(rows.at(row).at(column(name)));
    }
    float real(size_t row, const std::string& name) const {
        return std::strtof(rows.at(row).at(column(name)).c_str(), nullptr);
    }
};

// The samples of step `step` (1 for the first), both channels summed.
std::vector<double> stepOf(const Wav& wav, long step) {
    return channelOf(wav.samples, -1, static_cast<size_t>(step - 1) * kStep, kStep);
}

// Into the course selection, on to the countdown, then a race the computer drives for the
// player. With this seed a dropped item strikes a cart close to the camera.
constexpr const char* kRaceScript = "2\n1 space\n2\n1 space\n700 space\n";
constexpr const char* kRaceArgs = "--headless --nodraw --seed 8 --autopilot";

class SoundTrackRuns : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = fs::temp_directory_path() / ("plonko_sound_track_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "race.txt") << kRaceScript;
        const std::string common = std::string(kRaceArgs) + " --data '" + PLONKO_BUILD_DIR +
                                   "/data' --script '" + (dir / "race.txt").string() + "'";
        // Sound on (twice), muted, and absent; each with its trace and recording.
        for (const char* run : {"on", "again", "muted", "absent"}) {
            std::string args = common + " --trace '" + file(run, ".csv") + "' --record '" +
                               file(run, ".rec") + "'";
            if (std::string(run) != "absent") args += " --audio-out '" + file(run, ".wav") + "'";
            if (std::string(run) == "muted") args += " --mute";
            const std::string command = std::string("'") + PLONKO_BINARY + "' " + args +
                                        " >'" + file(run, ".out") + "' 2>&1";
            const int raw = std::system(command.c_str());
            statuses.push_back(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1);
        }
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    static std::string file(const std::string& run, const char* ext) {
        return (dir / (run + ext)).string();
    }

    static inline fs::path dir;
    static inline std::vector<int> statuses;
};

TEST_F(SoundTrackRuns, SameRunSameSamplesAndTheGameIsTheSameWithSoundOnMutedOrAbsent) {
    for (size_t k = 0; k < statuses.size(); ++k) EXPECT_EQ(statuses[k], 0) << "run " << k;
    const std::string trace = slurp(file("on", ".csv"));
    const std::string recording = slurp(file("on", ".rec"));
    ASSERT_GT(trace.size(), 1000u);
    ASSERT_GT(recording.size(), 100u);
    for (const char* run : {"again", "muted", "absent"}) {
        EXPECT_EQ(slurp(file(run, ".csv")), trace) << run;
        EXPECT_EQ(slurp(file(run, ".rec")), recording) << run;
    }
    EXPECT_EQ(slurp(file("again", ".wav")), slurp(file("on", ".wav")));

    const Trace t(trace);
    for (const char* run : {"on", "muted"}) {
        const Wav wav = readWav(file(run, ".wav"));
        EXPECT_EQ(wav.rate, 44100) << run;
        EXPECT_EQ(wav.channels, 2) << run;
        // 30 ms of sound for every step the run took.
        EXPECT_EQ(wav.frames(), t.rows.size() * kStep) << run;
    }
}

TEST_F(SoundTrackRuns, AMutedRunIsSilentAndAPlayingOneIsNot) {
    EXPECT_EQ(peakOf(readWav(file("muted", ".wav")).samples), 0);
    EXPECT_GT(peakOf(readWav(file("on", ".wav")).samples), 3000);
}

TEST_F(SoundTrackRuns, CountdownBeepsStartInTheStepsTheFiguresChange) {
    const Trace t(slurp(file("on", ".csv")));
    const Wav wav = readWav(file("on", ".wav"));
    std::vector<long> beeps, starts;
    for (size_t r = 1; r < t.rows.size(); ++r) {
        const long mode = t.integer(r, "gameMode");
        const long clock = t.integer(r, "raceClock");
        if (mode == 2 && clock != t.integer(r - 1, "raceClock") && clock >= -3 && clock <= -1) {
            beeps.push_back(t.integer(r, "frame"));
        }
        if (t.integer(r - 1, "gameMode") == 2 && mode == 3) starts.push_back(t.integer(r, "frame"));
    }
    ASSERT_EQ(beeps.size(), 3u);
    ASSERT_EQ(starts.size(), 1u);

    // A beep starts where the power at its pitch jumps from one step to the next; over the
    // whole countdown and start that happens exactly in those steps.
    auto onsets = [&](double hz, long from, long to) {
        std::vector<long> found;
        for (long s = from; s <= to; ++s) {
            const double before = powerAt(stepOf(wav, s - 1), wav.rate, hz);
            const double now = powerAt(stepOf(wav, s), wav.rate, hz);
            // A beep is about 1e8 here; the engines' harmonics near its pitch stay below 1e5.
            if (now > 20.0 * before && now > 1e6) found.push_back(s);
        }
        return found;
    };
    // From the step that confirmed the course (its own sound is pitched off the beeps').
    const long first = beeps.front() - 1, last = starts.front() + 20;
    EXPECT_EQ(onsets(kBeepHz, first, last), beeps);
    EXPECT_EQ(onsets(kStartBeepHz, first, last), starts);
}

TEST_F(SoundTrackRuns, ThePlayersEnginePitchRisesAsTheCartSpeedsUp) {
    const Trace t(slurp(file("on", ".csv")));
    const Wav wav = readWav(file("on", ".wav"));
    // The pitch of a stretch of ten steps that starts where the player's speed first reaches
    // `speed`.
    auto pitchFrom = [&](float speed) {
        for (size_t r = 0; r < t.rows.size(); ++r) {
            if (t.integer(r, "gameMode") == 3 && t.real(r, "c0.speed") >= speed) {
                const long step = t.integer(r, "frame");
                const auto x = channelOf(wav.samples, -1, static_cast<size_t>(step) * kStep, 10 * kStep);
                return strongestHz(x, wav.rate, 40.0, 300.0);
            }
        }
        ADD_FAILURE() << "the player never reached speed " << speed;
        return 0.0;
    };
    const double slow = pitchFrom(0.01f);
    const double middle = pitchFrom(0.1f);
    const double fast = pitchFrom(0.19f);
    EXPECT_GT(middle, slow * 1.5);
    EXPECT_GT(fast, middle * 1.5);
    // Idle to top speed is about two octaves.
    EXPECT_GT(fast / slow, 3.0);
    EXPECT_LT(fast / slow, 5.0);
}

TEST_F(SoundTrackRuns, AnItemHitNearTheCameraSoundsInTheStepOfTheHit) {
    const Trace t(slurp(file("on", ".csv")));
    const Wav wav = readWav(file("on", ".wav"));
    std::vector<long> near;
    for (size_t r = 1; r < t.rows.size(); ++r) {
        for (int k = 0; k < 10; ++k) {
            const std::string item = "i" + std::to_string(k) + ".";
            const bool hit = t.integer(r - 1, item + "armed") == 1 && t.integer(r, item + "armed") == 0 &&
                             t.integer(r, item + "life") > 0 && t.integer(r, item + "life") < 120;
            if (!hit) continue;
            const float dx = t.real(r, item + "x") - t.real(r, "eyeX");
            const float dy = t.real(r, item + "y") - t.real(r, "eyeY");
            const float dz = t.real(r, item + "z") - t.real(r, "eyeZ");
            if (std::sqrt(dx * dx + dy * dy + dz * dz) < 3.0f) near.push_back(t.integer(r, "frame"));
        }
    }
    ASSERT_FALSE(near.empty()) << "the run has no item hit close to the camera";
    for (long step : near) {
        // The crack of the hit is the brightest thing on the track: the roughness of the
        // samples jumps in the step itself.
        const double before = roughness(stepOf(wav, step - 1));
        const double now = roughness(stepOf(wav, step));
        EXPECT_GT(now, 4.0 * before) << "step " << step;
    }
}

TEST_F(SoundTrackRuns, NothingClipsWithAllEightCartsNearTheCamera) {
    const Trace t(slurp(file("on", ".csv")));
    // The start: the whole field within a few units of the camera, engines revving up,
    // pushing and knocking.
    size_t start = 0;
    while (start < t.rows.size() && t.integer(start, "gameMode") != 3) ++start;
    ASSERT_LT(start, t.rows.size());
    for (int c = 0; c < 8; ++c) {
        const std::string cart = "c" + std::to_string(c) + ".";
        const float dx = t.real(start, cart + "x") - t.real(start, "eyeX");
        const float dz = t.real(start, cart + "z") - t.real(start, "eyeZ");
        EXPECT_LT(std::sqrt(dx * dx + dz * dz), 10.0f) << c;
    }
    const Wav wav = readWav(file("on", ".wav"));
    EXPECT_LT(peakOf(wav.samples), 32767);
}

}  // namespace

namespace {

TEST(SoundTrackFile, AFileThatCannotBeWrittenIsAUsageErrorNamingIt) {
    const std::string target = "/nonexistent-plonko-dir/run.wav";
    const std::string err = (fs::temp_directory_path() / ("plonko_wav_err_" + std::to_string(::getpid()))).string();
    const std::string command = std::string("'") + PLONKO_BINARY +
                                "' --headless --steps 3 --audio-out " + target + " 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    const std::string text = slurp(err);
    EXPECT_EQ(text.rfind("plonko: cannot write " + target, 0), 0u) << text;
    fs::remove(err);
}

}  // namespace
