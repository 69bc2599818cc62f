// Screenshots through the software device's presenter hook. The file name is built by hand
// from the user's pattern: handing that text to printf would let a stray "%s" or "%n" read
// or write arbitrary memory.
#include "frontend/screenshots.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "device/png_writer.h"
#include "device/software_device.h"
#include "screen/motion_blend.h"

namespace {

void report(const std::string& line) { std::fprintf(stderr, "plonko: %s\n", line.c_str()); }

// What the presenter hook carries from frame to frame. It lives as long as the hook, that
// is as long as the device: when the run ends, shots of frames it never got to are named.
struct ShotState {
    std::string pattern;
    std::vector<int64_t> frames;  // sorted
    int64_t lastPresented = 0;

    ShotState() = default;
    ShotState(const ShotState&) = delete;
    ShotState& operator=(const ShotState&) = delete;
    ~ShotState() {
        for (int64_t frame : frames)
            if (frame > lastPresented)
                report("frame " + std::to_string(frame) +
                       " was never presented (the run ended first): no screenshot");
    }
};

bool wanted(const ShotState& shots, int64_t frame) {
    return std::find(shots.frames.begin(), shots.frames.end(), frame) != shots.frames.end();
}

// The shots between two steps, and the two steps' states they are composed from.
struct InBetweenState {
    std::string pattern;
    std::vector<Options::InBetweenShot> shots;
    std::vector<bool> taken;
    StepHistory history;
    std::unique_ptr<BlendScratch> scratch = std::make_unique<BlendScratch>();

    InBetweenState() = default;
    InBetweenState(const InBetweenState&) = delete;
    InBetweenState& operator=(const InBetweenState&) = delete;
    ~InBetweenState() {
        for (size_t i = 0; i < shots.size(); ++i)
            if (!taken[i])
                report("frame " + shots[i].name + " needs frame " + std::to_string(shots[i].frame + 1) +
                       ", which the run never ended: no screenshot");
    }
};

bool installInBetweenShots(const Options& options, SoftwareDevice& device, const Game& game,
                           std::function<void(Device&)>* afterFrame) {
    if (afterFrame == nullptr) {
        report("--shot-at: pictures between frames (" + options.inBetweenShots.front().name +
               ") are not taken here");
        return false;
    }
    auto state = std::make_shared<InBetweenState>();
    state->pattern = options.screenshotPattern;
    state->shots = options.inBetweenShots;
    state->taken.assign(state->shots.size(), false);
    // A step's state is kept as its own picture showed it: at its present, before the clocks
    // tick. A step that draws nothing is kept as it ended.
    SoftwareDevice::Presenter previous = device.presenter();
    device.setPresenter([state, previous, &game](const uint32_t* pixels, int width, int height) {
        recordStep(state->history, game);
        return previous ? previous(pixels, width, height) : true;
    });
    SoftwareDevice* software = &device;
    *afterFrame = [state, software, &game](Device& drawThrough) {
        recordStep(state->history, game);
        const DrawState& to = state->history.latest;
        for (size_t i = 0; i < state->shots.size(); ++i) {
            const Options::InBetweenShot& shot = state->shots[i];
            if (state->taken[i] || shot.frame + 1 != to.frameNumber) continue;
            state->taken[i] = true;
            // Written straight from the device, not shown: the screen and the shots of whole
            // frames see only the steps' own pictures.
            const std::string path = screenshotPath(state->pattern, shot.name);
            const SoftwareDevice::Presenter saved = software->presenter();
            software->setPresenter([&path](const uint32_t* pixels, int width, int height) {
                std::string writeError;
                if (!writePng(path, pixels, width, height, writeError))
                    report("screenshot '" + path + "': " + writeError);
                return true;
            });
            drawBlendedFrame(game, state->history.previous, to, shot.fraction, *state->scratch,
                             drawThrough);
            software->setPresenter(saved);
        }
    };
    return true;
}

}  // namespace

bool checkScreenshotPattern(const std::string& pattern, std::string& error) {
    int frameFields = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (next == 'd') {
            ++frameFields;
        } else if (next != '%') {
            error = "--screenshot '" + pattern +
                    "': only %d (the frame number) and %% may follow a '%'";
            return false;
        }
        ++i;
    }
    if (frameFields > 1) {
        error = "--screenshot '" + pattern + "': %d may appear only once";
        return false;
    }
    if (pattern.empty()) {
        error = "--screenshot needs a file name pattern";
        return false;
    }
    return true;
}

