// Window size, the fitted picture in full screen and the mouse in picture pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "window/sdl_view.h"

namespace {

struct FitCase {
    int outW, outH;
    PictureRect rect;
    bool whole;
};

TEST(FitPicture, LargestWholeFactorCentredElseAspectKept) {
    const FitCase cases[] = {
        {640, 480, {0, 0, 640, 480}, true},
        {1280, 960, {0, 0, 1280, 960}, true},
        {1920, 1080, {320, 60, 1280, 960}, true},   // 2x, not the blurry 2.25x
        {1279, 959, {319, 239, 640, 480}, true},    // just short of 2x
        {3840, 2160, {640, 120, 2560, 1920}, true},
        {1024, 768, {192, 144, 640, 480}, true},
        {320, 240, {0, 0, 320, 240}, false},        // smaller than the picture: shrink
        {600, 480, {0, 15, 600, 450}, false},       // width decides
        {1000, 300, {300, 0, 400, 300}, false},     // height decides
    };
    for (const FitCase& c : cases) {
        const PictureRect r = fitPicture(c.outW, c.outH);
        EXPECT_EQ(r.x, c.rect.x) << c.outW << "x" << c.outH;
        EXPECT_EQ(r.y, c.rect.y) << c.outW << "x" << c.outH;
        EXPECT_EQ(r.w, c.rect.w) << c.outW << "x" << c.outH;
        EXPECT_EQ(r.h, c.rect.h) << c.outW << "x" << c.outH;
        EXPECT_EQ(isWholeScale(r), c.whole) << c.outW << "x" << c.outH;
        // Always inside the output.
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.w, c.outW);
        EXPECT_LE(r.y + r.h, c.outH);
    }
    for (auto [w, h] : {std::pair{0, 480}, std::pair{640, 0}, std::pair{-1, -1}}) {
        const PictureRect r = fitPicture(w, h);
        EXPECT_EQ(r.w * r.h, 0);
    }
}

// The same rule for pictures drawn at other sizes (--resolution, or full screen at the
// desktop's own 4:3 size).
TEST(FitPicture, PicturesOfOtherSizesFitTheSameWay) {
    struct Case {
        int outW, outH, picW, picH;
        PictureRect rect;
        bool whole;
    };
    const Case cases[] = {
        {1920, 1080, 1440, 1080, {240, 0, 1440, 1080}, true},   // desktop size: bars only
        {1600, 1200, 1600, 1200, {0, 0, 1600, 1200}, true},
        {1920, 1440, 960, 720, {0, 0, 1920, 1440}, true},       // twice
        {3840, 2160, 1280, 960, {640, 120, 2560, 1920}, true},
        {1280, 960, 1600, 1200, {0, 0, 1280, 960}, false},      // a window smaller than it
        {640, 480, 1440, 1080, {0, 0, 640, 480}, false},
        {1000, 1000, 800, 600, {100, 200, 800, 600}, true},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.picW) + "x" + std::to_string(c.picH) +
                                 " in " + std::to_string(c.outW) + "x" + std::to_string(c.outH);
        const PictureRect r = fitPicture(c.outW, c.outH, c.picW, c.picH);
        EXPECT_EQ(r.x, c.rect.x) << what;
        EXPECT_EQ(r.y, c.rect.y) << what;
        EXPECT_EQ(r.w, c.rect.w) << what;
        EXPECT_EQ(r.h, c.rect.h) << what;
        EXPECT_EQ(isWholeScale(r, c.picW, c.picH), c.whole) << what;
    }
    EXPECT_EQ(fitPicture(640, 480, 0, 0).w, 0);
    EXPECT_FALSE(isWholeScale(PictureRect{}, 0, 0));
}

TEST(ClientPoint, WindowPointsBecomePicturePixels) {
    struct Case {
        PictureRect rect;
        int outW, outH, winW, winH, x, y;
        ClientPoint expected;
    };
    const PictureRect scale2{0, 0, 1280, 960};
    const PictureRect bars{320, 60, 1280, 960};  // 1920 x 1080 desktop
    const Case cases[] = {
        {{0, 0, 640, 480}, 640, 480, 640, 480, 639, 479, {639, 479, true}},
        {scale2, 1280, 960, 1280, 960, 0, 0, {0, 0, true}},
        {scale2, 1280, 960, 1280, 960, 641, 959, {320, 479, true}},
        {scale2, 1280, 960, 1280, 960, 1280, 10, {640, 5, false}},  // right of the window
        {scale2, 1280, 960, 1280, 960, -1, 10, {-1, 5, false}},     // dragged out, left
        {bars, 1920, 1080, 1920, 1080, 320, 60, {0, 0, true}},
        {bars, 1920, 1080, 1920, 1080, 319, 60, {-1, 0, false}},    // in the left bar
        {bars, 1920, 1080, 1920, 1080, 1599, 1019, {639, 479, true}},
        {bars, 1920, 1080, 1920, 1080, 1600, 500, {640, 220, false}},
        // High-density output: twice the pixels of the window's coordinates.
        {scale2, 1280, 960, 640, 480, 320, 240, {320, 240, true}},
    };
    for (const Case& c : cases) {
        const ClientPoint p =
            clientPointFor(c.rect, c.outW, c.outH, c.winW, c.winH, c.x, c.y);
        EXPECT_EQ(p.x, c.expected.x) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.expected.y) << c.x << "," << c.y;
        EXPECT_EQ(p.inside, c.expected.inside) << c.x << "," << c.y;
    }
    EXPECT_FALSE(clientPointFor(PictureRect{0, 0, 0, 0}, 0, 0, 0, 0, 0, 0).inside);
}

