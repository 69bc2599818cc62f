// Key mapping and controller folding for the SDL front end.
#include "window/sdl_input.h"

namespace {

// Records key and mouse events in a snapshot, answers from it whether a virtual key is down, and
// converts a pad reading to a JoyState. noteKey and noteMouseButton write what virtualKeyDown
// later reads through the bindings; joyStateFrom starts from restingJoyState and overwrites axes,
// first hat and buttons. The caller owns all the state.
constexpr int32_t kAxisCentre = 32768;
// Half of the stick's travel either side of the centre, in SDL's units.
constexpr int kHalfTravel = 16384;
// A centred hat in the joystick layout; directions are hundredths of a degree clockwise
// from up.
constexpr uint32_t kHatCentred = 0xFFFFFFFFu;

bool has(const PadReading& pad, SDL_GameControllerButton button) {
    return (pad.buttons & padBit(button)) != 0;
}

// Opposite directions cancel: up, down and right together give 9000. Diagonals are tested first,
// since up with right would otherwise return 0 for plain up.
uint32_t hatFrom(const PadReading& pad) {
    const bool dpadUp = has(pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
    const bool dpadDown = has(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    const bool dpadLeft = has(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    const bool dpadRight = has(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    const bool up = dpadUp && !dpadDown;
    const bool down = dpadDown && !dpadUp;
    const bool left = dpadLeft && !dpadRight;
    const bool right = dpadRight && !dpadLeft;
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
    // Index 0 is SDL_SCANCODE_UNKNOWN, so keys SDL cannot identify never share a slot.
    if (index <= 0 || index >= SDL_NUM_SCANCODES) return;
    keys.down[static_cast<size_t>(index)] = down;
}

void noteMouseButton(KeyboardSnapshot& keys, int button, bool down) {
    // The upper bound also keeps the shift below within 32 bits.
    if (button <= 0 || button >= 32) return;
    const uint32_t bit = 1u << static_cast<unsigned>(button);
    keys.mouseButtons = down ? keys.mouseButtons | bit : keys.mouseButtons & ~bit;
}

bool virtualKeyDown(const KeyboardSnapshot& keys, int virtualKey, const KeyBindings& bindings) {
    const int action = actionOfVirtualKey(virtualKey);
    if (action < 0) return false;
    const KeyBinding& binding = bindings.actions[static_cast<size_t>(action)];
    if ((keys.mouseButtons & binding.mouseButtons) != 0) return true;
    for (SDL_Scancode code : binding.keys) {
        const int index = static_cast<int>(code);
        // Checked again because the index comes from the binding, not from noteKey.
        if (index > 0 && index < SDL_NUM_SCANCODES && keys.down[static_cast<size_t>(index)])
            return true;
    }
    return false;
}

int32_t stickToAxis(int16_t axis) {
    // Strictly past half: -16385 gives 0, while -16384 still gives 16384.
    if (axis < -kHalfTravel) return 0;
    if (axis > kHalfTravel) return 65535;
    // -16384..16384 lands on 16384..49152: never an extreme.
    return int32_t{axis} + kAxisCentre;
}

JoyState restingJoyState() {
    JoyState state{};
    state.lX = kAxisCentre;
    state.lY = kAxisCentre;
    // A zeroed hat would read as pushed up, so each one has to be set.
    for (uint32_t& pov : state.rgdwPOV) pov = kHatCentred;
    return state;
}

JoyState joyStateFrom(const PadReading& pad, const KeyBindings& bindings) {
    auto held = [&](int action) {
        return (pad.buttons & bindings.actions[static_cast<size_t>(action)].padButtons) != 0;
    };
    JoyState state = restingJoyState();
    const bool left = held(actLeft);
    const bool right = held(actRight);
    // With both sides held, or neither, the stick decides; with one side held the stick is
    // ignored.
    if (left && !right) {
        state.lX = 0;
    } else if (right && !left) {
        state.lX = 65535;
    } else {
        state.lX = stickToAxis(pad.leftX);
    }
    // Y is only shifted, without the snap to the ends that X gets: -32768 gives 0, 20000 gives
    // 52768.
    state.lY = int32_t{pad.leftY} + kAxisCentre;
    // Follows the physical d-pad whatever the bindings say, as byte 3 follows Y.
    state.rgdwPOV[0] = hatFrom(pad);
    state.rgbButtons[0] = held(actAccelerate) ? 0x80 : 0;
    state.rgbButtons[1] = held(actBrake) ? 0x80 : 0;
    state.rgbButtons[2] = held(actDrop) ? 0x80 : 0;
    state.rgbButtons[3] = has(pad, SDL_CONTROLLER_BUTTON_Y) ? 0x80 : 0;
    return state;
}
