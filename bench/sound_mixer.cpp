// The cost of the sound. The mixer's figure is what the audio callback spends: one 512-frame
// buffer at 48 kHz per iteration. "sound_s" is seconds of sound mixed per second of CPU, so
// the share of one core the mixer takes is 1 / sound_s.
//   BM_MixerRace:   eight engines, two of them skidding and one on rough ground (a race)
//   BM_MixerLoudest: every engine, skid and rumble on and all sixteen one-shot voices busy
//   BM_SoundStep:   the game thread's part of one 30 ms step: cues, placement, the ring
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/sim/sim_fixture.h"
#include "race/race_flow.h"
#include "sim/simulation.h"
#include "sound/game_sound.h"
#include "sound/mixer.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBuffer = 512;

const SoundBank& bank() {
    static const SoundBank b = synthesizeSounds(kRate);
    return b;
}

void setCarts(Mixer& mixer, int skidding, int rough) {
    for (int i = 0; i < kCartCount; ++i) {
        SoundMessage m{};
        m.kind = MessageKind::cart;
        m.index = static_cast<uint8_t>(i);
        m.cart.engineHz = 60.0f + 18.0f * static_cast<float>(i);
        m.cart.engine = {0.1f, 0.08f};
        if (i < skidding) m.cart.skid = {0.05f, 0.07f};
        if (i < rough) m.cart.rumble = {0.06f, 0.04f};
        mixer.apply(m);
    }
}

void reportSoundSeconds(benchmark::State& state) {
    state.counters["sound_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBuffer / kRate, benchmark::Counter::kIsRate);
}

void BM_MixerRace(benchmark::State& state) {
    Mixer mixer(bank());
    setCarts(mixer, 2, 1);
    std::vector<int16_t> out(2 * kBuffer);
    for (auto _ : state) {
        mixer.render(out.data(), kBuffer, 1.0f);
        benchmark::DoNotOptimize(out.data());
    }
    reportSoundSeconds(state);
}
BENCHMARK(BM_MixerRace);

void BM_MixerLoudest(benchmark::State& state) {
    Mixer mixer(bank());
    setCarts(mixer, kCartCount, kCartCount);
    std::vector<int16_t> out(2 * kBuffer);
    int next = 0;
    for (auto _ : state) {
        // Keep all sixteen one-shot voices busy: a new clip takes over the one nearest its end.
        for (int k = 0; k < 4; ++k) {
            SoundMessage m{};
            m.kind = MessageKind::play;
            m.index = static_cast<uint8_t>(next++ % kClipCount);
            m.gain = {0.2f, 0.2f};
            mixer.apply(m);
        }
        mixer.render(out.data(), kBuffer, 1.0f);
        benchmark::DoNotOptimize(out.data());
    }
    reportSoundSeconds(state);
}
BENCHMARK(BM_MixerLoudest);

void BM_SoundStep(benchmark::State& state) {
    auto game = simtest::makeGame();
    simtest::buildFixtureTrack(*game);
    game->tweaks.autopilot = true;
    game->tweaks.fixedSeed = true;
    game->tweaks.seed = 7;
    simtest::StillPlatform platform;
    resetRace(*game, platform);
    game->race.gameMode = modeRace;
    for (int frame = 0; frame < 400; ++frame) {
        driveComputerCarts(*game);
        updateItems(*game);
        updateCarts(*game);
    }
    GameSound sound(kRate);
    std::vector<int16_t> out(2 * kBuffer);
    int steps = 0;
    for (auto _ : state) {
        sound.afterStep(*game);
        // Drain the ring now and then as the callback would, outside the figure.
        if (++steps % 16 == 0) {
            state.PauseTiming();
            sound.render(out.data(), kBuffer);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_SoundStep);

}  // namespace

BENCHMARK_MAIN();
