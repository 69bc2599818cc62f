// Whole races through the built game, headless, on the fixture track: the same seed and
// script must give byte-identical traces, and the trace must show a real race.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "race/course.h"
#include "shell/shell_state.h"
#include "sim/sim_fixture.h"

using namespace simtest;
namespace fs = std::filesystem;

namespace {

// A data folder holding the game's pictures and, under the first course's name, the fixture
// track. Built once per test program run.
fs::path fixtureDataDir() {
    const fs::path source = fs::path(PLONKO_BUILD_DIR) / "data";
    const fs::path dir = fs::path(PLONKO_BUILD_DIR) / "sim_fixture_data";
    fs::create_directories(dir);
    for (const char* picture : kTextureFiles) {
        fs::copy_file(source / picture, dir / picture, fs::copy_options::overwrite_existing);
    }
    const std::string stem = kCourseFiles[0];
    fs::copy_file(source / (stem + ".bmp"), dir / (stem + ".bmp"),
                  fs::copy_options::overwrite_existing);
    auto game = makeGame();
    buildFixtureTrack(*game);
    std::ofstream(dir / (stem + ".cd"), std::ios::binary)
        .write(reinterpret_cast<const char*>(game->course.courseMap), kCourseMapSize);
    std::ofstream(dir / (stem + ".hd"), std::ios::binary)
        .write(reinterpret_cast<const char*>(game->course.heightGrid), kHeightGridSize);
    return dir;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Title, course selection (the first course), countdown, then `raceFrames` more frames.
std::string runRace(const fs::path& data, uint32_t seed, const std::string& name,
                    int raceFrames) {
    const fs::path dir = data.parent_path();
    const fs::path script = dir / ("sim_script_" + name + ".txt");
    std::ofstream(script) << "2\n1 space\n2\n1 space\n" << raceFrames << "\n";
    const fs::path trace = dir / ("sim_trace_" + name + ".csv");
    fs::remove(trace);
    const std::string command = std::string("\"") + PLONKO_BINARY +
                                "\" --headless --autopilot --nodraw --seed " +
                                std::to_string(seed) + " --data \"" + data.string() +
                                "\" --script \"" + script.string() + "\" --trace \"" +
                                trace.string() + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return readFile(trace);
}

std::vector<std::string> splitCsv(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    return cells;
}

TEST(HeadlessRace, SameSeedAndScriptGiveIdenticalTracesOfARealRace) {
    const fs::path data = fixtureDataDir();
    const std::string first = runRace(data, 1, "a", 1500);
    const std::string second = runRace(data, 1, "b", 1500);
    const std::string other = runRace(data, 2, "c", 1500);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second) << "traces of the same run differ";
    EXPECT_NE(first, other) << "the seed has no effect";

    // The race happened: every cart crossed the start line and got a rank, and the leaders
    // are well into their first lap.
    std::stringstream lines(first);
    std::string header, line, last;
    std::getline(lines, header);
    while (std::getline(lines, line)) last = line;
    const std::vector<std::string> names = splitCsv(header);
    const std::vector<std::string> values = splitCsv(last);
    ASSERT_EQ(names.size(), values.size());
    auto value = [&](const std::string& name) {
        for (size_t k = 0; k < names.size(); ++k) {
            if (names[k] == name) return std::stod(values[k]);
        }
        ADD_FAILURE() << "no column " << name;
        return 0.0;
    };
    EXPECT_EQ(value("gameMode"), modeRace);
    double most = 0;
    for (int k = 0; k < kCartCount; ++k) {
        const std::string c = "c" + std::to_string(k) + ".";
        EXPECT_GE(value(c + "passes"), 1) << k;
        EXPECT_GE(value(c + "rank"), 1) << k;
        most = std::max(most, value(c + "passes"));
    }
    EXPECT_GE(most, 3);
}

}  // namespace
