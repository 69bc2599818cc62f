// Recording a live session and playing it back through the real frame loop: the same
// states frame for frame, a desync caught at the frame it happens, and pacing that follows
// the recording in the window and none headless.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "replay/replay_checksum.h"
#include "replay/replay_platform.h"
#include "replay/replay_fixture.h"

namespace {

// A live session with everything the platform can feed the game: keys through a race under
// the computer driver, mouse moves, the information box, and a controller.
struct Session {
    FakeLive live;
    std::unique_ptr<Game> game = newGame();
    std::vector<ReplayFrameCheck> checks;  // what each live frame ended with

    explicit Session(int64_t frames = 240, bool controller = true, int64_t plugBefore = -1) {
        live.quitAfter = frames;
        live.plugBefore = plugBefore;
        live.keys = [](int64_t f, int vk) { return raceKeys(f, vk) || (vk == kVkNumpad0 && f == 100); };
        live.moves = [](int64_t f, int32_t& x, int32_t& y) {
            if (f % 25 != 0) return false;
            x = static_cast<int32_t>(f * 3 % 640);
            y = static_cast<int32_t>(f % 480);
            return true;
        };
        live.controller = [](int64_t f, JoyState& j) {
            std::memset(&j, 0, sizeof j);
            j.lX = f % 50 < 10 ? 0 : 32767;
            j.rgbButtons[0] = f > 140 ? 0x80 : 0;
            return f % 7 != 0;  // and now and then a failed read
        };
        game->shell.controllerPresent = controller ? 1 : 0;
    }

    std::vector<uint8_t> record() {
        // Check frames alongside the recorder, from the live game itself.
        ReplayEncoder encoder;
        ReplayHeader header{};
        header.formatVersion = kReplayFormatVersion;
        std::snprintf(header.gameVersion, sizeof header.gameVersion, "%s", kProductVersion);
        header.autopilot = 1;
        header.controllerPresent = game->shell.controllerPresent;
        encoder.header(header);
        RecordingPlatform recording(live, encoder);
        NullDevice device;
        runMessageLoop(*game, recording, device, [&](const Game& g) {
            ReplayFrameCheck check{};
            checksumGame(g, check);
            checks.push_back(check);
            encoder.endFrame(check);
        });
        header.frameCount = static_cast<uint32_t>(checks.size());
        return wholeFileReplay(encoder, header);
    }
};

TEST(ReplayPlayback, ReproducesEveryFrameOfALiveSession) {
    // No pad at the start; one is plugged in before frame 60 and read from then on.
    Session session(240, false, 60);
    const std::vector<uint8_t> bytes = session.record();
    ASSERT_EQ(session.checks.size(), 240u);
    // The session really went somewhere: into the race, with the box shown once.
    EXPECT_EQ(session.game->race.gameMode, modeRace);
    EXPECT_EQ(session.live.boxes.size(), 1u);

    FakeLive idle;  // playback must not need the live platform at all
    auto game = newGame(false);
    std::vector<ReplayFrameCheck> seen;
    ReplayDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(bytes.data(), bytes.size(), error) && decoder.validate(error)) << error;
    game->tweaks.autopilot = true;
    ReplayPlatform player(decoder, idle, false);
    NullDevice device;
    runMessageLoop(*game, player, device, [&](const Game& g) {
        ReplayFrameCheck c{};
        checksumGame(g, c);
        seen.push_back(c);
        EXPECT_TRUE(player.endFrame(g, error)) << error;
    });
    ASSERT_EQ(seen.size(), session.checks.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].frameNumber, session.checks[i].frameNumber);
        EXPECT_EQ(0, std::memcmp(seen[i].parts, session.checks[i].parts, sizeof seen[i].parts)) << i;
    }
    EXPECT_TRUE(player.over());
    EXPECT_EQ(game->shell.controllerPresent, 1);
    EXPECT_EQ(game->input.joyState.rgbButtons[0], 0x80);  // the pad's last reading
    EXPECT_EQ(game->shell.mouseX, session.game->shell.mouseX);
    EXPECT_EQ(game->sim.carts[0].x, session.game->sim.carts[0].x);
    EXPECT_EQ(idle.frames, 0);
    EXPECT_EQ(idle.clock, 1000000u);
    // The box was shown again, through the live platform, at the same point.
    EXPECT_EQ(idle.boxes, session.live.boxes);
}

