// End to end: the real session (start-up, message loop, frame loop, modes, simulation) on the
// headless platform, pictures from the software device as a screenshot sees them, checked
// against the data files each mode draws.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/picture.h"
#include "screen/screen_text.h"
#include "device/software_device.h"
#include "headless/headless.h"
#include "headless/script.h"
#include "race/course.h"
#include "shell/game.h"
#include "shell/recording_device.h"
#include "shell/startup.h"

namespace fs = std::filesystem;

namespace {

const std::string kDataDir = std::string(PLONKO_BUILD_DIR) + "/data";

struct Shot {
    std::vector<uint32_t> pixels;  // 640 x 480, 0xAARRGGBB
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * 640 + x]; }
};

int channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFFu); }

int colourDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16}) d = std::max(d, std::abs(channel(a, shift) - channel(b, shift)));
    return d;
}

Picture loadData(const std::string& name) {
    Picture picture;
    std::string error;
    EXPECT_TRUE(readPicture(kDataDir + "/" + name, picture, error)) << name << ": " << error;
    return picture;
}

bool readPng(const std::string& path, Shot& shot) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    if (image.width != 640 || image.height != 480) return false;
    image.format = PNG_FORMAT_BGRA;
    shot.pixels.assign(640 * 480, 0);
    return png_image_finish_read(&image, nullptr, shot.pixels.data(), 0, nullptr) != 0;
}

struct Rect {
    int left, top, right, bottom;  // right and bottom excluded
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// One quad drawn by the screen layer onto a black and onto a white screen, with the frame's
// screen state. A pixel of a shot where that quad was drawn over anything at all must lie,
// channel by channel, between the two: the quad's own colour times its alpha, plus at most
// (1 - alpha) of whatever lay behind. Where the quad is nearly opaque the two are close and
// pin the pixel down; pixels where they are far apart say nothing and are not counted.
class QuadProbe {
public:
    QuadProbe() {
        game_ = std::make_unique<Game>();
        game_->shell.dataDir = kDataDir;
        loadTextures(*game_, device_);
    }
    const ShellState& shell() const { return game_->shell; }

    // Share of the informative pixels inside `area` that fit; `informative` is their count.
    // A quad of alpha a leaves up to 255 - a of the background showing even where its
    // picture is opaque, so the spread that counts as informative grows with it.
    double fits(const Shot& shot, const std::function<void(Device&, const ShellState&)>& draw,
                Rect area, uint8_t alpha, int& informative) {
        const int spread = 255 - alpha + 15;
        const std::vector<uint32_t> lo = render(draw, 0xFF000000u);
        const std::vector<uint32_t> hi = render(draw, 0xFFFFFFFFu);
        informative = 0;
        int fit = 0;
        for (int y = std::max(area.top, 0); y < std::min(area.bottom, 480); ++y)
            for (int x = std::max(area.left, 0); x < std::min(area.right, 640); ++x) {
                const size_t i = static_cast<size_t>(y) * 640 + x;
                bool tight = true, inside = true;
                for (int shift : {0, 8, 16}) {
                    const int l = channel(lo[i], shift), h = channel(hi[i], shift);
                    const int s = channel(shot.at(x, y), shift);
                    tight = tight && h - l <= spread;
                    inside = inside && s >= l - 8 && s <= h + 8;
                }
                if (!tight) continue;
                ++informative;
                if (inside) ++fit;
            }
        return informative == 0 ? 0.0 : static_cast<double>(fit) / informative;
    }

private:
    std::vector<uint32_t> render(const std::function<void(Device&, const ShellState&)>& draw,
                                 uint32_t background) {
        device_.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
        device_.BeginScene();
        device_.SetRenderState(D3DRS_ZENABLE, 1);
        device_.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        device_.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        device_.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device_.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device_.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device_.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device_.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device_.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device_.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device_.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device_.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device_.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device_.SetVertexShader(kScreenVertexFormat);
        device_.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        draw(device_, game_->shell);
        device_.EndScene();
        const uint32_t* pixels = device_.colorBuffer();
        return std::vector<uint32_t>(pixels, pixels + 640 * 480);
    }

