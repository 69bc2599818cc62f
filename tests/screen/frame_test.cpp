/*
 * Draws single frames of a hand-built game onto a recording device and checks the calls and
 * pictures that result. A test fills in a Game through gameInMode and changes the few fields it is
 * about, then draw runs drawFrame and turns the recorded calls into screen quads, and the glyph
 * quads into strings with position, scale and alpha. Checks work on one of those three levels: raw
 * calls for device state and order, quads for pictures and figures, strings for text.
 * Parameterised suites cover the game modes, race clock, lap count and message timer.
 */
#include "screen/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "race/course.h"
#include "screen_quads.h"
#include "shell/recording_device.h"

namespace {

// The offset of 100 keeps a handle from being equal to its slot number or to zero, so a draw that
// binds the slot index itself, or nothing, cannot pass for the right texture.
constexpr TextureHandle texture(int slot) { return 100 + slot; }
const TextureHandle kGlyphs = texture(7);
const TextureHandle kSheet = texture(4);

// A game in a given mode with every texture slot filled (slot s holds texture 100 + s) and
// the player's cart on the grid at the map's centre.
std::unique_ptr<Game> gameInMode(int32_t mode) {
    // Fields not set below keep the values a fresh Game has, so a test states only what it depends
    // on. Only cart 0 is made active, which means other carts show up only in tests that switch
    // them on.
    auto game = std::make_unique<Game>();
    for (int s = 0; s < kTextureSlots; ++s) game->shell.textures[s] = texture(s);
    game->race.gameMode = mode;
    game->sim.playerCart = 0;
    game->sim.carts[0].active = 1;
    game->sim.carts[0].driver = 1;
    return game;
}

// The three views of one drawn frame: the calls as recorded, the quads taken from them, and the
// strings taken from the quads. Changing the device afterwards does not update the other two.
struct Frame {
    RecordingDevice device;
    std::vector<ScreenQuad> quads;
    std::vector<DrawnText> texts;
};

// The order matters: quads can be read only after drawFrame has filled the device, and texts only
// from finished quads. Strings are recognised by the glyph texture in slot 7, so a game whose slot
// 7 holds another handle would yield no text.
std::unique_ptr<Frame> draw(Game& game) {
    auto frame = std::make_unique<Frame>();
    drawFrame(game, frame->device);
    frame->quads = screenQuads(frame->device);
    frame->texts = drawnTexts(frame->quads, kGlyphs);
    return frame;
}

// Gives the first exact match in draw order, or null when the string was not drawn. The pointer
// refers into frame.texts, so it must not outlive the Frame.
const DrawnText* findText(const Frame& frame, const std::string& text) {
    for (const DrawnText& t : frame.texts)
        if (t.text == text) return &t;
    return nullptr;
}

std::vector<std::string> allTexts(const Frame& frame) {
    std::vector<std::string> out;
    for (const DrawnText& t : frame.texts) out.push_back(t.text);
    return out;
}

void expectText(const Frame& frame, const std::string& text, float x, float y, float scale,
                uint32_t alpha) {
    SCOPED_TRACE("text \"" + text + "\"");
    // The ASSERT below leaves only this helper when the text is absent, which keeps t from being
    // dereferenced as null; the calling test carries on. The failure lists every string that was
    // drawn, so a changed wording is easy to spot.
    const DrawnText* t = findText(frame, text);
    ASSERT_NE(t, nullptr) << testing::PrintToString(allTexts(frame));
    EXPECT_NEAR(t->x, x, 1e-4);
    EXPECT_NEAR(t->y, y, 1e-4);
    EXPECT_NEAR(t->scale, scale, 1e-5);
    EXPECT_EQ(t->alpha, alpha);
}

// Sheet quads (slot 4) of a given side length, in draw order.
std::vector<ScreenQuad> sheetCells(const Frame& frame, float size) {
    // Size is what tells the figures on the shared sheet apart: in these tests 100 is the
    // countdown, 60 the rank, 40 the speed, 30 the item icons, and 12 or 10 the map markers.
    // Giving two of them the same size would mix them up here.
    std::vector<ScreenQuad> out;
    for (const ScreenQuad& q : quadsWithTexture(frame.quads, kSheet))
        if (std::fabs(q.width() - size) < 1e-4f) out.push_back(q);
    return out;
}

// World and screen draws are told apart by the c value of the recorded call: 24 for the world, 28
// for screen quads.
size_t worldDraws(const RecordingDevice& device) {
    size_t n = 0;
    for (const RecordedCall* c : device.draws())
        if (c->c == 24) ++n;
    return n;
}

TEST(DrawFrame, SetsTheWholeDeviceStateInOrderEveryFrame) {
    // The title draws no world, so the screen state follows directly on the common setup and the
    // whole sequence can be compared by fixed position.
    auto game = gameInMode(modeTitle);
    auto frame = draw(*game);
    const auto& calls = frame->device.calls;
    ASSERT_GE(calls.size(), 20u);

    // The frame opens by clearing colour to opaque black and depth to 1.0, the farthest value,
    // before the scene begins.
    EXPECT_EQ(calls[0].kind, RecordedCall::Clear);
    EXPECT_EQ(calls[0].a, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    EXPECT_EQ(calls[0].b, 0xFF000000u);
    EXPECT_EQ(calls[0].f, 1.0f);
    EXPECT_EQ(calls[0].c, 0u);
    EXPECT_EQ(calls[1].kind, RecordedCall::BeginScene);

    struct Expected {
        RecordedCall::Kind kind;
        uint32_t a, b, c;
    };
    // Compared row by row, so the order counts as well as the values. Arguments a call does not
    // use are expected as 0. In Direct3D 8 a fixed vertex format is selected through
    // SetVertexShader, which is why both formats appear under that call.
    const Expected states[] = {
        {RecordedCall::SetRenderState, D3DRS_ZENABLE, 1, 0},
        {RecordedCall::SetRenderState, D3DRS_CULLMODE, D3DCULL_CCW, 0},
        {RecordedCall::SetTextureStageState, 0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR},
        {RecordedCall::SetTextureStageState, 0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
        {RecordedCall::SetTextureStageState, 0, D3DTSS_MINFILTER, D3DTEXF_LINEAR},
        {RecordedCall::SetTextureStageState, 0, D3DTSS_COLOROP, D3DTOP_MODULATE},
        {RecordedCall::SetTextureStageState, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {RecordedCall::SetTextureStageState, 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
        {RecordedCall::SetRenderState, D3DRS_LIGHTING, 0, 0},
        {RecordedCall::SetTextureStageState, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
        {RecordedCall::SetTextureStageState, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
        {RecordedCall::SetTextureStageState, 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
        {RecordedCall::SetTransform, D3DTS_PROJECTION, 0, 0},
        {RecordedCall::SetRenderState, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, 0},
        {RecordedCall::SetRenderState, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA, 0},
        {RecordedCall::SetRenderState, D3DRS_ALPHABLENDENABLE, 1, 0},
        {RecordedCall::SetVertexShader, kWorldVertexFormat, 0, 0},
        // Title: no world, straight to the screen state.
        {RecordedCall::SetVertexShader, kScreenVertexFormat, 0, 0},
        {RecordedCall::SetRenderState, D3DRS_CULLMODE, D3DCULL_NONE, 0},
    };
    for (size_t k = 0; k < std::size(states); ++k) {
        // Names the table row in a failure; the offset of 2 below skips Clear and BeginScene.
        SCOPED_TRACE(k);
        const RecordedCall& c = calls[2 + k];
        EXPECT_EQ(c.kind, states[k].kind);
        EXPECT_EQ(c.a, states[k].a);
        EXPECT_EQ(c.b, states[k].b);
        EXPECT_EQ(c.c, states[k].c);
    }

    // Left-handed perspective: fov pi/3, aspect 1.33 (not 4/3), near 0.1, far 300.
    const Matrix4& p = calls[2 + 12].matrix;
    // The vertical scale is 1 / tan(30 degrees), about 1.73205, and the horizontal one is that
    // over 1.33, about 1.30229. An aspect of 4/3 would give about 1.29904, far outside the
    // tolerance of 1e-5, so the two cannot be confused.
    const double s = 1.0 / std::tan(1.0471973 / 2.0);
    EXPECT_NEAR(p.m[0][0], s / 1.33, 1e-5);
    EXPECT_NEAR(p.m[1][1], s, 1e-5);
    // These depth terms map view depth 0.1 to 0 and 300 to 1, once divided by w. The 1 in m[2][3]
    // copies view depth into w, and the 0 in m[3][3] adds nothing to it.
    EXPECT_NEAR(p.m[2][2], 300.0 / 299.9, 1e-6);
    EXPECT_EQ(p.m[2][3], 1.0f);
    EXPECT_NEAR(p.m[3][2], -0.1 * 300.0 / 299.9, 1e-6);
    EXPECT_EQ(p.m[3][3], 0.0f);
    EXPECT_EQ(p.m[0][1], 0.0f);
    EXPECT_EQ(p.m[3][0], 0.0f);

    ASSERT_GE(calls.size(), 2u);
    // Present has to be the last call and EndScene the one just before it. A Reset belongs only to
    // a frame whose Present failed, so none is expected here.
    EXPECT_EQ(calls[calls.size() - 2].kind, RecordedCall::EndScene);
    EXPECT_EQ(calls.back().kind, RecordedCall::Present);
    EXPECT_EQ(frame->device.count(RecordedCall::BeginScene), 1u);
    EXPECT_EQ(frame->device.count(RecordedCall::Reset), 0u);
}

// What each mode puts on screen, and that it draws no other mode's screen.
struct ModeCase {
    int32_t mode;
    bool world;
    std::vector<std::string> texts;  // exactly the strings drawn
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << "gameMode " << c.mode; }

class ModeScreen : public testing::TestWithParam<ModeCase> {};

TEST_P(ModeScreen, DrawsItsOwnScreenAndNoOther) {
    const ModeCase c = GetParam();
    auto game = gameInMode(c.mode);
    // One set of values serves all the modes, and each shows only its own share: 33 loops less 3
    // late frames read as FPS 30, 4 passes as lap 2, and a finish time of 95 as 1'35. The clock of
    // 5 is past the start, so neither a countdown figure nor GO appears even in countdown mode.
    game->race.selectedCourse = 2;
    game->clock.raceClock = 5;
    game->clock.loopsPerSecond = 33;
    game->clock.lateFramesPerSecond = 3;
    game->sim.carts[0].passes = 4;
    game->race.finishTime = 95;
    game->race.finishRank = 2;
    auto frame = draw(*game);

    std::vector<std::string> drawn = allTexts(*frame);
    // Comparing whole vectors also fixes the draw order and catches a string drawn twice or one
    // that belongs to another mode.
    EXPECT_EQ(drawn, c.texts);

    const bool hud = c.mode == modeCountdown || c.mode == modeRace;
    EXPECT_EQ(!sheetCells(*frame, 40.0f).empty(), hud) << "speed figure";
    // Slot 1 serves two screens: it is the map during the countdown and race, and the preview in
    // the course selection.
    EXPECT_EQ(!quadsWithTexture(frame->quads, texture(1)).empty(),
              hud || c.mode == modeCourseSelect)
        << "course picture";
    EXPECT_EQ(!quadsWithTexture(frame->quads, texture(6)).empty(),
              c.mode == modeTitle || c.mode == modeCourseSelect)
        << "title picture";
    EXPECT_EQ(worldDraws(frame->device) > 0, c.world);

    // The world, when drawn, starts from the sky picture and ends before any screen quad.
    const auto& calls = frame->device.calls;
    // Either search yields end() when nothing matches, so the order checks below run only for
    // modes that draw the world.
    auto firstWorld = std::find_if(calls.begin(), calls.end(), [](const RecordedCall& r) {
        return r.kind == RecordedCall::DrawPrimitiveUP && r.c == 24;
    });
    auto firstScreen = std::find_if(calls.begin(), calls.end(), [](const RecordedCall& r) {
        return r.kind == RecordedCall::DrawPrimitiveUP && r.c == 28;
    });
    if (c.world) {
        // The first texture bound in the whole frame must be slot 0, and it must be bound before
        // the first world draw.
        auto skyBind = std::find_if(calls.begin(), calls.end(), [](const RecordedCall& r) {
            return r.kind == RecordedCall::SetTexture;
        });
        ASSERT_NE(skyBind, calls.end());
        EXPECT_EQ(skyBind->b, static_cast<uint32_t>(texture(0)));
        EXPECT_LT(skyBind, firstWorld);
        auto lastWorld = std::find_if(calls.rbegin(), calls.rend(), [](const RecordedCall& r) {
            return r.kind == RecordedCall::DrawPrimitiveUP && r.c == 24;
        });
        // base() of a reverse iterator points one past the element found, so being equal to
        // firstScreen is allowed: the last world draw may come directly before the first screen
        // quad.
        EXPECT_LE(lastWorld.base(), firstScreen);
    }
}

const ModeCase kModeCases[] = {
    {modeTitle, false, {"VERSION 2.3", "PUSH SPACE KEY"}},
    {modeCourseSelect, false, {"SELECT COURSE", "FUTURE high speed link", "<", ">"}},
    {modeCountdown, true, {"LAP 2/3", "0' 5", "FPS 30"}},
    {modeRace, true, {"LAP 2/3", "0' 5", "FPS 30"}},
    {modeResult, true, {"TIME 1'35", "RANK 2"}},
};

std::string modeName(const testing::TestParamInfo<ModeCase>& info) {
    // The mode number is the index, so this relies on the modes running from 0 to 4 in the order
    // of these names. A mode added to the cases needs a name here too, made of letters and digits
    // only, since GoogleTest builds the test name from it.
    const char* names[] = {"Title", "CourseSelect", "Countdown", "Race", "Result"};
    return names[info.param.mode];
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeScreen, testing::ValuesIn(kModeCases), modeName);

TEST(DrawFrame, ScreensPlaceTheirTextsAndPictures) {
    auto title = gameInMode(modeTitle);
    auto frame = draw(*title);
    ASSERT_FALSE(frame->quads.empty());
    // Index 0 is deliberate: the picture fills the screen, so it has to be drawn first or it would
    // cover the texts.
    const ScreenQuad& picture = frame->quads[0];
    EXPECT_EQ(picture.texture, texture(6));
    EXPECT_FLOAT_EQ(picture.left(), 0.0f);
    EXPECT_FLOAT_EQ(picture.right(), 640.0f);
    EXPECT_FLOAT_EQ(picture.bottom(), 480.0f);
    EXPECT_EQ(picture.alpha(), 255u);
    expectText(*frame, "VERSION 2.3", 480, 20, 1.0f, 255);
    expectText(*frame, "PUSH SPACE KEY", 160, 380, 2.0f, 255);

    auto select = gameInMode(modeCourseSelect);
    select->race.selectedCourse = 4;
    frame = draw(*select);
    ASSERT_GE(frame->quads.size(), 2u);
    // The selection reuses the title picture as a dim backdrop, alpha 60 against 255 on the title
    // itself, with the opaque preview drawn over it.
    EXPECT_EQ(frame->quads[0].texture, texture(6));
    EXPECT_EQ(frame->quads[0].alpha(), 60u);
    EXPECT_FLOAT_EQ(frame->quads[0].right(), 640.0f);
    const ScreenQuad& preview = frame->quads[1];
    EXPECT_EQ(preview.texture, texture(1));
    EXPECT_EQ(preview.alpha(), 255u);
    EXPECT_FLOAT_EQ(preview.left(), 220.0f);
    EXPECT_FLOAT_EQ(preview.top(), 140.0f);
    EXPECT_FLOAT_EQ(preview.right(), 420.0f);
    EXPECT_FLOAT_EQ(preview.bottom(), 340.0f);
    EXPECT_FLOAT_EQ(preview.v[0].u, 0.0f);  // not mirrored
    expectText(*frame, "SELECT COURSE", 120, 100, 2.5f, 255);
    expectText(*frame, kCourseNames[4], 140, 400, 1.5f, 255);
    expectText(*frame, "<", 150, 240, 3.0f, 255);
    expectText(*frame, ">", 490, 240, 3.0f, 255);

    auto result = gameInMode(modeResult);
    // 65 seconds is 1 minute and 5 seconds, and the seconds are padded with a space, not a zero:
    // "1' 5".
    result->race.finishTime = 65;
    result->race.finishRank = 8;
    frame = draw(*result);
    expectText(*frame, "TIME 1' 5", 260, 160, 1.5f, 255);
    expectText(*frame, "RANK 8", 260, 220, 1.5f, 255);
    // Side 12 is enough to look for, since the only active cart is the player's and its marker is
    // 12 wide on the race map.
    EXPECT_TRUE(sheetCells(*frame, 12.0f).empty()) << "no map markers on the result screen";
}

// Countdown figure and race time by race clock.
struct ClockCase {
    int32_t mode;
    int32_t raceClock;
    int countdownCell;     // -1: no cell of side 100
    bool go;
    const char* time;      // nullptr: no race time
};

void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << "mode " << c.mode << ", raceClock " << c.raceClock;
}

class HudClock : public testing::TestWithParam<ClockCase> {};

TEST_P(HudClock, ShowsCountdownFigureGoAndTime) {
    const ClockCase c = GetParam();
    auto game = gameInMode(c.mode);
    game->clock.raceClock = c.raceClock;
    auto frame = draw(*game);

    // Side 100 is used by the countdown figure alone, so an empty result means that no figure was
    // drawn.
    const auto figure = sheetCells(*frame, 100.0f);
    if (c.countdownCell < 0) {
        EXPECT_TRUE(figure.empty());
    } else {
        ASSERT_EQ(figure.size(), 1u);
        EXPECT_EQ(figure[0].cell(), c.countdownCell);
        EXPECT_FLOAT_EQ(figure[0].centreX(), 320.0f);
        EXPECT_FLOAT_EQ(figure[0].centreY(), 180.0f);
        EXPECT_EQ(figure[0].alpha(), 200u);
    }
    if (c.go)
        expectText(*frame, "GO", 290, 180, 5.0f, 200);
    else
        EXPECT_EQ(findText(*frame, "GO"), nullptr);

    // Counted by position and not by wording, so that a time with any other value is noticed too,
    // most of all before the start, when nothing may stand there.
    size_t timeTexts = 0;
    for (const DrawnText& t : frame->texts)
        if (t.y == 30.0f && t.x == 350.0f) ++timeTexts;
    if (c.time) {
        expectText(*frame, c.time, 350, 30, 1.2f, 200);
        EXPECT_EQ(timeTexts, 1u);
    } else {
        EXPECT_EQ(timeTexts, 0u);
    }
}

// Below zero the sheet cell is the clock with its sign turned, so -4 shows cell 4. GO stands only
// while the clock is exactly 0, which is also the first value with a race time. 125 splits into 2
// minutes and 5 seconds, and 3599 into 59 and 59, where no padding is left.
INSTANTIATE_TEST_SUITE_P(
    Clocks, HudClock,
    testing::Values(ClockCase{modeCountdown, -4, 4, false, nullptr},
                    ClockCase{modeCountdown, -3, 3, false, nullptr},
                    ClockCase{modeCountdown, -2, 2, false, nullptr},
                    ClockCase{modeCountdown, -1, 1, false, nullptr},
                    ClockCase{modeRace, 0, -1, true, "0' 0"},
                    ClockCase{modeRace, 1, -1, false, "0' 1"},
                    ClockCase{modeRace, 65, -1, false, "1' 5"},
                    ClockCase{modeRace, 125, -1, false, "2' 5"},
                    ClockCase{modeRace, 3599, -1, false, "59'59"}));

struct LapCase {
    int passes;
    const char* text;
};

void PrintTo(const LapCase& c, std::ostream* os) { *os << "passes " << c.passes; }

class HudLap : public testing::TestWithParam<LapCase> {};

TEST_P(HudLap, CountsLapsFromSectorPasses) {
    auto game = gameInMode(modeRace);
    game->sim.carts[0].passes = static_cast<int8_t>(GetParam().passes);
    auto frame = draw(*game);
    expectText(*frame, GetParam().text, 150, 30, 1.2f, 200);
}

// The expected lap is (passes - 1) / 3 + 1 in whole numbers: 3 gives 1, 4 gives 2, 7 gives 3. With
// 0 passes, -1 / 3 rounds to 0 and the lap is still 1. The rows sit on both sides of each step,
// and 10 passes show that the number is not capped at 3.
INSTANTIATE_TEST_SUITE_P(Passes, HudLap,
                         testing::Values(LapCase{0, "LAP 1/3"}, LapCase{1, "LAP 1/3"},
                                         LapCase{3, "LAP 1/3"}, LapCase{4, "LAP 2/3"},
                                         LapCase{6, "LAP 2/3"}, LapCase{7, "LAP 3/3"},
                                         LapCase{9, "LAP 3/3"}, LapCase{10, "LAP 4/3"}));

TEST(RaceHud, RankSpeedAndFrameRateFigures) {
    struct Case {
        int rank, speed;
        std::vector<int> rankCells, speedCells;
    };
    // Rank 0 draws no figure, and a rank of two digits draws two cells. Speed shows its last two
    // digits, filled up with a zero: 7 becomes 0 and 7, 123 becomes 2 and 3, 255 becomes 5 and 5.
    const Case cases[] = {
        {0, 7, {}, {0, 7}},
        {3, 123, {3}, {2, 3}},
        {8, 0, {8}, {0, 0}},
        {12, 255, {1, 2}, {5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        auto game = gameInMode(modeRace);
        game->sim.carts[0].rank = static_cast<int8_t>(c.rank);
        game->sim.carts[0].speedometer = static_cast<uint8_t>(c.speed);
        game->clock.loopsPerSecond = 33;
        game->clock.lateFramesPerSecond = 3;
        auto frame = draw(*game);

        const auto rank = sheetCells(*frame, 60.0f);
        ASSERT_EQ(rank.size(), c.rankCells.size());
        for (size_t k = 0; k < rank.size(); ++k) {
            EXPECT_EQ(rank[k].cell(), c.rankCells[k]);
            // The last digit stays at x = 50 and earlier ones go 60 to the left each, so for rank
            // 12 the 2 is centred at 50 and the 1 at -10.
            EXPECT_FLOAT_EQ(rank[k].centreX(), 50.0f - 60.0f * static_cast<float>(rank.size() - 1 - k));
            EXPECT_FLOAT_EQ(rank[k].centreY(), 40.0f);
            EXPECT_EQ(rank[k].alpha(), 200u);
        }

        // Two speed digits then the sign, all 40 wide on the line y = 440.
        const auto speed = sheetCells(*frame, 40.0f);
        ASSERT_EQ(speed.size(), 3u);
        const float xs[3] = {520.0f, 560.0f, 600.0f};
        const int cells[3] = {c.speedCells[0], c.speedCells[1], 10};
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(speed[k].cell(), cells[k]);
            EXPECT_FLOAT_EQ(speed[k].centreX(), xs[k]);
            EXPECT_FLOAT_EQ(speed[k].centreY(), 440.0f);
            EXPECT_EQ(speed[k].alpha(), 255u);
        }
        expectText(*frame, "FPS 30", 20, 420, 1.0f, 150);
    }
}

TEST(RaceHud, MapIsMirroredAndMarkersSitOnIt) {
    auto game = gameInMode(modeRace);
    Cart* carts = game->sim.carts;
    // Cart x and z differ in sign here, and cart 3 has unequal values, so swapped axes or a wrong
    // sign would move a marker away from its expected place.
    carts[0].x = 44.0f;  // the player
    carts[0].z = -44.0f;
    carts[1].active = 1;  // at the centre
    carts[3].active = 1;
    carts[3].x = -10.5f;
    carts[3].z = 20.0f;
    carts[5].active = 0;  // a free slot shows nothing
    carts[5].x = 7.0f;
    game->sim.carts[0].itemsHeld = 3;
    auto frame = draw(*game);

    const auto maps = quadsWithTexture(frame->quads, texture(1));
    ASSERT_EQ(maps.size(), 1u);
    // Corner 0 has u = 0 at the right edge and corner 2 has u = 1 at the left, which is what
    // mirrors the picture. The quad spans 515 to 635 by 5 to 125, so its centre is (575, 65).
    EXPECT_FLOAT_EQ(maps[0].v[0].x, 635.0f);
    EXPECT_FLOAT_EQ(maps[0].v[0].u, 0.0f);
    EXPECT_FLOAT_EQ(maps[0].v[2].x, 515.0f);
    EXPECT_FLOAT_EQ(maps[0].v[2].u, 1.0f);
    EXPECT_FLOAT_EQ(maps[0].v[0].y, 5.0f);
    EXPECT_FLOAT_EQ(maps[0].v[2].y, 125.0f);
    EXPECT_EQ(maps[0].alpha(), 80u);

    std::vector<ScreenQuad> markers;
    for (const ScreenQuad& q : quadsWithTexture(frame->quads, kSheet))
        if (q.cell() == 11) markers.push_back(q);
    ASSERT_EQ(markers.size(), 3u);
    struct Marker {
        float x, y, size;
        uint32_t alpha;
    };
    // A marker sits at (575 - x, 65 + z), with x turned round to agree with the mirrored map. The
    // player at (44, -44) lands on (531, 21), and cart 3 at (-10.5, 20) on (585.5, 85). The
    // player's marker is larger and less transparent than the others.
    const Marker expected[3] = {
        {531.0f, 21.0f, 12.0f, 200},   // player, in cart order first
        {575.0f, 65.0f, 10.0f, 80},
        {585.5f, 85.0f, 10.0f, 80},
    };
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(markers[k].centreX(), expected[k].x);
        EXPECT_FLOAT_EQ(markers[k].centreY(), expected[k].y);
        EXPECT_FLOAT_EQ(markers[k].width(), expected[k].size);
        EXPECT_EQ(markers[k].alpha(), expected[k].alpha);
    }

    std::vector<ScreenQuad> icons;
    for (const ScreenQuad& q : quadsWithTexture(frame->quads, kSheet))
        if (q.cell() == 12) icons.push_back(q);
    // One icon per held item: the 3 set above give centres 20, 50 and 80, side by side without
    // gaps as each is 30 wide.
    ASSERT_EQ(icons.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(icons[k].centreX(), 20.0f + 30.0f * static_cast<float>(k));
        EXPECT_FLOAT_EQ(icons[k].centreY(), 450.0f);
        EXPECT_FLOAT_EQ(icons[k].width(), 30.0f);
        EXPECT_EQ(icons[k].alpha(), 200u);
    }
}

struct MessageCase {
    int32_t timer;
    bool drawn;
    float scale;
    uint32_t alpha;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << "messageTimer " << c.timer; }

class MessageLine : public testing::TestWithParam<MessageCase> {};

TEST_P(MessageLine, StandsThenGrowsAndFades) {
    const MessageCase c = GetParam();
    // Over the title screen as much as over the race: every mode shows it.
    for (int32_t mode : {modeTitle, modeRace, modeResult}) {
        SCOPED_TRACE(mode);
        auto game = gameInMode(mode);
        std::strcpy(game->clock.messageText, "GOAL !");
        game->clock.messageTimer = c.timer;
        auto frame = draw(*game);
        const DrawnText* t = findText(*frame, "GOAL !");
        if (!c.drawn) {
            EXPECT_EQ(t, nullptr);
            // Goes on with the next mode instead of returning, so a case without a message is
            // checked in all three.
            continue;
        }
        expectText(*frame, "GOAL !", 50, 100, c.scale, c.alpha);
        // Last on screen: over whatever the mode drew.
        ASSERT_FALSE(frame->texts.empty());
        EXPECT_EQ(frame->texts.back().text, "GOAL !");
    }
}

INSTANTIATE_TEST_SUITE_P(Timers, MessageLine,
                         testing::Values(MessageCase{60, true, 2.0f, 255},
                                         MessageCase{20, true, 2.0f, 255},
                                         MessageCase{19, true, 2.05f, 247},
                                         MessageCase{10, true, 2.5f, 130},
                                         MessageCase{1, true, 2.95f, 13},
                                         MessageCase{0, false, 0, 0},
                                         MessageCase{-1, false, 0, 0}));

TEST(DrawFrame, UnterminatedMessageStaysInsideItsBuffer) {
    auto game = gameInMode(modeTitle);
    // Every byte is filled, so no terminator is left inside the array. Drawing must stop by
    // length: exactly kMessageTextSize letters are expected, neither fewer nor more.
    std::memset(game->clock.messageText, 'X', sizeof game->clock.messageText);
    game->clock.messageTimer = 30;
    auto frame = draw(*game);
    expectText(*frame, std::string(kMessageTextSize, 'X'), 50, 100, 2.0f, 255);
}

TEST(DrawFrame, FailedPresentResetsOncePerFrame) {
    auto game = gameInMode(modeRace);
    RecordingDevice device;
    device.failPresent = true;
    // All three frames go to the same device and their calls pile up in one list, which lets the
    // loop below look across the border between frames.
    for (int n = 0; n < 3; ++n) drawFrame(*game, device);
    EXPECT_EQ(device.count(RecordedCall::Present), 3u);
    EXPECT_EQ(device.count(RecordedCall::Reset), 3u);
    // Each reset follows its frame's present, and nothing else is drawn after it.
    for (size_t k = 0; k < device.calls.size(); ++k)
        if (device.calls[k].kind == RecordedCall::Reset) {
            ASSERT_GT(k, 0u);
            EXPECT_EQ(device.calls[k - 1].kind, RecordedCall::Present);
            // The last reset has no call after it, so only the earlier ones can be checked for
            // being followed by the next frame's Clear.
            if (k + 1 < device.calls.size()) {
                EXPECT_EQ(device.calls[k + 1].kind, RecordedCall::Clear);
            }
        }

    // Emptied so that the count covers only the next frame: once Present succeeds again, no reset
    // may linger from the failures before.
    device.calls.clear();
    device.failPresent = false;
    drawFrame(*game, device);
    EXPECT_EQ(device.count(RecordedCall::Reset), 0u);
}

}  // namespace
