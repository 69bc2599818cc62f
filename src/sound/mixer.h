// The mixer: eight carts' engines, skids and rumbles, and up to sixteen one-shot clips at a
// time, summed into interleaved 16-bit stereo. It runs in the audio callback, so render()
// allocates nothing, takes no lock and does a fixed amount of work per sample frame.
//
// Headroom: every source peaks at 1 and is scaled by its two channel gains. Whenever the gains
// of one channel add up to more than kHeadroom, that channel is scaled down by their sum, so
// no sum of sources can reach full scale. The gains glide (about 12 ms), so the scaling glides
// with them and never clicks.
#pragma once

#include <cstdint>

#include "sim/cart.h"
#include "sound/placement.h"
#include "sound/sound_bank.h"

constexpr float kHeadroom = 0.9f;
constexpr int kControlFrames = 16;
constexpr int kOneShotVoices = 16;

// One cart's continuous sounds as they should be now; the mixer glides towards them.
struct CartVoiceTargets {
    float engineHz;
    Placement engine;
    Placement skid;
    Placement rumble;
};

enum class MessageKind : uint8_t {
    play,  // start clip `index` with `gain`
    cart,  // new targets for cart `index`
};

struct SoundMessage {
    MessageKind kind;
    uint8_t index;
    Placement gain;
    CartVoiceTargets cart;
};

class Mixer {
public:
    // The bank must outlive the mixer; its rate is the output rate.
    explicit Mixer(const SoundBank& bank);

    void apply(const SoundMessage& message);

    // `frames` stereo sample frames into `out` (2 * frames values). The master gain (0..1,
    // 0 when muted) glides to `master`; the first call starts at it.
    void render(int16_t* out, int frames, float master);

private:
    // A gain or pitch on its way to its target. The glide's curve is worked out once per
    // control block of kControlFrames samples and followed in straight lines in between, so
    // a sample costs one add per value.
    struct Glide {
        float now = 0.0f;
        float target = 0.0f;
        float end = 0.0f;    // where this control block ends
        float delta = 0.0f;  // per sample within it
    };
    struct CartVoice {
        double phase = 0.0;      // of the engine cycle, 0..1
        double halfPhase = 0.0;  // half as fast: every other firing is a little weaker
        float jitter = 0.0f;     // the engine's irregularity, a fraction of its pitch
        float jitterTarget = 0.0f;
        uint32_t noise = 0;
        Glide hz, engineLeft, engineRight, skidLeft, skidRight, rumbleLeft, rumbleRight;
        uint32_t skidAt = 0, rumbleAt = 0;
        bool started = false;
    };
    struct OneShot {
        int clip = -1;  // -1: free
        uint32_t at = 0;
        Placement gain{};
    };

    const SoundBank& bank_;
    float glide_;      // fraction of the way to the target a glide covers in a control block
    float jitterGlide_;
    CartVoice carts_[kCartCount];
    OneShot shots_[kOneShotVoices];
    float master_ = -1.0f;  // below 0: not started
};
