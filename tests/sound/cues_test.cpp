// What the game's steps sound like: the cues found in the state after each step, and where
// around the camera they are placed. Worlds are built by hand and moved by the real
// simulation, so a cue is checked against the step in which its event really happened.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "headless/headless.h"
#include "shell/recording_device.h"
#include "shell/startup.h"
#include "sim/sim_fixture.h"
#include "sim/simulation.h"
#include "sound/cues.h"
#include "sound/placement.h"

using namespace simtest;

namespace {

int cuesOf(const StepSounds& heard, Clip clip) {
    int n = 0;
    for (int k = 0; k < heard.cueCount; ++k) n += heard.cues[k].clip == clip ? 1 : 0;
    return n;
}

const Cue* firstCue(const StepSounds& heard, Clip clip) {
    for (int k = 0; k < heard.cueCount; ++k) {
        if (heard.cues[k].clip == clip) return &heard.cues[k];
    }
    return nullptr;
}

// A race in progress on flat ground: the listener has already seen a race step.
struct RaceWorld {
    std::unique_ptr<Game> game = makeGame();
    CueWatch watch{};
    StepSounds heard{};

    RaceWorld() {
        fillHeights(*game, 100);
        game->race.gameMode = modeRace;
        watch.gameMode = modeRace;
        seedRandom(game->sim.random, 5);
    }
    // One race step of the moving parts, then what it sounded like.
    void step() {
        updateItems(*game);
        updateCarts(*game);
        listenToStep(watch, *game, heard);
    }
};

TEST(Cues, ItemDropAndHitEachSoundOnceInTheStepTheyHappen) {
    RaceWorld w;
    Cart& thrower = putCart(*w.game, 0.0f, 0.0f);
    Cart& target = putCart(*w.game, 0.0f, 2.0f);
    thrower.itemsHeld = 1;
    thrower.controls = dropItem;

    int dropStep = -1, hitStep = -1, drops = 0, hits = 0, struckStep = -1;
    Vector3 hitAt{};
    for (int s = 1; s <= 40; ++s) {
        const int8_t wasDrifting = target.drifting;
        w.step();
        // The struck cart is thrown straight into a drift: that is the hit, as the cart feels it.
        if (wasDrifting == 0 && target.drifting == 1 && struckStep < 0) struckStep = s;
        if (cuesOf(w.heard, Clip::itemDrop) > 0 && dropStep < 0) dropStep = s;
        if (const Cue* hit = firstCue(w.heard, Clip::itemHit); hit && hitStep < 0) {
            hitStep = s;
            hitAt = hit->at;
        }
        drops += cuesOf(w.heard, Clip::itemDrop);
        hits += cuesOf(w.heard, Clip::itemHit);
    }
    EXPECT_EQ(dropStep, 1);
    EXPECT_EQ(drops, 1);
    ASSERT_GT(struckStep, 1);
    EXPECT_EQ(hitStep, struckStep);
    EXPECT_EQ(hits, 1);
    EXPECT_NEAR(hitAt.z, 2.0f, 0.5f);
}

TEST(Cues, ALandingThumpsOnlyAfterARealFlight) {
    struct Case {
        float drop;        // height above the ground the cart starts at
        bool thumps;
    };
    for (const Case c : {Case{0.01f, false}, Case{0.05f, true}, Case{0.6f, true}}) {
        RaceWorld w;
        Cart& cart = putCart(*w.game, 5.0f, 5.0f);
        const float ground = cart.y;
        cart.y = ground + c.drop;
        int landingStep = -1, thumpStep = -1, thumps = 0;
        float strength = 0.0f;
        for (int s = 1; s <= 60; ++s) {
            const int8_t wasOnGround = cart.onGround;
            w.step();
            if (wasOnGround == 0 && cart.onGround == 1 && landingStep < 0) landingStep = s;
            if (const Cue* thump = firstCue(w.heard, Clip::landing)) {
                if (thumpStep < 0) thumpStep = s;
                strength = thump->strength;
            }
            thumps += cuesOf(w.heard, Clip::landing);
        }
        ASSERT_GT(landingStep, 0) << c.drop;
        EXPECT_EQ(thumps, c.thumps ? 1 : 0) << c.drop;
        if (c.thumps) {
            EXPECT_EQ(thumpStep, landingStep) << c.drop;
            EXPECT_GT(strength, 0.0f);
            EXPECT_LE(strength, 1.0f);
        }
    }
}

TEST(Cues, CartsKnockWhenTheyMeetNotOnEveryStepTheyRub) {
    RaceWorld w;
    Cart& runner = putCart(*w.game, 0.0f, 0.0f);
    Cart& standing = putCart(*w.game, 0.0f, 1.2f);
    runner.speed = 0.1f;
    runner.velZ = 0.1f;
    runner.controls = accelerate;
    const float standingZ = standing.z;
    int meetStep = -1, knockStep = -1;
    std::vector<int> knocks;
    for (int s = 1; s <= 30; ++s) {
        w.step();
        // The standing cart moves only when it is pushed.
        if (standing.z != standingZ && meetStep < 0) meetStep = s;
        if (cuesOf(w.heard, Clip::knock) > 0) {
            if (knockStep < 0) knockStep = s;
            knocks.push_back(s);
        }
    }
    ASSERT_GT(meetStep, 0);
    EXPECT_EQ(knockStep, meetStep);
    // Pushed apart and driven together again over and over: each meeting knocks once, so
    // two knocks never come in consecutive steps.
    for (size_t k = 1; k < knocks.size(); ++k) EXPECT_GT(knocks[k] - knocks[k - 1], 1);
}

TEST(Cues, ThePlayersLapsChimeAndTheFinishPlaysTheFanfare) {
    struct Case {
        int32_t modeBefore;
        int cart;
        int8_t passesBefore, passesAfter;
        int chimes, fanfares;
    };
    const Case cases[] = {
        {modeRace, 0, 0, 1, 0, 0},      // the first crossing starts lap 1
        {modeRace, 0, 3, 4, 1, 0},      // lap 1 done
        {modeRace, 0, 4, 5, 0, 0},      // a sector, not a lap
        {modeRace, 0, 6, 7, 1, 0},      // lap 2 done
        {modeRace, 0, 9, 10, 0, 1},     // "GOAL !"
        {modeRace, 3, 3, 4, 0, 0},      // a computer cart's lap
        {modeResult, 0, 12, 13, 0, 0},  // the computer drives the player on after the finish
        {modeRace, 0, 4, 4, 0, 0},      // nothing happened
    };
    for (const Case& c : cases) {
        auto game = makeGame();
        for (int i = 0; i < kCartCount; ++i) game->sim.carts[i].active = 1;
        game->race.gameMode = c.modeBefore;
        CueWatch watch{};
        watch.gameMode = c.modeBefore;
        watch.passes[c.cart] = c.passesBefore;
        game->sim.carts[c.cart].passes = c.passesAfter;
        StepSounds heard{};
        listenToStep(watch, *game, heard);
        EXPECT_EQ(cuesOf(heard, Clip::lapChime), c.chimes) << c.cart << " " << int(c.passesAfter);
        EXPECT_EQ(cuesOf(heard, Clip::goalFanfare), c.fanfares) << int(c.passesAfter);
    }
}

TEST(Cues, CartSoundsFollowSpeedSlidingAndGround) {
    struct Case {
        const char* name;
        int32_t mode;
        float speed;
        int8_t onGround, drifting;
        float velX;
        bool onRough;
        bool audible;
        float throttle;
        bool skids, rumbles;
    };
    const Case cases[] = {
        {"title screen", modeTitle, 0.2f, 1, 1, 0.1f, true, false, 0.0f, false, false},
        {"idle in the countdown", modeCountdown, 0.0f, 1, 0, 0.0f, false, true, 0.0f, false, false},
        {"top speed", modeRace, 0.2f, 1, 0, 0.2f, false, true, 1.0f, false, false},
        {"reversing", modeRace, -0.05f, 1, 0, -0.05f, false, true, 0.25f, false, false},
        {"drifting", modeRace, 0.15f, 1, 1, 0.1f, false, true, 0.75f, true, false},
        {"drifting in the air", modeResult, 0.15f, 0, 1, 0.1f, true, true, 0.75f, false, false},
        {"rough ground", modeRace, 0.1f, 1, 0, 0.1f, true, true, 0.5f, false, true},
        {"standing on rough ground", modeRace, 0.0f, 1, 0, 0.0f, true, true, 0.0f, false, false},
    };
    for (const Case& c : cases) {
        auto game = makeGame();
        Cart& cart = putCart(*game, 3.0f, 4.0f);
        cart.speed = c.speed;
        cart.onGround = c.onGround;
        cart.drifting = c.drifting;
        cart.velX = c.velX;
        if (c.onRough) setCell(*game, 3.0, 4.0, 1);
        game->race.gameMode = c.mode;
        CueWatch watch{};
        watch.gameMode = c.mode;
        StepSounds heard{};
        listenToStep(watch, *game, heard);
        const CartSound& s = heard.carts[0];
        EXPECT_EQ(s.audible, c.audible) << c.name;
        EXPECT_NEAR(s.throttle, c.throttle, 1e-6) << c.name;
        EXPECT_EQ(s.skid > 0.0f, c.skids) << c.name;
        EXPECT_EQ(s.rough > 0.0f, c.rumbles) << c.name;
        EXPECT_FALSE(heard.carts[1].audible) << c.name << ": an empty slot";
    }
}

// The whole game headless: menus and countdown, frame by frame, through the same frame loop
// the window runs.
TEST(Cues, MenusAndCountdownSoundInTheirSteps) {
    ScriptResult script = parseScript(
        "2\n1 space\n2\n1 right\n2\n1 left right\n2\n1 space\n160\n", "test");
    ASSERT_TRUE(script.ok) << script.error;
    auto game = std::make_unique<Game>();
    game->shell.dataDir = "/nonexistent-plonko-data";
    HeadlessPlatform platform(std::move(script.script), false, 0, 1000000);
    NullDevice device;
    CueWatch watch{};
    StepSounds heard{};
    struct Heard {
        int64_t step;
        Clip clip;
    };
    std::vector<Heard> cues;
    ::testing::internal::CaptureStderr();
    runSession(*game, platform, device, [&](const Game& g) {
        listenToStep(watch, g, heard);
        for (int k = 0; k < heard.cueCount; ++k) cues.push_back({g.clock.frameNumber, heard.cues[k].clip});
    });
    ::testing::internal::GetCapturedStderr();

    // Steps: 3 space (title -> courses), 6 right, 9 left and right together, 12 space
    // (courses -> countdown), 13 the race reset with its clock tick to -3.
    const std::vector<std::pair<int64_t, Clip>> expected = {
        {3, Clip::confirm},        {6, Clip::courseBlip},     {9, Clip::courseBlip},
        {9, Clip::courseBlip},     {12, Clip::confirm},       {13, Clip::countdownBeep},
        // Each race-clock second is 34 steps of 30 ms; the race starts the step after 0.
        {47, Clip::countdownBeep}, {81, Clip::countdownBeep}, {116, Clip::startBeep},
    };
    ASSERT_EQ(cues.size(), expected.size());
    for (size_t k = 0; k < cues.size(); ++k) {
        EXPECT_EQ(cues[k].step, expected[k].first) << k;
        EXPECT_EQ(cues[k].clip, expected[k].second) << k;
    }
}

TEST(Placement, LoudnessByDistanceAndPanByBearingFromTheView) {
    SoundPositions where{};
    where.eye = {0.0f, 1.0f, 0.0f};
    where.target = {0.0f, 0.8f, 1.0f};  // looking along +z: +x is on the right
    struct Case {
        const char* name;
        Vector3 at;
        int side;  // -1 left louder, 0 centred, 1 right louder
    };
    const Case cases[] = {
        {"ahead", {0.0f, 1.0f, 3.0f}, 0},
        {"behind", {0.0f, 1.0f, -3.0f}, 0},
        {"right", {3.0f, 1.0f, 0.0f}, 1},
        {"ahead right", {2.0f, 1.0f, 3.0f}, 1},
        {"left", {-3.0f, 1.0f, 0.5f}, -1},
        {"at the eye", {0.0f, 1.0f, 0.0f}, 0},
    };
    for (const Case& c : cases) {
        const Placement p = placeSound(where, c.at);
        if (c.side == 0) {
            EXPECT_NEAR(p.left, p.right, 1e-6f) << c.name;
        } else if (c.side > 0) {
            EXPECT_GT(p.right, 2.0f * p.left) << c.name;
        } else {
            EXPECT_GT(p.left, 2.0f * p.right) << c.name;
        }
        // Equal power: the two gains make up the distance gain.
        const float d = std::sqrt(c.at.x * c.at.x + (c.at.y - 1.0f) * (c.at.y - 1.0f) + c.at.z * c.at.z);
        EXPECT_NEAR(p.left * p.left + p.right * p.right,
                    distanceGain(d) * distanceGain(d), 1e-5f) << c.name;
    }
    // Turning the camera round swaps the sides.
    where.target = {0.0f, 0.8f, -1.0f};
    const Placement turned = placeSound(where, {3.0f, 1.0f, 0.0f});
    EXPECT_GT(turned.left, 2.0f * turned.right);
    // Looking straight down: no side, and no NaN.
    where.target = {0.0f, 0.0f, 0.0f};
    const Placement down = placeSound(where, {3.0f, 1.0f, 0.0f});
    EXPECT_NEAR(down.left, down.right, 1e-6f);
    // Near is louder than far, and a cart across the course is faint.
    EXPECT_GT(distanceGain(1.0f), distanceGain(3.0f));
    EXPECT_GT(distanceGain(3.0f), distanceGain(10.0f));
    EXPECT_LT(distanceGain(30.0f), 0.01f);
    EXPECT_FLOAT_EQ(distanceGain(0.0f), 1.0f);
}

}  // namespace
