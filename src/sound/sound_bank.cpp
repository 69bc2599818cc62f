// The synthesis of every sound, done once at start-up. Each recipe below is a few oscillators,
// a noise source and an envelope; the comments say what each is meant to sound like. Noise
// comes from our own generator with a fixed seed per sound, so the bank is the same on every
// run and the headless sound track can be compared sample for sample.
#include "sound/sound_bank.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A plain linear congruential generator: white noise in [-1, 1).
struct Noise {
    uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

size_t lengthOf(int rate, double seconds) {
    return static_cast<size_t>(seconds * rate + 0.5);
}

// Linear rise over `attack` seconds and linear fall over the last `release` seconds of a
// sound `length` seconds long: no clicks at either end.
double gate(double t, double length, double attack, double release) {
    double g = 1.0;
    if (attack > 0.0 && t < attack) g = t / attack;
    if (release > 0.0 && t > length - release) g = std::fmin(g, (length - t) / release);
    return g < 0.0 ? 0.0 : g;
}

void normalise(std::vector<float>& samples) {
    double peak = 0.0;
    for (float s : samples) peak = std::fmax(peak, std::fabs(static_cast<double>(s)));
    if (peak <= 0.0) return;
    for (float& s : samples) s = static_cast<float>(s / peak);
    // Rounding of the division may leave a sample a hair over 1; the mixer's headroom relies
    // on no sample being larger than 1 in size.
    for (float& s : samples) {
        if (s > 1.0f) s = 1.0f;
        if (s < -1.0f) s = -1.0f;
    }
}

// A loop `body` samples long from `raw` that holds body + fade samples: the tail beyond the
// body is faded into the head, so the last sample of the loop runs on into the first.
std::vector<float> seamless(const std::vector<double>& raw, size_t body) {
    const size_t fade = raw.size() - body;
    std::vector<float> loop(body);
    for (size_t i = 0; i < body; ++i) {
        double v = raw[i];
        if (i < fade) {
            const double w = static_cast<double>(i) / static_cast<double>(fade);
            v = raw[i] * w + raw[body + i] * (1.0 - w);
        }
        loop[i] = static_cast<float>(v);
    }
    return loop;
}

// Two-pole band-pass (constant peak gain), the usual cookbook form.
struct BandPass {
    double b0, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    BandPass(int rate, double centreHz, double q) {
        const double w = kTwoPi * centreHz / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos(w) / a0;
        a2 = (1.0 - alpha) / a0;
    }
    double run(double x) {
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// A bright beep: the fundamental with a little of its third harmonic so it cuts through the
// engines without the harshness of a square wave.
std::vector<float> beep(int rate, double hz, double seconds, double release) {
    std::vector<float> out(lengthOf(rate, seconds));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double p = kTwoPi * hz * t;
        out[i] = static_cast<float>((std::sin(p) + 0.25 * std::sin(3.0 * p)) *
                                    gate(t, seconds, 0.005, release));
    }
    return out;
}

// A bell: a struck partial and an inharmonic one above it that dies faster.
void addBell(std::vector<double>& out, int rate, double start, double hz) {
    const size_t first = lengthOf(rate, start);
    for (size_t i = first; i < out.size(); ++i) {
        const double t = static_cast<double>(i - first) / rate;
        const double strike = t < 0.002 ? t / 0.002 : 1.0;
        out[i] += strike * (std::sin(kTwoPi * hz * t) * std::exp(-t / 0.30) +
                            0.4 * std::sin(kTwoPi * hz * 2.76 * t) * std::exp(-t / 0.10) +
                            0.2 * std::sin(kTwoPi * hz * 5.4 * t) * std::exp(-t / 0.04));
    }
}

std::vector<float> lapChime(int rate) {
    std::vector<double> raw(lengthOf(rate, 0.8), 0.0);
    addBell(raw, rate, 0.0, 1046.5);   // C6
    addBell(raw, rate, 0.09, 1568.0);  // G6
    std::vector<float> out(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        out[i] = static_cast<float>(raw[i] * gate(t, 0.8, 0.0, 0.05));
    }
    return out;
}

// Four rising notes of a brassy tone (the first four harmonics), the last one held with a
// vibrato and a third above it.
std::vector<float> goalFanfare(int rate) {
    struct Note {
        double start, length, hz;
    };
    const Note notes[] = {
        {0.00, 0.12, 523.25}, {0.12, 0.12, 659.25}, {0.24, 0.12, 783.99},
        {0.36, 0.60, 1046.5}, {0.36, 0.60, 1318.5},
    };
    const double total = 0.96;
    std::vector<double> raw(lengthOf(rate, total), 0.0);
    int n = 0;
    for (const Note& note : notes) {
        const bool last = note.start > 0.3;
        const double level = n == 4 ? 0.5 : 1.0;
        const size_t first = lengthOf(rate, note.start);
        const size_t count = lengthOf(rate, note.length);
        double phase = 0.0;
        for (size_t k = 0; k < count && first + k < raw.size(); ++k) {
            const double t = static_cast<double>(k) / rate;
            const double vibrato = last ? 1.0 + 0.006 * std::sin(kTwoPi * 6.0 * t) : 1.0;
            phase += kTwoPi * note.hz * vibrato / rate;
            const double tone = std::sin(phase) + 0.5 * std::sin(2.0 * phase) +
                                0.33 * std::sin(3.0 * phase) + 0.2 * std::sin(4.0 * phase);
            raw[first + k] += level * tone * gate(t, note.length, 0.008, last ? 0.25 : 0.02);
        }
        ++n;
    }
    return std::vector<float>(raw.begin(), raw.end());
}

std::vector<float> courseBlip(int rate) {
    const double length = 0.04;
    std::vector<float> out(lengthOf(rate, length));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        out[i] = static_cast<float>(std::sin(kTwoPi * 1200.0 * t) * std::exp(-t / 0.012) *
                                    gate(t, length, 0.002, 0.005));
    }
    return out;
}

// Two quick tones, the second a fifth above the first: "yes". Off the countdown's pitch: the
// first beep follows the confirm by one step.
std::vector<float> confirm(int rate) {
    const double length = 0.16;
    std::vector<float> out(lengthOf(rate, length));
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const bool second = t >= 0.07;
        const double hz = second ? 990.0 : 660.0;
        phase += kTwoPi * hz / rate;
        const double local = second ? t - 0.07 : t;
        const double env = gate(local, second ? 0.09 : 0.07, 0.003, second ? 0.04 : 0.01);
        out[i] = static_cast<float>((std::sin(phase) + 0.2 * std::sin(2.0 * phase)) * env);
    }
    return out;
}

