// Wiring of the recorder and the player into a front end.
#include "replay/replay_session.h"

#include <cstdio>

bool ReplaySession::open(const Options& options, Game& game, Platform& live, bool window,
                         std::string& error) {
    active_ = &live;
    window_ = window;
    if (!options.recordPath.empty() && !options.replayPath.empty()) {
        error = "--record and --replay cannot be used together";
        return false;
    }
    if (!options.recordPath.empty()) {
        recorder_ = std::make_unique<ReplayRecorder>();
        if (!recorder_->open(options.recordPath, game, live, error)) return false;
        active_ = &recorder_->platform();
        return true;
    }
    if (options.replayPath.empty()) return true;
    if (!options.scriptPath.empty()) {
        error = "--replay takes its input from the recording; drop --script";
        return false;
    }
    if (!loadReplayFile(options.replayPath, bytes_, error)) return false;
    path_ = options.replayPath;
    decoder_ = std::make_unique<ReplayDecoder>();
    std::string why;
    if (!decoder_->open(bytes_.data(), bytes_.size(), why) ||
        !decoder_->validate(why)) {  // checked by the load already
        error = options.replayPath + ": " + why;
        return false;
    }
    // The race depends on these as much as on the input: play with the recorded ones.
    const ReplayHeader& h = decoder_->header();
    game.tweaks.autopilot = h.autopilot != 0;
    game.tweaks.fixedSeed = h.fixedSeed != 0;
    game.tweaks.seed = h.tweakSeed;
    const uint8_t liveController = game.shell.controllerPresent;
    game.shell.controllerPresent = h.controllerPresent;
    player_ = std::make_unique<ReplayPlatform>(*decoder_, live, window);
    player_->setLiveControllerPresent(liveController);
    active_ = player_.get();
    return true;
}

void ReplaySession::endFrame(const Game& game) {
    if (recorder_) recorder_->endFrame(game);
    // Once the playback is over (the window's live frames) there is nothing left to check.
    if (player_ && !desynced_ && !player_->over()) {
        std::string error;
        if (!player_->endFrame(game, error)) {
            desynced_ = true;
            std::fprintf(stderr, "plonko: %s\n", error.c_str());
        } else if (player_->over()) {
            noteCutShort();
        }
        if (!desynced_ && window_ && player_->over()) {
            // Headless runs end here; the window goes on, so say where the recording stopped.
            std::printf("plonko: replay finished after %u frames; live input from here\n",
                        player_->framesPlayed());
            std::fflush(stdout);
        }
    }
}

void ReplaySession::noteCutShort() {
    if (notedEnd_) return;
    notedEnd_ = true;
    const std::string note = replayEndNote(*decoder_);
    if (!note.empty()) std::fprintf(stderr, "plonko: %s %s\n", path_.c_str(), note.c_str());
}

int ReplaySession::finish() {
    // A recording cut before its first frame ends the playback before any frame runs.
    if (player_ && !desynced_ && player_->over()) noteCutShort();
    if (recorder_) {
        std::string error;
        if (!recorder_->finish(error)) {
            std::fprintf(stderr, "plonko: %s\n", error.c_str());
            return 1;
        }
    }
    return desynced_ ? 1 : 0;
}
