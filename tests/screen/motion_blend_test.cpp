// Pictures between two steps: a real race run through the frame loop, its steps' states kept
// where their pictures were drawn, and in-between pictures composed from them, checked
// against the steps' own pictures (bit for bit) and on the recorded vertices.
#include "screen/motion_blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "device/software_device.h"
#include "render/matrix.h"
#include "render/vertex.h"
#include "screen/frame.h"
#include "shell/fake_platform.h"
#include "shell/frame_loop.h"
#include "shell/gated_device.h"
#include "shell/recording_device.h"
#include "shell/startup.h"

namespace {

const std::string kDataDir = std::string(PLONKO_BUILD_DIR) + "/data";
constexpr int kCartTextureSlot = 2;

using Pixels = std::vector<uint32_t>;

// A seeded race on the real data with the computer driving every cart. The steps draw
// through a gate that stays closed (nothing rasterised) until the pictures matter.
class RaceRun {
public:
    RaceRun() : game(std::make_unique<Game>()), gate(device) {
        game->shell.dataDir = kDataDir;
        game->tweaks.autopilot = true;
        game->tweaks.fixedSeed = true;
        game->tweaks.seed = 7;
        loadTextures(*game, device);
        device.setPresenter([this](const uint32_t* pixels, int width, int height) {
            picture.assign(pixels, pixels + width * height);
            return true;
        });
        gate.onPresent = [this] { recordStep(history, *game); };
    }

    void step(bool draw, std::set<int> keys = {}) {
        gate.open = draw;
        platform.down = std::move(keys);
        runFrame(*game, platform, gate);
        recordStep(history, *game);
    }

    // Title, Space, course selection, Space, the countdown, then `raceSteps` steps of racing.
    void startRace(int raceSteps) {
        // A key comes up through "released", so two steps apart from one press to the next.
        step(false);
        step(false, {kVkSpace});
        step(false);
        step(false);
        step(false, {kVkSpace});
        for (int i = 0; i < 200 && game->race.gameMode != modeRace; ++i) step(false);
        ASSERT_EQ(game->race.gameMode, modeRace);
        for (int i = 0; i < raceSteps; ++i) step(false);
    }

    // The picture the device presents for fraction t between the history's two steps.
    Pixels blended(float t) {
        drawBlendedFrame(*game, history.previous, history.latest, t, scratch, device);
        return picture;
    }

    std::unique_ptr<Game> game;
    FakePlatform platform;
    SoftwareDevice device;
    GatedDevice gate;
    StepHistory history;
    BlendScratch scratch;
    Pixels picture;
};

// World positions of the vertices of the player's cart body: the draws after the first world
// transform that follows binding the cart texture (cart 0, the player, comes first).
std::vector<Vector3> playerBody(const RecordingDevice& device, TextureHandle cartTexture,
                                Matrix4* worldOut = nullptr) {
    std::vector<Vector3> out;
    bool bound = false, placed = false;
    Matrix4 world{};
    for (const RecordedCall& c : device.calls) {
        if (c.kind == RecordedCall::SetTexture && c.b == static_cast<uint32_t>(cartTexture)) bound = true;
        if (!bound) continue;
        if (c.kind == RecordedCall::SetTransform && c.a == D3DTS_WORLD) {
            if (placed) break;
            placed = true;
            world = c.matrix;
        } else if (placed && c.kind == RecordedCall::DrawPrimitiveUP) {
            for (size_t k = 0; k < c.b + 2u; ++k) {
                const Vertex v = c.vertex<Vertex>(k);
                const Matrix4& m = world;
                out.push_back({v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
                               v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
                               v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]});
            }
        }
    }
    if (worldOut) *worldOut = world;
    return out;
}

std::unique_ptr<RecordingDevice> record(const Game& live, const DrawState& from, const DrawState& to,
                                        float t) {
    auto device = std::make_unique<RecordingDevice>();
    auto scratch = std::make_unique<BlendScratch>();
    drawBlendedFrame(live, from, to, t, *scratch, *device);
    return device;
}

