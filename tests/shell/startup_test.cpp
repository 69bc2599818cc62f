/*
 * Tests what surrounds the frames: reading the command line, loading and releasing the textures,
 * and the message loop that decides when a frame may run. Textures are held in the game's shell
 * state as handles, with kNoTexture marking an empty slot, and the recording device's call list
 * shows the order in which they are made and given back. In the loop tests the frame callback
 * queues the message that asks to quit, so they end only once the loop has handled it.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/fake_platform.h"
#include "shell/recording_device.h"
#include "shell/startup.h"

namespace {

struct FullScreenCase {
    std::string commandLine;
    bool full;
};

TEST(CommandLineAsksFullScreen, FindsMinusFAnywhereInTheFirst99Characters) {
    // Only the minus has to lie within the first 99 characters: at index 98 its f is the hundredth
    // and still counts. Case matters, and the two must be adjacent.
    const FullScreenCase cases[] = {
        {"-f", true},
        {"x-f", true},
        {"-fast", true},
        {"--data /tmp/a-f/b", true},
        {"- f", false},
        {"-F", false},
        {"f-", false},
        {"", false},
        {std::string(98, ' ') + "-f", true},   // minus at index 98
        {std::string(99, ' ') + "-f", false},  // minus at index 99
        {std::string(150, 'a') + "-f", false},
    };
    for (const FullScreenCase& c : cases) {
        EXPECT_EQ(commandLineAsksFullScreen(c.commandLine.c_str()), c.full)
            << "'" << c.commandLine << "' (" << c.commandLine.size() << " chars)";
    }
    EXPECT_FALSE(commandLineAsksFullScreen(nullptr));
}

TEST(LoadTextures, FillsSlotsInOrderAndReportsEachMissingPicture) {
    auto game = std::make_unique<Game>();
    game->shell.dataDir = "/pictures";
    RecordingDevice device;
    // Handles start at 10, so slot k must hold 10 + k and a slot filled out of order would show.
    device.nextTexture = 10;
    loadTextures(*game, device);
    ASSERT_EQ(device.calls.size(), 9u);
    for (int slot = 0; slot < kTextureSlots; ++slot) {
        EXPECT_EQ(device.calls[slot].path, std::string("/pictures/") + kTextureFiles[slot]);
        EXPECT_EQ(game->shell.textures[slot], 10 + slot);
    }

    // A device that can read nothing: every slot stays empty, one line per picture.
    auto empty = std::make_unique<Game>();
    struct AlwaysFails : RecordingDevice {
        TextureHandle CreateTextureFromFile(const std::string& path, std::string& error) override {
            error = "no such picture";
            RecordingDevice::CreateTextureFromFile(path, error);
            return kNoTexture;
        }
    } none;
    ::testing::internal::CaptureStderr();
    loadTextures(*empty, none);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The sky fills two slots (it stands in for the course picture too): one broken file,
    // one line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 8) << err;
    // Both sky slots look for the same line, so the second search must fail for them as well: a
    // repeated file is reported once.
    for (int slot = 0; slot < kTextureSlots; ++slot) {
        const std::string line = std::string(kTextureFiles[slot]) + ": no such picture\n";
        const size_t first = err.find(line);
        EXPECT_NE(first, std::string::npos) << line << err;
        EXPECT_EQ(err.find(line, first + 1), std::string::npos) << "twice: " << line << err;
    }
    for (TextureHandle t : empty->shell.textures) EXPECT_EQ(t, kNoTexture);
}

TEST(ReleaseTextures, ReleasesEveryFilledSlotAndEmptiesIt) {
    auto game = std::make_unique<Game>();
    game->shell.textures[0] = 4;
    game->shell.textures[3] = 9;
    game->shell.textures[8] = 2;
    RecordingDevice device;
    releaseTextures(*game, device);
    // Only the three filled slots reach the device, in slot order; field a holds the handle.
    ASSERT_EQ(device.calls.size(), 3u);
    EXPECT_EQ(device.calls[0].a, 4u);
    EXPECT_EQ(device.calls[1].a, 9u);
    EXPECT_EQ(device.calls[2].a, 2u);
    for (TextureHandle t : game->shell.textures) EXPECT_EQ(t, kNoTexture);
}

TEST(RunMessageLoop, HandlesOneMessagePerTurnAndRunsFramesOnlyWhenIdle) {
    auto game = std::make_unique<Game>();
    game->shell.dataDir = "/nonexistent-plonko-data";
    FakePlatform platform;
    RecordingDevice device;
    std::vector<std::string> order;
    auto mouse = [&order](int x) {
        return [&order, x](ShellState& shell) {
            shell.mouseX = x;
            order.push_back("move " + std::to_string(x));
        };
    };
    platform.messages = {mouse(1), mouse(2)};
    int frames = 0;
    // A turn that handles a message runs no frame, so both moves come before frame 1. The three
    // messages queued in frame 2 are then taken one by one, and the loop ends on the close,
    // leaving move 4 in the queue and mouseX at 3.
    runMessageLoop(*game, platform, device, [&](const Game& g) {
        ++frames;
        order.push_back("frame " + std::to_string(g.clock.frameNumber));
        if (frames == 2) {
            platform.messages.push_back(mouse(3));
            // The close request ends the loop after the turn that handles it.
            platform.messages.push_back([&order](ShellState& shell) {
                shell.quitRequested = 1;
                order.push_back("close");
            });
            platform.messages.push_back(mouse(4));
        }
    });
    EXPECT_EQ(order, (std::vector<std::string>{"move 1", "move 2", "frame 1", "frame 2",
                                               "move 3", "close"}));
    EXPECT_EQ(game->shell.mouseX, 3);
}

TEST(RunSession, LoadsTexturesRunsAndReleasesThemInOrder) {
    auto game = std::make_unique<Game>();
    game->shell.dataDir = "/nonexistent-plonko-data";
    game->shell.quitRequested = 1;  // left over; the session clears it
    FakePlatform platform;
    platform.messages = {[](ShellState&) {}};
    RecordingDevice device;
    int frames = 0;
    runSession(*game, platform, device, [&](const Game& g) {
        ++frames;
        if (frames == 1) {
            // The device's handles start at 1 here, so the ninth slot holds 9; seeing it in frame
            // 1 shows that loading comes before the first frame.
            EXPECT_EQ(g.shell.textures[8], 9);
        }
        // Handled in the turn after frame 3, so no fourth frame runs.
        if (frames == 3) platform.messages.push_back([](ShellState& s) { s.quitRequested = 1; });
    });
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(device.count(RecordedCall::CreateTexture), 9u);
    EXPECT_EQ(device.count(RecordedCall::ReleaseTexture), 9u);
    EXPECT_EQ(device.calls.back().kind, RecordedCall::ReleaseTexture);
    for (TextureHandle t : game->shell.textures) EXPECT_EQ(t, kNoTexture);
}

}  // namespace