TEST(ReplayPlayback, ASimulationChangeFailsAtItsFrame) {
    Session session;
    const std::vector<uint8_t> bytes = session.record();
    struct Case {
        const char* part;
        int64_t frame;
        std::function<void(Game&)> change;
    };
    const Case cases[] = {
        {"carts", 200, [](Game& g) { g.sim.carts[5].speed += 1e-7f; }},
        {"random", 170, [](Game& g) { g.sim.random.state ^= 1; }},
        {"camera", 120, [](Game& g) { g.camera.orbitAngle = 0.5f; }},
        {"clock", 1, [](Game& g) { g.clock.lateFrames += 1; }},
    };
    for (const Case& c : cases) {
        auto game = newGame();
        FakeLive idle;
        const PlaybackResult r = playBytes(bytes, *game, idle, false, [&](Game& g) {
            if (g.clock.frameNumber == c.frame) c.change(g);
        });
        EXPECT_FALSE(r.ok) << c.part;
        EXPECT_EQ(r.error.rfind("replay desync at frame " + std::to_string(c.frame) + ":", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.part), std::string::npos) << r.error;
        EXPECT_EQ(r.frames, static_cast<uint32_t>(c.frame - 1));
        // Playback stops there: no frame after the desync runs.
        EXPECT_EQ(game->clock.frameNumber, c.frame);
    }
}

// A byte changed inside the events behind a forged file checksum: the key it flips shows up
// as a desync in the frame that read it.
TEST(ReplayPlayback, ACorruptKeyIsCaughtInItsFrame) {
    Session session;
    std::vector<uint8_t> bytes = session.record();
    ReplayDecoder d;
    std::string error;
    ASSERT_TRUE(d.open(bytes.data(), bytes.size(), error));
    ReplayEvent ev;
    int64_t frame = 1;
    size_t keyAt = 0;
    while (d.next(ev)) {
        if (ev.tag == ReplayTag::endFrame) ++frame;
        if (frame == 150 && ev.tag == ReplayTag::keyUp && ev.virtualKey == kVkShift) {
            keyAt = d.position() - 2;
            break;
        }
    }
    ASSERT_NE(keyAt, 0u);
    bytes[keyAt] = static_cast<uint8_t>(ReplayTag::keyDown);

    std::vector<uint8_t> unforged = bytes;
    ASSERT_FALSE(d.open(unforged.data(), unforged.size(), error));
    EXPECT_EQ(error, "corrupt (checksum mismatch)");

    refreshReplayCrc(bytes);
    auto game = newGame();
    FakeLive idle;
    const PlaybackResult r = playBytes(bytes, *game, idle);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind("replay desync at frame 150: ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find("input"), std::string::npos) << r.error;
}

// A game that asks the platform something the recording does not hold at that point (here:
// the controller is read because the flag differs) is stopped at the first frame, and the
// frame still finishes: the pacing wait cannot spin on a timer that no longer moves.
TEST(ReplayPlayback, AChangedCallOrderStopsWithoutHanging) {
    Session session(60, false);
    const std::vector<uint8_t> bytes = session.record();
    ReplayDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(bytes.data(), bytes.size(), error) && decoder.validate(error));
    auto game = newGame();
    game->shell.controllerPresent = 1;  // the recording had none
    FakeLive idle;
    ReplayPlatform player(decoder, idle, false);
    NullDevice device;
    int frames = 0;
    std::string desync;
    runMessageLoop(*game, player, device, [&](const Game& g) {
        ++frames;
        if (!player.endFrame(g, error)) desync = error;
    });
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(desync,
              "replay desync at frame 1: the game asked for a controller reading where the "
              "recording has a timer reading");
    EXPECT_EQ(idle.clock, 1000000u);
}

