// Key mapping and controller folding for the SDL front end.
#include "window/sdl_input.h"

namespace {

constexpr int32_t kAxisCentre = 32768;
// Half of the stick's travel either side of the centre, in SDL's units.
constexpr int kHalfTravel = 16384;
// A centred hat in the joystick layout; directions are hundredths of a degree clockwise
// from up.
constexpr uint32_t kHatCentred = 0xFFFFFFFFu;

uint32_t hatFrom(const PadReading& pad) {
    const bool up = pad.dpadUp && !pad.dpadDown;
    const bool down = pad.dpadDown && !pad.dpadUp;
    const bool left = pad.dpadLeft && !pad.dpadRight;
    const bool right = pad.dpadRight && !pad.dpadLeft;
    if (up && right) return 4500;
    if (down && right) return 13500;
    if (down && left) return 22500;
    if (up && left) return 31500;
    if (up) return 0;
    if (right) return 9000;
    if (down) return 18000;
    if (left) return 27000;
    return kHatCentred;
}

}  // namespace

void noteKey(KeyboardSnapshot& keys, SDL_Scancode scancode, bool down) {
    const int index = static_cast<int>(scancode);
    if (index <= 0 || index >= SDL_NUM_SCANCODES) return;
    keys.down[static_cast<size_t>(index)] = down;
}

bool virtualKeyDown(const KeyboardSnapshot& keys, int virtualKey) {
    auto is = [&keys](SDL_Scancode s) { return keys.down[static_cast<size_t>(s)]; };
    switch (virtualKey) {
        case kVkLeft: return is(SDL_SCANCODE_LEFT);
        case kVkRight: return is(SDL_SCANCODE_RIGHT);
        case kVkSpace: return is(SDL_SCANCODE_SPACE);
        case kVkShift: return is(SDL_SCANCODE_LSHIFT) || is(SDL_SCANCODE_RSHIFT);
        case kVkEnter: return is(SDL_SCANCODE_RETURN) || is(SDL_SCANCODE_KP_ENTER);
        // Scancodes name the physical key, so the keypad's 0 counts with Num Lock off too.
        case kVkNumpad0: return is(SDL_SCANCODE_KP_0);
        case kVkMouseLeft: return keys.mouseLeft;
        default: return false;
    }
}

int32_t stickToAxis(int16_t axis) {
    if (axis < -kHalfTravel) return 0;
    if (axis > kHalfTravel) return 65535;
    // -16384..16384 lands on 16384..49152: never an extreme.
    return int32_t{axis} + kAxisCentre;
}

JoyState restingJoyState() {
    JoyState state{};
    state.lX = kAxisCentre;
    state.lY = kAxisCentre;
    for (uint32_t& pov : state.rgdwPOV) pov = kHatCentred;
    return state;
}

JoyState joyStateFrom(const PadReading& pad) {
    JoyState state = restingJoyState();
    if (pad.dpadLeft && !pad.dpadRight) {
        state.lX = 0;
    } else if (pad.dpadRight && !pad.dpadLeft) {
        state.lX = 65535;
    } else {
        state.lX = stickToAxis(pad.leftX);
    }
    state.lY = int32_t{pad.leftY} + kAxisCentre;
    state.rgdwPOV[0] = hatFrom(pad);
    state.rgbButtons[0] = pad.buttonA ? 0x80 : 0;
    state.rgbButtons[1] = pad.buttonB ? 0x80 : 0;
    state.rgbButtons[2] = pad.buttonX ? 0x80 : 0;
    state.rgbButtons[3] = pad.buttonY ? 0x80 : 0;
    return state;
}
