// One dropped item. Field order and widths are part of the trace format: keep them.
#pragma once

#include <cstdint>

constexpr int kItemCount = 10;

struct Item {
    float x;
    float y;
    float z;
    float heading;
    float velY;
    int8_t armed;
    int8_t frozen;
    int16_t life;   // slot in use while > 0
    int16_t age;    // 0..4
};
