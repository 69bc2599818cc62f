// One cart's record. Field order and widths are part of the trace format: keep them.
#pragma once

#include <cstdint>

constexpr int kCartCount = 8;

struct Cart {
    float x;
    float y;
    float z;
    float pitch;
    float heading;      // never wrapped; 0 faces +z, growing turns right
    float roll;
    float prevX;
    float prevY;
    float prevZ;
    float prevHeading;
    float velX;
    float velY;
    float velZ;
    float yawRate;
    float wheelSpin;
    float speed;        // -0.05..0.2 units per frame
    uint8_t speedometer;
    int8_t drifting;
    int8_t skidCount;   // 0..8
    int8_t onGround;
    int8_t active;      // > 0: slot in use
    int8_t driver;      // 1..8
    int8_t controls;    // ControlBits
    int8_t nextSector;  // 2..4
    int8_t passes;
    int8_t rank;
    int8_t itemsHeld;
};
