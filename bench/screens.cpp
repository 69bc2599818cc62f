// The screen layer of a frame: the title, course-select and result screens (no world), and
// the race HUD with its map, markers, icons and texts, each as a whole drawFrame. Into the
// discarding device it is the processor's cost of composing the quads; into the software
// device with the real pictures it is what the screens cost to fill, the title's full-screen
// picture being the largest single quad the game draws.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "device/software_device.h"
#include "app/data_dir.h"
#include "screen/frame.h"
#include "shell/game.h"
#include "shell/recording_device.h"
#include "shell/startup.h"

namespace {

std::unique_ptr<Game> screenGame(int32_t mode) {
    auto game = std::make_unique<Game>();
    game->race.gameMode = mode;
    game->race.finishTime = 125;
    game->race.finishRank = 3;
    game->clock.raceClock = 65;
    game->clock.loopsPerSecond = 33;
    game->clock.messageTimer = 10;
    std::strcpy(game->clock.messageText, "FINAL LAP");
    for (int k = 0; k < kCartCount; ++k) {
        Cart& cart = game->sim.carts[k];
        cart.active = 1;
        cart.x = 30.0f - static_cast<float>(k);
        cart.z = -20.0f + 2.0f * static_cast<float>(k);
    }
    game->sim.carts[0].rank = 3;
    game->sim.carts[0].speedometer = 58;
    game->sim.carts[0].passes = 5;
    game->sim.carts[0].itemsHeld = 3;
    return game;
}

// Title and course select draw no world; the race frame also composes the world pass into
// the same discarding device (bench_world_draw has that part alone).
void BM_ScreenCompose(benchmark::State& state) {
    auto game = screenGame(static_cast<int32_t>(state.range(0)));
    for (int s = 0; s < kTextureSlots; ++s) game->shell.textures[s] = s + 1;
    NullDevice device;
    for (auto _ : state) {
        drawFrame(*game, device);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScreenCompose)
    ->Arg(modeTitle)
    ->Arg(modeCourseSelect)
    ->Arg(modeRace)
    ->Unit(benchmark::kMicrosecond);

void BM_ScreenFill(benchmark::State& state) {
    auto game = screenGame(static_cast<int32_t>(state.range(0)));
    game->shell.dataDir = findDataDir("");
    SoftwareDevice device;
    loadTextures(*game, device);
    for (auto _ : state) {
        drawFrame(*game, device);
        benchmark::DoNotOptimize(device.colorBuffer()[0]);
    }
}
BENCHMARK(BM_ScreenFill)
    ->Arg(modeTitle)
    ->Arg(modeCourseSelect)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