// The calls of the screen layer: from setting the screen vertex format to the present.
std::vector<const RecordedCall*> screenLayer(const RecordingDevice& device) {
    std::vector<const RecordedCall*> out;
    bool screen = false;
    for (const RecordedCall& c : device.calls) {
        if (c.kind == RecordedCall::SetVertexShader) screen = c.a == kScreenVertexFormat;
        if (c.kind == RecordedCall::Present) break;
        if (screen) out.push_back(&c);
    }
    return out;
}

bool sameCall(const RecordedCall& a, const RecordedCall& b) {
    return a.kind == b.kind && a.a == b.a && a.b == b.b && a.c == b.c && a.vertices == b.vertices &&
           std::memcmp(&a.matrix, &b.matrix, sizeof a.matrix) == 0;
}

bool sameCalls(const RecordingDevice& a, const RecordingDevice& b) {
    if (a.calls.size() != b.calls.size()) return false;
    for (size_t i = 0; i < a.calls.size(); ++i)
        if (!sameCall(a.calls[i], b.calls[i])) return false;
    return true;
}

class MotionBlendRace : public testing::Test {
protected:
    static void SetUpTestSuite() {
        run_ = new RaceRun;
        // Late enough that every cart is rolling; the last two steps draw their own pictures.
        run_->startRace(40);
        run_->step(true);
        first_ = new Pixels(run_->picture);
        run_->step(true);
        second_ = new Pixels(run_->picture);
    }
    static void TearDownTestSuite() {
        delete run_;
        delete first_;
        delete second_;
    }
    static RaceRun* run_;
    static Pixels* first_;
    static Pixels* second_;
};
RaceRun* MotionBlendRace::run_ = nullptr;
Pixels* MotionBlendRace::first_ = nullptr;
Pixels* MotionBlendRace::second_ = nullptr;

TEST_F(MotionBlendRace, EndsOfTheBlendAreTheStepsOwnPicturesBitForBit) {
    const StepHistory& h = run_->history;
    ASSERT_TRUE(stepsBlend(h.previous, h.latest));
    ASSERT_EQ(h.latest.frameNumber, run_->game->clock.frameNumber);
    ASSERT_NE(*first_, *second_) << "the race stood still; nothing to blend";
    EXPECT_TRUE(run_->blended(0.0f) == *first_) << "t = 0 is not the earlier step's picture";
    const Pixels half = run_->blended(0.5f);
    EXPECT_NE(half, *first_);
    EXPECT_NE(half, *second_);
    EXPECT_TRUE(run_->blended(1.0f) == *second_) << "t = 1 is not the later step's picture";
}

TEST_F(MotionBlendRace, InBetweenPicturesLeaveTheNextStepsPictureAlone) {
    // The same next step drawn after a blended picture and after none: nothing the blended
    // picture set on the device may show in the step's own picture.
    RaceRun plain;
    plain.startRace(40);
    plain.step(true);
    plain.step(true);
    ASSERT_TRUE(plain.picture == *second_);
    plain.step(true);
    run_->blended(0.5f);
    run_->step(true);
    EXPECT_TRUE(run_->picture == plain.picture);
}

