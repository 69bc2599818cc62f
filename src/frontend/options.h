// What a front end is started with: the settings of the command line, already checked
// (app/command_line.cpp parses them). By the time a front end sees it, dataDir names the
// data folder found (empty: the working directory).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Options {
    bool fullScreen = false;        // the -f rule over the whole command line text
    bool help = false;
    bool version = false;           // --version: print the name, version and revision

    bool headless = false;
    std::string dataDir;            // --data DIR, or the folder main found; empty: the working directory
    bool fixedSeed = false;         // --seed N
    uint32_t seed = 0;
    std::string scriptPath;         // --script FILE
    bool noDraw = false;            // --nodraw
    bool hasSteps = false;          // --steps N
    int64_t steps = 0;
    std::string tracePath;          // --trace FILE
    uint32_t clockStart = 1000000;  // --clock-start MS (headless virtual timer)
    bool autopilot = false;         // --autopilot

    std::string screenshotPattern;  // --screenshot PATTERN, %d = frame number
    std::vector<int64_t> shotFrames;  // --shot-at N[,N...]
    // --shot-at N.F: the picture at fraction 0.F of the way from step N to step N + 1.
    struct InBetweenShot {
        int64_t frame = 0;
        float fraction = 0;         // 0 < fraction < 1
        std::string name;           // "N.F" without trailing zeros: the file's frame number
    };
    std::vector<InBetweenShot> inBetweenShots;

    int scale = 1;                  // --scale N (window)
    // --resolution WxH, the size the device draws at; 0 x 0 when not given (640 x 480, or
    // the desktop's largest 4:3 size in full screen).
    int resolutionWidth = 0;
    int resolutionHeight = 0;
    int threads = 0;                // --threads N: drawing threads; 0: one per processor available

    bool mute = false;              // --mute: start with the sound off
    int volume = 100;               // --volume N, 0..100
    std::string audioOutPath;       // --audio-out FILE (headless): the mix as a WAV file
    bool classic = false;           // --classic: one picture per step, no smooth motion
    int refresh = 0;                // --refresh N: smooth pictures per second; 0: the display's

    std::string recordPath;         // --record FILE
    std::string replayPath;         // --replay FILE
    std::string timedemoPath;       // --timedemo FILE

    // Settings, key bindings and records.
    std::string configPath;         // --config FILE: the settings file to read
    bool writeConfig = false;       // --write-config, --replace-config
    bool replaceConfig = false;
    // --bind ACTION=LIST: the window's keys for each of the seven game keys, in the game's
    // polling order; empty for the default. Checked names, as given.
    static constexpr size_t kBindings = 7;
    std::array<std::string, kBindings> bindings;
    std::string recordsPath;        // --records FILE
    // Every option given, by name, with its value text ("" for a switch), last one kept:
    // what --write-config writes back.
    std::map<std::string, std::string> given;
};

// The sizes --resolution takes: 4:3 (width x 3 = height x 4) from 320 x 240 to 7680 x 5760.
constexpr int kMinResolutionWidth = 320;
constexpr int kMaxResolutionWidth = 7680;

// The line that follows every usage error, whichever part of the program finds it.
const char* usageHint();
