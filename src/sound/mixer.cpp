#include "sound/mixer.h"

#include <algorithm>
#include <cmath>

namespace {

// One-shots fade in over this many samples: a clip that starts loud on top of the engines
// would otherwise click, and the headroom scaling would jump with it.
constexpr uint32_t kFadeIn = 64;

inline void glideTo(float& now, float target, float step) {
    const float d = target - now;
    // Snap the last bit: an endless approach would sink into denormals and crawl.
    now = std::fabs(d) < 1e-6f ? target : now + d * step;
}

inline float noiseOf(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
}

inline int16_t toSample(float v) {
    const float scaled = v * 32767.0f;
    if (scaled >= 32767.0f) return 32767;
    if (scaled <= -32767.0f) return -32767;
    return static_cast<int16_t>(std::lrint(scaled));
}

}  // namespace

Mixer::Mixer(const SoundBank& bank)
    : bank_(bank),
      glide_(static_cast<float>(1.0 - std::exp(-kControlFrames / (bank.sampleRate * 0.012)))),
      jitterGlide_(static_cast<float>(1.0 - std::exp(-kControlFrames / (bank.sampleRate * 0.02)))) {
    for (int i = 0; i < kCartCount; ++i) {
        CartVoice& v = carts_[i];
        v.noise = 0x9e3779b9u * static_cast<uint32_t>(i + 1);
        // The loops start at different places for each cart, or eight skids would be one.
        const auto skidLength = static_cast<uint32_t>(bank.loops[static_cast<int>(Loop::skid)].size());
        const auto rumbleLength = static_cast<uint32_t>(bank.loops[static_cast<int>(Loop::rumble)].size());
        if (skidLength > 0) v.skidAt = (skidLength / kCartCount) * static_cast<uint32_t>(i);
        if (rumbleLength > 0) v.rumbleAt = (rumbleLength / kCartCount) * static_cast<uint32_t>(i);
        v.phase = static_cast<double>(i) / kCartCount;
    }
}

void Mixer::apply(const SoundMessage& message) {
    if (message.kind == MessageKind::play) {
        if (message.index >= kClipCount) return;
        if (bank_.clips[message.index].empty()) return;
        // A free voice, or else the one nearest its end: the newest sound matters most.
        int chosen = 0;
        uint32_t leastLeft = UINT32_MAX;
        for (int k = 0; k < kOneShotVoices; ++k) {
            const OneShot& s = shots_[k];
            if (s.clip < 0) {
                chosen = k;
                break;
            }
            const auto left = static_cast<uint32_t>(bank_.clips[s.clip].size()) - s.at;
            if (left < leastLeft) {
                leastLeft = left;
                chosen = k;
            }
        }
        shots_[chosen] = {message.index, 0, message.gain};
        return;
    }
    if (message.index >= kCartCount) return;
    CartVoice& v = carts_[message.index];
    const CartVoiceTargets& t = message.cart;
    v.hz.target = t.engineHz;
    // The first pitch is taken as it is; gliding up from nothing would whoop.
    if (!v.started) {
        v.hz.now = t.engineHz;
        v.started = true;
    }
    v.engineLeft.target = t.engine.left;
    v.engineRight.target = t.engine.right;
    v.skidLeft.target = t.skid.left;
    v.skidRight.target = t.skid.right;
    v.rumbleLeft.target = t.rumble.left;
    v.rumbleRight.target = t.rumble.right;
}

namespace {

// The next control block's end point and the straight line to it.
inline void planGlide(float& now, float& end, float& delta, float target, float step, int frames) {
    end = now;
    glideTo(end, target, step);
    delta = (end - now) / static_cast<float>(frames);
}

}  // namespace

