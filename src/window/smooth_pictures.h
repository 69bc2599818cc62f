// Smooth motion in the window: while a world is on screen the steps compose no pictures of
// their own (they draw through a closed gate), and the pacing wait draws pictures at the
// display's refresh instead, each placing the world between the last two steps by how much
// of the current step's 30 ms has gone by. The screen therefore runs one step behind the
// game, by design: a picture can only be placed between two steps once both have run.
//
// The steps never compose pictures of their own (they draw through a closed gate). Title and
// course selection move nothing: they get one picture whenever what they show changes. A
// picture is started only when it should be done before the next step is due, so pictures
// never delay a step.
#pragma once

#include <chrono>
#include <memory>

#include "screen/motion_blend.h"
#include "shell/game.h"
#include "shell/gated_device.h"
#include "window/still_screen.h"

class SmoothPictures {
public:
    using Clock = std::chrono::steady_clock;

    // `picturesPerSecond`: the display's refresh (or what --refresh asked for). `device` is
    // what the game would draw through, presenting to the window; it and the game must
    // outlive this.
    SmoothPictures(const Game& game, Device& device, int picturesPerSecond);

    // What the steps draw through.
    Device& stepDevice() { return gate_; }
    // After every step: keeps its state and starts its 30 ms.
    void afterStep();
    // The window lost what it showed (uncovered, resized, switched to full screen): the
    // next turn draws again even where nothing moved.
    void redraw();
    // From the pacing wait: draws a picture when one is due and fits before `waitEnds`.
    // Returns when the next picture is due, or `waitEnds` when none is wanted before it.
    Clock::time_point betweenSteps(Clock::time_point waitEnds);

    // Pictures presented between steps so far, and how far along the current step the last
    // one was placed (0..1). What sound would place its voices by.
    int64_t picturesShown() const { return picturesShown_; }
    const StepHistory& history() const { return history_; }
    float lastFraction() const { return lastFraction_; }

private:
    void draw(float t);
    Clock::duration expectedCost() const;

    const Game& game_;
    Device& device_;
    GatedDevice gate_;
    StepHistory history_;
    std::unique_ptr<BlendScratch> scratch_;
    Clock::duration period_;
    Clock::time_point stepStart_{};
    Clock::time_point nextDue_{};
    bool stillShown_ = false;  // the picture where nothing moves any more is up
    // What the last picture showed, when it was of a screen without a world.
    std::optional<StillScreen> still_;
    // How long the last few pictures took, presenting included: what the next one may take.
    static constexpr int kCostsKept = 8;
    Clock::duration costs_[kCostsKept]{};
    int costIndex_ = 0;
    bool crowdedOut_ = false;  // this step's wait had no room for a picture it wanted
    int64_t picturesShown_ = 0;
    float lastFraction_ = 0.0f;
};
