// The Platform the game runs on in a window: SDL's events, our own key state, the pad,
// the millisecond timer and the modal information box.
#pragma once

#include <SDL.h>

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
    bool pumpMessage(ShellState& shell) override;

    // What one event does: the close request, mouse moves, keys and buttons, Alt+Enter, F12,
    // pad arrivals. pumpMessage takes one event from SDL's queue and hands it here.
    void handleEvent(const SDL_Event& event, ShellState& shell);

    // Called on a press of F12 (the screenshot key); nothing happens while it is empty.
    std::function<void()> onScreenshotKey;
    // Called on a press of M (sound off and on); the game never sees the key.
    std::function<void()> onMuteKey;

private:
    SdlView& view_;
    SdlController& controller_;
    KeyboardSnapshot keys_;
    KeyBindings bindings_;
};