    SoftwareDevice device_;
    std::unique_ptr<Game> game_;
};

// The shot shows `text` drawn from (x, y) at `scale` and `alpha`, and does not show it
// mirrored (the texts checked are not their own mirror image).
void expectText(QuadProbe& probe, const Shot& shot, const char* text, float x, float y,
                float scale, uint8_t alpha) {
    SCOPED_TRACE(std::string("text \"") + text + "\"");
    const float width = 13.0f * scale * static_cast<float>(std::strlen(text));
    const Rect area{static_cast<int>(x - 7 * scale), static_cast<int>(y - 12 * scale),
                    static_cast<int>(x + width), static_cast<int>(y + 12 * scale)};
    int informative = 0;
    const double fit = probe.fits(
        shot,
        [&](Device& d, const ShellState& shell) {
            d.SetTexture(0, shell.textures[kGlyphSlot]);
            drawText(d, x, y, text, scale, alpha);
        },
        area, alpha, informative);
    EXPECT_GT(fit, 0.97);
    EXPECT_GT(informative, 20);
    // The control: the same string read right to left, each glyph mirrored, must not fit.
    const double mirrored = probe.fits(
        shot,
        [&](Device& d, const ShellState& shell) {
            d.SetTexture(0, shell.textures[kGlyphSlot]);
            for (size_t k = 0; text[k] != '\0'; ++k) {
                const float pen = x + 13.0f * scale * static_cast<float>(k);
                const char ch = text[std::strlen(text) - 1 - k];
                // The glyph quad with its corners swapped left for right.
                RecordingDevice one;
                drawGlyph(one, pen, y, static_cast<int8_t>(ch), scale, alpha);
                if (one.draws().empty()) continue;
                ScreenVertex v[4];
                for (size_t c = 0; c < 4; ++c) v[c] = one.draws()[0]->vertex<ScreenVertex>(c);
                std::swap(v[0].u, v[3].u);
                std::swap(v[1].u, v[2].u);
                d.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ScreenVertex));
            }
        },
        area, alpha, informative);
    EXPECT_LT(mirrored, 0.9);
}

// The shot shows cell `cell` of the HUD sheet as a square of `size` centred on (x, y).
double cellFit(QuadProbe& probe, const Shot& shot, int cell, float x, float y, float size,
               uint8_t alpha, int& informative) {
    const Rect area{static_cast<int>(x - size / 2), static_cast<int>(y - size / 2),
                    static_cast<int>(x + size / 2), static_cast<int>(y + size / 2)};
    return probe.fits(
        shot,
        [&](Device& d, const ShellState& shell) {
            drawCell(d, shell, x, y, alpha, size, kHudSheetSlot, static_cast<int8_t>(cell));
        },
        area, alpha, informative);
}

void expectCell(QuadProbe& probe, const Shot& shot, int cell, float x, float y, float size,
                uint8_t alpha) {
    SCOPED_TRACE("cell " + std::to_string(cell));
    int informative = 0;
    EXPECT_GT(cellFit(probe, shot, cell, x, y, size, alpha, informative), 0.97);
    EXPECT_GT(informative, 20);
}

// Mean largest-channel distance between the shot and `expected(x, y)` over the pixels of the
// screen outside `holes`.
template <class Expected>
double meanDistanceOutside(const Shot& shot, const std::vector<Rect>& holes, Expected expected) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            bool hole = false;
            for (const Rect& r : holes) hole = hole || r.contains(x, y);
            if (hole) continue;
            sum += colourDistance(shot.at(x, y), expected(x, y));
            ++n;
        }
    return n == 0 ? 1e9 : sum / n;
}

uint32_t scaled(uint32_t c, int alpha) {
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16})
        out |= static_cast<uint32_t>(channel(c, shift) * alpha / 255) << shift;
    return out;
}

// --- what each mode must show ---

void checkTitle(QuadProbe& probe, const Shot& shot) {
    const Picture title = loadData("title.bmp");
    ASSERT_EQ(title.width, 640);
    ASSERT_EQ(title.height, 480);
    // The picture fills the screen unmirrored and opaque, with no world behind or over it.
    // (Filtering softens it a little, hence the small tolerance.)
    const std::vector<Rect> texts = {{470, 5, 625, 35}, {140, 352, 520, 408}};
    const double off = meanDistanceOutside(shot, texts, [&](int x, int y) {
        return title.pixels[static_cast<size_t>(y) * 640 + x];
    });
    EXPECT_LT(off, 6.0);
    expectText(probe, shot, "PUSH SPACE KEY", 160, 380, 2.0f, 255);
    expectText(probe, shot, "VERSION 2.3", 480, 20, 1.0f, 255);
}

void checkCourseSelect(QuadProbe& probe, const Shot& shot, int course) {
    const Picture title = loadData("title.bmp");
    ASSERT_EQ(title.width, 640);
    // Black clear, no world, the title at alpha 60 everywhere outside the preview and texts.
    const std::vector<Rect> holes = {
        {215, 135, 425, 345},                        // preview
        {100, 68, 530, 132},                         // SELECT COURSE
        {125, 380, 600, 420},                        // course name
        {128, 204, 172, 276}, {468, 204, 512, 276},  // arrows
    };
    const double off = meanDistanceOutside(shot, holes, [&](int x, int y) {
        return scaled(title.pixels[static_cast<size_t>(y) * 640 + x], 60);
    });
    EXPECT_LT(off, 4.0);
    expectText(probe, shot, "SELECT COURSE", 120, 100, 2.5f, 255);
    expectText(probe, shot, kCourseNames[course], 140, 400, 1.5f, 255);
    expectText(probe, shot, "<", 150, 240, 3.0f, 255);
    expectText(probe, shot, ">", 490, 240, 3.0f, 255);
    // The preview: something opaque over the dimmed title (the course picture).
    const double preview = meanDistanceOutside(
        shot, {{0, 0, 640, 140}, {0, 340, 640, 480}, {0, 140, 220, 340}, {420, 140, 640, 340}},
        [&](int x, int y) { return scaled(title.pixels[static_cast<size_t>(y) * 640 + x], 60); });
    EXPECT_GT(preview, 20.0);
}

