// A small live platform for replay tests: a virtual millisecond clock that moves only while
// the pacing wait spins (so frames are 30 ms apart), keys and mouse moves chosen per frame,
// an optional controller, and a quit request after a fixed number of frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "replay/replay_blocks.h"
#include "replay/replay_checksum.h"
#include "replay/replay_format.h"
#include "replay/replay_platform.h"
#include "shell/game.h"
#include "shell/platform.h"
#include "shell/recording_device.h"
#include "shell/startup.h"

struct FakeLive : Platform {
    uint32_t clock = 1000000;
    int64_t frames = 0;       // frames started
    int64_t quitAfter = 100;
    // Keys down in frame `frame` (1 = first), by virtual key.
    std::function<bool(int64_t frame, int vk)> keys = [](int64_t, int) { return false; };
    // Mouse moves delivered before frame `frame`.
    std::function<bool(int64_t frame, int32_t& x, int32_t& y)> moves =
        [](int64_t, int32_t&, int32_t&) { return false; };
    std::function<bool(int64_t frame, JoyState&)> controller = [](int64_t, JoyState&) { return false; };
    std::vector<std::string> boxes;
    int64_t movedBefore = -1;
    int64_t plugBefore = -1;  // a pad is plugged in before this frame
    int64_t stallBefore = -1;  // the machine stops for 100 s before this frame

    uint32_t milliseconds() override { return clock; }
    int64_t calendarSeconds() override { return 1800000000 + clock / 1000; }
    bool keyDown(int vk) override { return keys(frames, vk); }
    bool readController(JoyState& j) override { return controller(frames, j); }
    void showInformationBox(const char* title, const char* text) override {
        boxes.push_back(std::string(title) + "|" + text);
    }
    void onPacingTurn() override { ++clock; }
    bool pumpMessage(ShellState& shell) override {
        if (frames >= quitAfter) {
            shell.quitRequested = 1;
            return true;
        }
        if (plugBefore == frames + 1 && shell.controllerPresent == 0) {
            shell.controllerPresent = 1;
            return true;
        }
        int32_t x, y;
        if (movedBefore != frames + 1 && moves(frames + 1, x, y)) {
            movedBefore = frames + 1;
            shell.mouseX = x;
            shell.mouseY = y;
            return true;
        }
        ++frames;
        if (frames == stallBefore) clock += 100000;
        return false;
    }
};

// Space taps walk title -> course select -> countdown; then the race runs under the
// computer driver (autopilot) with Enter taps to drop items and the mouse held for a while.
inline bool raceKeys(int64_t frame, int vk) {
    if (vk == kVkSpace) return frame == 3 || frame == 6 || frame > 140;
    if (vk == kVkEnter) return frame % 40 == 0;
    if (vk == kVkMouseLeft) return frame > 150 && frame < 180;
    if (vk == kVkRight) return frame == 5;
    return false;
}

inline std::unique_ptr<Game> newGame(bool autopilot = true) {
    auto game = std::make_unique<Game>();
    game->shell.dataDir = "/nonexistent-plonko-test-data";  // flat ground, quiet enough
    game->tweaks.autopilot = autopilot;
    return game;
}

// A recording held in memory as one format-1 file (as earlier builds wrote them): the
// header with every field, the events, the end tag and the CRC.
inline std::vector<uint8_t> wholeFileReplay(ReplayEncoder& encoder, ReplayHeader header) {
    encoder.flush();
    std::vector<uint8_t> bytes = encoder.bytes();
    header.formatVersion = kReplayWholeFileFormat;
    patchReplayHeader(bytes, header);
    appendReplayTrailer(bytes);
    return bytes;
}

// Runs a whole session against `live` through a recorder; returns the file's bytes.
inline std::vector<uint8_t> recordSession(Game& game, FakeLive& live) {
    ReplayEncoder encoder;
    ReplayHeader header{};
    header.formatVersion = kReplayFormatVersion;
    std::snprintf(header.gameVersion, sizeof header.gameVersion, "%s", kProductVersion);
    header.autopilot = game.tweaks.autopilot ? 1 : 0;
    header.controllerPresent = game.shell.controllerPresent;
    header.course = -1;
    encoder.header(header);
    RecordingPlatform recording(live, encoder);
    NullDevice device;
    uint32_t frames = 0;
    runMessageLoop(game, recording, device, [&](const Game& g) {
        ReplayFrameCheck check{};
        checksumGame(g, check);
        encoder.endFrame(check);
        ++frames;
    });
    header.frameCount = frames;
    return wholeFileReplay(encoder, header);
}

// Forges the checksums after a test edited the bytes in place: the trailing CRC of a
// format-1 file, every block's check of a format-2 one (whose lengths must be unchanged).
void refreshReplayCrc(std::vector<uint8_t>& bytes);

// Where in the file the byte at `position` of the decoder's events is (the same number for
// format 1; format 2 has block framing in between).
size_t eventOffsetInFile(const std::vector<uint8_t>& bytes, size_t position);

struct PlaybackResult {
    bool ok = true;
    std::string error;
    uint32_t frames = 0;
};

// Plays `bytes` into `game` headless; `tamper` runs after each frame, before its check.
PlaybackResult playBytes(const std::vector<uint8_t>& bytes, Game& game, Platform& live,
                         bool paced = false,
                         const std::function<void(Game&)>& tamper = nullptr);
