// What recording and playing back cost on top of the game's own frame: the whole-state
// checksum taken after every frame, and a nodraw playback of the full-race regression
// recording (decoding, answering the game from the file, checking every frame).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "replay/replay_checksum.h"
#include "replay/replay_format.h"
#include "replay/replay_platform.h"
#include "headless/silent_platform.h"
#include "shell/recording_device.h"
#include "shell/startup.h"

namespace {

void BM_ChecksumGame(benchmark::State& state) {
    auto game = std::make_unique<Game>();
    for (int k = 0; k < kCourseMapSize; ++k) game->course.courseMap[k] = static_cast<uint8_t>(k * 7);
    ReplayFrameCheck check{};
    for (auto _ : state) {
        checksumGame(*game, check);
        benchmark::DoNotOptimize(check.parts[0]);
        ++game->clock.frameNumber;
    }
}
BENCHMARK(BM_ChecksumGame);

void BM_PlayFullRaceNoDraw(benchmark::State& state) {
    std::vector<uint8_t> bytes;
    std::string error;
    // The recording sits in the source tree beside this file; the courses it ran on are the
    // ones generated into the build folder beside this program.
    const std::string source = std::filesystem::path(__FILE__).parent_path().parent_path().string();
    const std::string path = source + "/tests/data/replays/full_race.rec";
    const std::string data = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "data").string();
    if (!loadReplayFile(path, bytes, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        ReplayDecoder decoder;
        decoder.open(bytes.data(), bytes.size(), error);
        auto game = std::make_unique<Game>();
        game->shell.dataDir = data;
        game->tweaks.autopilot = decoder.header().autopilot != 0;
        game->tweaks.fixedSeed = decoder.header().fixedSeed != 0;
        game->tweaks.seed = decoder.header().tweakSeed;
        SilentPlatform idle;
        ReplayPlatform player(decoder, idle, false);
        NullDevice device;
        bool ok = true;
        runMessageLoop(*game, player, device, [&](const Game& g) { ok = player.endFrame(g, error) && ok; });
        if (!ok) {
            state.SkipWithError(error.c_str());
            return;
        }
        frames += player.framesPlayed();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayFullRaceNoDraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
