// Events in, key state and timer out, for the windowed game.
#include "window/sdl_platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>
#include <thread>

SdlPlatform::SdlPlatform(SdlView& view, SdlController& controller, KeyBindings bindings)
    : view_(view), controller_(controller), bindings_(std::move(bindings)) {}

uint32_t SdlPlatform::milliseconds() {
    // Milliseconds of a monotonic clock, cut to 32 bits: it wraps like the game expects and
    // never runs backwards when the wall clock is set.
    const auto now = Clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    lastReadingMs_ = ms;
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

int64_t SdlPlatform::calendarSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

bool SdlPlatform::keyDown(int virtualKey) {
    return virtualKeyDown(keys_, virtualKey, bindings_);
}

bool SdlPlatform::readController(JoyState& state) {
    return ::readController(controller_, state, bindings_);
}

void SdlPlatform::showInformationBox(const char* title, const char* text) {
    // Modal: the game stands still until it is closed. Events that arrive meanwhile wait in
    // SDL's queue and are handled, in order, once it is.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title, text, view_.window) != 0) {
        // No box can be shown (the dummy video driver): the figures still reach the player.
        std::printf("%s\n%s\n", title, text);
        std::fflush(stdout);
    }
}

void SdlPlatform::onPacingTurn() {}

void SdlPlatform::pacingTurn(uint32_t millisecondsLeft) {
    // The wait ends when the timer first reads its end: at the start of that millisecond of
    // the clock the last reading came from.
    const Clock::time_point waitEnds{std::chrono::milliseconds(lastReadingMs_ + millisecondsLeft)};
    Clock::time_point wake = waitEnds - kSpinStretch;
    if (betweenSteps) wake = std::min(wake, betweenSteps(waitEnds));
    if (Clock::now() < wake) std::this_thread::sleep_until(wake);
}

bool SdlPlatform::pumpMessage(ShellState& shell) {
    SDL_Event event;
    if (!SDL_PollEvent(&event)) return false;
    handleEvent(event, shell);
    return true;
}

void SdlPlatform::handleEvent(const SDL_Event& event, ShellState& shell) {
    switch (event.type) {
        case SDL_QUIT:  // also what SDL makes of SIGINT and SIGTERM
            shell.quitRequested = 1;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                shell.quitRequested = 1;
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // SDL lets go of the keys itself, but a mouse button held while another
                // window takes the focus would stay down here for good.
                keys_.mouseButtons = 0;
            } else if (onWindowRedraw && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                          event.window.event == SDL_WINDOWEVENT_SHOWN ||
                                          event.window.event == SDL_WINDOWEVENT_RESTORED)) {
                onWindowRedraw();
            }
            break;
        case SDL_MOUSEMOTION: {
            const ClientPoint point = viewClientPoint(view_, event.motion.x, event.motion.y);
            // Only a move over the picture counts; the bars of the full-screen view and a
            // pointer dragged out of the window are not the client area.
            if (point.inside) {
                shell.mouseX = static_cast<int32_t>(static_cast<uint16_t>(point.x));
                shell.mouseY = static_cast<int32_t>(static_cast<uint16_t>(point.y));
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            noteMouseButton(keys_, event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_KEYDOWN: {
            const SDL_Scancode code = event.key.keysym.scancode;
            const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
            if (enter && (event.key.keysym.mod & KMOD_ALT)) {
                // Alt+Enter switches the view and is not also an Enter for the game.
                if (!event.key.repeat) toggleFullScreen(view_);
                break;
            }
            if (code == SDL_SCANCODE_F12 && !event.key.repeat && onScreenshotKey) {
                onScreenshotKey();
            }
            if (code == SDL_SCANCODE_M && !event.key.repeat && onMuteKey) onMuteKey();
            noteKey(keys_, code, true);
            break;
        }
        case SDL_KEYUP:
            noteKey(keys_, event.key.keysym.scancode, false);
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            // A pad that arrives after start-up is polled from now on; one that leaves
            // reads as at rest.
            if (controllerEvent(controller_, event)) shell.controllerPresent = 1;
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            recreatePicture(view_);
            break;
        default:
            break;
    }
}
