// What the SDL front end turns into the game's inputs: which physical keys stand for the
// seven polled keys (the player's bindings), the key state as of the last event taken, and
// the controller reading in the 80-byte joystick layout with the stick's extremes at 0 and
// 65535. Pure functions over plain values, so they are tested without a display or a pad.
#pragma once

#include <SDL_scancode.h>

#include <array>
#include <cstdint>

#include "shell/platform.h"
#include "window/key_bindings.h"

// Keys and the left mouse button as the events we took left them. SDL's own keyboard state
// runs ahead of us: it is updated when events are pumped into the queue, not when we take
// them out, and the game must see the keys as of the last event it handled.
struct KeyboardSnapshot {
    std::array<bool, SDL_NUM_SCANCODES> down{};
    uint32_t mouseButtons = 0;  // bit n: SDL mouse button n
};

// Records one key event. Scancodes outside SDL's table are ignored.
void noteKey(KeyboardSnapshot& keys, SDL_Scancode scancode, bool down);
// Records one mouse button event (SDL_BUTTON_LEFT ...). Other numbers are ignored.
void noteMouseButton(KeyboardSnapshot& keys, int button, bool down);

// Whether the game's virtual key is down: any key or mouse button bound to it. By default
// the arrows, Space, either Shift, Enter or the keypad's Enter, the keypad's 0 and the left
// mouse button. Any other code is never down.
bool virtualKeyDown(const KeyboardSnapshot& keys, int virtualKey,
                    const KeyBindings& bindings = defaultKeyBindings());

// The controller as read from SDL's game controller API, in SDL's units.
struct PadReading {
    int16_t leftX = 0, leftY = 0;  // -32768 (left/up) .. 32767 (right/down)
    uint32_t buttons = 0;          // padBit(button) for each button down
};

// The game acts only on the two ends of the X scale, so a stick that never quite reaches its
// stop must still arrive there: past half travel left reads 0, past half right reads 65535,
// and everything else lands strictly in between.
int32_t stickToAxis(int16_t axis);

// A controller with nothing pushed: axes centred, hat centred, no button down.
JoyState restingJoyState();

// The reading in the joystick layout. X is at an end when exactly one side's steering
// buttons are down (by default the d-pad's), else from the stick; the hat is the d-pad;
// bytes 0, 1 and 2 are 0x80 while a button bound to accelerate, brake or drop is down
// (by default A, B and X), byte 3 while Y is.
JoyState joyStateFrom(const PadReading& pad, const KeyBindings& bindings = defaultKeyBindings());
