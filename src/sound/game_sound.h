// The game's sound from end to end: after every step the game thread listens to the state
// (listenToStep), places what it heard around the camera and sends it to the mixer through a
// lock-free ring; the audio side drains the ring and mixes. Headless, both sides run on one
// thread, one step's worth of samples after each step.
#pragma once

#include <atomic>
#include <cstdint>

#include "shell/game.h"
#include "sound/cues.h"
#include "sound/mixer.h"
#include "sound/placement.h"
#include "sound/sound_bank.h"
#include "sound/spsc_ring.h"

// The engine's pitch at rest and at top speed: two octaves apart.
constexpr float kEngineIdleHz = 55.0f;
constexpr float kEngineTopHz = 220.0f;

class GameSound {
public:
    // Synthesises the bank for `sampleRate`; volume 100, not muted.
    explicit GameSound(int sampleRate);
    GameSound(const GameSound&) = delete;
    GameSound& operator=(const GameSound&) = delete;

    // Game thread. Reads the step the game just ran (never writes it), sends its one-shots
    // and the carts' voices, placed by the step's own positions or, when the picture on
    // screen shows the world elsewhere (smooth motion runs a step behind), by `voicesAt`.
    void afterStep(const Game& game, const SoundPositions* voicesAt = nullptr);
    // Game thread. The carts' voices again from other positions: a front end that draws
    // between steps calls this with the positions it drew, so pitch and pan follow the
    // picture. Uses the cart sounds of the last step.
    void placeVoices(const SoundPositions& where);

    // Any thread.
    void setVolume(int percent);  // 0..100, clamped
    void setMuted(bool muted);
    bool muted() const { return muted_.load(std::memory_order_relaxed); }
    int volume() const { return volume_.load(std::memory_order_relaxed); }

    // Audio thread: takes what the game sent, then mixes `frames` stereo frames.
    void render(int16_t* out, int frames);

    int sampleRate() const { return bank_.sampleRate; }
    const SoundBank& bank() const { return bank_; }
    // What the last step sounded like, for the front end's and the tests' eyes.
    const StepSounds& lastStep() const { return heard_; }

private:
    void send(const SoundMessage& message);

    SoundBank bank_;
    Mixer mixer_;
    SpscRing<SoundMessage, 256> ring_;
    CueWatch watch_{};
    StepSounds heard_{};
    std::atomic<int> volume_{100};
    std::atomic<bool> muted_{false};
};

// Per-clip loudness before placement; the player's engine and the others' engines.
float clipGain(Clip clip);