void Mixer::render(int16_t* out, int frames, float master) {
    if (master_ < 0.0f) master_ = master;
    const float* engine = bank_.engineCycle.data();
    const std::vector<float>& skid = bank_.loops[static_cast<int>(Loop::skid)];
    const std::vector<float>& rumble = bank_.loops[static_cast<int>(Loop::rumble)];
    const auto skidLength = static_cast<uint32_t>(skid.size());
    const auto rumbleLength = static_cast<uint32_t>(rumble.size());
    const double perSample = 1.0 / bank_.sampleRate;

    for (int done = 0; done < frames; done += kControlFrames) {
        const int count = std::min(kControlFrames, frames - done);
        // A block shorter than the rest (the end of a buffer) covers its share of the curve.
        const float step = count == kControlFrames
                               ? glide_
                               : glide_ * static_cast<float>(count) / kControlFrames;
        for (CartVoice& v : carts_) {
            for (Glide* g : {&v.hz, &v.engineLeft, &v.engineRight, &v.skidLeft, &v.skidRight,
                             &v.rumbleLeft, &v.rumbleRight}) {
                planGlide(g->now, g->end, g->delta, g->target, step, count);
            }
            glideTo(v.jitter, v.jitterTarget, jitterGlide_);
        }
        float masterEnd = master_;
        glideTo(masterEnd, master, step);
        const float masterDelta = (masterEnd - master_) / static_cast<float>(count);

        for (int f = done; f < done + count; ++f) {
            float left = 0.0f, right = 0.0f;
            float sumLeft = 0.0f, sumRight = 0.0f;

            for (CartVoice& v : carts_) {
                v.hz.now += v.hz.delta;
                v.engineLeft.now += v.engineLeft.delta;
                v.engineRight.now += v.engineRight.delta;
                v.skidLeft.now += v.skidLeft.delta;
                v.skidRight.now += v.skidRight.delta;
                v.rumbleLeft.now += v.rumbleLeft.delta;
                v.rumbleRight.now += v.rumbleRight.delta;

                // The engine runs on silently when it is not heard, so it comes back in phase.
                // The increment is under one cycle per sample for any pitch the game asks for.
                const double increment = v.hz.now * (1.0f + v.jitter) * perSample;
                v.phase += increment;
                if (v.phase >= 1.0) {
                    v.phase -= 1.0;
                    // Each firing comes a little early or late: eight engines at one speed
                    // never lock into one tone.
                    v.jitterTarget = 0.02f * noiseOf(v.noise);
                }
                v.halfPhase += increment * 0.5;
                if (v.halfPhase >= 1.0) v.halfPhase -= 1.0;

                const float el = v.engineLeft.now, er = v.engineRight.now;
                if (el > 0.0f || er > 0.0f) {
                    const double position = v.phase * kEngineTableSize;
                    const int whole = static_cast<int>(position);
                    const auto frac = static_cast<float>(position - whole);
                    const int i0 = whole & (kEngineTableSize - 1);
                    const int i1 = (i0 + 1) & (kEngineTableSize - 1);
                    const float wave = engine[i0] + (engine[i1] - engine[i0]) * frac;
                    const auto triangle = static_cast<float>(std::fabs(2.0 * v.halfPhase - 1.0));
                    const float s = wave * (0.8f + 0.2f * triangle);
                    left += s * el;
                    right += s * er;
                    sumLeft += el;
                    sumRight += er;
                }
                if (skidLength > 0) {
                    const float sl = v.skidLeft.now, sr = v.skidRight.now;
                    if (sl > 0.0f || sr > 0.0f) {
                        const float s = skid[v.skidAt];
                        left += s * sl;
                        right += s * sr;
                        sumLeft += sl;
                        sumRight += sr;
                    }
                    if (++v.skidAt >= skidLength) v.skidAt = 0;
                }
                if (rumbleLength > 0) {
                    const float rl = v.rumbleLeft.now, rr = v.rumbleRight.now;
                    if (rl > 0.0f || rr > 0.0f) {
                        const float s = rumble[v.rumbleAt];
                        left += s * rl;
                        right += s * rr;
                        sumLeft += rl;
                        sumRight += rr;
                    }
                    if (++v.rumbleAt >= rumbleLength) v.rumbleAt = 0;
                }
            }

            for (OneShot& s : shots_) {
                if (s.clip < 0) continue;
                const std::vector<float>& clip = bank_.clips[s.clip];
                const float fade = s.at < kFadeIn
                                       ? static_cast<float>(s.at + 1) / static_cast<float>(kFadeIn)
                                       : 1.0f;
                const float gl = s.gain.left * fade;
                const float gr = s.gain.right * fade;
                const float v = clip[s.at];
                left += v * gl;
                right += v * gr;
                sumLeft += gl;
                sumRight += gr;
                if (++s.at >= clip.size()) s.clip = -1;
            }

            const float scaleLeft = sumLeft > kHeadroom ? kHeadroom / sumLeft : 1.0f;
            const float scaleRight = sumRight > kHeadroom ? kHeadroom / sumRight : 1.0f;
            master_ += masterDelta;
            out[2 * f] = toSample(left * scaleLeft * master_);
            out[2 * f + 1] = toSample(right * scaleRight * master_);
        }

        // The block ends exactly where it was planned to: no drift from the sums of deltas.
        for (CartVoice& v : carts_) {
            for (Glide* g : {&v.hz, &v.engineLeft, &v.engineRight, &v.skidLeft, &v.skidRight,
                             &v.rumbleLeft, &v.rumbleRight}) {
                g->now = g->end;
            }
        }
        master_ = masterEnd;
    }
}
