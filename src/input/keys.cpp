// Seven four-valued key states, advanced once per frame from the platform's key-down test,
// with the controller folded in so nothing downstream knows where a press came from; and the
// player's control bits built from them.
#include "input/keys.h"

#include <cstring>

namespace {

// Next state by [state before][key down now]. A key that comes back down the frame right
// after going up is held, not pressed again: it must not count as a second press.
constexpr KeyState kNextState[4][2] = {
    /* keyOff      */ {keyOff, keyPressed},
    /* keyPressed  */ {keyReleased, keyHeld},
    /* keyReleased */ {keyOff, keyHeld},
    /* keyHeld     */ {keyReleased, keyHeld},
};

// A controller input that holds acts like a key that is down; the keyboard step has already
// aged the state, so a held button comes back from keyReleased to keyHeld each frame.
void fold(KeyState& state, bool holds) {
    if (!holds) return;
    state = state == keyOff ? keyPressed : keyHeld;
}

// The stick's two ends on the 0..65535 scale; anything between is no input.
constexpr int32_t kStickLeft = 0;
constexpr int32_t kStickRight = 65535;
constexpr uint8_t kButtonDown = 0x80;

}  // namespace

void pollKey(Platform& platform, int virtualKey, KeyState& state) {
    const bool down = platform.keyDown(virtualKey);
    const int before = state >= keyOff && state <= keyHeld ? state : keyOff;
    state = kNextState[before][down ? 1 : 0];
}

void pollJoystick(Game& game, Platform& platform) {
    JoyState& joy = game.input.joyState;
    if (!platform.readController(joy)) {
        // A failed read counts as a controller at rest: stick centred, no button down.
        std::memset(&joy, 0, sizeof joy);
        joy.lX = joy.lY = joy.lZ = 32767;
        joy.lRx = joy.lRy = joy.lRz = 32767;
    }
}

void readInput(Game& game, Platform& platform) {
    InputState& in = game.input;
    pollKey(platform, kVkLeft, in.keyLeft);
    pollKey(platform, kVkRight, in.keyRight);
    pollKey(platform, kVkSpace, in.keySpace);
    pollKey(platform, kVkShift, in.keyShift);
    pollKey(platform, kVkEnter, in.keyEnter);
    pollKey(platform, kVkNumpad0, in.keyNumpad0);
    pollKey(platform, kVkMouseLeft, in.keyMouseLeft);

    if (game.shell.controllerPresent == 0) return;
    pollJoystick(game, platform);
    const JoyState& joy = in.joyState;
    fold(in.keyLeft, joy.lX == kStickLeft);
    fold(in.keyRight, joy.lX == kStickRight);
    fold(in.keySpace, joy.rgbButtons[0] == kButtonDown);
    fold(in.keyShift, joy.rgbButtons[1] == kButtonDown);
    fold(in.keyEnter, joy.rgbButtons[2] == kButtonDown);
}

void applyPlayerControls(Game& game) {
    const InputState& in = game.input;
    // keyReleased still counts: steering, throttle and brake last one frame past the key.
    int bits = 0;
    if (in.keyLeft != keyOff) bits |= steerLeft;
    if (in.keyRight != keyOff) bits |= steerRight;
    if (in.keySpace != keyOff) bits |= accelerate;
    if (in.keyShift != keyOff) bits |= brake;
    // One item per press, however long Enter is held.
    if (in.keyEnter == keyPressed) bits |= dropItem;
    game.sim.carts[game.sim.playerCart].controls = static_cast<int8_t>(bits);
}
