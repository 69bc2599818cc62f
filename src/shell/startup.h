// The life of the program between creating the platform and device and tearing them down:
// the nine textures, the message loop and the release order.
#pragma once

#include <functional>

#include "shell/device.h"
#include "shell/game.h"
#include "shell/platform.h"

// The `-f` rule: a '-' followed by 'f' anywhere among the first 99 characters.
bool commandLineAsksFullScreen(const char* commandLine);

// Fills slots 0..8 in slot order; a picture that cannot be read leaves its slot empty and
// prints one line on stderr naming the file and the reason.
void loadTextures(Game& game, Device& device);
void releaseTextures(Game& game, Device& device);

// One waiting message per turn, a frame only when none is waiting, until quitRequested.
void runMessageLoop(Game& game, Platform& platform, Device& device);
// The same loop, calling afterFrame once after each frame's last step (traces, screenshots).
void runMessageLoop(Game& game, Platform& platform, Device& device,
                    const std::function<void(const Game&)>& afterFrame);

// The program's life once the platform and device exist, shared by both front ends:
// quitRequested cleared, the nine textures loaded, the message loop, the textures released.
// The caller releases the device and the platform afterwards, in that order.
void runSession(Game& game, Platform& platform, Device& device,
                const std::function<void(const Game&)>& afterFrame = nullptr);
