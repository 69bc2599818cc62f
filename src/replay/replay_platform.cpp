// Recording and playing back what the platform told the game.
#include "replay/replay_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "replay/replay_checksum.h"
#include "race/race_state.h"
#include "shell/frame_clock.h"

// ---- recording ----

uint32_t RecordingPlatform::milliseconds() {
    const uint32_t v = live_.milliseconds();
    if (!sawMs_) {
        sawMs_ = true;
        firstMs_ = v;
    }
    lastMs_ = v;
    encoder_.milliseconds(v);
    return v;
}

int64_t RecordingPlatform::calendarSeconds() {
    const int64_t v = live_.calendarSeconds();
    if (!sawCalendar_) {
        sawCalendar_ = true;
        firstCalendar_ = v;
    }
    encoder_.calendarSeconds(v);
    return v;
}

bool RecordingPlatform::keyDown(int virtualKey) {
    const bool down = live_.keyDown(virtualKey);
    encoder_.key(virtualKey, down);
    return down;
}

bool RecordingPlatform::readController(JoyState& state) {
    const bool ok = live_.readController(state);
    encoder_.controller(ok, state);
    return ok;
}

void RecordingPlatform::showInformationBox(const char* title, const char* text) {
    encoder_.informationBox();
    live_.showInformationBox(title, text);
}

bool RecordingPlatform::pumpMessage(ShellState& shell) {
    const int32_t x = shell.mouseX, y = shell.mouseY;
    const uint8_t pad = shell.controllerPresent;
    const bool handled = live_.pumpMessage(shell);
    // Only what a message leaves in the game matters, so messages that change nothing (key
    // events: keys are read through keyDown) cost nothing. A pad plugged in matters: from
    // then on every frame reads it. The close request is not kept: the recording simply
    // ends there, and a window playback goes on with live input.
    if (handled && (shell.mouseX != x || shell.mouseY != y || shell.controllerPresent != pad))
        encoder_.messages(shell.mouseX, shell.mouseY, shell.controllerPresent);
    return handled;
}

namespace {

// Game time between two blocks of a recording, in milliseconds of the recorded timer.
constexpr int32_t kBlockMilliseconds = 1000;

}  // namespace

bool ReplayRecorder::open(const std::string& path, const Game& game, Platform& live,
                          std::string& error) {
    path_ = path;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    header_ = {};
    header_.formatVersion = kReplayFormatVersion;
    std::strncpy(header_.gameVersion, kProductVersion, sizeof header_.gameVersion - 1);
    header_.autopilot = game.tweaks.autopilot ? 1 : 0;
    header_.fixedSeed = game.tweaks.fixedSeed ? 1 : 0;
    header_.tweakSeed = game.tweaks.seed;
    header_.controllerPresent = game.shell.controllerPresent != 0 ? 1 : 0;
    header_.course = -1;
    lastGameMode_ = game.race.gameMode;
    writeBlock(blocks_.headerBlock(header_));
    if (writeErrno_ != 0) {
        error = path + ": " + std::strerror(writeErrno_);
        return false;
    }
    platform_ = std::make_unique<RecordingPlatform>(live, encoder_);
    return true;
}

void ReplayRecorder::endFrame(const Game& game) {
    // The frame after one that asked for a reset ran the reset: note the first race's
    // course and seed (nothing draws from the generator before the race starts).
    if (!sawReset_ && lastResetRequested_ != 0 && game.clock.resetRequested == 0) {
        sawReset_ = true;
        header_.course = game.race.selectedCourse;
        header_.raceSeed = game.sim.random.state;
    }
    lastResetRequested_ = game.clock.resetRequested;
    ReplayFrameCheck check{};
    checksumGame(game, check);
    encoder_.endFrame(check);
    ++header_.frameCount;

    const bool raceEnded = game.race.gameMode == modeResult && lastGameMode_ != modeResult;
    lastGameMode_ = game.race.gameMode;
    const uint32_t now = platform_->lastMilliseconds();
    if (!blockTimed_ && platform_->sawMilliseconds()) {
        blockTimed_ = true;
        blockStartMs_ = now;
    }
    // A timer that went backwards counts as due too: the wait would otherwise be ~49 days.
    const int32_t since = static_cast<int32_t>(now - blockStartMs_);
    if (raceEnded || (blockTimed_ && (since >= kBlockMilliseconds || since < 0))) {
        writeFrames();
        blockStartMs_ = now;
    }
}

void ReplayRecorder::writeFrames() {
    const std::vector<uint8_t> events = encoder_.take();
    if (!events.empty()) writeBlock(blocks_.framesBlock(events));
}