TEST_F(MotionBlendRace, HalfwayThePlayersCartIsDrawnHalfwayAndTheHudShowsTheEarlierStep) {
    const Game& live = *run_->game;
    const DrawState& from = run_->history.previous;
    const DrawState& to = run_->history.latest;
    const TextureHandle cart = live.shell.textures[kCartTextureSlot];
    const Cart& a = from.sim.carts[from.sim.playerCart];
    const Cart& b = to.sim.carts[to.sim.playerCart];
    ASSERT_GT(std::hypot(b.x - a.x, b.z - a.z), 0.01f) << "the player's cart did not move";

    Matrix4 world{};
    ASSERT_FALSE(playerBody(*record(live, from, to, 0.5f), cart, &world).empty());
    // The body's origin is the cart's position 0.04 up.
    EXPECT_NEAR(world.m[3][0], (a.x + b.x) / 2, 1e-5);
    EXPECT_NEAR(world.m[3][1], (a.y + b.y) / 2 + 0.04f, 1e-5);
    EXPECT_NEAR(world.m[3][2], (a.z + b.z) / 2, 1e-5);
    const Vector3 sound = blendedCartPosition(from, to, from.sim.playerCart, 0.5f);
    EXPECT_FLOAT_EQ(sound.x, world.m[3][0]);
    EXPECT_FLOAT_EQ(sound.z, world.m[3][2]);

    // Moved without turning, every vertex of the body lies halfway between its two places.
    DrawState moved = from;
    moved.frameNumber = from.frameNumber + 1;
    moved.sim.carts[from.sim.playerCart].x += 0.3f;
    moved.sim.carts[from.sim.playerCart].z -= 0.2f;
    const auto v0 = playerBody(*record(live, from, moved, 0.0f), cart);
    const auto vHalf = playerBody(*record(live, from, moved, 0.5f), cart);
    const auto v1 = playerBody(*record(live, from, moved, 1.0f), cart);
    ASSERT_FALSE(v0.empty());
    ASSERT_EQ(v0.size(), vHalf.size());
    ASSERT_EQ(v0.size(), v1.size());
    for (size_t k = 0; k < v0.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(vHalf[k].x, (v0[k].x + v1[k].x) / 2, 1e-5);
        EXPECT_NEAR(vHalf[k].y, (v0[k].y + v1[k].y) / 2, 1e-5);
        EXPECT_NEAR(vHalf[k].z, (v0[k].z + v1[k].z) / 2, 1e-5);
        EXPECT_NEAR(v1[k].x - v0[k].x, 0.3f, 1e-5);
    }

    // The HUD, texts and map of a blended picture are the earlier step's, call for call, even
    // where the later step's figures differ.
    DrawState later = to;
    later.sim.carts[to.sim.playerCart].speedometer = static_cast<uint8_t>(a.speedometer + 7);
    later.sim.carts[to.sim.playerCart].itemsHeld = static_cast<int8_t>(a.itemsHeld + 1);
    later.clock.raceClock = from.clock.raceClock + 1;
    const auto fromAlone = record(live, later, from, 1.0f);
    const auto laterAlone = record(live, from, later, 1.0f);
    const auto blended = record(live, from, later, 0.5f);
    const auto expected = screenLayer(*fromAlone);
    const auto other = screenLayer(*laterAlone);
    const auto got = screenLayer(*blended);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(sameCall(*got[i], *expected[i])) << i;
    EXPECT_NE(other.size(), expected.size());
}

