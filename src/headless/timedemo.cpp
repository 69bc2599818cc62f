// The timedemo: a replay through the software device with a stopwatch on every frame.
// Wall time is fine here: it only measures, it never reaches the game.
#include "headless/timedemo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "frontend/drawing_device.h"
#include "replay/replay_format.h"
#include "replay/replay_platform.h"
#include "headless/silent_platform.h"
#include "shell/game.h"
#include "shell/startup.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Forwards to the rasterizer and times each frame's drawing: from the first call of a frame
// (its Clear) to the end of its Present.
class TimingDevice : public Device {
public:
    // Keeps only a reference, so the wrapped device must outlive this one.
    explicit TimingDevice(Device& inner) : inner_(inner) {}

    // Drawing time of the frame since the last take, and whether anything was presented.
    double takeDrawing(bool& presented) {
        // Reading also resets both values, so the caller must take them once per frame, drawn or
        // not, or one frame's time would run into the next.
        presented = presented_;
        const double ms = drawing_;
        drawing_ = 0;
        presented_ = false;
        return ms;
    }

    void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override {
        // Only the first Clear after a Present starts the stopwatch; a second Clear in the same
        // frame must not restart it and lose the time already spent.
        if (!inScene_) {
            inScene_ = true;
            start_ = Clock::now();
        }
        inner_.Clear(flags, color, z, stencil);
    }
    void BeginScene() override { inner_.BeginScene(); }
    void EndScene() override { inner_.EndScene(); }
    bool Present() override {
        const bool ok = inner_.Present();
        // Read after the inner Present returns, so its cost is included. The time is added rather
        // than assigned, so several presents between two takes are summed.
        if (inScene_) drawing_ += millisecondsBetween(start_, Clock::now());
        inScene_ = false;
        // Set even when the inner Present reports failure, since the time was spent either way.
        presented_ = true;
        return ok;
    }
    bool Reset() override { return inner_.Reset(); }
    void SetRenderState(uint32_t s, uint32_t v) override { inner_.SetRenderState(s, v); }
    void SetTextureStageState(uint32_t stage, uint32_t t, uint32_t v) override {
        inner_.SetTextureStageState(stage, t, v);
    }
    void SetTransform(uint32_t kind, const Matrix4& m) override { inner_.SetTransform(kind, m); }
    void SetVertexShader(uint32_t f) override { inner_.SetVertexShader(f); }
    void SetTexture(uint32_t stage, TextureHandle t) override { inner_.SetTexture(stage, t); }
    void DrawPrimitiveUP(uint32_t type, uint32_t count, const void* v, uint32_t stride) override {
        inner_.DrawPrimitiveUP(type, count, v, stride);
    }
    TextureHandle CreateTextureFromFile(const std::string& path, std::string& error) override {
        return inner_.CreateTextureFromFile(path, error);
    }
    void ReleaseTexture(TextureHandle t) override { inner_.ReleaseTexture(t); }

private:
    Device& inner_;
    bool inScene_ = false;
    bool presented_ = false;
    Clock::time_point start_{};
    double drawing_ = 0;
};

// The two lists run in parallel: values[i] was measured on frames[i]. Testing for frame 0 lets the
// first measurement in even when it is 0 ms. Empty lists leave both results at 0.
void worst(const std::vector<double>& values, const std::vector<int64_t>& frames, double& value,
           int64_t& frame) {
    value = 0;
    frame = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] > value || frame == 0) {
            value = values[i];
            frame = frames[i];
        }
    }
}

}  // namespace

// Works on its own copy because nth_element reorders the values, while the caller still needs them
// in step with their frame numbers.
double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    const size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(mid), values.end());
    const double upper = values[mid];
    if (values.size() % 2 == 1) return upper;
    // With an even count the lower middle value is the largest of those before mid. For 4, 1, 3, 2
    // the upper is 3, the lower is 2 and the median is 2.5.
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<long>(mid));
    return (lower + upper) / 2;
}

std::string formatTimedemo(const std::string& path, const TimedemoFigures& f) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "timedemo %s: %lld frames (%lld drawn) in %.3f s, %.1f fps\n"
                  "simulation per frame: median %.3f ms, worst %.3f ms (frame %lld)\n"
                  "drawing per frame:    median %.3f ms, worst %.3f ms (frame %lld)\n"
                  "drawn at %d x %d on %d thread%s\n",
                  path.c_str(), static_cast<long long>(f.frames),
                  static_cast<long long>(f.drawnFrames), f.totalSeconds, f.framesPerSecond,
                  f.simulationMedian, f.simulationWorst, static_cast<long long>(f.simulationWorstFrame),
                  f.drawingMedian, f.drawingWorst, static_cast<long long>(f.drawingWorstFrame), f.width,
                  f.height, f.threads, f.threads == 1 ? "" : "s");
    return text;
}

