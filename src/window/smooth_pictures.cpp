// The window's pictures between steps: when one is due, whether it fits, and where between
// the two steps it is placed.
#include "window/smooth_pictures.h"

#include <algorithm>

namespace {

using Clock = SmoothPictures::Clock;

// A step's length in real time: the fraction of the way between two steps is the share of
// this gone by since the later one ended.
constexpr Clock::duration kStep = std::chrono::milliseconds(30);
// Room left between a picture's expected end and the next step.
constexpr Clock::duration kMargin = std::chrono::milliseconds(1);

}  // namespace

SmoothPictures::SmoothPictures(const Game& game, Device& device, int picturesPerSecond)
    : game_(game),
      device_(device),
      gate_(device),
      scratch_(std::make_unique<BlendScratch>()),
      period_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(1.0 / std::max(1, picturesPerSecond)))) {
    // The moment a step's picture is complete is the moment its state is what it showed.
    gate_.onPresent = [this] { recordStep(history_, game_); };
}

void SmoothPictures::afterStep() {
    // A step that drew nothing (the one after a late step) is kept as it ended.
    recordStep(history_, game_);
    // Slow pictures (the machine was busy) must not keep them out for good: the guess comes
    // down a quarter for every step that wanted a picture and found no room for it.
    if (crowdedOut_) {
        const Clock::duration expected = expectedCost();
        for (Clock::duration& cost : costs_)
            if (cost >= expected) cost -= cost / 4;
        crowdedOut_ = false;
    }
    stepStart_ = Clock::now();
    stillShown_ = false;
}

void SmoothPictures::redraw() {
    still_.reset();
    stillShown_ = false;
}

Clock::time_point SmoothPictures::betweenSteps(Clock::time_point waitEnds) {
    if (!history_.latest.valid) return waitEnds;
    recordStep(history_, game_);
    const Clock::time_point now = Clock::now();
    const DrawState& latest = history_.latest;
    // The title and the course selection: one picture whenever what they show changed.
    const std::optional<StillScreen> still = stillScreenOf(latest.race, latest.clock, game_);
    if (still) {
        if (still == still_) return waitEnds;
    } else if (stillShown_ || now < nextDue_) {
        return stillShown_ ? waitEnds : std::min(nextDue_, waitEnds);
    }
    if (now + expectedCost() + kMargin > waitEnds) {
        crowdedOut_ = true;
        return waitEnds;
    }

    const bool blends = stepsBlend(history_.previous, history_.latest);
    const double gone = std::chrono::duration<double>(now - stepStart_) / kStep;
    const float t = blends ? static_cast<float>(std::clamp(gone, 0.0, 1.0)) : 1.0f;
    // A snapped picture, or one that reached the later step, stays up until the next step.
    if (t >= 1.0f) stillShown_ = true;
    draw(t);
    still_ = still;

    const Clock::time_point done = Clock::now();
    costs_[costIndex_] = done - now;
    costIndex_ = (costIndex_ + 1) % kCostsKept;
    // Evenly spaced at the refresh while they keep up; after a gap (a step's own work, a
    // picture that overran) the spacing starts again from this one.
    nextDue_ = now - nextDue_ < period_ ? nextDue_ + period_ : now + period_;
    return std::min(nextDue_, waitEnds);
}

Clock::duration SmoothPictures::expectedCost() const {
    // The second longest of the last few: one picture that a busy machine held up does not
    // keep the next ones out, two in a row do.
    Clock::duration sorted[kCostsKept];
    std::copy(std::begin(costs_), std::end(costs_), std::begin(sorted));
    std::nth_element(std::begin(sorted), std::begin(sorted) + (kCostsKept - 2), std::end(sorted));
    return sorted[kCostsKept - 2];
}

void SmoothPictures::draw(float t) {
    drawBlendedFrame(game_, history_.previous, history_.latest, t, *scratch_, device_);
    lastFraction_ = t;
    ++picturesShown_;
}
