// The windowed game from start to end: video, the window with its renderer, the software
// device streaming into it, the nine textures, the pad, the message loop, and the release in
// reverse. A start that fails says what failed in a box and on stderr, and exits with 1.
#include <SDL.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "frontend/drawing_device.h"
#include "replay/replay_session.h"
#include "window/sdl_audio.h"
#include "window/sdl_controller.h"
#include "window/sdl_platform.h"
#include "window/sdl_view.h"
#include "window/smooth_pictures.h"
#include "window/still_screen_gate.h"
#include "frontend/records_overlay.h"
#include "frontend/screenshots.h"
#include "window/window_main.h"
#include "shell/game.h"
#include "shell/startup.h"

namespace {

// The two start-up failures keep the game's own texts and titles.
constexpr const char* kCreateFailedText = "Direct3D の作成に失敗しました。";
constexpr const char* kCreateFailedTitle = "Base";
constexpr const char* kInitFailedText = "Direct3D の初期化に失敗しました。";
constexpr const char* kInitFailedTitle = kWindowTitle;
// Smooth pictures a second when the display does not say its refresh.
constexpr int kUnknownRefresh = 60;

// stderr first: with no display the box cannot show, and it would hold the text back until
// it is closed if it could.
int failStart(const char* title, const char* text, const std::string& detail) {
    std::fprintf(stderr, "plonko: %s\n", text);
    if (!detail.empty()) std::fprintf(stderr, "plonko: SDL: %s\n", detail.c_str());
    std::fflush(stderr);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
    SDL_Quit();
    return 1;
}

// SDL falls back to drivers that draw nowhere a person can see (offscreen, dummy) when no
// display is reachable. Those are fine when asked for by name (SDL_VIDEODRIVER=dummy for
// runs on a build machine); chosen on their own, they would run an invisible game forever.
bool videoIsInvisibleByDefault() {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (asked && *asked) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

void applyOptions(Game& game, const Options& options) {
    game.shell.fullScreen = options.fullScreen ? 1 : 0;
    game.shell.dataDir = options.dataDir;
    game.tweaks.autopilot = options.autopilot;
    game.tweaks.fixedSeed = options.fixedSeed;
    game.tweaks.seed = options.seed;
}

}  // namespace

int runWindow(const Options& options) {
    // Value-initialised: every part of the game starts at zero, as the title mode expects.
    auto game = std::make_unique<Game>();
    applyOptions(*game, options);

    SdlView view;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return failStart(kCreateFailedTitle, kCreateFailedText, SDL_GetError());
    }
    if (videoIsInvisibleByDefault()) {
        const std::string detail = std::string("no display found (only SDL's ") +
                                   SDL_GetCurrentVideoDriver() + " video driver)";
        return failStart(kCreateFailedTitle, kCreateFailedText, detail);
    }
    game->shell.quitRequested = 0;

