// The one random generator of the race: computer drivers and item hits draw from it.
#pragma once

#include <cstdint>

#include "sim/sim_state.h"

inline void seedRandom(RandomGenerator& random, uint32_t seed) { random.state = seed; }

// 0..32767.
inline int32_t nextRandom(RandomGenerator& random) {
    random.state = random.state * 214013u + 2531011u;
    return static_cast<int32_t>((random.state >> 16) & 0x7fff);
}
