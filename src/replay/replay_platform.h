// The two platforms behind --record and --replay. RecordingPlatform stands in front of the
// live platform and writes down every answer it gives, in the order the game asked;
// ReplayPlatform gives the game those answers back from a file. Frame boundaries come from
// the front end calling endFrame after each runFrame: that is where the state checksum of
// the frame is written or checked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "replay/replay_blocks.h"
#include "replay/replay_format.h"
#include "shell/game.h"
#include "shell/platform.h"
#include "shell/shell_state.h"

class RecordingPlatform : public Platform {
public:
    RecordingPlatform(Platform& live, ReplayEncoder& encoder) : live_(live), encoder_(encoder) {}

    uint32_t milliseconds() override;
    int64_t calendarSeconds() override;
    bool keyDown(int virtualKey) override;
    bool readController(JoyState& state) override;
    void showInformationBox(const char* title, const char* text) override;
    void onPacingTurn() override { live_.onPacingTurn(); }
    void pacingTurn(uint32_t millisecondsLeft) override { live_.pacingTurn(millisecondsLeft); }
    bool pumpMessage(ShellState& shell) override;

    bool sawMilliseconds() const { return sawMs_; }
    uint32_t firstMilliseconds() const { return firstMs_; }
    uint32_t lastMilliseconds() const { return lastMs_; }
    bool sawCalendar() const { return sawCalendar_; }
    int64_t firstCalendarSecond() const { return firstCalendar_; }

private:
    Platform& live_;
    ReplayEncoder& encoder_;
    bool sawMs_ = false, sawCalendar_ = false;
    uint32_t firstMs_ = 0, lastMs_ = 0;
    int64_t firstCalendar_ = 0;
};

// Owns a recording from the first frame to the file on disk. The file is written as the
// game runs, in blocks of whole frames: one after the first frame that ends a second or more
// of game time (the recorded timer) after the last block, one after every frame that ends a
// race, and the rest with the end block when the recording finishes. A crash or a kill thus
// loses at most the frames of the last second; what was written plays back.
class ReplayRecorder {
public:
    // Creates the file and writes its header at once, so a path that cannot be written is
    // refused before the game starts. The header takes the game's tweaks as they are now.
    bool open(const std::string& path, const Game& game, Platform& live, std::string& error);
    Platform& platform() { return *platform_; }
    void endFrame(const Game& game);
    // Writes the last frames and the end block and closes the file; false with a reason
    // when that or any earlier write failed.
    bool finish(std::string& error);

    ReplayHeader& header() { return header_; }
    ~ReplayRecorder();

private:
    void writeFrames();
    void writeBlock(const std::vector<uint8_t>& block);

    std::string path_;
    int fd_ = -1;
    int writeErrno_ = 0;  // the first failed write; nothing more is written after it
    ReplayEncoder encoder_;
    ReplayBlockWriter blocks_;
    ReplayHeader header_{};
    std::unique_ptr<RecordingPlatform> platform_;
    bool sawReset_ = false;
    int32_t lastResetRequested_ = 0;
    int32_t lastGameMode_ = 0;
    bool blockTimed_ = false;     // blockStartMs_ holds a reading
    uint32_t blockStartMs_ = 0;   // the timer when the last block was written
};

// Plays a validated recording. Until the recording is used up it answers every question from
// the file; a question the recording does not hold at that point is a desync, named at the
// frame's end. After that it answers with a stand-in that lets the frame finish at once
// (the pacing wait must not spin on a frozen timer).
class ReplayPlatform : public Platform {
public:
    // `paced`: wait on the live timer so frames come at the recorded pace (the window); live
    // close requests are then honoured too. Otherwise as fast as the game runs.
    ReplayPlatform(ReplayDecoder& decoder, Platform& live, bool paced);

    uint32_t milliseconds() override;
    int64_t calendarSeconds() override;
    bool keyDown(int virtualKey) override;
    bool readController(JoyState& state) override;
    void showInformationBox(const char* title, const char* text) override;
    void onPacingTurn() override;
    void pacingTurn(uint32_t millisecondsLeft) override;
    bool pumpMessage(ShellState& shell) override;

    // Checks the frame that just ran against the recording. False on a desync, with the
    // message in `error` naming the frame and what differs.
    bool endFrame(const Game& game, std::string& error);
    // Every recorded frame has been played (or the playback stopped on a desync).
    bool over() const { return over_; }
    // Frames checked so far.
    uint32_t framesPlayed() const { return framesPlayed_; }
    // After over(), every call goes straight to the live platform.
    bool live() const { return over_ && !desynced_; }
    // The live machine's controller flag, put back when the window goes on with live input.
    void setLiveControllerPresent(uint8_t present) { scratchShell_.controllerPresent = present; }

private:
    bool take(ReplayTag wanted, ReplayEvent& event, const char* what);
    void paceTo(uint32_t recorded);

    ReplayDecoder& decoder_;
    Platform& live_;
    bool paced_;
    bool over_ = false;
    bool desynced_ = false;
    bool wentLive_ = false;
    uint32_t framesPlayed_ = 0;
    std::string problem_;          // first mismatch inside the current frame
    uint32_t standInMs_ = 0;       // the stand-in timer after a mismatch
    // Pacing: recorded and live time elapsed since the first reading.
    bool paceStarted_ = false;
    uint32_t lastRecordedMs_ = 0, lastLiveMs_ = 0;
    int64_t recordedElapsed_ = 0, liveElapsed_ = 0;
    // Live messages during a window playback land here, never in the game; a pad plugged in
    // meanwhile is remembered for when live input takes over.
    ShellState scratchShell_{};
};
