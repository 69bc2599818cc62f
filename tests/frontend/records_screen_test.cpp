// Records as the front end keeps them: the finish read off the game state, the file written
// only for a record, and the lines drawn over the course selection and the result screen
// where the game draws nothing of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/records_overlay.h"
#include "race/course.h"
#include "screen/frame.h"
#include "screen/screen_quads.h"
#include "shell/recording_device.h"

namespace {

namespace fs = std::filesystem;

// 2026-12-18 12:00 UTC: noon, so the local day is the 18th in every time zone but the
// farthest ones; the tests compare against calendarDay of the same instant anyway.
constexpr int64_t kNoon = 1797595200;

class RecordsScreen : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("plonko-records-screen-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        game_ = std::make_unique<Game>();
        for (int i = 0; i < kTextureSlots; ++i) game_->shell.textures[i] = 100 + i;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string file() const { return (dir_ / "records").string(); }
    std::string fileText() const {
        std::ifstream in(file(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::unique_ptr<RecordKeeper> keeper() {
        auto k = std::make_unique<RecordKeeper>(file(), [] { return kNoon; });
        k->open();
        return k;
    }
    // The steps of one race as the keeper sees them: racing, then the step that ends it.
    void finishRace(RecordKeeper& k, int32_t course, int32_t time, int32_t rank) {
        Game& g = *game_;
        g.race.selectedCourse = course;
        g.race.gameMode = modeRace;
        k.afterStep(g);
        g.race.gameMode = modeResult;
        g.race.finishTime = time;
        g.race.finishRank = rank;
        k.afterStep(g);
    }

    fs::path dir_;
    std::unique_ptr<Game> game_;
};

TEST_F(RecordsScreen, AFinishIsReadOffTheGameStateAndOnlyARecordIsWritten) {
    const std::string day = calendarDay(kNoon);
    struct Race {
        int32_t time, rank;
        bool newTime, newRank;
        const char* fileLine;  // the course's line in the file afterwards
    };
    const std::string first = "course i_eight_road time 106 " + day + " rank 4 " + day;
    const Race races[] = {
        {106, 4, true, true, "time 106"},
        {110, 5, false, false, "time 106"},
        {106, 4, false, false, "time 106"},
        {120, 2, false, true, "rank 2"},
        {99, 3, true, false, "time 99"},
    };
    for (const Race& r : races) {
        auto k = keeper();  // each race its own run of the game, reading the file afresh
        const std::string before = fileText();
        const auto written = fs::exists(file()) ? fs::last_write_time(file())
                                                : fs::file_time_type::min();
        finishRace(*k, 1, r.time, r.rank);
        EXPECT_EQ(k->shownFinish().time, r.newTime) << r.time << " " << r.rank;
        EXPECT_EQ(k->shownFinish().rank, r.newRank) << r.time << " " << r.rank;
        EXPECT_NE(fileText().find(r.fileLine), std::string::npos) << fileText();
        if (!r.newTime && !r.newRank) {
            EXPECT_EQ(fileText(), before) << "no record, no write";
            EXPECT_EQ(fs::last_write_time(file()), written);
        }
    }
    EXPECT_NE(fileText().find("course i_eight_road time 99 " + day + " rank 2 " + day),
              std::string::npos)
        << fileText();

    // The result screen keeps showing it while it lasts; the title forgets it.
    auto k = keeper();
    finishRace(*k, 3, 200, 8);
    ASSERT_TRUE(k->shownFinish().any());
    for (int i = 0; i < 5; ++i) k->afterStep(*game_);
    EXPECT_TRUE(k->shownFinish().any());
    game_->race.gameMode = modeTitle;
    k->afterStep(*game_);
    EXPECT_FALSE(k->shownFinish().any());
    ASSERT_NE(k->recordOf(3), nullptr);
    EXPECT_EQ(k->recordOf(3)->bestTime, 200);
    EXPECT_EQ(k->recordOf(1)->bestTime, 99);
    EXPECT_EQ(k->recordOf(0), nullptr);
}

TEST_F(RecordsScreen, OnlyTheStepFromRaceToResultIsAFinish) {
    auto k = keeper();
    Game& g = *game_;
    // A keeper that starts while the result is already on screen, and result steps that
    // follow the title or the countdown, are no finish.
    for (int32_t before : {modeResult, modeTitle, modeCourseSelect, modeCountdown}) {
        g.race.gameMode = before;
        k->afterStep(g);
        g.race.gameMode = modeResult;
        g.race.finishTime = 50;
        g.race.finishRank = 1;
        k->afterStep(g);
        EXPECT_FALSE(k->shownFinish().any()) << before;
    }
    EXPECT_FALSE(fs::exists(file()));
    // A course number outside the table is no course.
    finishRace(*k, 7, 50, 1);
    EXPECT_FALSE(k->shownFinish().any());
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(RecordsScreen, NoPathKeepsNothing) {
    RecordKeeper k("");
    k.open();
    EXPECT_FALSE(k.active());
    finishRace(k, 0, 50, 1);
    EXPECT_FALSE(k.shownFinish().any());
    EXPECT_TRUE(fs::is_empty(dir_));
    RecordingDevice plain;
    RecordsOnScreen none("", *game_, plain);
    EXPECT_EQ(&none.device(), static_cast<Device*>(&plain))
        << "without records the game draws straight to the front end's device";
}

bool overlaps(const ScreenQuad& a, const ScreenQuad& b) {
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() &&
           b.top() < a.bottom();
}

TEST_F(RecordsScreen, LinesGoWhereTheScreensDrawNothing) {
    {
        auto k = keeper();
        finishRace(*k, 1, 95, 2);
        finishRace(*k, 2, 125, 1);
    }
    struct Case {
        const char* what;
        int32_t mode, course;
        bool justFinished;
        std::vector<std::string> texts;
    };
    const std::string day = calendarDay(kNoon);
    const Case cases[] = {
        {"course with records", modeCourseSelect, 1, false,
         {"BEST TIME 1'35  " + day, "BEST RANK 2  " + day}},
        {"course without", modeCourseSelect, 4, false, {"NO RECORD YET"}},
        {"result of a record race", modeResult, 0, true, {"NEW RECORD: TIME AND RANK"}},
        {"result of an ordinary race", modeResult, 2, true, {}},
        {"title", modeTitle, 1, false, {}},
        {"race", modeRace, 1, false, {}},
    };
    for (const Case& c : cases) {
        RecordingDevice alone, through;
        RecordsOnScreen records(file(), *game_, through);
        ASSERT_TRUE(records.keeper().active());
        Game& g = *game_;
        if (c.justFinished) {
            g.race.selectedCourse = c.course;
            g.race.gameMode = modeRace;
            records.afterStep(g);
            g.race.finishTime = 200;
            g.race.finishRank = 3;
            // "GOAL !" still showing: the message line is one of the screen's own texts.
            g.clock.messageTimer = 80;
            std::strcpy(g.clock.messageText, "GOAL !");
        }
        g.race.gameMode = c.mode;
        g.race.selectedCourse = c.course;
        // The picture of the step that ends the race already shows the line: the overlay
        // looks at the state before it draws.
        drawFrame(g, alone);
        drawFrame(g, records.device());

        const auto own = screenQuads(alone);
        const auto all = screenQuads(through);
        ASSERT_GE(all.size(), own.size()) << c.what;
        for (size_t i = 0; i < own.size(); ++i) {
            ASSERT_EQ(std::memcmp(&own[i], &all[i], sizeof(ScreenQuad)), 0)
                << c.what << ": the game's own quad " << i << " changed";
        }
        const std::vector<ScreenQuad> added(all.begin() + static_cast<long>(own.size()), all.end());
        std::vector<std::string> texts;
        for (const DrawnText& t : drawnTexts(added, g.shell.textures[kGlyphSlot]))
            texts.push_back(t.text);
        EXPECT_EQ(texts, c.texts) << c.what;
        for (const ScreenQuad& q : added) {
            EXPECT_EQ(q.texture, g.shell.textures[kGlyphSlot]) << c.what;
            EXPECT_GE(q.left(), 0.0f) << c.what;
            EXPECT_LE(q.right(), 640.0f) << c.what;
            EXPECT_GE(q.top(), 0.0f) << c.what;
            EXPECT_LE(q.bottom(), 480.0f) << c.what;
            for (const ScreenQuad& mine : own) {
                const bool background = mine.left() <= 0 && mine.right() >= 640 &&
                                        mine.top() <= 0 && mine.bottom() >= 480;
                if (background) continue;
                EXPECT_FALSE(overlaps(q, mine))
                    << c.what << ": a record glyph at (" << q.left() << ", " << q.top()
                    << ") covers the screen's own quad at (" << mine.left() << ", "
                    << mine.top() << ")-(" << mine.right() << ", " << mine.bottom() << ")";
            }
        }
        // Drawn inside the frame's scene, before it ends and is presented.
        size_t lastDraw = 0, endScene = 0;
        for (size_t i = 0; i < through.calls.size(); ++i) {
            if (through.calls[i].kind == RecordedCall::DrawPrimitiveUP) lastDraw = i;
            if (through.calls[i].kind == RecordedCall::EndScene) endScene = i;
        }
        EXPECT_LT(lastDraw, endScene) << c.what;
        EXPECT_EQ(through.count(RecordedCall::Present), 1u) << c.what;
        g.clock.messageTimer = 0;
    }
}

}  // namespace
