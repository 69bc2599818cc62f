// One picture per step: a screen where nothing moves is composed again only when what it shows
// changed; worlds, a lost window and a failed present always give the next picture in full.
#include "window/still_screen_gate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "screen/frame.h"
#include "shell/recording_device.h"

namespace {

struct Steps {
    std::unique_ptr<Game> game = std::make_unique<Game>();
    RecordingDevice inner;
    StillScreenGate gate{*game, inner};

    // Composes one step's picture through the gate; true when it reached the inner device.
    bool picture() {
        const size_t clears = inner.count(RecordedCall::Clear);
        const size_t presents = inner.count(RecordedCall::Present);
        const size_t draws = inner.draws().size();
        drawFrame(*game, gate);
        const bool composed = inner.count(RecordedCall::Clear) == clears + 1;
        // All of a picture or none of it.
        EXPECT_EQ(inner.count(RecordedCall::Present) == presents + 1, composed);
        EXPECT_EQ(inner.draws().size() > draws, composed);
        return composed;
    }
};

TEST(StillScreenGate, AStillScreenIsComposedOnlyWhenWhatItShowsChanges) {
    Steps s;
    s.game->race.gameMode = modeTitle;
    EXPECT_TRUE(s.picture());   // the first picture of the title
    EXPECT_FALSE(s.picture());  // the same title again
    EXPECT_FALSE(s.picture());

    s.game->race.gameMode = modeCourseSelect;
    EXPECT_TRUE(s.picture());
    EXPECT_FALSE(s.picture());
    s.game->race.selectedCourse = 3;
    EXPECT_TRUE(s.picture());
    s.game->shell.textures[1] = s.game->shell.textures[1] + 7;  // another course picture
    EXPECT_TRUE(s.picture());

    // A message counting down changes every step; the text it leaves behind does not count.
    s.game->clock.messageTimer = 2;
    std::strcpy(s.game->clock.messageText, "LOOP");
    EXPECT_TRUE(s.picture());
    s.game->clock.messageTimer = 1;
    EXPECT_TRUE(s.picture());
    s.game->clock.messageTimer = 0;
    EXPECT_TRUE(s.picture());
    std::strcpy(s.game->clock.messageText, "GOAL");
    EXPECT_FALSE(s.picture());

    s.gate.redraw();  // the window was uncovered
    EXPECT_TRUE(s.picture());
    EXPECT_FALSE(s.picture());
}

TEST(StillScreenGate, WorldsAndFailedPresentsAlwaysGiveAWholePicture) {
    Steps s;
    for (int32_t mode : {modeCountdown, modeRace, modeResult}) {
        s.game->race.gameMode = mode;
        EXPECT_TRUE(s.picture()) << mode;
        EXPECT_TRUE(s.picture()) << mode;
    }
    // Back to the title: composed, whatever the title showed before the race.
    s.game->race.gameMode = modeTitle;
    EXPECT_TRUE(s.picture());
    // A present that failed showed nothing: the next step composes the title again.
    s.gate.redraw();
    s.inner.failPresent = true;
    EXPECT_TRUE(s.picture());
    s.inner.failPresent = false;
    EXPECT_TRUE(s.picture());
    EXPECT_FALSE(s.picture());
}

}  // namespace
