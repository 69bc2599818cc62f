// The command line's pictures between two steps (--shot-at N.F): a short scripted run into
// the race, recorded, then played back with shots between steps. The shots are pictures only:
// the trace and the recording's per-frame checksums come out the same as without them.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kGame = PLONKO_BINARY;
const std::string kData = std::string(PLONKO_BUILD_DIR) + "/data";

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<uint32_t> readPng(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
}

class InBetweenShots : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kData + "/title.bmp")) GTEST_SKIP() << "no generated data in " << kData;
        dir_ = fs::path(testing::TempDir()) / ("plonko_between_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }
    // Runs the game headless; the exit status, with stderr in `err`.
    int run(const std::string& args, std::string& err) const {
        const fs::path errPath = dir_ / "stderr.txt";
        const std::string command = kGame + " --headless --data " + kData + " " + args + " > " +
                                    (dir_ / "stdout.txt").string() + " 2> " + errPath.string();
        const int raw = std::system(command.c_str());
        err = readText(errPath);
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::vector<uint32_t> shot(const std::string& frame) const {
        return readPng(dir_ / ("shot-" + frame + ".png"));
    }
    fs::path dir_;
};

TEST_F(InBetweenShots, ArePicturesOnlyAndSnapAcrossTheRaceReset) {
    // Frame 6 opens the course selection, frame 10 leaves it (the race resets at the start of
    // frame 11), about a hundred frames of countdown, then the autopilot races with the mouse
    // looking around for a while.
    std::ofstream(dir_ / "keys.txt") << "5\n1 space\n3\n1 space\n115\nmove 200 100\n8 mouse\n12\n";
    const std::string script = "--seed 3 --autopilot --script " + (dir_ / "keys.txt").string();
    std::string err;
    ASSERT_EQ(run("--nodraw " + script + " --record " + (dir_ / "run.rec").string() + " --trace " +
                      (dir_ / "plain.csv").string(),
                  err),
              0)
        << err;

    const std::string shots = "10,10.5,11,125,125.25,126,130,130.0,130.5,131";
    ASSERT_EQ(run("--replay " + (dir_ / "run.rec").string() + " --trace " + (dir_ / "shots.csv").string() +
                      " --screenshot " + (dir_ / "shot-%d.png").string() + " --shot-at " + shots,
                  err),
              0)
        << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(readText(dir_ / "shots.csv"), readText(dir_ / "plain.csv"));

    for (const char* frame : {"10", "10.5", "11", "125", "125.25", "126", "130", "130.5", "131"})
        ASSERT_EQ(shot(frame).size(), 640u * 480u) << "no picture of frame " << frame;
    // Across the race reset nothing is blended: the picture is the reset frame's own.
    EXPECT_EQ(shot("10.5"), shot("11"));
    EXPECT_NE(shot("10.5"), shot("10"));
    // In the race the picture halfway is neither step's.
    EXPECT_NE(shot("130.5"), shot("130"));
    EXPECT_NE(shot("130.5"), shot("131"));
    // Mouse look switched on at frame 126: the camera snaps, so the picture is not frame
    // 125's even a quarter of the way along.
    EXPECT_NE(shot("125.25"), shot("125"));
}

TEST_F(InBetweenShots, ShotsNeedingAFrameTheRunNeverReachesAreNamed) {
    std::string err;
    ASSERT_EQ(run("--steps 20 --screenshot " + (dir_ / "shot-%d.png").string() + " --shot-at 19.5,20.5", err), 0)
        << err;
    EXPECT_EQ(shot("19.5").size(), 640u * 480u);
    EXPECT_NE(err.find("frame 20.5 needs frame 21"), std::string::npos) << err;
    EXPECT_EQ(run("--steps 20 --nodraw --screenshot " + (dir_ / "x-%d.png").string() + " --shot-at 3.5", err), 2);
    EXPECT_EQ(run("--steps 20 --screenshot " + (dir_ / "x.png").string() + " --shot-at 3,3.5", err), 2);
    EXPECT_NE(err.find("no %d"), std::string::npos) << err;
}

}  // namespace
