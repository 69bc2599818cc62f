// What a front end does for --record FILE and --replay FILE, in four hooks: open before the
// game starts, platform() for the frame loop, endFrame after every frame, finish at the end.
// Without either option the session is off and hands back the live platform untouched.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontend/options.h"
#include "replay/replay_format.h"
#include "replay/replay_platform.h"
#include "shell/game.h"
#include "shell/platform.h"

class ReplaySession {
public:
    // `window`: a playback keeps the recorded pace, honours a live close request and goes on
    // with live input when it ends; otherwise it runs flat out and quits at its end.
    // Call after the game's tweaks and controller flag are set from the command line: a
    // recording writes them down, a playback replaces them with the recorded ones.
    // False with a one-line reason (exit status 2) when the file is refused.
    bool open(const Options& options, Game& game, Platform& live, bool window, std::string& error);

    Platform& platform() { return *active_; }
    bool recording() const { return recorder_ != nullptr; }
    bool replaying() const { return player_ != nullptr; }

    // After every runFrame. On a desync the message is printed on stderr, the playback stops
    // and the next message pump asks the loop to quit.
    void endFrame(const Game& game);

    // After the loop. The process exit status for this session: 0, 1 after a desync or a
    // recording that could not be written (the reason on stderr).
    int finish();

private:
    // Once a playback of a recording that was cut short has run out: where it ended.
    void noteCutShort();

    Platform* active_ = nullptr;
    std::string path_;
    bool notedEnd_ = false;
    std::unique_ptr<ReplayRecorder> recorder_;
    std::vector<uint8_t> bytes_;
    std::unique_ptr<ReplayDecoder> decoder_;
    std::unique_ptr<ReplayPlatform> player_;
    bool desynced_ = false;
    bool window_ = false;
};
