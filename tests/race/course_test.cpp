/*
 * Checks the height lookup on a 60 by 60 grid of samples, the cell lookup on a 256 by 256 map, and
 * the loading of a course's picture, map and heights. The lookup tests fill a CourseData in memory
 * and compare with values worked out separately. The loading tests write files into a folder of
 * their own, point a Game at it, call loadCourse, and then look at the buffers, the recorded
 * device calls or stderr. Where kept, loaded and cleared bytes must be told apart, the buffers are
 * first filled with a marker value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

#include <unistd.h>

#include "race/course.h"
#include "support/not_regular_files.h"
#include "shell/recording_device.h"

namespace {

namespace fs = std::filesystem;

// Samples lie row after row: i counts along x and j along z, so (17, 42) is byte 42 * 60 + 17 =
// 2537.
void setSample(CourseData& course, int i, int j, uint8_t byte) {
    course.heightGrid[j * 60 + i] = byte;
}

// Heights that differ at every sample, so a wrong corner or a swapped axis shows.
std::unique_ptr<CourseData> slopedCourse() {
    auto course = std::make_unique<CourseData>();
    for (int j = 0; j < 60; ++j) {
        // A step in i adds 7 and a step in j adds 3, so (1, 0) holds 7 while (0, 1) holds 3. The
        // remainder brings sums up to 590 back into a byte.
        for (int i = 0; i < 60; ++i) setSample(*course, i, j, static_cast<uint8_t>((i * 7 + j * 3) % 251));
    }
    return course;
}

// A height byte counts hundredths: 100 stands for 1.0.
double H(const CourseData& c, int i, int j) { return c.heightGrid[j * 60 + i] * 0.01; }

TEST(GroundHeight, AtASampleIsThatSamplesHeight) {
    auto course = slopedCourse();
    for (auto [i, j] : {std::pair{0, 0}, {1, 0}, {0, 1}, {17, 42}, {58, 58}, {59, 3}}) {
        if (i == 59) continue;  // x = 58 is outside the query's range
        // Samples are 2 apart and start at -60, so sample (17, 42) lies at x = -26, z = 24.
        const float x = static_cast<float>(2 * i - 60), z = static_cast<float>(2 * j - 60);
        EXPECT_FLOAT_EQ(groundHeight(*course, x, z, 0), static_cast<float>(H(*course, i, j)))
            << i << "," << j;
    }
}

TEST(GroundHeight, PicksTheTriangleEitherSideOfTheDiagonal) {
    auto course = std::make_unique<CourseData>();
    // One cell with four different corners: (0,0)=10 (1,0)=50 (0,1)=90 (1,1)=200.
    setSample(*course, 0, 0, 10);
    setSample(*course, 1, 0, 50);
    setSample(*course, 0, 1, 90);
    setSample(*course, 1, 1, 200);
    // x = -59, z = -59.5: fx = 1, fz = 0.5, the (i,j),(i+1,j),(i+1,j+1) triangle.
    const double lower = 0.10 + (0.50 - 0.10) * 1 / 2 + (2.00 - 0.50) * 0.5 / 2;
    // 0.10 + 0.20 + 0.375 = 0.675, going along x first and then along z at the i+1 side. The other
    // triangle's plane would give 0.85 at this point, so a wrong choice shows.
    EXPECT_FLOAT_EQ(groundHeight(*course, -59.0f, -59.5f, 0), static_cast<float>(lower));
    // x = -59.5, z = -59: fx = 0.5, fz = 1, the (i,j),(i+1,j+1),(i,j+1) triangle.
    const double upper = 0.10 + (2.00 - 0.90) * 0.5 / 2 + (0.90 - 0.10) * 1 / 2;
    // 0.10 + 0.275 + 0.40 = 0.775, going along z first and then along x at the j+1 side. The other
    // triangle's plane would give 0.95 here.
    EXPECT_FLOAT_EQ(groundHeight(*course, -59.5f, -59.0f, 0), static_cast<float>(upper));
    EXPECT_NE(lower, upper);
}

// On the diagonal fx equals fz, so in both formulas the middle corner cancels out and only the two
// ends of the diagonal count. The ground therefore has no step where the triangles meet.
TEST(GroundHeight, BothPlanesAgreeOnTheDiagonal) {
    auto course = slopedCourse();
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 1.75f}) {
        const float x = 10.0f + t, z = -20.0f + t;  // the cell starting at (10, -20)
        // (10 + 60) / 2 = 35 and (-20 + 60) / 2 = 20. Every t is below 2, the cell's width, so all
        // the points stay in this one cell.
        const int i = 35, j = 20;
        const double expected = H(*course, i, j) + (H(*course, i + 1, j + 1) - H(*course, i, j)) * t / 2;
        EXPECT_NEAR(groundHeight(*course, x, z, 0), expected, 1e-6) << t;
    }
}

TEST(GroundHeight, UniformHeightsGiveAFlatPlane) {
    auto course = std::make_unique<CourseData>();
    std::fill(std::begin(course->heightGrid), std::end(course->heightGrid), uint8_t{100});
    // The points include the low corner and one just short of the far limit of 58. With equal
    // corners the slope terms are zero, whichever triangle is picked.
    for (auto [x, z] : {std::pair{-60.0f, -60.0f}, {0.3f, -12.7f}, {57.99f, 57.99f}, {31.0f, -23.0f}}) {
        EXPECT_FLOAT_EQ(groundHeight(*course, x, z, 0), 1.0f) << x << "," << z;
    }
}

TEST(GroundHeight, OutsideTheGridClampsToItsEdge) {
    auto course = slopedCourse();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, z;     // outside
        float ex, ez;   // the edge position it must read like
    } cases[] = {
        {-61.0f, 0.0f, -60.0f, 0.0f},
        {-1e30f, -1e30f, -60.0f, -60.0f},
        {0.0f, -200.0f, 0.0f, -60.0f},
        {nan, 10.0f, -60.0f, 10.0f},
        {10.0f, -inf, 10.0f, -60.0f},
        {inf, nan, -60.0f, -60.0f},
    };
    // Finite values go to the nearer edge, but NaN and infinity read as -60 whatever their sign: x
    // = inf lands on the low edge, while 1e9 further down lands on the high one.
    for (const Case& c : cases) {
        EXPECT_EQ(groundHeight(*course, c.x, c.z, 0), groundHeight(*course, c.ex, c.ez, 0))
            << c.x << "," << c.z;
    }
    // The far edges read the last row and column of samples (under ASan, any read past the
    // 3600 bytes would stop the test here).
    EXPECT_NEAR(groundHeight(*course, 58.0f, 0.0f, 0), H(*course, 59, 30), 1e-5);
    // Both coordinates clamp to 58, and (58 + 60) / 2 = 59 gives sample (59, 59), the very last
    // byte of the grid.
    EXPECT_NEAR(groundHeight(*course, 1e9f, 1e9f, 0), H(*course, 59, 59), 1e-5);
    EXPECT_NEAR(groundHeight(*course, 0.0f, 58.0f, 0), H(*course, 30, 59), 1e-5);
    // A layer other than 0 has no grid of its own.
    EXPECT_EQ(groundHeight(*course, 3.0f, 4.0f, 5), groundHeight(*course, 3.0f, 4.0f, 0));
}

TEST(CourseMapCell, IndexesRowByZAndColumnByXAndClamps) {
    auto course = std::make_unique<CourseData>();
    // k * 31 alone repeats every 256 bytes, which would make all rows alike. Adding k >> 8, the
    // row number, makes a wrong row show as well as a wrong column.
    for (int k = 0; k < kCourseMapSize; ++k) course->courseMap[k] = static_cast<uint8_t>(k * 31 + (k >> 8));
    auto cell = [&](int row, int column) { return course->courseMap[row * 256 + column]; };
    // (x + 60) / 0.46075 truncated: x = 31 -> column 197, z = -23 -> row 80.
    EXPECT_EQ(courseMapCell(*course, 31.0f, -23.0f), cell(80, 197));
    EXPECT_EQ(courseMapCell(*course, -60.0f, -60.0f), cell(0, 0));
    // 0.4 / 0.46075 is about 0.87 and 117.9 / 0.46075 about 255.9. Truncation gives column 0 and
    // row 255, where rounding would give column 1 and row 256, past the map.
    EXPECT_EQ(courseMapCell(*course, -59.6f, 57.9f), cell(255, 0));
    EXPECT_EQ(courseMapCell(*course, -100.0f, 100.0f), cell(255, 0));
    // Converting NaN or 1e20 straight to an int is undefined in C++, so the lookup has to bound
    // them first: NaN goes to the low edge, 1e20 to the high one.
    EXPECT_EQ(courseMapCell(*course, std::nanf(""), 1e20f), cell(255, 0));
}

// A data folder made for one test and removed after it.
class CourseFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              ("plonko_course_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The name of a parameterized test holds a slash, so the folder can be two levels deep;
        // create_directories makes both.
        fs::create_directories(dir);
        game = std::make_unique<Game>();
        game->shell.dataDir = dir.string();
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path dir;
    std::unique_ptr<Game> game;
    RecordingDevice device;
};

TEST_F(CourseFiles, ReadsTheSelectedCoursesThreeFiles) {
    // The index picks the file stem, so the names written below must be those of course 0.
    game->race.selectedCourse = 0;
    write("i_beach_side.cd", std::vector<uint8_t>(65536, 3));
    write("i_beach_side.hd", std::vector<uint8_t>(3600, 100));
    game->shell.textures[1] = 77;  // the placeholder
    // The handle the recording device gives out for the next texture; it must end up in slot 1.
    device.nextTexture = 5;
    loadCourse(*game, device);

    // The old picture goes first, then the new one is created from the course's stem.
    ASSERT_EQ(device.calls.size(), 2u);
    EXPECT_EQ(device.calls[0].kind, RecordedCall::ReleaseTexture);
    EXPECT_EQ(device.calls[0].a, 77u);
    EXPECT_EQ(device.calls[1].kind, RecordedCall::CreateTexture);
    EXPECT_EQ(device.calls[1].path, (dir / "i_beach_side.bmp").string());
    EXPECT_EQ(game->shell.textures[1], 5);
    EXPECT_EQ(game->course.courseMap[0], 3);
    // The last byte of the map, so the file was read to its end and not just at the start.
    EXPECT_EQ(game->course.courseMap[65535], 3);
    EXPECT_FLOAT_EQ(groundHeight(game->course, 12.3f, -4.5f, 0), 1.0f);
}

TEST_F(CourseFiles, ShortFileKeepsTheRestAndLongFileIsCut) {
    game->race.selectedCourse = 3;
    // 9 and 7 occur in neither file, so a byte that still holds one of them was not loaded.
    std::fill(std::begin(game->course.courseMap), std::end(game->course.courseMap), uint8_t{9});
    std::fill(std::begin(game->course.heightGrid), std::end(game->course.heightGrid), uint8_t{7});
    write("f_jump_hill.cd", std::vector<uint8_t>(1000, 2));
    std::vector<uint8_t> longHeights(5000, 50);
    // Index 3599 is the last byte that fits. Finding 51 there shows that the cut comes right after
    // it and drops the other 1400 bytes.
    longHeights[3599] = 51;
    write("f_jump_hill.hd", longHeights);
    loadCourse(*game, device);

    EXPECT_EQ(game->course.courseMap[999], 2);
    EXPECT_EQ(game->course.courseMap[1000], 9) << "bytes past a short file keep their old value";
    EXPECT_EQ(game->course.heightGrid[0], 50);
    EXPECT_EQ(game->course.heightGrid[3599], 51);
}

TEST_F(CourseFiles, MissingFilesAreReportedAndClearTheirBuffer) {
    game->race.selectedCourse = 4;
    // Nonzero fillings, so that zeros after the load can only come from clearing.
    std::fill(std::begin(game->course.courseMap), std::end(game->course.courseMap), uint8_t{1});
    std::fill(std::begin(game->course.heightGrid), std::end(game->course.heightGrid), uint8_t{200});
    game->shell.textures[1] = 3;
    device.nextTexture = kNoTexture;  // the picture cannot be read either

    ::testing::internal::CaptureStderr();
    loadCourse(*game, device);
    const std::string err = ::testing::internal::GetCapturedStderr();

    for (const char* name : {"h_overdrive_way.bmp", "h_overdrive_way.cd", "h_overdrive_way.hd"}) {
        EXPECT_NE(err.find(name), std::string::npos) << name << " not named in:\n" << err;
    }
    // One line for each of the three files and nothing else.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << err;
    EXPECT_EQ(game->shell.textures[1], kNoTexture);
    // ASSERT stops at the first wrong byte, where EXPECT could print tens of thousands of
    // failures.
    for (uint8_t b : game->course.courseMap) ASSERT_EQ(b, 0);
    for (uint8_t b : game->course.heightGrid) ASSERT_EQ(b, 0);
}


// What a damaged course file does: one line on stderr naming it and what is wrong, then the
// fallback the game has always had. A file of the wrong size is still used (a short one over
// the old bytes, a long one cut); one that is not a regular file is refused without waiting
// on it, and its buffer is cleared as for a missing file.
struct DamagedCourseFile {
    // Names the case in failure messages and, with its spaces replaced, in the test's name.
    const char* what;
    const char* suffix;                    // ".cd" or ".hd"
    long size;                             // bytes of 2 written; -1 for a special file
    special::Kind kind;                    // when size is -1
    const char* message;                   // expected in the one line; "" for no line
    // used means the file's bytes are laid over the old ones; cleared means the whole buffer is
    // zero.
    enum { used, cleared } fallback;
};

// GoogleTest finds this through the argument's type and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const DamagedCourseFile& c, std::ostream* os) { *os << c.what; }

class DamagedCourseFiles : public CourseFiles,
                           public ::testing::WithParamInterface<DamagedCourseFile> {};

TEST_P(DamagedCourseFiles, AreReportedOnceAndFallBackAsBefore) {
    const DamagedCourseFile& c = GetParam();
    game->race.selectedCourse = 1;
    std::fill(std::begin(game->course.courseMap), std::end(game->course.courseMap), uint8_t{9});
    std::fill(std::begin(game->course.heightGrid), std::end(game->course.heightGrid), uint8_t{9});
    // No picture file is written, but the device hands out a valid handle, so the picture adds no
    // line to stderr.
    device.nextTexture = 4;
    const bool map = std::string(c.suffix) == ".cd";
    const size_t expected = map ? 65536 : 3600;
    // The other file of the pair is whole, so every line comes from the damaged one.
    write(map ? "i_eight_road.hd" : "i_eight_road.cd", std::vector<uint8_t>(map ? 3600 : 65536, 5));
    const fs::path damaged = dir / (std::string("i_eight_road") + c.suffix);
    if (c.size >= 0) {
        write(damaged.filename().string(), std::vector<uint8_t>(static_cast<size_t>(c.size), 2));
    } else {
        ASSERT_TRUE(special::make(c.kind, damaged)) << damaged;
    }

    ::testing::internal::CaptureStderr();
    // Opening a FIFO for reading normally waits until a writer appears, so the load runs under a
    // helper that tells whether it came back.
    const bool returned = special::returnsWithoutBlocking(damaged, [&] { loadCourse(*game, device); });
    // The capture has to end before the next check, since a failed ASSERT leaves the test at once.
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(returned) << c.what << ": loading waited on the file";

    if (*c.message == '\0') {
        EXPECT_EQ(err, "") << c.what;
    } else {
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ":\n" << err;
        EXPECT_NE(err.find(damaged.string()), std::string::npos) << c.what << ":\n" << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ":\n" << err;
    }
    const uint8_t* buffer = map ? game->course.courseMap : game->course.heightGrid;
    const uint8_t* other = map ? game->course.heightGrid : game->course.courseMap;
    for (size_t k = 0; k < expected; ++k) {
        uint8_t want = 0;
        // With 1000 of 3600 bytes, 0 to 999 hold 2 and the rest the old 9. An empty file leaves
        // every 9, and a long one gives 2 throughout because k never reaches its size. For a
        // cleared case the size of -1 is not consulted.
        if (c.fallback == DamagedCourseFile::used) want = k < size_t(c.size) ? 2 : 9;
        ASSERT_EQ(buffer[k], want) << c.what << " at byte " << k;
    }
    // One file's damage must not keep the other from loading, even when the damaged one is
    // refused.
    EXPECT_EQ(other[0], 5) << c.what << ": the whole file of the pair";
}

// For the map the sizes sit at the limit and one byte to either side, where an off-by-one in the
// size check would show.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedCourseFiles,
    ::testing::Values(
        DamagedCourseFile{"map whole", ".cd", 65536, {}, "", DamagedCourseFile::used},
        DamagedCourseFile{"map empty", ".cd", 0, {}, "is 0 bytes, expected 65536", DamagedCourseFile::used},
        DamagedCourseFile{"map short", ".cd", 65535, {}, "is 65535 bytes, expected 65536", DamagedCourseFile::used},
        DamagedCourseFile{"map long", ".cd", 65537, {}, "is 65537 bytes, expected 65536", DamagedCourseFile::used},
        DamagedCourseFile{"heights whole", ".hd", 3600, {}, "", DamagedCourseFile::used},
        DamagedCourseFile{"heights empty", ".hd", 0, {}, "is 0 bytes, expected 3600", DamagedCourseFile::used},
        DamagedCourseFile{"heights short", ".hd", 1000, {}, "is 1000 bytes, expected 3600", DamagedCourseFile::used},
        DamagedCourseFile{"heights long", ".hd", 100000, {}, "is 100000 bytes, expected 3600", DamagedCourseFile::used},
        DamagedCourseFile{"map FIFO", ".cd", -1, special::Kind::fifo, "not a regular file (a FIFO)", DamagedCourseFile::cleared},
        DamagedCourseFile{"heights FIFO", ".hd", -1, special::Kind::fifo, "not a regular file (a FIFO)", DamagedCourseFile::cleared},
        DamagedCourseFile{"map device", ".cd", -1, special::Kind::device, "not a regular file (a character device)", DamagedCourseFile::cleared},
        DamagedCourseFile{"heights folder", ".hd", -1, special::Kind::directory, "not a regular file (a directory)", DamagedCourseFile::cleared}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "map FIFO"
        // becomes "map_FIFO".
        std::string name = info.param.what;
        for (char& ch : name) ch = ch == ' ' ? '_' : ch;
        return name;
    });

}  // namespace