TEST(ReplayPlayback, WindowKeepsTheRecordedPaceThenGoesLive) {
    Session session(40);
    session.live.stallBefore = 20;  // 100 s in which the recording machine slept
    const std::vector<uint8_t> bytes = session.record();

    FakeLive flat;
    auto fast = newGame();
    const PlaybackResult unpaced = playBytes(bytes, *fast, flat, false);
    ASSERT_TRUE(unpaced.ok) << unpaced.error;
    EXPECT_EQ(flat.clock, 1000000u);

    ReplayDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(bytes.data(), bytes.size(), error) && decoder.validate(error));
    // A window: no messages waiting during the playback; once live, three frames and a close.
    struct Window : FakeLive {
        const ReplayPlatform* player = nullptr;
        bool pumpMessage(ShellState& shell) override {
            if (!player->live()) return false;
            return FakeLive::pumpMessage(shell);
        }
    } window;
    window.clock = 5;
    window.quitAfter = 3;
    window.keys = [](int64_t, int vk) { return vk == kVkLeft; };
    auto game = newGame();
    game->shell.controllerPresent = 1;
    ReplayPlatform player(decoder, window, true);
    window.player = &player;
    player.setLiveControllerPresent(0);
    NullDevice device;
    runMessageLoop(*game, player, device, [&](const Game& g) {
        if (!player.live()) {
            EXPECT_TRUE(player.endFrame(g, error)) << error;
        }
    });
    EXPECT_EQ(player.framesPlayed(), 40u);
    // 38 paced gaps of 30 ms (the first frame only sets the start), the stall cut to one
    // second, then 3 live frames.
    EXPECT_EQ(game->clock.frameNumber, 43);
    EXPECT_GE(window.clock, 5u + 38 * 30 + 1000);
    EXPECT_LE(window.clock, 5u + 39 * 30 + 1000 + 3 * 31);
    EXPECT_EQ(game->input.keyLeft, keyHeld);    // live keys after the end
    EXPECT_EQ(game->shell.controllerPresent, 0);  // and the live machine's controller flag
}

TEST(ReplayPlayback, RecorderFileHeaderNamesTheRace) {
    const std::string path = testing::TempDir() + "plonko_header_" + std::to_string(getpid()) + ".rec";
    FakeLive live;
    live.quitAfter = 30;
    live.keys = raceKeys;
    auto game = newGame();
    game->tweaks.fixedSeed = true;
    game->tweaks.seed = 4242;
    ReplayRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(path, *game, live, error)) << error;
    NullDevice device;
    runMessageLoop(*game, recorder.platform(), device, [&](const Game& g) { recorder.endFrame(g); });
    ASSERT_TRUE(recorder.finish(error)) << error;

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(loadReplayFile(path, bytes, error)) << error;
    ReplayDecoder d;
    ASSERT_TRUE(d.open(bytes.data(), bytes.size(), error));
    EXPECT_EQ(d.header().frameCount, 30u);
    EXPECT_EQ(d.header().course, 1);  // one step right in the course selection
    EXPECT_EQ(d.header().raceSeed, 4242u);
    EXPECT_EQ(d.header().tweakSeed, 4242u);
    EXPECT_EQ(d.header().fixedSeed, 1);
    EXPECT_EQ(d.header().autopilot, 1);
    EXPECT_EQ(d.header().firstMilliseconds, 1000000u);
    EXPECT_EQ(d.header().firstCalendarSecond, 1800001000);
    std::remove(path.c_str());

    ReplayRecorder unwritable;
    EXPECT_FALSE(unwritable.open("/nonexistent-dir/x.rec", *game, live, error));
    EXPECT_EQ(error, "/nonexistent-dir/x.rec: No such file or directory");
}