// Returns 2 when the replay cannot be loaded, 1 when the game departs from the recording, and 0
// after printing the figures.
int runTimedemo(const Options& options) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!loadReplayFile(options.timedemoPath, bytes, error)) {
        std::fprintf(stderr, "plonko: %s\n", error.c_str());
        return 2;
    }
    ReplayDecoder decoder;
    // Already checked by the load; validate also counts the frames of a file cut short.
    decoder.open(bytes.data(), bytes.size(), error);
    decoder.validate(error);

    auto game = std::make_unique<Game>();
    game->shell.dataDir = options.dataDir;
    // The recorded settings go into the game before anything runs, because a different seed or
    // autopilot setting could make the game part from the recording.
    const ReplayHeader& h = decoder.header();
    game->tweaks.autopilot = h.autopilot != 0;
    game->tweaks.fixedSeed = h.fixedSeed != 0;
    game->tweaks.seed = h.tweakSeed;
    game->shell.controllerPresent = h.controllerPresent;

    SilentPlatform silent;
    ReplayPlatform player(decoder, silent, false);
    DrawingDevice drawingDevice(chooseDrawingSize(options));
    drawingDevice.software().setThreads(options.threads);
    // The game must draw through this wrapper, not through drawingDevice directly, or no drawing
    // time would be measured.
    TimingDevice device(drawingDevice.device());

    std::vector<double> simulation, drawing;
    std::vector<int64_t> frameOf, drawnFrameOf;
    // Room is made ahead so that growing these lists does not disturb the frames being timed.
    simulation.reserve(h.frameCount);
    frameOf.reserve(h.frameCount);
    bool desynced = false;

    // The pictures load before the clock starts: start-up is not part of the work measured.
    loadTextures(*game, device);
    const Clock::time_point start = Clock::now();
    Clock::time_point frameStart = start;
    double checking = 0;  // time spent comparing checksums, kept out of the figures
    runMessageLoop(*game, player, device, [&](const Game& g) {
        const Clock::time_point frameEnd = Clock::now();
        bool presented = false;
        // Must come before the checksum work and run on every frame, since it also clears the
        // stopwatch for the next one.
        const double drawn = device.takeDrawing(presented);
        const double whole = millisecondsBetween(frameStart, frameEnd);
        // Whatever was not drawing counts as simulation: a frame of 5 ms with 3 ms of drawing
        // gives 2 ms. The floor at 0 keeps a negative difference out of the figures.
        simulation.push_back(std::max(0.0, whole - drawn));
        frameOf.push_back(g.clock.frameNumber);
        // Frames that presented nothing are left out of the drawing list, so they cannot pull its
        // median towards 0.
        if (presented) {
            drawing.push_back(drawn);
            drawnFrameOf.push_back(g.clock.frameNumber);
        }
        // After the first mismatch the checking stops, so it is reported once, but the loop itself
        // is not told to end.
        if (!desynced && !player.endFrame(g, error)) {
            desynced = true;
            std::fprintf(stderr, "plonko: %s\n", error.c_str());
        }
        // The next frame starts only after the check, which keeps the check out of that frame's
        // time; the gap is summed for the total below.
        frameStart = Clock::now();
        checking += millisecondsBetween(frameEnd, frameStart);
    });
    // If 1000 ms passed and 40 ms went on checking, the total is 960 ms.
    const double total = millisecondsBetween(start, Clock::now()) - checking;
    // Released before the desync return, so both ways out give the textures back while the device
    // still exists.
    releaseTextures(*game, device);
    // A run that left the recording did different work, so its figures are not printed.
    if (desynced) return 1;

    TimedemoFigures f;
    f.frames = static_cast<int64_t>(simulation.size());
    f.drawnFrames = static_cast<int64_t>(drawing.size());
    f.totalSeconds = total / 1000.0;
    // Guards the division when no measurable time passed. 300 frames in 1.5 s give 200 fps.
    f.framesPerSecond = f.totalSeconds > 0 ? static_cast<double>(f.frames) / f.totalSeconds : 0;
    f.simulationMedian = medianOf(simulation);
    f.drawingMedian = medianOf(drawing);
    f.width = drawingDevice.software().width();
    f.height = drawingDevice.software().height();
    f.threads = drawingDevice.software().threads();
    worst(simulation, frameOf, f.simulationWorst, f.simulationWorstFrame);
    worst(drawing, drawnFrameOf, f.drawingWorst, f.drawingWorstFrame);
    std::fputs(formatTimedemo(options.timedemoPath, f).c_str(), stdout);
    // The note goes to stderr, leaving only the figures on stdout, and does not change the exit
    // status.
    const std::string note = replayEndNote(decoder);
    if (!note.empty()) std::fprintf(stderr, "plonko: %s %s\n", options.timedemoPath.c_str(), note.c_str());
    return 0;
}
