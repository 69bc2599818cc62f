// Records and settings seen from the command line: a headless playback reads neither the
// player's settings nor records, --records FILE keeps them for a test, and the trace is the
// same either way.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kReplay = std::string(PLONKO_SOURCE_DIR) + "/tests/data/replays/full_race.rec";
const std::string kData = std::string(PLONKO_BUILD_DIR) + "/data";

class RecordsRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("plonko-records-run-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "config" / "plonko");
        fs::create_directories(dir_ / "share");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The game with this test's folders as the player's config and data homes.
    int run(const std::string& args, std::string* err = nullptr) const {
        const std::string command =
            "XDG_CONFIG_HOME='" + path("config") + "' XDG_DATA_HOME='" + path("share") + "' '" +
            PLONKO_BINARY + "' --headless --nodraw --data '" + kData + "' --replay '" +
            kReplay + "' " + args + " >/dev/null 2>'" + path("err.txt") + "'";
        const int raw = std::system(command.c_str());
        if (err) *err = read("err.txt");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    fs::path dir_;
};

// The race clock and the player's rank on the first frame of the result mode: what the
// records must hold for this course.
struct Finish {
    long time = -1, rank = -1;
};
Finish finishInTrace(const std::string& text) {
    std::stringstream in(text);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names;
    {
        std::stringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ',')) names.push_back(cell);
    }
    auto column = [&](const std::string& name) {
        for (size_t k = 0; k < names.size(); ++k)
            if (names[k] == name) return k;
        ADD_FAILURE() << "no column " << name;
        return size_t{0};
    };
    const size_t mode = column("gameMode"), clock = column("raceClock"),
                 rank = column("c0.rank"), player = column("playerCart");
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ',')) f.push_back(cell);
        if (f.at(mode) == "4") {
            EXPECT_EQ(f.at(player), "0");
            return {std::stol(f.at(clock)), std::stol(f.at(rank))};
        }
    }
    return {};
}

TEST_F(RecordsRun, PlaybackKeepsRecordsOnlyInTheFileNamedAndTracesStayTheSame) {
    if (!fs::exists(kData + "/sky.bmp")) GTEST_SKIP() << "no generated data in " << kData;
    // A settings file the run must not read: it would warn about its line.
    std::ofstream(path("config/plonko/plonko.conf")) << "scale = 99\n";

    std::string err;
    ASSERT_EQ(run("--trace '" + path("plain.csv") + "'", &err), 0) << err;
    EXPECT_EQ(err.find("plonko.conf"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(dir_ / "share")) << "a playback wrote records of its own";
    const Finish finish = finishInTrace(read("plain.csv"));
    ASSERT_GT(finish.time, 0) << "the recording no longer finishes its race";

    const std::string records = path("records");
    ASSERT_EQ(run("--records '" + records + "' --trace '" + path("kept.csv") + "'", &err), 0)
        << err;
    EXPECT_EQ(read("kept.csv"), read("plain.csv")) << "records changed the game";
    const std::string text = read("records");
    EXPECT_TRUE(text.starts_with("plonko records 1\n")) << text;
    EXPECT_NE(text.find("time " + std::to_string(finish.time) + " "), std::string::npos) << text;
    EXPECT_NE(text.find(" rank " + std::to_string(finish.rank) + " "), std::string::npos) << text;
    EXPECT_TRUE(fs::is_empty(dir_ / "share"));

    // The same race again is no record: the file stays as it was.
    const auto written = fs::last_write_time(records);
    ASSERT_EQ(run("--records '" + records + "'", &err), 0) << err;
    EXPECT_EQ(read("records"), text);
    EXPECT_EQ(fs::last_write_time(records), written);

    // A damaged file is set aside and named; the run goes on and keeps the new record.
    std::ofstream(records, std::ios::trunc) << "plonko records 1\ncourse i_eig";
    ASSERT_EQ(run("--records '" + records + "'", &err), 0) << err;
    EXPECT_NE(err.find(records + ".bad"), std::string::npos) << err;
    EXPECT_EQ(read("records.bad"), "plonko records 1\ncourse i_eig");
    EXPECT_EQ(read("records"), text);
}

}  // namespace