// A falling "bloop": a sine gliding down an octave and a half as it fades.
std::vector<float> itemDrop(int rate) {
    const double length = 0.14;
    std::vector<float> out(lengthOf(rate, length));
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double hz = 900.0 * std::exp(-t * std::log(900.0 / 280.0) / length);
        phase += kTwoPi * hz / rate;
        out[i] = static_cast<float>(std::sin(phase) * std::exp(-t / 0.05) *
                                    gate(t, length, 0.003, 0.01));
    }
    return out;
}

// The hit is a bright burst of noise (the crack), then the spin: a tone that falls and
// wobbles fourteen times a second, like a cart whirling round.
std::vector<float> itemHit(int rate) {
    const double length = 0.5;
    std::vector<float> out(lengthOf(rate, length));
    Noise noise{0x1badb002u};
    double previous = 0.0;
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double white = noise.next();
        const double crack = (white - previous) * 0.5 * std::exp(-t / 0.025);
        previous = white;
        const double hz = 1100.0 * std::exp(-2.5 * t) * (1.0 + 0.12 * std::sin(kTwoPi * 14.0 * t));
        phase += kTwoPi * hz / rate;
        // A triangle from the phase: buzzier than a sine, softer than a square.
        const double cycle = phase / kTwoPi - std::floor(phase / kTwoPi);
        const double triangle = 4.0 * std::fabs(cycle - 0.5) - 1.0;
        const double spin = 0.6 * triangle * gate(t, length, 0.005, length - 0.005);
        out[i] = static_cast<float>((crack + spin) * gate(t, length, 0.001, 0.01));
    }
    return out;
}

// Two damped wooden partials and a click: bodywork knocking against bodywork.
std::vector<float> knock(int rate) {
    const double length = 0.12;
    std::vector<float> out(lengthOf(rate, length));
    Noise noise{0x00c0ffeeu};
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double body = std::sin(kTwoPi * 190.0 * t) * std::exp(-t / 0.030) +
                            0.5 * std::sin(kTwoPi * 430.0 * t) * std::exp(-t / 0.015);
        const double click = t < 0.003 ? noise.next() * (1.0 - t / 0.003) * 0.6 : 0.0;
        out[i] = static_cast<float>((body + click) * gate(t, length, 0.0005, 0.01));
    }
    return out;
}