// The window's plan from a real command line: the -f pair anywhere (also inside another
// option's value) asks for full screen, --scale sizes the window, and neither disturbs the
// other.
TEST(PlanWindow, FullScreenRuleAndScaleFromTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool fullScreen;
        int width, height;
    };
    const Case cases[] = {
        {{}, false, 640, 480},
        {{"-f"}, true, 640, 480},
        {{"--scale", "2"}, false, 1280, 960},
        {{"--scale", "3", "-f"}, true, 1920, 1440},
        {{"-f", "--scale=2"}, true, 1280, 960},
        {{"--data", "x-files", "--scale", "2"}, true, 1280, 960},
        {{"--data", "- f", "--scale", "4"}, false, 2560, 1920},
        {{"--data", "-F"}, false, 640, 480},
        // The window is the drawn picture times --scale.
        {{"--resolution", "1280x960"}, false, 1280, 960},
        {{"--resolution", "800x600", "--scale", "2"}, false, 1600, 1200},
        {{"--resolution=320x240", "-f"}, true, 320, 240},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"plonko"};
        for (const std::string& a : c.args) argv.push_back(a.c_str());
        const OptionsResult parsed = parseOptions(static_cast<int>(argv.size()), argv.data());
        ASSERT_TRUE(parsed.ok) << parsed.error;
        const WindowPlan plan = planWindow(parsed.options);
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        EXPECT_EQ(plan.fullScreen, c.fullScreen) << line;
        EXPECT_EQ(plan.width, c.width) << line;
        EXPECT_EQ(plan.height, c.height) << line;
        // Without a desktop to measure, the picture is the --resolution size or 640 x 480.
        EXPECT_EQ(plan.picture.width * plan.scale, c.width) << line;
        EXPECT_EQ(plan.picture.height * plan.scale, c.height) << line;
    }
}

// Full screen draws at the desktop's largest 4:3 size unless --resolution says otherwise;
// a window keeps its own size either way, for when the player leaves full screen.
TEST(PlanWindow, PictureSizeFromTheDesktopInFullScreen) {
    struct Case {
        std::vector<std::string> args;
        int desktopW, desktopH;
        int pictureW, pictureH, windowW, windowH;
    };
    const Case cases[] = {
        {{"-f"}, 1920, 1080, 1440, 1080, 640, 480},
        {{"-f"}, 1600, 1200, 1600, 1200, 640, 480},
        {{"-f"}, 1366, 768, 1024, 768, 640, 480},
        {{"-f"}, 2560, 1080, 1440, 1080, 640, 480},    // width to spare: bars at the sides
        {{"-f"}, 1280, 1024, 1280, 960, 640, 480},     // height to spare: bars above and below
        {{"-f"}, 1921, 1081, 1440, 1080, 640, 480},    // odd sizes round down to 4:3
        {{"-f"}, 0, 0, 640, 480, 640, 480},            // the desktop is unknown
        {{"-f", "--scale", "2"}, 1920, 1080, 1440, 1080, 1280, 960},
        {{"-f", "--resolution", "800x600"}, 1920, 1080, 800, 600, 800, 600},
        {{}, 1920, 1080, 640, 480, 640, 480},          // a window ignores the desktop
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"plonko"};
        for (const std::string& a : c.args) argv.push_back(a.c_str());
        const OptionsResult parsed = parseOptions(static_cast<int>(argv.size()), argv.data());
        ASSERT_TRUE(parsed.ok) << parsed.error;
        const WindowPlan plan = planWindow(parsed.options, c.desktopW, c.desktopH);
        const std::string what = std::to_string(c.desktopW) + "x" + std::to_string(c.desktopH);
        EXPECT_EQ(plan.picture.width, c.pictureW) << what;
        EXPECT_EQ(plan.picture.height, c.pictureH) << what;
        EXPECT_EQ(plan.width, c.windowW) << what;
        EXPECT_EQ(plan.height, c.windowH) << what;
    }
}

TEST(ViewTest, OnlyMesasSoftwareRasterizersCountAsSoftwareGl) {
    struct Case {
        const char* name;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI Intel(R) HD Graphics 620 (KBL GT2)", false},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"", false},  // no GL string at all: keep the accelerated renderer
    };
    for (const Case& c : cases) EXPECT_EQ(isSoftwareGlName(c.name), c.software) << c.name;
}

}  // namespace
