// The Platform the game runs on in a window: SDL's events, our own key state, the pad,
// the millisecond timer and the modal information box.
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>

#include "window/sdl_controller.h"
#include "window/sdl_input.h"
#include "window/sdl_view.h"
#include "shell/platform.h"
#include "shell/shell_state.h"

class SdlPlatform : public Platform {
public:
    SdlPlatform(SdlView& view, SdlController& controller,
                KeyBindings bindings = defaultKeyBindings());

    uint32_t milliseconds() override;
    int64_t calendarSeconds() override;
    bool keyDown(int virtualKey) override;
    bool readController(JoyState& state) override;
    void showInformationBox(const char* title, const char* text) override;
    void onPacingTurn() override;
    // Sleeps while more than kSpinStretch is left, then turns: the wait still ends at the
    // first reading at or past its end, and nothing burns a core meanwhile.
    void pacingTurn(uint32_t millisecondsLeft) override;
    bool pumpMessage(ShellState& shell) override;

    // What one event does: the close request, mouse moves, keys and buttons, Alt+Enter, F12,
    // pad arrivals. pumpMessage takes one event from SDL's queue and hands it here.
    void handleEvent(const SDL_Event& event, ShellState& shell);

    // Called on a press of F12 (the screenshot key); nothing happens while it is empty.
    std::function<void()> onScreenshotKey;
    // Called on a press of M (sound off and on); the game never sees the key.
    std::function<void()> onMuteKey;
    // Called when the window must be drawn again: uncovered, resized, shown, restored.
    std::function<void()> onWindowRedraw;

    using Clock = std::chrono::steady_clock;
    // The last stretch of a pacing wait is turned through, not slept, so the wait ends on its
    // own millisecond. Measured here, 97% of sleeps wake within a third of a millisecond of
    // their time (the rest are the machine's own hiccups, which a longer turn does not cure
    // either); half a millisecond keeps the turning to a sixtieth of a step.
    static constexpr Clock::duration kSpinStretch = std::chrono::microseconds(500);
    // Called on every pacing turn with the moment the wait ends (what smooth motion draws
    // its pictures in). It returns when it next wants a turn; the wait sleeps until then at
    // the latest.
    std::function<Clock::time_point(Clock::time_point waitEnds)> betweenSteps;

private:
    SdlView& view_;
    SdlController& controller_;
    KeyboardSnapshot keys_;
    KeyBindings bindings_;
    // The monotonic clock's whole milliseconds at the last timer reading, before the cut to
    // 32 bits: the pacing wait's end is counted from it.
    int64_t lastReadingMs_ = 0;
};
