// What runs between creating the platform and the device and tearing them down: the
// full-screen switch, the nine textures, the message loop, and the release order.
#include "shell/startup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "shell/frame_loop.h"

namespace {

// Only this much of the command line is looked at; a "-f" further on is ignored.
constexpr int kFullScreenScanLength = 99;

}  // namespace

bool commandLineAsksFullScreen(const char* commandLine) {
    if (commandLine == nullptr) return false;
    bool full = false;
    // Found anywhere, also inside a longer word ("-fast", "x-f"). The 'f' itself may sit at
    // index 99: only the minus sign has to be inside the scanned part.
    for (int i = 0; i < kFullScreenScanLength && commandLine[i] != '\0'; ++i) {
        if (commandLine[i] == '-' && commandLine[i + 1] == 'f') full = true;
    }
    return full;
}

void loadTextures(Game& game, Device& device) {
    for (int slot = 0; slot < kTextureSlots; ++slot) {
        const std::string path = dataPath(game.shell, kTextureFiles[slot]);
        std::string error;
        game.shell.textures[slot] = device.CreateTextureFromFile(path, error);
        // An empty slot draws untextured; the game goes on without the picture. One file can
        // fill two slots (the sky is also the course picture's placeholder): it is one
        // broken file, so it is reported once.
        bool reported = false;
        for (int earlier = 0; earlier < slot; ++earlier) {
            reported = reported || (game.shell.textures[earlier] == kNoTexture &&
                                    std::strcmp(kTextureFiles[earlier], kTextureFiles[slot]) == 0);
        }
        if (game.shell.textures[slot] == kNoTexture && !reported) {
            std::fprintf(stderr, "plonko: cannot load picture %s: %s\n", path.c_str(),
                         error.empty() ? "unknown error" : error.c_str());
        }
    }
}

void releaseTextures(Game& game, Device& device) {
    for (TextureHandle& texture : game.shell.textures) {
        if (texture == kNoTexture) continue;
        device.ReleaseTexture(texture);
        texture = kNoTexture;
    }
}

void runMessageLoop(Game& game, Platform& platform, Device& device) {
    runMessageLoop(game, platform, device, nullptr);
}

void runMessageLoop(Game& game, Platform& platform, Device& device,
                    const std::function<void(const Game&)>& afterFrame) {
    // One message per turn; a frame runs only when none is waiting. Only quitRequested ends
    // the loop, and it is looked at between turns, so a close ends it after the current one.
    while (game.shell.quitRequested == 0) {
        if (platform.pumpMessage(game.shell)) continue;
        runFrame(game, platform, device);
        if (afterFrame) afterFrame(game);
    }
}

void runSession(Game& game, Platform& platform, Device& device,
                const std::function<void(const Game&)>& afterFrame) {
    game.shell.quitRequested = 0;
    loadTextures(game, device);
    runMessageLoop(game, platform, device, afterFrame);
    releaseTextures(game, device);
}
