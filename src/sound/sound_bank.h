// Every sound the game makes, synthesised once at start-up for one output rate: short clips
// played once, loops held for as long as a cart skids or rides rough ground, and one cycle of
// the engine's wave that the mixer plays at any pitch. Nothing is read from files.
#pragma once

#include <cstdint>
#include <vector>

enum class Clip : uint8_t {
    countdownBeep,
    startBeep,
    lapChime,
    goalFanfare,
    courseBlip,
    confirm,
    itemDrop,
    itemHit,
    knock,
    landing,
};
constexpr int kClipCount = 10;

enum class Loop : uint8_t {
    skid,
    rumble,
};
constexpr int kLoopCount = 2;

// Samples in the engine's one-cycle table; a power of two so the phase wraps with a mask.
constexpr int kEngineTableSize = 2048;

// The countdown beeps' and the start beep's pitches, in hertz; tests listen for them.
constexpr double kBeepHz = 880.0;
constexpr double kStartBeepHz = 1760.0;

// Mono samples; every clip, loop and the engine table peaks at exactly 1 so the mixer's gains
// alone decide how loud a sound is and how much headroom the sum keeps.
struct SoundBank {
    int sampleRate = 0;
    std::vector<float> clips[kClipCount];
    std::vector<float> loops[kLoopCount];
    std::vector<float> engineCycle;
};

// The same rate gives the same samples, bit for bit, on every run.
SoundBank synthesizeSounds(int sampleRate);