// Countdown and race: the HUD over a world.
void checkRaceHud(QuadProbe& probe, const Shot& shot, const Game& game) {
    const Cart& player = game.sim.carts[game.sim.playerCart];
    expectCell(probe, shot, player.speedometer / 10 % 10, 520, 440, 40, 255);
    expectCell(probe, shot, player.speedometer % 10, 560, 440, 40, 255);
    expectCell(probe, shot, 10, 600, 440, 40, 255);
    char text[100];
    std::snprintf(text, sizeof text, "LAP %d/3", (player.passes - 1) / 3 + 1);
    expectText(probe, shot, text, 150, 30, 1.2f, 200);
    std::snprintf(text, sizeof text, "FPS %d",
                  game.clock.loopsPerSecond - game.clock.lateFramesPerSecond);
    expectText(probe, shot, text, 20, 420, 1.0f, 150);
    if (game.clock.raceClock < 0) expectCell(probe, shot, -game.clock.raceClock, 320, 180, 100, 200);

    // A world is there: the upper screen is neither black nor the title picture.
    const Picture title = loadData("title.bmp");
    int black = 0, titleLike = 0, n = 0;
    for (int y = 40; y < 140; ++y)
        for (int x = 180; x < 500; ++x) {
            ++n;
            if (colourDistance(shot.at(x, y), 0xFF000000u) < 16) ++black;
            if (colourDistance(shot.at(x, y), title.pixels[static_cast<size_t>(y) * 640 + x]) < 8)
                ++titleLike;
        }
    EXPECT_LT(black, n / 10);
    EXPECT_LT(titleLike, n / 10);
}

void checkResult(QuadProbe& probe, const Shot& shot, const Game& game) {
    char text[100];
    std::snprintf(text, sizeof text, "TIME %d'%2d", game.race.finishTime / 60,
                  game.race.finishTime % 60);
    expectText(probe, shot, text, 260, 160, 1.5f, 255);
    std::snprintf(text, sizeof text, "RANK %d", game.race.finishRank);
    expectText(probe, shot, text, 260, 220, 1.5f, 255);
    // No race HUD on the result screen: the speed sign is not there.
    int informative = 0;
    EXPECT_LT(cellFit(probe, shot, 10, 600, 440, 40, 255, informative), 0.9);
}

// Forwards everything to the software device on the frames picked for pictures, and the
// drawing calls of every other frame to a discarding device, so the long race costs no
// pixels. Textures always live in the software device.
class PickedFramesDevice : public Device {
public:
    SoftwareDevice software;
    NullDevice discard;
    bool drawing = true;

    Device& d() { return drawing ? static_cast<Device&>(software) : discard; }
    void Clear(uint32_t f, uint32_t c, float z, uint32_t s) override { d().Clear(f, c, z, s); }
    void BeginScene() override { d().BeginScene(); }
    void EndScene() override { d().EndScene(); }
    bool Present() override { return d().Present(); }
    bool Reset() override { return d().Reset(); }
    void SetRenderState(uint32_t s, uint32_t v) override { d().SetRenderState(s, v); }
    void SetTextureStageState(uint32_t st, uint32_t t, uint32_t v) override {
        d().SetTextureStageState(st, t, v);
    }
    void SetTransform(uint32_t k, const Matrix4& m) override { d().SetTransform(k, m); }
    void SetVertexShader(uint32_t f) override { d().SetVertexShader(f); }
    void SetTexture(uint32_t s, TextureHandle t) override { d().SetTexture(s, t); }
    void DrawPrimitiveUP(uint32_t t, uint32_t n, const void* v, uint32_t s) override {
        d().DrawPrimitiveUP(t, n, v, s);
    }
    TextureHandle CreateTextureFromFile(const std::string& p, std::string& e) override {
        return software.CreateTextureFromFile(p, e);
    }
    void ReleaseTexture(TextureHandle t) override { software.ReleaseTexture(t); }
};

bool haveData() { return fs::exists(kDataDir + "/title.bmp"); }