    // Full screen without --resolution draws at the desktop's own size, so the desktop is
    // asked first; an unknown desktop leaves the picture at 640 x 480.
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) desktop.w = desktop.h = 0;
    const WindowPlan plan = planWindow(options, desktop.w, desktop.h);

    // The device is plain memory: screenshot options it cannot honour are a usage error,
    // reported before any window opens.
    auto drawing = std::make_unique<DrawingDevice>(plan.picture);
    SoftwareDevice& software = drawing->software();
    software.setThreads(options.threads);
    Device& device = drawing->device();
    software.setPresenter([&view](const uint32_t* pixels, int width, int height) {
        return presentPicture(view, pixels, width, height);
    });
    std::function<void(Device&)> inBetweenShots;
    if (!installScreenshots(options, software, *game, &inBetweenShots)) {
        SDL_Quit();
        return 2;
    }

    std::string detail;
    switch (openView(view, plan, detail)) {
        case ViewFailure::none:
            break;
        case ViewFailure::noWindow:
            return failStart(kCreateFailedTitle, kCreateFailedText, detail);
        case ViewFailure::noRenderer:
            return failStart(kInitFailedTitle, kInitFailedText, detail);
    }
    // Keys are read as keys; no text entry or input method gets in between.
    SDL_StopTextInput();

    loadTextures(*game, device);

    SdlController controller;
    game->shell.controllerPresent = openController(controller) ? 1 : 0;

    SdlAudio audio;
    SdlPlatform platform(view, controller, makeKeyBindings(options.bindings));
    platform.onMuteKey = [&audio] { toggleMute(audio); };
    // Between frames the colour buffer holds the last picture presented: what is on screen.
    // It is saved at the size it was drawn at.
    platform.onScreenshotKey = [&software] {
        std::string saved, error;
        if (saveNumberedScreenshot(software.colorBuffer(), software.width(), software.height(),
                                   saved, error)) {
            std::printf("plonko: saved %s\n", saved.c_str());
            std::fflush(stdout);
        } else {
            std::fprintf(stderr, "plonko: cannot save a screenshot: %s\n", error.c_str());
        }
    };
    // --record / --replay stand between the window's platform and the game; a refused
    // recording ends the program before the first frame, after the usual shutdown.
    ReplaySession replay;
    std::string replayError;
    const bool replayOpened = replay.open(options, *game, platform, true, replayError);
    // Only live play makes records: not a playback, not the computer driving for the player.
    const bool live = options.replayPath.empty() && !options.autopilot;
    const std::string recordsPath = !options.recordsPath.empty() ? options.recordsPath
                                    : live                       ? defaultRecordsPath()
                                                                 : std::string();
    RecordsOnScreen records(replayOpened ? recordsPath : std::string(), *game, device);
    // Smooth motion unless asked otherwise. Screenshots of given frames want the steps' own
    // pictures composed as they always were, so they keep to one picture per step.
    std::unique_ptr<SmoothPictures> smooth;
    if (!options.classic && options.shotFrames.empty() && options.inBetweenShots.empty()) {
        int rate = options.refresh;
        if (rate == 0) {
            // In step with the display where the renderer can wait for it; paced to its
            // refresh either way, in case a renderer says it waits and does not.
            syncToDisplay(view);
            rate = displayRefreshRate(view);
            if (rate == 0) rate = kUnknownRefresh;
        }
        smooth = std::make_unique<SmoothPictures>(*game, records.device(), rate);
        platform.betweenSteps = [&smooth, &audio](SdlPlatform::Clock::time_point waitEnds) {
            const int64_t shown = smooth->picturesShown();
            const auto next = smooth->betweenSteps(waitEnds);
            // A new picture: the engines follow the carts and the camera to where it put them.
            if (audio.sound && smooth->picturesShown() != shown) {
                audio.sound->placeVoices(soundPositionsBetween(smooth->history(), smooth->lastFraction()));
            }
            return next;
        };
        // A screen where nothing moves is drawn only when it changes, so the window has to
        // say when it lost it.
        platform.onWindowRedraw = [&smooth] { smooth->redraw(); };
    }
    std::unique_ptr<StillScreenGate> stillGate;
    if (!smooth) {
        stillGate = std::make_unique<StillScreenGate>(*game, records.device());
        platform.onWindowRedraw = [&stillGate] { stillGate->redraw(); };
    }
    Device& stepDevice = smooth ? smooth->stepDevice() : *stillGate;
    if (replayOpened) {
        // The sound is the one part that may be missing: the game plays on without it.
        std::string why;
        if (!openAudio(audio, options, why)) {
            std::fprintf(stderr, "plonko: %s: playing without sound\n", why.c_str());
            std::fflush(stderr);
        }
        GameSound* sound = audio.sound.get();
        runMessageLoop(*game, replay.platform(), stepDevice, [&](const Game& g) {
            replay.endFrame(g);
            records.afterStep(g);
            if (smooth) smooth->afterStep();
            // After the step and the recording's checksum: sound only reads what the step left.
            // With smooth motion the screen runs a step behind: the voices start where the
            // next picture will start, and the pictures move them on from there.
            if (sound && smooth) {
                const SoundPositions start = soundPositionsBetween(smooth->history(), 0.0f);
                sound->afterStep(g, &start);
            } else if (sound) {
                sound->afterStep(g);
            }
            if (inBetweenShots) inBetweenShots(records.device());
        });
    } else {
        std::fprintf(stderr, "plonko: %s\n", replayError.c_str());
    }

    // The sound first (its callback must stop before anything it reads goes), textures next,
    // then the device that owns them, the renderer and window behind it, and the pad last.
    closeAudio(audio);
    releaseTextures(*game, device);
    platform.betweenSteps = nullptr;
    platform.onWindowRedraw = nullptr;
    smooth.reset();
    stillGate.reset();
    drawing.reset();
    closeView(view);
    closeController(controller);
    SDL_Quit();
    return replayOpened ? replay.finish() : 2;
}