// The recorder writes as the game runs: after every frame the file on disk plays back as
// the frames so far, all but those that ended within the last second of game time, each
// with the checksum the live frame had. A frame that ends a race is on disk at once.
TEST(ReplayRecorderFile, HoldsAllButTheLastSecondAtEveryFrame) {
    const std::string path = testing::TempDir() + "plonko_stream_" + std::to_string(getpid()) + ".rec";
    FakeLive live;
    live.quitAfter = 300;
    live.keys = raceKeys;
    auto game = newGame();
    ReplayRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(path, *game, live, error)) << error;
    std::vector<uint32_t> endedAt;  // the live timer at the end of each frame
    std::vector<ReplayFrameCheck> checks;
    uint32_t mostOnDisk = 0;
    auto onDisk = [&](ReplayDecoder& d, std::vector<uint8_t>& bytes) {
        EXPECT_TRUE(loadReplayFile(path, bytes, error)) << error;
        EXPECT_TRUE(d.open(bytes.data(), bytes.size(), error) && d.validate(error)) << error;
        return d.header().frameCount;
    };
    NullDevice device;
    runMessageLoop(*game, recorder.platform(), device, [&](const Game& g) {
        recorder.endFrame(g);
        endedAt.push_back(live.clock);
        checks.emplace_back();
        checksumGame(g, checks.back());
        std::vector<uint8_t> bytes;
        ReplayDecoder d;
        const uint32_t frames = onDisk(d, bytes);
        ASSERT_LE(frames, endedAt.size());
        EXPECT_FALSE(d.finished());
        if (frames < endedAt.size()) {
            EXPECT_LT(live.clock - endedAt[frames], 1000u)
                << "frame " << frames + 1 << " ended over a second ago and is not on disk";
        }
        if (frames > mostOnDisk) {
            // The frames just written are the live ones.
            ReplayEvent ev;
            uint32_t seen = 0;
            while (d.next(ev)) {
                if (ev.tag != ReplayTag::endFrame) continue;
                ASSERT_EQ(std::memcmp(ev.check.parts, checks[seen].parts, sizeof ev.check.parts), 0)
                    << "frame " << seen + 1;
                ++seen;
            }
            EXPECT_EQ(seen, frames);
            mostOnDisk = frames;
        }
    });
    EXPECT_GT(mostOnDisk, 200u);

    // The race ends in this frame: written at once, however little time has passed.
    game->race.gameMode = modeResult;
    ++game->clock.frameNumber;
    recorder.endFrame(*game);
    {
        std::vector<uint8_t> bytes;
        ReplayDecoder d;
        EXPECT_EQ(onDisk(d, bytes), 301u);
    }
    ASSERT_TRUE(recorder.finish(error)) << error;
    std::vector<uint8_t> bytes;
    ReplayDecoder d;
    EXPECT_EQ(onDisk(d, bytes), 301u);
    EXPECT_TRUE(d.finished());
    EXPECT_EQ(replayEndNote(d), "");
    std::remove(path.c_str());
}