TEST(ScreensEndToEnd, EachModeShowsWhatItDraws) {
    if (!haveData()) GTEST_SKIP() << "no generated data in " << kDataDir;
    const bool haveCourses = fs::exists(kDataDir + "/" + kCourseFiles[1] + ".cd");

    // Title for a while, Space, Right (course 1) in the selection, Space; then the player's
    // cart drives itself for three laps.
    ScriptResult script = parseScript("5\n1 space\n5\n1 right\n5\n1 space\n", "e2e");
    ASSERT_TRUE(script.ok) << script.error;
    HeadlessPlatform platform(std::move(script.script), true, 30000, 1000000);
    auto game = std::make_unique<Game>();
    game->shell.dataDir = kDataDir;
    game->tweaks.autopilot = true;
    game->tweaks.fixedSeed = true;
    game->tweaks.seed = 7;

    PickedFramesDevice device;
    std::map<int32_t, Shot> shots;  // first picture presented in each mode
    std::map<int32_t, std::unique_ptr<Game>> stateAtShot;  // what that picture showed
    device.software.setPresenter([&](const uint32_t* pixels, int w, int h) {
        const int32_t mode = game->race.gameMode;
        if (!shots.count(mode)) {
            shots[mode].pixels.assign(pixels, pixels + w * h);
            stateAtShot[mode] = std::make_unique<Game>(*game);
        }
        return true;
    });
    runSession(*game, platform, device, [&](const Game& g) {
        const int32_t mode = g.race.gameMode;
        // Draw the next frame only while this mode has no picture yet: a countdown picture
        // showing a figure, a race picture once "GO" is over and the cart moves.
        bool want = !shots.count(mode);
        if (mode == modeRace) want = want && g.clock.raceClock >= 2;
        if (mode == modeCountdown) want = want && g.clock.raceClock <= -2;
        device.drawing = want;
        if (shots.size() == 5 || (!haveCourses && shots.size() == 4))
            game->shell.quitRequested = 1;
    });

    QuadProbe probe;
    ASSERT_TRUE(shots.count(modeTitle));
    {
        SCOPED_TRACE("title");
        checkTitle(probe, shots[modeTitle]);
    }
    ASSERT_TRUE(shots.count(modeCourseSelect));
    {
        SCOPED_TRACE("course select");
        checkCourseSelect(probe, shots[modeCourseSelect],
                          stateAtShot[modeCourseSelect]->race.selectedCourse);
    }
    ASSERT_TRUE(shots.count(modeCountdown));
    {
        SCOPED_TRACE("countdown");
        EXPECT_LT(stateAtShot[modeCountdown]->clock.raceClock, 0);
        checkRaceHud(probe, shots[modeCountdown], *stateAtShot[modeCountdown]);
    }
    ASSERT_TRUE(shots.count(modeRace));
    {
        SCOPED_TRACE("race");
        EXPECT_GT(stateAtShot[modeRace]->sim.carts[0].speedometer, 0);
        checkRaceHud(probe, shots[modeRace], *stateAtShot[modeRace]);
    }
    if (!haveCourses) GTEST_SKIP() << "no course files: the race cannot be finished";
    ASSERT_TRUE(shots.count(modeResult)) << "the race did not finish";
    SCOPED_TRACE("result");
    checkResult(probe, shots[modeResult], *stateAtShot[modeResult]);
}

// The command line path: --screenshot and --shot-at write the presented frames as PNG.
TEST(ScreensEndToEnd, CommandLineWritesScreenshotsOfListedFrames) {
    if (!haveData()) GTEST_SKIP() << "no generated data in " << kDataDir;
    const fs::path dir = fs::path(PLONKO_BUILD_DIR) / "screens-scratch" / "cli";
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        std::ofstream script(dir / "keys.txt");
        script << "20\n1 space\n19\n";
    }
    const std::string command = std::string(PLONKO_BINARY) + " --headless --steps 40 --data " +
                                kDataDir + " --script " + (dir / "keys.txt").string() +
                                " --screenshot " + (dir / "shot-%d.png").string() +
                                " --shot-at 10,30 2>" + (dir / "stderr.txt").string();
    const int status = std::system(command.c_str());
    std::ifstream errors(dir / "stderr.txt");
    const std::string said((std::istreambuf_iterator<char>(errors)), {});
    ASSERT_EQ(status, 0) << said;

    Shot title, select;
    ASSERT_TRUE(readPng((dir / "shot-10.png").string(), title)) << said;
    ASSERT_TRUE(readPng((dir / "shot-30.png").string(), select)) << said;
    QuadProbe probe;
    {
        SCOPED_TRACE("title");
        checkTitle(probe, title);
    }
    {
        SCOPED_TRACE("course select");
        checkCourseSelect(probe, select, 0);
    }
    fs::remove_all(dir);
}

}  // namespace
