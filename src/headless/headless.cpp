// The headless runner: builds the game, the virtual platform and a device, then runs the
// same start-up, message loop and shutdown as the window does.
#include "headless/headless.h"

#include <cstdio>
#include <functional>
#include <memory>

#include "frontend/drawing_device.h"
#include "replay/replay_session.h"
#include "frontend/records_overlay.h"
#include "frontend/screenshots.h"
#include "headless/sound_track.h"
#include "headless/stop_signals.h"
#include "headless/trace.h"
#include "shell/game.h"
#include "shell/recording_device.h"
#include "shell/startup.h"


HeadlessPlatform::HeadlessPlatform(Script script, bool hasSteps, int64_t steps,
                                   uint32_t clockStart)
    : script_(std::move(script)), hasSteps_(hasSteps), steps_(steps), clock_(clockStart) {}

bool HeadlessPlatform::keyDown(int virtualKey) {
    const uint32_t bit = scriptKeyBit(virtualKey);
    return bit != 0 && (keys_ & bit) != 0;
}

bool HeadlessPlatform::readController(JoyState&) { return false; }

void HeadlessPlatform::showInformationBox(const char* title, const char* text) {
    std::printf("%s\n%s\n", title, text);
    std::fflush(stdout);
}

void HeadlessPlatform::onPacingTurn() {
    ++clock_;
    ++pacingTurnsThisFrame_;
}

bool HeadlessPlatform::pumpMessage(ShellState& shell) {
    const bool over = (hasSteps_ ? framesStarted_ >= steps_ : !script_.framesLeft()) ||
                      (stop_ != nullptr && *stop_ != 0);
    if (over) {
        shell.quitRequested = 1;
        return true;
    }
    int32_t x, y;
    if (script_.takeMove(x, y)) {
        // As a mouse-move message carries it: the unsigned 16-bit halves.
        shell.mouseX = static_cast<int32_t>(static_cast<uint32_t>(x) & 0xffffu);
        shell.mouseY = static_cast<int32_t>(static_cast<uint32_t>(y) & 0xffffu);
        return true;
    }
    // A frame whose pacing found no time left still took time on any real machine. Without
    // this the virtual clock would stop for good just below the signed 32-bit wrap, where
    // the wait ends at once every frame and never spins. The first frame is always late (the
    // pacing starts from tick 0), so it is left alone: every ordinary run keeps its frames
    // exactly on the 30 ms grid from the start.
    if (framesStarted_ > 1 && pacingTurnsThisFrame_ == 0) ++clock_;
    pacingTurnsThisFrame_ = 0;
    keys_ = script_.takeFrame();
    ++framesStarted_;
    return false;
}

namespace {

void report(const std::string& line) { std::fprintf(stderr, "plonko: %s\n", line.c_str()); }

int usageError(const std::string& line) {
    report(line);
    std::fprintf(stderr, "%s\n", usageHint());
    return 2;
}

// The software device at the drawing size, or with --nodraw one that composes frames call
// by call and skips only the pixels.
struct HeadlessDevice {
    std::unique_ptr<DrawingDevice> drawing;
    std::unique_ptr<Device> discarding;
    // Where screenshots hook in: the device that keeps the pixels, when there is one.
    Device& pixels() { return drawing ? drawing->software() : *discarding; }
    Device& device() { return drawing ? drawing->device() : *discarding; }
};

HeadlessDevice makeHeadlessDevice(const Options& options) {
    HeadlessDevice d;
    if (options.noDraw)
        d.discarding = std::make_unique<NullDevice>();
    else
        d.drawing = std::make_unique<DrawingDevice>(chooseDrawingSize(options));
    if (d.drawing) d.drawing->software().setThreads(options.threads);
    return d;
}

}  // namespace

int runHeadless(const Options& options) {
    Script script;
    if (!options.scriptPath.empty()) {
        ScriptResult loaded = loadScript(options.scriptPath);
        if (!loaded.ok) return usageError(loaded.error);
        script = std::move(loaded.script);
    }

    TraceWriter trace;
    if (!options.tracePath.empty()) {
        std::string error;
        if (!trace.open(options.tracePath, error)) return usageError(error);
    }

    SoundTrack soundTrack;
    {
        std::string error;
        if (!soundTrack.open(options, error)) return usageError(error);
    }

    // Game, platform and device are three separate objects on purpose: a recorder or player
    // can wrap the platform, and screenshot code can hook the device's presenter.
    auto game = std::make_unique<Game>();
    game->shell.fullScreen = options.fullScreen ? 1 : 0;
    game->shell.dataDir = options.dataDir;
    game->tweaks.autopilot = options.autopilot;
    game->tweaks.fixedSeed = options.fixedSeed;
    game->tweaks.seed = options.seed;

    HeadlessPlatform platform(std::move(script), options.hasSteps, options.steps,
                              options.clockStart);
    // --record / --replay stand between the virtual platform and the game.
    ReplaySession replay;
    {
        std::string error;
        if (!replay.open(options, *game, platform, false, error)) {
            report(error);
            return 2;
        }
    }
    Platform& activePlatform = replay.platform();
    // A recording stopped by Ctrl+C or SIGTERM is finished like one that ran to its end.
    std::unique_ptr<StopSignals> stopSignals;
    if (replay.recording()) {
        stopSignals = std::make_unique<StopSignals>();
        platform.stopWhen(StopSignals::flag());
    }

    HeadlessDevice device = makeHeadlessDevice(options);
    // Device hooks (screenshots) go here, once the device exists and before the first frame.
    std::function<void(Device&)> inBetweenShots;
    if (!installScreenshots(options, device.pixels(), *game, &inBetweenShots)) return 2;

    // Records only when --records names a file: a headless run never depends on the
    // player's own.
    RecordsOnScreen records(options.recordsPath, *game, device.device());

    runSession(*game, activePlatform, records.device(), [&](const Game& g) {
        trace.write(g);
        replay.endFrame(g);
        soundTrack.afterFrame(g);
        records.afterStep(g);
        if (inBetweenShots) inBetweenShots(records.device());
    });

    std::string error;
    if (!trace.close(error)) {
        report(error);
        return 1;
    }
    if (!soundTrack.close(error)) {
        report(error);
        return 1;
    }
    return replay.finish();
}
