// One picture per step (--classic), except that a screen where nothing moves (the title, the
// course selection) is composed only when what it shows has changed: the window keeps
// showing the same picture either way, and the title no longer costs a core's worth of
// drawing. Every picture's composition starts with a Clear, with the game as the picture
// shows it; that is where the gate is set for the picture.
#pragma once

#include <cstdint>
#include <optional>

#include "shell/game.h"
#include "shell/gated_device.h"
#include "window/still_screen.h"

class StillScreenGate : public GatedDevice {
public:
    // The game and the device must outlive the gate.
    StillScreenGate(const Game& game, Device& inner) : GatedDevice(inner), game_(game) {
        open = true;
    }

    void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override {
        coming_ = stillScreenOf(game_.race, game_.clock, game_);
        open = !(coming_ && coming_ == shown_);
        GatedDevice::Clear(flags, color, z, stencil);
    }
    bool Present() override {
        const bool composed = open;
        const bool presented = GatedDevice::Present();
        if (composed) shown_ = presented ? coming_ : std::nullopt;
        return presented;
    }
    // The window lost what it showed: the next picture is composed whatever it shows.
    void redraw() { shown_.reset(); }

private:
    const Game& game_;
    std::optional<StillScreen> coming_;  // what the picture being composed shows
    std::optional<StillScreen> shown_;   // what the window shows, if it is a still screen
};
