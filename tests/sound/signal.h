// Small measurements on interleaved 16-bit stereo: the pitch from zero crossings, the power
// at one frequency (Goertzel), the loudest sample.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace soundtest {

// Mono view of one channel, or of both summed when channel is -1.
inline std::vector<double> channelOf(const std::vector<int16_t>& stereo, int channel, size_t from,
                                     size_t frames) {
    std::vector<double> out;
    for (size_t f = from; f < from + frames && 2 * f + 1 < stereo.size(); ++f) {
        const double l = stereo[2 * f], r = stereo[2 * f + 1];
        out.push_back(channel == 0 ? l : channel == 1 ? r : l + r);
    }
    return out;
}

// Rising zero crossings per second after a gentle low-pass (two one-pole stages at about
// 400 Hz), so only the fundamental of a buzzy wave counts.
inline double risingCrossingsHz(const std::vector<double>& x, int rate) {
    const double k = 1.0 - std::exp(-6.283185307 * 400.0 / rate);
    double a = 0.0, b = 0.0, previous = 0.0;
    int crossings = 0;
    // The first 5 ms settle the filter.
    const size_t settle = static_cast<size_t>(rate / 200);
    for (size_t i = 0; i < x.size(); ++i) {
        a += (x[i] - a) * k;
        b += (a - b) * k;
        if (i > settle && previous < 0.0 && b >= 0.0) ++crossings;
        previous = b;
    }
    const double seconds = static_cast<double>(x.size() - settle) / rate;
    return crossings / seconds;
}

// Power of the signal at `hz`, normalised by its length (Goertzel).
inline double powerAt(const std::vector<double>& x, int rate, double hz) {
    const double w = 6.283185307179586 * hz / rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (double v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return power / (static_cast<double>(x.size()) * static_cast<double>(x.size()));
}

// The frequency between lowHz and highHz (1 Hz steps) with the most power.
inline double strongestHz(const std::vector<double>& x, int rate, double lowHz, double highHz) {
    double best = lowHz, bestPower = -1.0;
    for (double hz = lowHz; hz <= highHz; hz += 1.0) {
        const double p = powerAt(x, rate, hz);
        if (p > bestPower) {
            bestPower = p;
            best = hz;
        }
    }
    return best;
}

inline int peakOf(const std::vector<int16_t>& stereo) {
    int peak = 0;
    for (int16_t s : stereo) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// Energy of the first difference: high-frequency content (cracks, clicks, noise bursts),
// next to nothing for the low engines.
inline double roughness(const std::vector<double>& x) {
    double e = 0.0;
    for (size_t i = 1; i < x.size(); ++i) e += (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    return x.size() > 1 ? e / static_cast<double>(x.size() - 1) : 0.0;
}

}  // namespace soundtest