void ReplayRecorder::writeBlock(const std::vector<uint8_t>& block) {
    // Straight to the file, no buffer in between: once write() returns the bytes are the
    // system's, and survive this process dying at any later moment.
    size_t done = 0;
    while (writeErrno_ == 0 && done < block.size()) {
        const ssize_t n = ::write(fd_, block.data() + done, block.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // After a short write the file ends inside a block, where a reader stops; a block
            // after it would be read as damage, so nothing more is written.
            writeErrno_ = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
}

bool ReplayRecorder::finish(std::string& error) {
    if (fd_ < 0) {
        error = path_ + ": the recording was not open";
        return false;
    }
    header_.firstMilliseconds = platform_->firstMilliseconds();
    header_.firstCalendarSecond = platform_->firstCalendarSecond();
    writeFrames();
    writeBlock(blocks_.endBlock(header_));
    const bool closed = ::close(fd_) == 0;
    const int closeErrno = errno;
    fd_ = -1;
    if (writeErrno_ != 0 || !closed) {
        error = path_ + ": could not write the recording: " +
                std::strerror(writeErrno_ != 0 ? writeErrno_ : closeErrno);
        return false;
    }
    return true;
}

ReplayRecorder::~ReplayRecorder() {
    if (fd_ >= 0) ::close(fd_);
}

// ---- playback ----

namespace {
constexpr int32_t kLongestPacedStep = 1000;  // ms
}  // namespace

ReplayPlatform::ReplayPlatform(ReplayDecoder& decoder, Platform& live, bool paced)
    : decoder_(decoder), live_(live), paced_(paced) {
    over_ = decoder_.header().frameCount == 0;
}

bool ReplayPlatform::take(ReplayTag wanted, ReplayEvent& event, const char* what) {
    if (!problem_.empty() || over_) return false;
    if (!decoder_.next(event)) {
        problem_ = std::string("the game asked for ") + what + " after the recording ended";
        return false;
    }
    if (event.tag == wanted) return true;
    // Name what the recording held instead, so a reader can tell a changed call order (new
    // code reading a key it did not before) from a changed value.
    const char* had = "something else";
    switch (event.tag) {
    case ReplayTag::milliseconds: had = "a timer reading"; break;
    case ReplayTag::calendar: had = "a calendar reading"; break;
    case ReplayTag::keyUp:
    case ReplayTag::keyDown: had = "a key reading"; break;
    case ReplayTag::controller:
    case ReplayTag::controllerFailed: had = "a controller reading"; break;
    case ReplayTag::informationBox: had = "the information box"; break;
    case ReplayTag::messages: had = "window messages"; break;
    case ReplayTag::endFrame: had = "the end of the frame"; break;
    default: break;
    }
    problem_ = std::string("the game asked for ") + what + " where the recording has " + had;
    return false;
}

void ReplayPlatform::paceTo(uint32_t recorded) {
    const uint32_t liveNow = live_.milliseconds();
    if (!paceStarted_) {
        paceStarted_ = true;
        lastRecordedMs_ = recorded;
        lastLiveMs_ = liveNow;
        recordedElapsed_ = liveElapsed_ = 0;
        return;
    }
    // Signed differences: a recorded timer that went backwards asks for no wait at all. A
    // leap of more than a second between two readings is a stall (the machine slept, a
    // debugger stopped it), not pace: waiting it out would freeze the window, so it counts
    // as one second.
    recordedElapsed_ += std::min<int32_t>(static_cast<int32_t>(recorded - lastRecordedMs_), kLongestPacedStep);
    lastRecordedMs_ = recorded;
    liveElapsed_ += static_cast<int32_t>(liveNow - lastLiveMs_);
    lastLiveMs_ = liveNow;
    while (liveElapsed_ < recordedElapsed_) {
        // The live wait may sleep through all but the end of the gap, as the game's own does.
        live_.pacingTurn(static_cast<uint32_t>(std::min<int64_t>(recordedElapsed_ - liveElapsed_, kLongestPacedStep)));
        const uint32_t t = live_.milliseconds();
        liveElapsed_ += static_cast<int32_t>(t - lastLiveMs_);
        lastLiveMs_ = t;
    }
}

uint32_t ReplayPlatform::milliseconds() {
    if (live()) return live_.milliseconds();
    ReplayEvent e;
    if (!take(ReplayTag::milliseconds, e, "a timer reading")) {
        // A stand-in clock that leaps ahead, so no wait in the game can spin forever.
        standInMs_ += 1000;
        return standInMs_;
    }
    standInMs_ = e.milliseconds;
    if (paced_) paceTo(e.milliseconds);
    return e.milliseconds;
}

int64_t ReplayPlatform::calendarSeconds() {
    if (live()) return live_.calendarSeconds();
    ReplayEvent e;
    if (!take(ReplayTag::calendar, e, "a calendar reading")) return 0;
    return e.calendarSeconds;
}

bool ReplayPlatform::keyDown(int virtualKey) {
    if (live()) return live_.keyDown(virtualKey);
    ReplayEvent e;
    ReplayTag wanted = ReplayTag::keyDown;
    if (!problem_.empty() || over_) return false;
    if (decoder_.peek(e) && e.tag == ReplayTag::keyUp) wanted = ReplayTag::keyUp;
    if (!take(wanted, e, "a key reading")) return false;
    if (e.virtualKey != virtualKey) {
        problem_ = "the game read key " + std::to_string(virtualKey) + " where the recording has key " +
                   std::to_string(e.virtualKey);
        return false;
    }
    return e.tag == ReplayTag::keyDown;
}

bool ReplayPlatform::readController(JoyState& state) {
    if (live()) return live_.readController(state);
    ReplayEvent e;
    if (!problem_.empty() || over_) return false;
    const bool failed = decoder_.peek(e) && e.tag == ReplayTag::controllerFailed;
    if (!take(failed ? ReplayTag::controllerFailed : ReplayTag::controller, e, "a controller reading"))
        return false;
    if (failed) return false;
    state = e.joy;
    return true;
}

void ReplayPlatform::showInformationBox(const char* title, const char* text) {
    if (live()) {
        live_.showInformationBox(title, text);
        return;
    }
    ReplayEvent e;
    if (!take(ReplayTag::informationBox, e, "the information box")) return;
    live_.showInformationBox(title, text);
    // However long the viewer keeps the box open, the recorded pace resumes from its close.
    paceStarted_ = false;
}

void ReplayPlatform::onPacingTurn() {
    if (live()) live_.onPacingTurn();
}

// Until the playback is over the game waits on recorded time, which the live machine has
// nothing to do with: its waiting happens in paceTo.
void ReplayPlatform::pacingTurn(uint32_t millisecondsLeft) {
    if (live()) live_.pacingTurn(millisecondsLeft);
}

bool ReplayPlatform::pumpMessage(ShellState& shell) {
    if (over_ && (desynced_ || !paced_)) {
        shell.quitRequested = 1;
        return true;
    }
    if (over_) {
        // Back to live input: whether the frame reads a controller is this machine's again.
        if (!wentLive_) shell.controllerPresent = scratchShell_.controllerPresent;
        wentLive_ = true;
        return live_.pumpMessage(shell);
    }
    if (paced_) {
        // The window stays responsive during playback: a close request ends it. Anything
        // else the live messages carry (the live mouse) must not reach the game.
        scratchShell_.quitRequested = 0;
        if (live_.pumpMessage(scratchShell_)) {
            if (scratchShell_.quitRequested != 0) shell.quitRequested = 1;
            return true;
        }
    }
    ReplayEvent e;
    if (problem_.empty() && decoder_.peek(e) && e.tag == ReplayTag::messages) {
        decoder_.next(e);
        shell.mouseX = e.mouseX;
        shell.mouseY = e.mouseY;
        shell.controllerPresent = e.controllerPresent;
        return true;
    }
    return false;
}

bool ReplayPlatform::endFrame(const Game& game, std::string& error) {
    if (over_) return !desynced_;
    const int64_t frame = game.clock.frameNumber;
    ReplayEvent e;
    if (problem_.empty()) take(ReplayTag::endFrame, e, "the end of the frame");
    if (problem_.empty()) {
        ReplayFrameCheck now{};
        checksumGame(game, now);
        std::string differ;
        for (int p = 0; p < kReplayPartCount; ++p) {
            if (now.parts[p] == e.check.parts[p]) continue;
            if (!differ.empty()) differ += ", ";
            differ += replayPartName(p);
        }
        if (e.check.frameNumber != frame)
            problem_ = "the recording has frame " + std::to_string(e.check.frameNumber) + " here";
        else if (!differ.empty())
            problem_ = "the game state differs from the recording in: " + differ;
    }
    if (!problem_.empty()) {
        error = "replay desync at frame " + std::to_string(frame) + ": " + problem_;
        over_ = desynced_ = true;
        return false;
    }
    ++framesPlayed_;
    if (framesPlayed_ == decoder_.header().frameCount) over_ = true;
    return true;
}
