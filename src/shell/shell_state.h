// Start-up state of the application shell: what the command line asked for, the close
// request, the last mouse position and the nine texture slots the device owns.
#pragma once

#include <cstdint>
#include <string>

#include "shell/device.h"

constexpr int kTextureSlots = 9;

// Slot order matters: the game refers to textures by slot number.
constexpr const char* kTextureFiles[kTextureSlots] = {
    "sky.bmp",  "sky.bmp",   "cart.bmp",      "tire.bmp",      "tex0.dds",
    "tex1.dds", "title.bmp", "chartable.dds", "moggintop.bmp",
};

struct ShellState {
    int32_t fullScreen;
    int32_t quitRequested;
    // Client pixels, each the unsigned low/high 16 bits of the move message (0..65535).
    int32_t mouseX, mouseY;
    TextureHandle textures[kTextureSlots];
    uint8_t controllerPresent;
    // Folder the pictures and course files are read from ("" is the working directory).
    std::string dataDir;
};

// dataDir joined with a file name.
std::string dataPath(const ShellState& shell, const char* fileName);
