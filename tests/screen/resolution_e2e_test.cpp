// The game drawn at other sizes with --resolution, through the real binary: the same run
// traces the same game at every size, 640 x 480 stays the picture it always was, a larger
// picture is the 640 x 480 one drawn finer (not a magnified copy), and sizes that are not
// the game's shape are refused.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kDataDir = std::string(PLONKO_BUILD_DIR) + "/data";

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB
    int at(int x, int y, int shift) const {
        return static_cast<int>((pixels[static_cast<size_t>(y) * width + x] >> shift) & 255u);
    }
};

bool readPng(const fs::path& path, Image& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
    return png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Each factor x factor block of `big` averaged into one pixel.
Image boxDown(const Image& big, int factor) {
    Image small;
    small.width = big.width / factor;
    small.height = big.height / factor;
    small.pixels.assign(static_cast<size_t>(small.width) * small.height, 0);
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x) {
            uint32_t out = 0xFF000000u;
            for (int shift : {0, 8, 16}) {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy)
                    for (int dx = 0; dx < factor; ++dx)
                        sum += big.at(x * factor + dx, y * factor + dy, shift);
                out |= static_cast<uint32_t>((sum + factor * factor / 2) / (factor * factor)) << shift;
            }
            small.pixels[static_cast<size_t>(y) * small.width + x] = out;
        }
    return small;
}

// `small` magnified by a whole factor with bilinear filtering, pixel centres aligned: what a
// 640 x 480 picture looks like stretched over a larger screen.
Image magnify(const Image& small, int factor) {
    Image big;
    big.width = small.width * factor;
    big.height = small.height * factor;
    big.pixels.assign(static_cast<size_t>(big.width) * big.height, 0);
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x) {
            const double sx = (x + 0.5) / factor - 0.5, sy = (y + 0.5) / factor - 0.5;
            const int x0 = std::clamp(static_cast<int>(std::floor(sx)), 0, small.width - 1);
            const int y0 = std::clamp(static_cast<int>(std::floor(sy)), 0, small.height - 1);
            const int x1 = std::min(x0 + 1, small.width - 1), y1 = std::min(y0 + 1, small.height - 1);
            const double fx = std::clamp(sx - x0, 0.0, 1.0), fy = std::clamp(sy - y0, 0.0, 1.0);
            uint32_t out = 0xFF000000u;
            for (int shift : {0, 8, 16}) {
                const double top = small.at(x0, y0, shift) * (1 - fx) + small.at(x1, y0, shift) * fx;
                const double bottom = small.at(x0, y1, shift) * (1 - fx) + small.at(x1, y1, shift) * fx;
                out |= static_cast<uint32_t>(std::lround(top * (1 - fy) + bottom * fy)) << shift;
            }
            big.pixels[static_cast<size_t>(y) * big.width + x] = out;
        }
    return big;
}

struct Box {
    int left, top, right, bottom;  // in 640 x 480 pixels, right and bottom excluded
};

// Mean largest-channel difference over a box (in 640 x 480 pixels) leaving out `holes`, and
// the share of pixels that differ by more than `tolerance` in some channel.
void compare(const Image& a, const Image& b, const Box& box, const std::vector<Box>& holes,
             int tolerance, double& mean, double& outliers) {
    double sum = 0;
    int n = 0, over = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            bool hole = false;
            for (const Box& h : holes)
                hole = hole || (x >= h.left && x < h.right && y >= h.top && y < h.bottom);
            if (hole) continue;
            int d = 0;
            for (int shift : {0, 8, 16}) d = std::max(d, std::abs(a.at(x, y, shift) - b.at(x, y, shift)));
            sum += d;
            over += d > tolerance;
            ++n;
        }
    mean = sum / n;
    outliers = static_cast<double>(over) / n;
}

// Mean squared difference between horizontally and vertically neighbouring pixels (green
// channel) inside a box given in 640 x 480 pixels, on an image `factor` times that size: the
// steeper the edges of what is drawn there, the larger.
double edgeEnergy(const Image& image, const Box& box, int factor) {
    double sum = 0;
    int n = 0;
    for (int y = box.top * factor; y < box.bottom * factor - 1; ++y)
        for (int x = box.left * factor; x < box.right * factor - 1; ++x) {
            const int c = image.at(x, y, 8);
            const int dx = image.at(x + 1, y, 8) - c, dy = image.at(x, y + 1, 8) - c;
            sum += dx * dx + dy * dy;
            ++n;
        }
    return sum / n;
}