// Each part's checksum covers its fields and only them: a change to one field moves exactly
// its part, and bytes of padding between fields move nothing.
TEST(ReplayChecksum, EachFieldMovesItsOwnPart) {
    struct Case {
        ReplayPart part;
        std::function<void(Game&)> change;
    };
    const Case cases[] = {
        {partShell, [](Game& g) { g.shell.mouseY = 5; }},
        {partShell, [](Game& g) { g.shell.controllerPresent = 1; }},
        {partClock, [](Game& g) { g.clock.frameNumber = 1LL << 40; }},
        {partClock, [](Game& g) { g.clock.messageText[15] = 'x'; }},
        {partClock, [](Game& g) { g.clock.lastSecond = -1; }},
        {partInput, [](Game& g) { g.input.keyMouseLeft = keyReleased; }},
        {partInput, [](Game& g) { g.input.joyState.rgbButtons[31] = 1; }},
        {partRace, [](Game& g) { g.race.raceOver = 1; }},
        {partCourse, [](Game& g) { g.course.heightGrid[3599] = 1; }},
        {partCourse, [](Game& g) { g.course.courseMap[0] = 1; }},
        {partCarts, [](Game& g) { g.sim.carts[7].itemsHeld = 3; }},
        {partCarts, [](Game& g) { g.sim.carts[0].x = -0.0f; }},  // bit patterns, not values
        {partCarts, [](Game& g) { g.sim.playerCart = 1; }},
        {partItems, [](Game& g) { g.sim.items[9].age = 1; }},
        {partRandom, [](Game& g) { g.sim.random.state = 1; }},
        {partCamera, [](Game& g) { g.camera.cameraEye.z = 1; }},
        {partTweaks, [](Game& g) { g.tweaks.seed = 1; }},
    };
    auto base = std::make_unique<Game>();
    ReplayFrameCheck before{};
    checksumGame(*base, before);
    for (const Case& c : cases) {
        auto game = std::make_unique<Game>();
        c.change(*game);
        ReplayFrameCheck after{};
        checksumGame(*game, after);
        for (int p = 0; p < kReplayPartCount; ++p)
            EXPECT_EQ(after.parts[p] != before.parts[p], p == c.part)
                << replayPartName(c.part) << " change seen in " << replayPartName(p);
    }

    // Padding: the byte after the last field of a cart and the bytes after frameLate.
    auto padded = std::make_unique<Game>();
    static_assert(offsetof(Cart, itemsHeld) + 1 < sizeof(Cart));
    reinterpret_cast<uint8_t*>(&padded->sim.carts[3])[offsetof(Cart, itemsHeld) + 1] = 0xaa;
    static_assert(offsetof(FrameClock, frameLate) + 1 < offsetof(FrameClock, lastFrameTick));
    reinterpret_cast<uint8_t*>(&padded->clock)[offsetof(FrameClock, frameLate) + 1] = 0xaa;
    padded->shell.textures[2] = 17;  // device handles are not race state
    padded->shell.fullScreen = 1;
    padded->shell.dataDir = "elsewhere";
    ReplayFrameCheck same{};
    checksumGame(*padded, same);
    EXPECT_EQ(0, std::memcmp(same.parts, before.parts, sizeof same.parts));
}

// The checksum lists fields by hand. These sizes trip when a field is added to the state, so
// whoever adds it also adds it to checksumGame (and then updates the size here).
TEST(ReplayChecksum, StateLayoutIsTheOneChecksummed) {
    EXPECT_EQ(sizeof(Cart), 76u) << "Cart changed: update checksumGame";
    EXPECT_EQ(sizeof(Item), 28u) << "Item changed: update checksumGame";
    EXPECT_EQ(sizeof(FrameClock), 64u) << "FrameClock changed: update checksumGame";
    EXPECT_EQ(sizeof(InputState), 108u) << "InputState changed: update checksumGame";
    EXPECT_EQ(sizeof(RaceFlow), 20u) << "RaceFlow changed: update checksumGame";
    EXPECT_EQ(sizeof(CameraState), 32u) << "CameraState changed: update checksumGame";
    EXPECT_EQ(sizeof(GameTweaks), 8u) << "GameTweaks changed: update checksumGame";
    EXPECT_EQ(sizeof(SimState), 8 * sizeof(Cart) + 4 + 10 * sizeof(Item) + 4)
        << "SimState changed: update checksumGame";
    EXPECT_EQ(sizeof(CourseData), 65536u + 3600u) << "CourseData changed: update checksumGame";
}

}  // namespace
