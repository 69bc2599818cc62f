// The records on screen: under the course name on the course selection, and a line on the
// result screen when the race set one. Drawn by the front end after the game has composed
// its frame and before the scene ends, with the game's own text routines, in places where
// no screen of the game draws anything.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frontend/records_keeper.h"
#include "shell/forwarding_device.h"
#include "shell/game.h"

// The texts for the current mode, each at its place; none outside the two screens.
struct OverlayLine {
    float x, y, scale;
    std::string text;
};
std::vector<OverlayLine> recordsOverlayLines(const Game& game, const RecordKeeper& keeper);

// Draws them. The device is in the screen-drawing state the composition leaves behind.
void drawRecordsOverlay(Device& device, const Game& game, const RecordKeeper& keeper);

// A device that hands every call to `inner` and runs `overlay` on `inner` just before each
// EndScene: what the front end draws over a finished frame, in the same scene, so it is in
// the picture presented and in every screenshot of it.
class OverlayDevice : public ForwardingDevice {
public:
    OverlayDevice(Device& inner, std::function<void(Device&)> overlay);

    void EndScene() override;

private:
    std::function<void(Device&)> overlay_;
};

// The records of one front-end run: the keeper, and the device the game draws through (the
// front end's own, wrapped so the records appear over every frame, when records are kept;
// the device itself when not, so such a run makes exactly the calls it always did).
class RecordsOnScreen {
public:
    // Opens the records file at `path` ("" keeps none). `game` and `device` outlive this.
    RecordsOnScreen(const std::string& path, const Game& game, Device& device);

    Device& device() { return keeper_.active() ? static_cast<Device&>(overlay_) : device_; }
    // Call after every frame. The overlay also looks before it draws, so the result screen
    // shows a record from its very first picture.
    void afterStep(const Game& game) { keeper_.afterStep(game); }
    const RecordKeeper& keeper() const { return keeper_; }

private:
    RecordKeeper keeper_;
    Device& device_;
    OverlayDevice overlay_;
};