TEST_F(MotionBlendRace, WhatNoMotionExplainsIsNotBlended) {
    const Game& live = *run_->game;
    const DrawState& base = run_->history.previous;
    const DrawState& next = run_->history.latest;

    // Whole pictures that snap: the picture at 0.5 is the later step's own, call for call.
    struct Snap {
        const char* what;
        void (*change)(DrawState& from, DrawState& to);
    };
    const Snap snaps[] = {
        {"a race reset between the steps", [](DrawState& f, DrawState&) { f.resetPending = 1; }},
        {"a mode change", [](DrawState& f, DrawState&) { f.race.gameMode = modeCountdown; }},
        {"another course", [](DrawState& f, DrawState& t) { t.race.selectedCourse = (f.race.selectedCourse + 1) % 5; }},
        {"a step missing in between", [](DrawState& f, DrawState& t) { t.frameNumber = f.frameNumber + 2; }},
        {"no earlier step", [](DrawState& f, DrawState&) { f.valid = false; }},
        {"no world on screen", [](DrawState& f, DrawState& t) { f.race.gameMode = t.race.gameMode = modeTitle; }},
    };
    for (const Snap& s : snaps) {
        SCOPED_TRACE(s.what);
        DrawState from = base, to = next;
        s.change(from, to);
        EXPECT_FALSE(stepsBlend(from, to));
        EXPECT_TRUE(sameCalls(*record(live, from, to, 0.5f), *record(live, from, to, 1.0f)));
    }
    {
        SCOPED_TRACE("consecutive race steps");
        EXPECT_FALSE(sameCalls(*record(live, base, next, 0.5f), *record(live, base, next, 1.0f)));
    }

    // One thing that jumped snaps on its own; the rest still blends.
    DrawState from = base, to = next;
    Cart& leaper = to.sim.carts[3];
    leaper.x += 5.0f;
    to.sim.items[0] = Item{1.0f, 0.0f, 1.0f, 3.0f, 0.0f, 0, 0, 10, 4};
    from.sim.items[0] = Item{1.0f, 0.0f, 1.1f, 0.1f, 0.0f, 0, 0, 11, 4};  // thrown off: turned half round
    to.sim.items[1] = Item{2.0f, 0.0f, 2.3f, 0.5f, 0.0f, 0, 0, 10, 4};
    from.sim.items[1] = Item{2.0f, 0.0f, 2.0f, 0.5f, 0.0f, 0, 0, 11, 4};  // slid 0.3
    to.sim.items[2] = Item{3.0f, 0.0f, 3.0f, 0.5f, 0.0f, 0, 0, 10, 4};
    from.sim.items[2] = Item{};  // just dropped
    DrawState half;
    blendDrawState(from, to, 0.5f, half);
    EXPECT_EQ(half.sim.carts[3].x, leaper.x);
    EXPECT_NE(half.sim.carts[1].z, to.sim.carts[1].z);
    EXPECT_EQ(half.sim.items[0].heading, 3.0f);
    EXPECT_FLOAT_EQ(half.sim.items[1].z, 2.15f);
    EXPECT_EQ(half.sim.items[2].z, 3.0f);
    EXPECT_NE(half.camera.cameraEye.x, to.camera.cameraEye.x);

    // Mouse look switched on: the camera jumps, the carts keep blending.
    to.mouseLook = true;
    blendDrawState(from, to, 0.5f, half);
    EXPECT_EQ(half.camera.cameraEye.x, to.camera.cameraEye.x);
    EXPECT_EQ(half.camera.cameraTarget.z, to.camera.cameraTarget.z);
    EXPECT_NE(half.sim.carts[1].z, to.sim.carts[1].z);
}

TEST(MotionBlend, AnglesTurnTheShortWayAndFractionsOutsideZeroToOneClamp) {
    DrawState from, to;
    from.valid = to.valid = true;
    from.frameNumber = 10;
    to.frameNumber = 11;
    from.race.gameMode = to.race.gameMode = modeRace;
    from.sim.carts[0].active = to.sim.carts[0].active = 1;
    from.sim.carts[0].driver = to.sim.carts[0].driver = 1;
    struct Case {
        float from, to, t, heading;
    };
    const Case cases[] = {
        {0.0f, 0.5f, 0.5f, 0.25f},
        {3.1f, -3.1f, 0.5f, 3.1f + 0.0415927f},    // across the half turn: forward, not back
        {12.6f, 12.5f, 0.5f, 12.55f},                // headings are never wrapped
        {0.2f, 0.4f, -1.0f, 0.2f},
        {0.2f, 0.4f, 2.0f, 0.4f},
        {0.2f, 0.4f, std::nanf(""), 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " at " << c.t);
        from.sim.carts[0].heading = c.from;
        to.sim.carts[0].heading = c.to;
        DrawState out;
        blendDrawState(from, to, c.t, out);
        EXPECT_NEAR(out.sim.carts[0].heading, c.heading, 1e-5);
    }
}

}  // namespace
