/*
 * Tests the picture-saving code at three levels: the file-name pattern alone, the hook that
 * installScreenshots puts on a software device, and the numbered save that is handed a pixel
 * buffer directly. The hook tests run no session: they set the game's clock.frameNumber by hand,
 * clear the target and call Present, and the number held at that moment decides whether a picture
 * is written. Results are then read back through libpng, listed from the folder, or searched for
 * in captured stderr. The tests that write files each work in a folder of their own, so a listing
 * shows exactly what was saved.
 */
#include "frontend/screenshots.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "device/software_device.h"
#include "shell/recording_device.h"

namespace fs = std::filesystem;

namespace {

// A fresh empty folder per test, removed afterwards.
class ScratchDir : public testing::Test {
protected:
    void SetUp() override {
        // Suite and test name form the folder name, so two tests never share files. Leftovers of a
        // run that ended before TearDown are deleted first, because some tests compare the whole
        // folder listing.
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(PLONKO_BUILD_DIR) / "screens-scratch" /
               (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

// Reads a PNG back as 0xAARRGGBB pixels; empty when it is not a readable PNG.
std::vector<uint32_t> readPng(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_BGRA;  // bytes B G R A: a little-endian 0xAARRGGBB
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    // A row stride of 0 means tightly packed rows, which is how the vector was sized. On failure
    // width and height keep the caller's values, so only the empty result tells.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

TEST(ScreenshotPattern, AcceptsOneFrameFieldAndEscapedPercent) {
    struct Case {
        const char* pattern;
        bool ok;
        // Null for refused patterns; read only when ok is set.
        const char* pathOfFrame12;
    };
    // A pattern without a frame field passes here, since it is usable for a single frame;
    // installScreenshots is what refuses it for several. A width such as %5d is refused although
    // printf would take it.
    const Case cases[] = {
        {"shot-%d.png", true, "shot-12.png"},
        {"%d", true, "12"},
        {"100%%-%d.png", true, "100%-12.png"},
        {"fixed.png", true, "fixed.png"},
        {"%d-%d.png", false, nullptr},
        {"%s.png", false, nullptr},
        {"%n%d", false, nullptr},
        {"%5d.png", false, nullptr},
        {"%x", false, nullptr},
        {"trailing%", false, nullptr},
        {"", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::string error;
        EXPECT_EQ(checkScreenshotPattern(c.pattern, error), c.ok);
        if (c.ok) {
            EXPECT_TRUE(error.empty());
            EXPECT_EQ(screenshotPath(c.pattern, 12), c.pathOfFrame12);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
    // 1234567890123 does not fit in 32 bits, so this fails if the frame number is narrowed on its
    // way into the name.
    EXPECT_EQ(screenshotPath("f%d", 1234567890123), "f1234567890123");
}

using Screenshots = ScratchDir;

TEST_F(Screenshots, WritesListedFramesAsPresentedAndKeepsThePreviousPresenter) {
    auto game = std::make_unique<Game>();
    SoftwareDevice device;
    int previousCalls = 0;
    bool previousResult = true;
    // Must be set before installScreenshots, which has to find this presenter in place to keep
    // calling it.
    device.setPresenter([&](const uint32_t*, int width, int height) {
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
        ++previousCalls;
        return previousResult;
    });

    Options options;
    options.screenshotPattern = path("f%d.png");
    options.shotFrames = {3, 5};
    ASSERT_TRUE(installScreenshots(options, device, *game));

    // Frame n is cleared to a colour of its own, so each file shows which frame it holds.
    for (int64_t n = 1; n <= 6; ++n) {
        game->clock.frameNumber = n;
        // Frame 5 is both listed and rejected by the earlier presenter, yet f5.png is expected
        // below: saving does not depend on that presenter's answer.
        previousResult = n != 5;
        // n * 40 stays within the blue byte up to frame 6 (240); frame 3 gives 120 and frame 5
        // gives 200.
        device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u | static_cast<uint32_t>(n * 40),
                     1.0f, 0);
        device.BeginScene();
        device.EndScene();
        // The presenter installed before keeps deciding what Present reports.
        const bool presented = device.Present();
        EXPECT_EQ(presented, n != 5);
        if (!presented) device.Reset();
    }
    EXPECT_EQ(previousCalls, 6);

    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir_))
        files.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so the names are sorted before comparing.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"f3.png", "f5.png"}));
    for (int n : {3, 5}) {
        SCOPED_TRACE(n);
        int w = 0, h = 0;
        const auto pixels = readPng(path("f" + std::to_string(n) + ".png"), w, h);
        ASSERT_EQ(pixels.size(), 640u * 480u);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        EXPECT_EQ(pixels[0] & 0xFFFFFFu, static_cast<uint32_t>(n * 40));
        // First and last pixel together show that the picture was written to its end.
        EXPECT_EQ(pixels[640 * 480 - 1] & 0xFFFFFFu, static_cast<uint32_t>(n * 40));
    }
}

TEST_F(Screenshots, RefusesUnusableOptions) {
    auto game = std::make_unique<Game>();
    SoftwareDevice software;
    NullDevice discarding;
    struct Case {
        const char* what;
        std::string pattern;
        std::vector<int64_t> frames;
        Device* device;
        bool ok;
    };
    // The same discarding device is accepted when no pictures are asked for and refused when they
    // are. Frames {4, 4} count as one frame, so a fixed file name is enough for them.
    const Case cases[] = {
        {"neither option", "", {}, &discarding, true},
        {"pattern only", path("a%d.png"), {}, &software, false},
        {"frames only", "", {4}, &software, false},
        {"printf conversion", path("a%s.png"), {4}, &software, false},
        {"several frames, one file", path("same.png"), {4, 8}, &software, false},
        {"one frame, one file", path("one.png"), {4, 4}, &software, true},
        {"no pixels to save", path("a%d.png"), {4}, &discarding, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Options options;
        options.screenshotPattern = c.pattern;
        options.shotFrames = c.frames;
        testing::internal::CaptureStderr();
        EXPECT_EQ(installScreenshots(options, *c.device, *game), c.ok);
        const std::string said = testing::internal::GetCapturedStderr();
        // A refusal says why in one line; acceptance says nothing.
        EXPECT_EQ(said.empty(), c.ok) << said;
    }
}

TEST_F(Screenshots, ReportsShotFramesThatWereNotPresentedAndAFailedWrite) {
    // Declared outside the block so that it outlives the device, whose presenter uses its frame
    // number.
    auto game = std::make_unique<Game>();
    testing::internal::CaptureStderr();
    {
        SoftwareDevice device;
        Options options;
        // The folder does not exist, so writing frame 3 must fail.
        options.screenshotPattern = path("missing-folder/f%d.png");
        options.shotFrames = {2, 3, 9};
        ASSERT_TRUE(installScreenshots(options, device, *game));
        for (int64_t n : {1, 3, 4}) {  // frame 2 skipped, as after a late frame
            game->clock.frameNumber = n;
            device.Clear(D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
            EXPECT_TRUE(device.Present());  // a failed write does not fail the frame
        }
    }  // the run ends before frame 9
    // Read only after the block has destroyed the device: frame 9 can be reported as missing only
    // once the run is over.
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("frame 2 was not drawn"), std::string::npos) << said;
    EXPECT_NE(said.find("f3.png"), std::string::npos) << said;
    EXPECT_NE(said.find("frame 9 was never presented"), std::string::npos) << said;
    // Frame 4 was presented but not listed, so it must not be mentioned.
    EXPECT_EQ(said.find("frame 4"), std::string::npos) << said;
}

TEST_F(Screenshots, NumberedShotTakesTheNextFreeNumberAtThePictureSize) {
    std::vector<uint32_t> pixels(640 * 480, 0xFF336699u);
    // A picture drawn at --resolution 1280x960 is saved at that size, not cut to 640 x 480.
    std::vector<uint32_t> large(1280 * 960, 0xFF336699u);
    // The odd pixel sits in the last corner, where a picture cut to 640 x 480 or read with the
    // wrong row length would lose it.
    large.back() = 0xFF102030u;
    // With 1 and 3 taken, the first save fills the gap at 2 and the second must step over 3 to 4.
    // The text content also proves later that the file was not overwritten.
    std::ofstream(path("plonko-0001.png")) << "taken";
    std::ofstream(path("plonko-0003.png")) << "taken";
    std::string saved, error;
    ASSERT_TRUE(saveNumberedScreenshot(pixels.data(), 640, 480, saved, error, dir_.string()))
        << error;
    EXPECT_EQ(fs::path(saved).filename(), "plonko-0002.png");
    int w = 0, h = 0;
    auto back = readPng(saved, w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    ASSERT_EQ(back.size(), pixels.size());
    EXPECT_EQ(back[12345] & 0xFFFFFFu, 0x336699u);
    ASSERT_TRUE(saveNumberedScreenshot(large.data(), 1280, 960, saved, error, dir_.string()))
        << error;
    EXPECT_EQ(fs::path(saved).filename(), "plonko-0004.png");
    back = readPng(saved, w, h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
    ASSERT_EQ(back.size(), large.size());
    EXPECT_EQ(back.back() & 0xFFFFFFu, 0x102030u);
    // Files that were there are left alone.
    std::ifstream first(path("plonko-0001.png"));
    std::string content;
    first >> content;
    EXPECT_EQ(content, "taken");
    // The picture is written under a hidden name and linked to its number: nothing of that
    // hidden file is left behind, and only the four numbered files are in the folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"plonko-0001.png", "plonko-0002.png",
                                               "plonko-0003.png", "plonko-0004.png"}));

    // Missing folders are not created; the failure comes back as false with a reason in error.
    EXPECT_FALSE(
        saveNumberedScreenshot(pixels.data(), 640, 480, saved, error, path("no/such/dir")));
    EXPECT_FALSE(error.empty());
}

}  // namespace