class Resolution : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kDataDir + "/title.bmp")) GTEST_SKIP() << "no generated data in " << kDataDir;
        dir_ = fs::path(PLONKO_BUILD_DIR) / "resolution-scratch" /
               testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }
    // Runs the binary with `arguments`; returns its status, stderr in `said`.
    int run(const std::string& arguments, std::string& said) {
        const fs::path err = dir_ / "stderr.txt";
        const std::string command =
            std::string(PLONKO_BINARY) + " " + arguments + " 2>" + err.string() + " >/dev/null";
        const int status = std::system(command.c_str());
        said = readFile(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
};

// Title (frame 5), course selection (frame 15) and the countdown over the world (frame 45),
// seeded, with a trace of every frame.
constexpr int kTitleFrame = 5, kSelectFrame = 15, kCountdownFrame = 45;
constexpr const char* kScript = "8\n2 space\n8\n2 space\n30\n";

TEST_F(Resolution, SameGameAtEverySizeAndTheLargerPictureIsTheSameScreenDrawnFiner) {
    std::ofstream(dir_ / "keys.txt") << kScript;
    struct Run {
        const char* name;
        const char* option;
    };
    const Run runs[] = {{"plain", ""},
                        {"640", "--resolution 640x480"},
                        {"1280", "--resolution 1280x960"},
                        {"800", "--resolution=800X600"}};
    for (const Run& r : runs) {
        std::string said;
        const std::string args = "--headless --seed 7 --data " + kDataDir + " --script " +
                                 (dir_ / "keys.txt").string() + " " + r.option + " --trace " +
                                 (dir_ / (std::string(r.name) + ".csv")).string() + " --record " +
                                 (dir_ / (std::string(r.name) + ".rec")).string() +
                                 " --screenshot " + (dir_ / (std::string(r.name) + "-%d.png")).string() +
                                 " --shot-at " + std::to_string(kTitleFrame) + "," +
                                 std::to_string(kSelectFrame) + "," + std::to_string(kCountdownFrame);
        ASSERT_EQ(run(args, said), 0) << r.name << ": " << said;
    }

    // Drawing never reaches the game: the traces and the recordings agree byte for byte.
    const std::string trace = readFile(dir_ / "plain.csv");
    const std::string recording = readFile(dir_ / "plain.rec");
    ASSERT_GT(trace.size(), 100u);
    ASSERT_GT(recording.size(), 100u);
    for (const char* name : {"640", "1280", "800"}) {
        EXPECT_EQ(readFile(dir_ / (std::string(name) + ".csv")), trace) << name;
        EXPECT_EQ(readFile(dir_ / (std::string(name) + ".rec")), recording) << name;
    }

    struct Screen {
        const char* what;
        int frame;
        std::vector<Box> texts;  // where text is drawn, in 640 x 480 pixels
    };
    const Screen screens[] = {
        {"title", kTitleFrame, {{150, 362, 520, 400}, {470, 8, 625, 32}}},
        {"course selection", kSelectFrame, {{105, 75, 450, 125}, {125, 385, 400, 415}}},
        {"countdown", kCountdownFrame, {{135, 16, 260, 44}, {10, 405, 100, 435}}},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.what);
        const std::string suffix = "-" + std::to_string(s.frame) + ".png";
        Image plain, same, large, other;
        ASSERT_TRUE(readPng(dir_ / ("plain" + suffix), plain));
        ASSERT_TRUE(readPng(dir_ / ("640" + suffix), same));
        ASSERT_TRUE(readPng(dir_ / ("1280" + suffix), large));
        ASSERT_TRUE(readPng(dir_ / ("800" + suffix), other));
        ASSERT_EQ(plain.width, 640);
        ASSERT_EQ(plain.height, 480);
        EXPECT_EQ(other.width, 800);
        EXPECT_EQ(other.height, 600);
        // Asking for the game's own size changes nothing at all.
        EXPECT_EQ(same.pixels, plain.pixels);
        ASSERT_EQ(large.width, 1280);
        ASSERT_EQ(large.height, 960);

        // Every 2 x 2 block of the large picture averages to the small picture's pixel but
        // at edges, where the finer drawing may place a boundary differently. Text is drawn
        // from a finer atlas with sharper outlines: there the two agree less closely.
        const Image down = boxDown(large, 2);
        double mean = 0, outliers = 0;
        compare(down, plain, Box{0, 0, 640, 480}, s.texts, 40, mean, outliers);
        EXPECT_LT(mean, 2.5);
        EXPECT_LT(outliers, 0.02);
        for (const Box& t : s.texts) {
            compare(down, plain, t, {}, 40, mean, outliers);
            EXPECT_LT(mean, 20.0) << "text at " << t.left << "," << t.top;
        }

        // Text drawn at the larger size, from the finer atlas, has far steeper edges than the
        // small picture magnified (about 3.5 to 4.5 times the edge energy; the 256-texel atlas
        // alone, magnified by the device, gave 1.1 to 1.9).
        const Image magnified = magnify(plain, 2);
        for (const Box& t : s.texts) {
            const double fine = edgeEnergy(large, t, 2), blurred = edgeEnergy(magnified, t, 2);
            EXPECT_GT(fine, 2.5 * blurred) << "text at " << t.left << "," << t.top;
        }
    }
}

// A bad size is refused before anything starts: one line naming the option and the value,
// the usage hint, status 2.
TEST_F(Resolution, BadSizesAreRefusedWithOneLineAndStatusTwo) {
    const char* bad[] = {"1280x720",  "1920x1080", "640",      "x480",      "640x",
                         "640x480x2", "-640x-480", "0x0",      "316x237",   "7684x5763",
                         "1280*960",  "1280 x960", "12.8x9.6", "",          "640x480p",
                         "99999999999x3"};
    for (const char* value : bad) {
        SCOPED_TRACE(std::string("--resolution '") + value + "'");
        std::string said;
        const int status = run("--headless --steps 1 --data " + kDataDir + " '--resolution=" + value + "'", said);
        EXPECT_EQ(status, 2) << said;
        ASSERT_FALSE(said.empty());
        const std::string first = said.substr(0, said.find('\n'));
        EXPECT_NE(first.find("--resolution"), std::string::npos) << said;
        EXPECT_NE(first.find(std::string("'") + value + "'"), std::string::npos) << said;
        // The error line and the usage hint, nothing else.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    }
}

}  // namespace
