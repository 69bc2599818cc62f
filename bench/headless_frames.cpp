// Whole frames as the headless runner runs them with --nodraw (reset, input, the race mode's
// work, the discarding device, the clocks and the pacing with a timer that is always past
// due), the per-frame trace line, and the ground-height query every cart makes several
// times a frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "headless/trace.h"
#include "race/course.h"
#include "race/race_flow.h"
#include "shell/frame_loop.h"
#include "shell/recording_device.h"

namespace {

// A machine whose every frame overran: the pacing wait never spins, so the figure is the
// frame's own work.
class OverloadedPlatform : public Platform {
public:
    uint32_t milliseconds() override { return now_ += 31; }
    int64_t calendarSeconds() override { return 1800000000 + now_ / 1000; }
    bool keyDown(int virtualKey) override { return virtualKey == kVkSpace; }
    bool readController(JoyState&) override { return false; }
    void showInformationBox(const char*, const char*) override {}
    void onPacingTurn() override {}
    bool pumpMessage(ShellState&) override { return false; }

private:
    uint32_t now_ = 1000000;
};

std::unique_ptr<Game> racingGame(Platform& platform) {
    auto game = std::make_unique<Game>();
    for (int k = 0; k < kHeightGridSize; ++k) {
        game->course.heightGrid[k] = static_cast<uint8_t>((k * 37) % 120);
    }
    game->tweaks.fixedSeed = true;
    game->tweaks.seed = 5;
    resetRace(*game, platform);
    game->race.gameMode = modeRace;
    return game;
}

void BM_RaceFrameNoDraw(benchmark::State& state) {
    OverloadedPlatform platform;
    NullDevice device;
    auto game = racingGame(platform);
    for (auto _ : state) {
        runFrame(*game, platform, device);
        benchmark::DoNotOptimize(game->sim.carts[0].x);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaceFrameNoDraw);

void BM_TraceLine(benchmark::State& state) {
    OverloadedPlatform platform;
    NullDevice device;
    auto game = racingGame(platform);
    for (int k = 0; k < 100; ++k) runFrame(*game, platform, device);
    for (auto _ : state) benchmark::DoNotOptimize(traceLine(*game));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceLine);

void BM_GroundHeight(benchmark::State& state) {
    auto course = std::make_unique<CourseData>();
    for (int k = 0; k < kHeightGridSize; ++k) course->heightGrid[k] = static_cast<uint8_t>(k % 251);
    float x = -44.0f, z = -44.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(groundHeight(*course, x, z, 0));
        x += 0.37f;
        z += 0.23f;
        if (x > 44.0f) x -= 88.0f;
        if (z > 44.0f) z -= 88.0f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GroundHeight);

}  // namespace

BENCHMARK_MAIN();