std::string screenshotPath(const std::string& pattern, int64_t frame) {
    return screenshotPath(pattern, std::to_string(frame));
}

std::string screenshotPath(const std::string& pattern, const std::string& frame) {
    std::string path;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == 'd') path += frame;
            if (pattern[i + 1] == '%') path += '%';
            ++i;
            continue;
        }
        path += pattern[i];
    }
    return path;
}

bool installScreenshots(const Options& options, Device& device, const Game& game,
                        std::function<void(Device&)>* afterFrame) {
    const bool havePattern = !options.screenshotPattern.empty();
    const bool haveFrames = !options.shotFrames.empty() || !options.inBetweenShots.empty();
    if (!havePattern && !haveFrames) return true;
    if (havePattern != haveFrames) {
        report(havePattern ? "--screenshot needs --shot-at N[,N...] to name the frames"
                           : "--shot-at needs --screenshot PATTERN to name the files");
        return false;
    }
    std::string error;
    if (!checkScreenshotPattern(options.screenshotPattern, error)) {
        report(error);
        return false;
    }
    auto frames = options.shotFrames;
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    // Without %d every shot would land in the same file, each one replacing the last.
    if (frames.size() + options.inBetweenShots.size() > 1 &&
        options.screenshotPattern.find("%d") == std::string::npos) {
        report("--screenshot '" + options.screenshotPattern +
               "' has no %d, but --shot-at names several frames");
        return false;
    }
    auto* software = dynamic_cast<SoftwareDevice*>(&device);
    if (software == nullptr) {
        report("--screenshot needs frames that are drawn (not --nodraw)");
        return false;
    }

    if (!options.inBetweenShots.empty() &&
        !installInBetweenShots(options, *software, game, afterFrame))
        return false;

    auto shots = std::make_shared<ShotState>();
    shots->pattern = options.screenshotPattern;
    shots->frames = std::move(frames);
    SoftwareDevice::Presenter previous = software->presenter();
    software->setPresenter([shots, previous, &game](const uint32_t* pixels, int width,
                                                    int height) {
        const int64_t frame = game.clock.frameNumber;
        // A frame after a late one is not drawn at all; say so rather than leave the user
        // looking for a file that was never written.
        for (int64_t skipped = shots->lastPresented + 1; skipped < frame; ++skipped)
            if (wanted(*shots, skipped))
                report("frame " + std::to_string(skipped) +
                       " was not drawn (the frame before it ran late): no screenshot");
        shots->lastPresented = frame;
        if (wanted(*shots, frame)) {
            const std::string path = screenshotPath(shots->pattern, frame);
            std::string writeError;
            if (!writePng(path, pixels, width, height, writeError))
                report("screenshot '" + path + "': " + writeError);
        }
        return previous ? previous(pixels, width, height) : true;
    });
    return true;
}

bool saveNumberedScreenshot(const uint32_t* pixels, int width, int height,
                            std::string& savedPath, std::string& error,
                            const std::string& directory) {
    const std::filesystem::path folder = directory.empty() ? "." : directory;
    // The picture is written under a hidden name first and then linked to its number, so a
    // plonko-NNNN.png that anyone can see is always whole, and a name another program took
    // meanwhile is never written over (link refuses a name that exists).
    char hidden[64];
    std::snprintf(hidden, sizeof hidden, ".plonko-shot-%ld.tmp", static_cast<long>(getpid()));
    const std::filesystem::path temporary = directory.empty() ? hidden : folder / hidden;
    if (!writePng(temporary.string(), pixels, width, height, error)) {
        ::unlink(temporary.c_str());
        return false;
    }
    for (int n = 1; n <= 99999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "plonko-%04d.png", n);
        const std::filesystem::path path = directory.empty() ? name : folder / name;
        std::error_code ec;
        if (std::filesystem::exists(path, ec) || ec) continue;
        if (::link(temporary.c_str(), path.c_str()) != 0) {
            if (errno == EEXIST) continue;
            error = path.string() + ": " + std::strerror(errno);
            ::unlink(temporary.c_str());
            return false;
        }
        ::unlink(temporary.c_str());
        savedPath = path.string();
        return true;
    }
    ::unlink(temporary.c_str());
    error = "no free plonko-NNNN.png name left in " + folder.string();
    return false;
}
