// --audio-out: the mix of a headless run written to a WAV file. Sound time follows the
// virtual clock's 30 ms steps, not the wall clock, so the same input gives the same file
// sample for sample however fast the run goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/options.h"
#include "shell/game.h"
#include "sound/game_sound.h"
#include "sound/wav_writer.h"

constexpr int kSoundTrackRate = 44100;
// 30 ms at 44.1 kHz is a whole number of samples: no step is a sample longer than another.
constexpr int kSoundTrackFramesPerStep = kSoundTrackRate * 30 / 1000;

class SoundTrack {
public:
    // Does nothing (and writes nothing) when the options ask for no sound track; false with
    // `error` when the file cannot be written.
    bool open(const Options& options, std::string& error);
    // After each frame: what the frame sounded like, one step's worth of samples.
    void afterFrame(const Game& game);
    // Finishes the file; false with `error` when a write failed.
    bool close(std::string& error);

private:
    std::unique_ptr<GameSound> sound_;
    WavWriter wav_;
    std::vector<int16_t> block_;
};
