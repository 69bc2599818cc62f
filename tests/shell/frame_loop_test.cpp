/*
 * Tests the timing of the frame loop against a timer that moves only when the test says so. The
 * first tests call paceFrame, countLoops and tickClocks on their own, setting the game's clock
 * fields and the platform's timer and then reading the same fields back. The RunFrame tests run
 * whole frames, where these pieces meet: a frame that ends late sets frameLate, and the next one
 * runs without drawing. Every test builds a fresh Game and platform, so no clock state carries
 * over.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "shell/fake_platform.h"
#include "shell/frame_loop.h"
#include "shell/recording_device.h"

namespace {

// The wait ends at 1000 + 30 = 1030, so from 1005 it takes 25 turns of 1 ms.
TEST(PaceFrame, ShortFrameSpinsUntilThirtyMillisecondsAfterTheLast) {
    auto game = std::make_unique<Game>();
    FakePlatform platform;
    game->clock.lastFrameTick = 1000;
    platform.now = 1005;  // the frame's work took 5 ms
    paceFrame(*game, platform);
    EXPECT_EQ(game->clock.frameLate, 0);
    EXPECT_EQ(game->clock.lastFrameTick, 1030u);
    EXPECT_EQ(platform.pacingTurns, 25);
    EXPECT_EQ(game->clock.lateFrames, 0);
}

struct LateCase {
    const char* name;
    uint32_t lastTick, now;
};

TEST(PaceFrame, EndsAtOnceWhenNoTimeIsLeftOrTheTimerJumps) {
    // The last two rows follow from comparing readings as signed numbers. 0x80000005 is then below
    // 0x7ffffff0, which looks like a timer gone backwards, and 0x7ffffff0 + 30 turns negative, so
    // a reading 1 ms after the stamp already lies past it. Both end the wait at once although
    // fewer than 30 ms have passed.
    const LateCase cases[] = {
        {"work took exactly 30 ms", 1000, 1030},
        {"work took 45 ms", 1000, 1045},
        {"first frame after start", 0, 1000000},
        {"timer went backwards", 5000, 4000},
        {"signed value wraps past the largest positive", 0x7ffffff0u, 0x80000005u},
        {"lastTick + 30 wraps the signed range", 0x7ffffff0u, 0x7ffffff1u},
    };
    for (const LateCase& c : cases) {
        auto game = std::make_unique<Game>();
        FakePlatform platform;
        game->clock.lastFrameTick = c.lastTick;
        // Starting from 4 shows that a late frame adds one to the count instead of setting it.
        game->clock.lateFrames = 4;
        platform.now = c.now;
        paceFrame(*game, platform);
        EXPECT_EQ(game->clock.frameLate, 1) << c.name;
        EXPECT_EQ(game->clock.lastFrameTick, c.now) << c.name;
        EXPECT_EQ(game->clock.lateFrames, 5) << c.name;
        EXPECT_EQ(platform.pacingTurns, 0) << c.name;
    }
}

// A front end may sleep through what a turn is told is left; it must be exactly the time to
// the reading that ends the wait, or a sleeping front end would end it late or early.
TEST(PaceFrame, EachTurnIsToldTheMillisecondsLeftUntilTheWaitEnds) {
    struct Case {
        const char* name;
        uint32_t lastTick, now, step;
        std::vector<uint32_t> left;
    };
    // What is left is the stamp plus 30 less the current reading. In the wrap row 0xfffffff0 + 30
    // is 14 and the timer stands at 10, so the turns see 4 and then 1.
    const Case cases[] = {
        {"a millisecond a turn", 1000, 1025, 1, {5, 4, 3, 2, 1}},
        {"seven a turn", 100, 100, 7, {30, 23, 16, 9, 2}},
        {"across the unsigned wrap", 0xfffffff0u, 0x0000000au, 3, {4, 1}},
        {"just begun", 1000, 1001, 10, {29, 19, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto game = std::make_unique<Game>();
        FakePlatform platform;
        game->clock.lastFrameTick = c.lastTick;
        platform.now = c.now;
        platform.msPerPacingTurn = c.step;
        paceFrame(*game, platform);
        EXPECT_EQ(platform.leftAtTurns, c.left);
        EXPECT_EQ(platform.pacingTurns, static_cast<int>(c.left.size()));
        // With steps of 7 ms the wait from 100 jumps past 130 and ends at 135; the stamp takes
        // that reading, not the planned 130.
        EXPECT_EQ(game->clock.lastFrameTick, platform.now);
    }
}

TEST(PaceFrame, UnsignedWrapOfTheTimerStillWaitsThirtyMilliseconds) {
    auto game = std::make_unique<Game>();
    FakePlatform platform;
    game->clock.lastFrameTick = 0xfffffff0u;
    platform.now = 0xfffffff2u;
    paceFrame(*game, platform);
    EXPECT_EQ(game->clock.frameLate, 0);
    // 0xfffffff0 lies 16 ms before the wrap, so 30 ms later the timer reads 14, or 0x0e.
    EXPECT_EQ(game->clock.lastFrameTick, 0x0000000eu);
}

TEST(CountLoops, ANewSecondClosesTheOldOneWithThisFrameInIt) {
    auto game = std::make_unique<Game>();
    FakePlatform platform;
    FrameClock& clock = game->clock;
    platform.seconds = 100;
    countLoops(*game, platform);  // 0 -> 100 is a change too
    clock.lateFrames = 3;
    // The call above closed second 0 and cleared the count, so these 32 start from zero. The call
    // that sees 101 counts itself before closing, which gives 33.
    for (int k = 0; k < 32; ++k) countLoops(*game, platform);
    EXPECT_EQ(clock.loopCount, 32);
    platform.seconds = 101;
    countLoops(*game, platform);
    EXPECT_EQ(clock.loopsPerSecond, 33);
    EXPECT_EQ(clock.lateFramesPerSecond, 3);
    EXPECT_EQ(clock.loopCount, 0);
    EXPECT_EQ(clock.lateFrames, 0);
    EXPECT_EQ(clock.lastSecond, 101);
    // Backwards is a change as well.
    countLoops(*game, platform);
    platform.seconds = 90;
    countLoops(*game, platform);
    EXPECT_EQ(clock.loopsPerSecond, 2);
    EXPECT_EQ(clock.lastSecond, 90);
}

TEST(TickClocks, RaceClockTicksOnceAThousandMillisecondsHavePassed) {
    auto game = std::make_unique<Game>();
    FakePlatform platform;
    FrameClock& clock = game->clock;
    // At start the stamp is 0, so the first tick is at once.
    platform.now = 5000;
    tickClocks(*game, platform);
    EXPECT_EQ(clock.raceClock, 1);
    EXPECT_EQ(clock.clockStamp, 5000u);
    platform.now = 5999;
    tickClocks(*game, platform);
    EXPECT_EQ(clock.raceClock, 1);
    // The new stamp is a new reading, taken when the tick is noticed.
    platform.readings = {6020, 6021};
    // The first reading, 6020, is 1020 ms past the stamp and causes the tick; the second becomes
    // the stamp.
    tickClocks(*game, platform);
    EXPECT_EQ(clock.raceClock, 2);
    EXPECT_EQ(clock.clockStamp, 6021u);
}

struct ClockWrapCase {
    const char* name;
    uint32_t stamp, now;
    bool ticks;
};

// The millisecond timer wraps every 49.7 days; a race-clock second must still last 1000 ms.
TEST(TickClocks, RaceClockSecondsLastAThousandMillisecondsAcrossTheTimerWrap) {
    // Elapsed time is the unsigned difference now - stamp, which stays right across the wrap:
    // 0x1e7 - 0xfffffe00 is 487 + 512 = 999, and one more makes the tick. A stamp of 0 with the
    // timer near the wrap gives a huge difference and ticks at once.
    const ClockWrapCase cases[] = {
        {"1 ms after a stamp 512 ms before the wrap", 0xfffffe00u, 0xfffffe01u, false},
        {"999 ms after it, timer already wrapped", 0xfffffe00u, 0x1e7u, false},
        {"1000 ms after it, timer already wrapped", 0xfffffe00u, 0x1e8u, true},
        {"a stall across the wrap", 0xfffff000u, 0x10u, true},
        {"stamp 0 after a reset, timer near the wrap", 0u, 0xfffffc00u, true},
        {"stamp 0, timer not yet at 1000", 0u, 999u, false},
    };
    for (const ClockWrapCase& c : cases) {
        auto game = std::make_unique<Game>();
        FakePlatform platform;
        game->clock.clockStamp = c.stamp;
        platform.now = c.now;
        tickClocks(*game, platform);
        EXPECT_EQ(game->clock.raceClock, c.ticks ? 1 : 0) << c.name;
        // Without a tick the stamp must stay, or the second would start again each frame and never
        // end.
        EXPECT_EQ(game->clock.clockStamp, c.ticks ? c.now : c.stamp) << c.name;
    }
}

// Counting down near the wrap still takes a second per step, not a frame per step.
TEST(TickClocks, CountdownNearTheTimerWrapTakesThirtyFourFramesPerSecond) {
    auto game = std::make_unique<Game>();
    FakePlatform platform;
    game->clock.raceClock = -4;
    game->clock.clockStamp = 0;
    platform.now = 0xfffffd00u;  // 768 ms before the wrap
    std::vector<int> frameOfTick;
    // The stamp of 0 is long past, so frame 0 ticks. After that 33 frames make 990 ms and 34 make
    // 1020, hence a tick every 34 frames; five ticks take the clock from -4 to 1.
    for (int frame = 0; frame < 140; ++frame) {
        const int before = game->clock.raceClock;
        tickClocks(*game, platform);
        if (game->clock.raceClock != before) frameOfTick.push_back(frame);
        platform.now += 30;
    }
    EXPECT_EQ(frameOfTick, (std::vector<int>{0, 34, 68, 102, 136}));
    EXPECT_EQ(game->clock.raceClock, 1);
}

TEST(TickClocks, MessageTimerCountsDownToZeroAndStays) {
    auto game = std::make_unique<Game>();
    FakePlatform platform;
    game->clock.messageTimer = 60;
    int frames = 0;
    while (game->clock.messageTimer > 0) {
        tickClocks(*game, platform);
        ++frames;
    }
    EXPECT_EQ(frames, 60);
    tickClocks(*game, platform);
    EXPECT_EQ(game->clock.messageTimer, 0);
}

TEST(TickClocks, InformationBoxShowsFpsAndLoopOncePerPress) {
    auto game = std::make_unique<Game>();
    FakePlatform platform;
    // The FPS figure is the loops less the late ones, 33 - 3 = 30, since a late frame costs the
    // next one its drawing.
    game->clock.loopsPerSecond = 33;
    game->clock.lateFramesPerSecond = 3;
    game->input.keyNumpad0 = keyPressed;
    tickClocks(*game, platform);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0], "plonko beta|VERSION 2.3\nFPS 30\nLOOP 33");
    // Only keyPressed opens the box; none of these later states may add a second one.
    for (KeyState held : {keyHeld, keyHeld, keyReleased, keyOff}) {
        game->input.keyNumpad0 = held;
        tickClocks(*game, platform);
    }
    EXPECT_EQ(platform.boxes.size(), 1u);
}

// Whole frames against a timer that moves 1 ms per pacing turn and never by itself.
struct Frames {
    std::unique_ptr<Game> game = std::make_unique<Game>();
    FakePlatform platform;
    RecordingDevice device;

    Frames() {
        game->shell.dataDir = "/nonexistent-plonko-data";
        // Far more than 30 ms past a lastFrameTick of 0, so the first frame counts as late.
        platform.now = 1000000;
    }
    // Runs one frame; returns whether it presented anything.
    bool run() {
        // Cleared first, so calls left from an earlier frame cannot pass for drawing in this one.
        device.calls.clear();
        runFrame(*game, platform, device);
        return !device.calls.empty();
    }
};

TEST(RunFrame, FirstFrameIsLateSoTheSecondIsNotDrawn) {
    Frames f;
    std::vector<bool> drawn;
    for (int k = 0; k < 4; ++k) drawn.push_back(f.run());
    EXPECT_EQ(drawn, (std::vector<bool>{true, false, true, true}));
    EXPECT_EQ(f.game->clock.frameNumber, 4);
    // The late first frame stamps 1000000. The other three each wait a full 30 ms, the undrawn one
    // included, which is why the third is drawn again.
    EXPECT_EQ(f.game->clock.lastFrameTick, 1000000u + 3 * 30);
}

TEST(RunFrame, SlowWorkSkipsOnlyTheNextDrawing) {
    Frames f;
    f.run();
    f.run();
    ASSERT_TRUE(f.run());
    // This frame's work eats 40 ms: it is late and the next one is not drawn, but runs.
    f.platform.now += 40;
    const int64_t before = f.game->clock.frameNumber;
    f.run();
    EXPECT_EQ(f.game->clock.frameLate, 1);
    EXPECT_FALSE(f.run());
    EXPECT_EQ(f.game->clock.frameNumber, before + 2);
    EXPECT_TRUE(f.run());
}

TEST(RunFrame, CountdownClockReadsMinusThreeAfterTheResetFrameThenCountsSeconds) {
    Frames f;
    f.run();
    f.game->race.gameMode = modeCountdown;
    f.game->clock.resetRequested = 1;
    std::vector<int32_t> clocks;
    std::vector<int64_t> changes;
    // The clock changes in loop turns 0, 34, 68 and 102, so 110 turns leave room for the switch to
    // modeRace yet stop before turn 136, when another second would be counted.
    for (int frame = 0; frame < 110; ++frame) {
        f.run();
        if (clocks.empty() || clocks.back() != f.game->clock.raceClock) {
            clocks.push_back(f.game->clock.raceClock);
            changes.push_back(f.game->clock.frameNumber);
        }
    }
    EXPECT_EQ(clocks, (std::vector<int32_t>{-3, -2, -1, 0}));
    // 30 ms frames: a second is noticed 34 frames after the last tick.
    EXPECT_EQ(changes[1] - changes[0], 34);
    EXPECT_EQ(changes[2] - changes[1], 34);
    EXPECT_EQ(changes[3] - changes[2], 34);
    EXPECT_EQ(f.game->race.gameMode, modeRace) << "the frame after 0 is seen switches";
}

}  // namespace
