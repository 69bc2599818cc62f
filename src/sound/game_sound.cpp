/*
 * Turns each finished game step into messages for the mixer. On the game side, afterStep has the
 * cues found, sends one play message per cue, then one voice message per cart; heard_ keeps the
 * step's result so placeVoices can run again between steps. On the audio side, render empties the
 * ring before mixing. Volume and mute bypass the ring as atomics.
 */
#include "sound/game_sound.h"

#include <cmath>

namespace {

constexpr float kPlayerEngineGain = 0.30f;
constexpr float kEngineGain = 0.26f;
constexpr float kSkidGain = 0.28f;
constexpr float kRumbleGain = 0.30f;

Placement scaled(Placement p, float gain) { return {p.left * gain, p.right * gain}; }

}  // namespace

float clipGain(Clip clip) {
    switch (clip) {
        case Clip::countdownBeep: return 0.40f;
        case Clip::startBeep: return 0.45f;
        case Clip::lapChime: return 0.40f;
        case Clip::goalFanfare: return 0.45f;
        case Clip::courseBlip: return 0.30f;
        case Clip::confirm: return 0.35f;
        case Clip::itemDrop: return 0.45f;
        case Clip::itemHit: return 0.65f;
        case Clip::knock: return 0.50f;
        case Clip::landing: return 0.55f;
    }
    return 0.0f;
}

// The mixer's constructor reads the bank's loops and sample rate, so bank_ has to be declared, and
// thus built, before mixer_.
GameSound::GameSound(int sampleRate) : bank_(synthesizeSounds(sampleRate)), mixer_(bank_) {}

void GameSound::send(const SoundMessage& message) {
    // A full ring means the audio side has stopped taking; dropping is all we can do.
    (void)ring_.push(message);
}

// Call once per step: listenToStep moves the watch on, so a second call would count airborne steps
// twice.
void GameSound::afterStep(const Game& game, const SoundPositions* voicesAt) {
    listenToStep(watch_, game, heard_);
    const SoundPositions where = soundPositionsOf(game);
    for (int k = 0; k < heard_.cueCount; ++k) {
        const Cue& cue = heard_.cues[k];
        // A landing after 6 steps in the air has strength 0.4 + 6/30 = 0.6, giving 0.55 * 0.6 =
        // 0.33.
        const float gain = clipGain(cue.clip) * cue.strength;
        SoundMessage m{};
        m.kind = MessageKind::play;
        m.index = static_cast<uint8_t>(cue.clip);
        m.gain = cue.placed ? scaled(placeSound(where, cue.at), gain) : centred(gain);
        send(m);
    }
    placeVoices(voicesAt != nullptr ? *voicesAt : where);
}

void GameSound::placeVoices(const SoundPositions& where) {
    for (int i = 0; i < kCartCount; ++i) {
        const CartSound& s = heard_.carts[i];
        SoundMessage m{};
        m.kind = MessageKind::cart;
        m.index = static_cast<uint8_t>(i);
        // Each cart's engine sits a little off the others in pitch, +-4 % across the field.
        const float detune = 1.0f + 0.04f * (static_cast<float>(i) - 3.5f) / 3.5f;
        // Equal throttle steps are equal musical intervals: half throttle gives 55 * 4^0.5 = 110
        // Hz before detuning.
        m.cart.engineHz =
            kEngineIdleHz * std::pow(kEngineTopHz / kEngineIdleHz, s.throttle) * detune;
        // An inaudible cart is still sent, with zero gains, so its voice fades out instead of
        // holding its last targets.
        if (s.audible) {
            const bool player = i == heard_.playerCart;
            // The player's own engine is in front of the listener whatever the camera does.
            const Placement here = player ? centred(1.0f) : placeSound(where, where.carts[i]);
            const float load = 0.6f + 0.4f * s.throttle;
            m.cart.engine = scaled(here, (player ? kPlayerEngineGain : kEngineGain) * load);
            m.cart.skid = scaled(here, kSkidGain * s.skid);
            m.cart.rumble = scaled(here, kRumbleGain * s.rough);
        }
        send(m);
    }
}

void GameSound::setVolume(int percent) {
    volume_.store(percent < 0 ? 0 : (percent > 100 ? 100 : percent), std::memory_order_relaxed);
}

void GameSound::setMuted(bool muted) { muted_.store(muted, std::memory_order_relaxed); }

void GameSound::render(int16_t* out, int frames) {
    SoundMessage m;
    while (ring_.pop(m)) mixer_.apply(m);
    // Muting only lowers the master level; the voices play on underneath and the mixer glides to
    // the new level.
    const float master = muted() ? 0.0f : static_cast<float>(volume()) / 100.0f;
    mixer_.render(out, frames, master);
}