// A low sine that sags in pitch as it dies, over a puff of dull noise: the springs bottoming.
std::vector<float> landing(int rate) {
    const double length = 0.25;
    std::vector<float> out(lengthOf(rate, length));
    Noise noise{0x5eedf00du};
    double phase = 0.0;
    double dull = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double hz = 38.0 + 42.0 * std::exp(-t / 0.05);
        phase += kTwoPi * hz / rate;
        dull += (noise.next() - dull) * 0.05;
        const double v = std::sin(phase) * std::exp(-t / 0.08) + 2.0 * dull * std::exp(-t / 0.03);
        out[i] = static_cast<float>(v * gate(t, length, 0.002, 0.02));
    }
    return out;
}

// Tyres sliding: noise through a narrow band around 2.2 kHz with a squeal that wavers.
std::vector<float> skidLoop(int rate) {
    const size_t body = lengthOf(rate, 0.5);
    std::vector<double> raw(body + lengthOf(rate, 0.05));
    Noise noise{0x51d51d51u};
    BandPass band(rate, 2200.0, 3.0);
    double phase = 0.0;
    for (size_t i = 0; i < raw.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += kTwoPi * 1500.0 * (1.0 + 0.03 * std::sin(kTwoPi * 8.0 * t)) / rate;
        raw[i] = band.run(noise.next()) * 2.0 + 0.35 * std::sin(phase);
    }
    std::vector<float> loop = seamless(raw, body);
    return loop;
}

// Rough ground: brown noise, low-passed twice, shaken by bumps ten times a second.
std::vector<float> rumbleLoop(int rate) {
    const size_t body = lengthOf(rate, 0.6);
    std::vector<double> raw(body + lengthOf(rate, 0.06));
    Noise noise{0x0dd5a1e5u};
    double brown = 0.0, low1 = 0.0, low2 = 0.0;
    const double k = 1.0 - std::exp(-kTwoPi * 150.0 / rate);
    for (size_t i = 0; i < raw.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        brown = 0.98 * brown + 0.2 * noise.next();
        low1 += (brown - low1) * k;
        low2 += (low1 - low2) * k;
        raw[i] = low2 * (0.55 + 0.45 * std::fabs(std::sin(kTwoPi * 5.0 * t)));
    }
    return seamless(raw, body);
}

// One cycle of the engine: a sawtooth's harmonics rolled off a little faster than a true saw,
// with the second harmonic lifted a little for the chug of a small motor. Lifting it more than
// about 1.25 times makes a second pair of zero crossings per cycle, and a pitch counted by
// its crossings would read an octave high.
std::vector<float> engineCycle() {
    std::vector<float> out(kEngineTableSize);
    for (int i = 0; i < kEngineTableSize; ++i) {
        const double p = kTwoPi * i / kEngineTableSize;
        double v = 0.0;
        for (int n = 1; n <= 20; ++n) {
            double a = 1.0 / std::pow(static_cast<double>(n), 1.15);
            if (n == 2) a *= 1.2;
            v += a * std::sin(n * p);
        }
        out[static_cast<size_t>(i)] = static_cast<float>(v);
    }
    return out;
}

}  // namespace

SoundBank synthesizeSounds(int sampleRate) {
    SoundBank bank;
    bank.sampleRate = sampleRate;
    auto clip = [&bank](Clip c) -> std::vector<float>& {
        return bank.clips[static_cast<int>(c)];
    };
    clip(Clip::countdownBeep) = beep(sampleRate, kBeepHz, 0.15, 0.03);
    clip(Clip::startBeep) = beep(sampleRate, kStartBeepHz, 0.45, 0.2);
    clip(Clip::lapChime) = lapChime(sampleRate);
    clip(Clip::goalFanfare) = goalFanfare(sampleRate);
    clip(Clip::courseBlip) = courseBlip(sampleRate);
    clip(Clip::confirm) = confirm(sampleRate);
    clip(Clip::itemDrop) = itemDrop(sampleRate);
    clip(Clip::itemHit) = itemHit(sampleRate);
    clip(Clip::knock) = knock(sampleRate);
    clip(Clip::landing) = landing(sampleRate);
    bank.loops[static_cast<int>(Loop::skid)] = skidLoop(sampleRate);
    bank.loops[static_cast<int>(Loop::rumble)] = rumbleLoop(sampleRate);
    bank.engineCycle = engineCycle();
    for (auto& c : bank.clips) normalise(c);
    for (auto& l : bank.loops) normalise(l);
    normalise(bank.engineCycle);
    return bank;
}
