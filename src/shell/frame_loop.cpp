// One frame: reset if asked, input, one fixed step of the game, drawing unless the last frame
// ran late, then the clocks, the per-second counters and the 30 ms pacing wait. There is no
// time step anywhere: every rate is per frame and the wait is what makes frames real time.
#include "shell/frame_loop.h"

#include <cstdio>

#include "input/keys.h"
#include "race/race_flow.h"
#include "screen/frame.h"

namespace {

constexpr uint32_t kFrameMilliseconds = 30;
constexpr uint32_t kSecondMilliseconds = 1000;

}  // namespace

void runFrame(Game& game, Platform& platform, Device& device) {
    ++game.clock.frameNumber;
    if (game.clock.resetRequested != 0) resetRace(game, platform);
    readInput(game, platform);
    updateGameMode(game, device);
    // Under load the game drops drawing, never simulation.
    if (game.clock.frameLate == 0) drawFrame(game, device);
    tickClocks(game, platform);
    countLoops(game, platform);
    paceFrame(game, platform);
}

void paceFrame(Game& game, Platform& platform) {
    FrameClock& clock = game.clock;
    clock.frameLate = 1;
    uint32_t now;
    for (;;) {
        now = platform.milliseconds();
        // Signed 32-bit comparisons: a timer that jumps back, or whose signed value wraps
        // past the largest positive one, ends the wait at once instead of spinning for
        // weeks. The sum wraps in unsigned arithmetic first so it is never an overflow.
        const auto signedNow = static_cast<int32_t>(now);
        if (signedNow >= static_cast<int32_t>(clock.lastFrameTick + kFrameMilliseconds)) break;
        if (signedNow < static_cast<int32_t>(clock.lastFrameTick)) break;
        clock.frameLate = 0;
        // The game itself only turns here; the hook is where a front end keeps its window
        // alive or sleeps, and where the headless clock moves. It is told how far off the
        // end is, but the end is still the first reading 30 ms on, whatever the hook did.
        platform.pacingTurn(clock.lastFrameTick + kFrameMilliseconds - now);
    }
    clock.lastFrameTick = now;
    if (clock.frameLate == 1) ++clock.lateFrames;
}

void countLoops(Game& game, Platform& platform) {
    FrameClock& clock = game.clock;
    const int64_t t = platform.calendarSeconds();
    ++clock.loopCount;
    // Any change counts, backwards too. The frame that sees the new second closes the old one.
    if (t != clock.lastSecond) {
        clock.lastSecond = t;
        clock.loopsPerSecond = static_cast<int16_t>(clock.loopCount);
        clock.loopCount = 0;
        clock.lateFramesPerSecond = clock.lateFrames;
        clock.lateFrames = 0;
    }
}

void tickClocks(Game& game, Platform& platform) {
    FrameClock& clock = game.clock;

    // The next second starts when this tick is noticed, not at stamp + 1000, so a race-clock
    // second lasts at least 1000 ms and up to a frame more. The test is on the time elapsed
    // since the stamp, in unsigned arithmetic: comparing the reading with stamp + 1000 would,
    // once that sum wraps past 2^32, tick on every frame of the timer's last second before
    // its wrap, and after a stall across the wrap would not tick again for 49 days. With a
    // stamp of 0 (program start, race reset) both forms agree: a tick as soon as the timer
    // reads 1000 or more.
    if (platform.milliseconds() - clock.clockStamp >= kSecondMilliseconds) {
        ++clock.raceClock;
        clock.clockStamp = platform.milliseconds();
    }

    // The information box is modal: the game stands still until it is closed, and that frame
    // is then late, so the next one is not drawn.
    if (game.input.keyNumpad0 == keyPressed) {
        char text[96];
        std::snprintf(text, sizeof text, "VERSION %s\nFPS %d\nLOOP %d", kProductVersion,
                      static_cast<int>(clock.loopsPerSecond) -
                          static_cast<int>(clock.lateFramesPerSecond),
                      static_cast<int>(clock.loopsPerSecond));
        platform.showInformationBox("plonko beta", text);
    }

    if (clock.messageTimer != 0) --clock.messageTimer;
}
