// Four-valued key states and the controller's last reading.
#pragma once

#include <cstdint>

#include "shell/platform.h"

enum KeyState : int32_t {
    keyOff = 0,
    keyPressed = 1,
    keyReleased = 2,
    keyHeld = 3,
};

// Bits of Cart::controls, rebuilt every frame by whoever drives the cart.
enum ControlBits : int8_t {
    steerLeft = 0x01,
    steerRight = 0x02,
    accelerate = 0x04,
    brake = 0x08,
    dropItem = 0x10,
};

// In polling order.
struct InputState {
    KeyState keyLeft;
    KeyState keyRight;
    KeyState keySpace;
    KeyState keyShift;
    KeyState keyEnter;
    KeyState keyNumpad0;
    KeyState keyMouseLeft;
    JoyState joyState;
};
