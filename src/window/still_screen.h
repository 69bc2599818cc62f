// What a screen without a world (the title, the course selection) shows, all of it: two
// steps with the same still screen compose the same picture, so the second need not be drawn.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

#include "race/race_state.h"
#include "screen/motion_blend.h"
#include "shell/frame_clock.h"
#include "shell/game.h"

struct StillScreen {
    int32_t gameMode = 0;
    int32_t selectedCourse = 0;
    int32_t messageTimer = 0;
    TextureHandle coursePicture{};
    char messageText[kMessageTextSize]{};
    bool operator==(const StillScreen&) const = default;
};

// The still screen these values show, or nothing when they show a world (which moves).
inline std::optional<StillScreen> stillScreenOf(const RaceFlow& race, const FrameClock& clock,
                                                const Game& game) {
    if (showsWorld(race.gameMode)) return std::nullopt;
    constexpr int kCoursePictureSlot = 1;
    StillScreen still{race.gameMode, race.selectedCourse, clock.messageTimer,
                      game.shell.textures[kCoursePictureSlot], {}};
    // A message no longer shown leaves its old text behind: that is not a change.
    if (still.messageTimer > 0) {
        std::copy(std::begin(clock.messageText), std::end(clock.messageText),
                  std::begin(still.messageText));
    }
    return still;
}
