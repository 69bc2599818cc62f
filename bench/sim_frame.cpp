// One race frame of the cart simulation: eight computer-driven carts on the fixture track
// and all ten item slots live and armed. Measures driveComputerCarts + updateItems +
// updateCarts, the steps the race mode runs between reading the keys and moving the camera.
//
// The simulation state (carts, items, generator: under a kilobyte) is put back before every
// frame so each iteration sees the same busy moment; that copy is included in the figure.
#include <benchmark/benchmark.h>

#include <cmath>

#include "../tests/sim/sim_fixture.h"
#include "race/race_flow.h"
#include "sim/simulation.h"

namespace {

struct BusyRace {
    std::unique_ptr<Game> game = simtest::makeGame();
    SimState moment{};

    BusyRace() {
        simtest::buildFixtureTrack(*game);
        game->tweaks.autopilot = true;
        game->tweaks.fixedSeed = true;
        game->tweaks.seed = 7;
        simtest::StillPlatform platform;
        resetRace(*game, platform);
        game->race.gameMode = modeRace;
        // Let the field spread out along the track.
        for (int frame = 0; frame < 400; ++frame) {
            driveComputerCarts(*game);
            updateItems(*game);
            updateCarts(*game);
        }
        // Ten armed items scattered just ahead of the carts, so some of them hit.
        for (int k = 0; k < kItemCount; ++k) {
            const Cart& cart = game->sim.carts[k % kCartCount];
            const float ahead = 0.6f + 0.5f * static_cast<float>(k / kCartCount);
            game->sim.items[k] = Item{cart.x + std::sin(cart.heading) * ahead, cart.y,
                                      cart.z + std::cos(cart.heading) * ahead,
                                      cart.heading + 3.14159f, 0.0f, 1, 0, 120, 4};
        }
        moment = game->sim;
    }
};

void BM_SimFrame(benchmark::State& state) {
    BusyRace race;
    Game& game = *race.game;
    for (auto _ : state) {
        game.sim = race.moment;
        driveComputerCarts(game);
        updateItems(game);
        updateCarts(game);
        benchmark::DoNotOptimize(game.sim);
        benchmark::ClobberMemory();
    }
    int live = 0;
    for (const Item& item : race.moment.items) live += item.life > 0;
    state.counters["live_items"] = live;
}
BENCHMARK(BM_SimFrame);

}  // namespace

BENCHMARK_MAIN();
