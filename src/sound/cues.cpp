// The sounds of a step, found by comparing the state the step left with the one before it.
// Every test here reads fields the simulation writes for its own reasons; nothing is added to
// the game for sound's sake, so the game runs the same with sound, without it or muted.
#include "sound/cues.h"

#include <cmath>
#include <cstdlib>

#include "race/course.h"

namespace {

constexpr float kTopSpeed = 0.2f;
constexpr uint8_t kRoughGround = 1;
// A hop over a small crest is not a flight; a landing thumps only after this many steps off
// the ground.
constexpr int16_t kFlightSteps = 4;
constexpr int8_t kFinishPasses = 10;
constexpr int16_t kDroppedItemLife = 120;

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void addCue(StepSounds& out, Clip clip, bool placed, Vector3 at, float strength) {
    if (out.cueCount >= kMaxCues) return;
    out.cues[out.cueCount++] = {clip, placed, at, strength};
}

void addScreenCue(StepSounds& out, Clip clip) { addCue(out, clip, false, {0, 0, 0}, 1.0f); }

// The same closeness test the cart pushes make: the cheap distance in hundredths under 50,
// and the heights less than two tenths apart.
bool close(Vector3 a, Vector3 b) {
    auto gap = [](float p, float q, double scale) {
        return std::abs(static_cast<int32_t>((static_cast<double>(p) - q) * scale));
    };
    const int32_t ax = gap(a.x, b.x, 100.0);
    const int32_t az = gap(a.z, b.z, 100.0);
    const float d = ax < az ? static_cast<float>(ax) / 2.0f + static_cast<float>(az)
                            : static_cast<float>(az) / 2.0f + static_cast<float>(ax);
    return d < 50.0f && gap(a.y, b.y, 10.0) < 2;
}

// Whether the step pushed carts i < k apart. The push itself leaves them apart by the end of
// the step, so the test is made where the pushes looked: the earlier cart, having moved, saw
// the later one where it stood before its own move (its prev fields); the later one, having
// moved, saw the earlier one where it ended up.
bool pushedApart(const Cart& early, const Cart& late) {
    const Vector3 e{early.x, early.y, early.z};
    return close(e, {late.prevX, late.prevY, late.prevZ}) || close(e, {late.x, late.y, late.z});
}

float horizontalSpeed(float vx, float vz) { return std::sqrt(vx * vx + vz * vz); }

void listenToScreens(const CueWatch& watch, const Game& game, StepSounds& out) {
    const int32_t before = watch.gameMode;
    const int32_t now = game.race.gameMode;
    // The key states are the ones this step acted on.
    if (before == modeCourseSelect) {
        if (game.input.keyLeft == keyPressed) addScreenCue(out, Clip::courseBlip);
        if (game.input.keyRight == keyPressed) addScreenCue(out, Clip::courseBlip);
    }
    const bool spaceMovedOn = (before == modeTitle && now == modeCourseSelect) ||
                              (before == modeCourseSelect && now == modeCountdown) ||
                              (before == modeResult && now == modeTitle);
    if (spaceMovedOn) addScreenCue(out, Clip::confirm);

    // The figure on screen changes to 3, 2 and 1 in the steps whose clock tick reaches -3,
    // -2 and -1; the race starts in the step after the one that reached 0.
    const int32_t clock = game.clock.raceClock;
    if (now == modeCountdown && clock != watch.raceClock && clock >= -3 && clock <= -1) {
        addScreenCue(out, Clip::countdownBeep);
    }
    if (before == modeCountdown && now == modeRace) addScreenCue(out, Clip::startBeep);

    // Laps of the player's own race: the passes that begin laps 2 and 3, then the finish.
    // After the finish the computer drives the player's cart on and its passes mean nothing.
    const int32_t player = game.sim.playerCart;
    if (before == modeRace && player >= 0 && player < kCartCount) {
        const int8_t was = watch.passes[player];
        const int8_t is = game.sim.carts[player].passes;
        if (is > was) {
            if (is >= kFinishPasses && was < kFinishPasses) {
                addScreenCue(out, Clip::goalFanfare);
            } else if (is % 3 == 1 && is > 1) {
                addScreenCue(out, Clip::lapChime);
            }
        }
    }
}

void listenToItems(const CueWatch& watch, const Game& game, StepSounds& out) {
    for (int k = 0; k < kItemCount; ++k) {
        const Item& was = watch.items[k];
        const Item& is = game.sim.items[k];
        const Vector3 at{is.x, is.y, is.z};
        // A drop leaves a fresh record that the item update has not aged yet. The check
        // against the last step keeps a frozen scene (after the result) from dropping again.
        const bool fresh = is.life == kDroppedItemLife && is.age == 0 && is.frozen == 0;
        const bool sameAsBefore = was.life == is.life && was.age == is.age && was.x == is.x &&
                                  was.z == is.z;
        if (fresh && !sameAsBefore) addCue(out, Clip::itemDrop, true, at, 1.0f);
        // Only a hit disarms a live item; a spawn into a slot whose old item ran out armed
        // also reads armed 0, but with the full life of a new drop.
        if (was.armed == 1 && is.armed == 0 && is.life > 0 && is.life < kDroppedItemLife) {
            addCue(out, Clip::itemHit, true, at, 1.0f);
        }
    }
}

void listenToCarts(CueWatch& watch, const Game& game, bool simulated, StepSounds& out) {
    const SimState& sim = game.sim;
    for (int i = 0; i < kCartCount; ++i) {
        const Cart& c = sim.carts[i];
        if (!simulated || c.active <= 0) {
            watch.airFrames[i] = 0;
            continue;
        }
        if (c.onGround == 0) {
            if (watch.airFrames[i] < 10000) ++watch.airFrames[i];
        } else {
            if (watch.airFrames[i] >= kFlightSteps) {
                const float strength = clamp01(0.4f + static_cast<float>(watch.airFrames[i]) / 30.0f);
                addCue(out, Clip::landing, true, {c.x, c.y, c.z}, strength);
            }
            watch.airFrames[i] = 0;
        }
    }
    for (int i = 0; i < kCartCount; ++i) {
        for (int k = i + 1; k < kCartCount; ++k) {
            const Cart& a = sim.carts[i];
            const Cart& b = sim.carts[k];
            const bool contact = simulated && a.active > 0 && b.active > 0 && pushedApart(a, b);
            // One knock when two carts meet, not one per step while they rub along.
            if (contact && !watch.touching[i][k]) {
                const float closing = horizontalSpeed(a.velX - b.velX, a.velZ - b.velZ);
                const Vector3 mid{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
                addCue(out, Clip::knock, true, mid, clamp01(0.35f + closing / kTopSpeed));
            }
            watch.touching[i][k] = contact;
        }
    }
}

void describeCarts(const Game& game, StepSounds& out) {
    const int32_t mode = game.race.gameMode;
    const bool worldShown = mode == modeCountdown || mode == modeRace || mode == modeResult;
    for (int i = 0; i < kCartCount; ++i) {
        const Cart& c = game.sim.carts[i];
        CartSound& s = out.carts[i];
        s = {};
        s.audible = worldShown && c.active > 0;
        if (!s.audible) continue;
        s.throttle = clamp01(std::fabs(c.speed) / kTopSpeed);
        if (c.onGround != 0) {
            const float moving = horizontalSpeed(c.velX, c.velZ);
            if (c.drifting != 0) s.skid = clamp01(moving / 0.1f);
            if (courseMapCell(game.course, c.x, c.z) == kRoughGround) {
                s.rough = clamp01(moving / 0.15f);
            }
        }
    }
}

}  // namespace

void listenToStep(CueWatch& watch, const Game& game, StepSounds& out) {
    out.cueCount = 0;
    out.playerCart = game.sim.playerCart;
    // The carts and items moved in this step only if it began in the race or result mode.
    const bool simulated = watch.gameMode == modeRace || watch.gameMode == modeResult;

    listenToScreens(watch, game, out);
    if (simulated) listenToItems(watch, game, out);
    listenToCarts(watch, game, simulated, out);
    describeCarts(game, out);

    watch.gameMode = game.race.gameMode;
    watch.raceClock = game.clock.raceClock;
    for (int i = 0; i < kCartCount; ++i) watch.passes[i] = game.sim.carts[i].passes;
    for (int k = 0; k < kItemCount; ++k) watch.items[k] = game.sim.items[k];
}
