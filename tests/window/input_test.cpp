// Key mapping and the controller reading of the SDL front end.
#include <gtest/gtest.h>

#include <cstring>

#include <SDL_mouse.h>

#include "window/sdl_input.h"

namespace {

// Checks the pure input functions with no window or event queue: scancodes and mouse buttons noted
// in a KeyboardSnapshot and read back as game keys, and pad readings turned into the joystick
// state the game polls. The key tests note a press or release and then ask virtualKeyDown, so they
// show that the snapshot remembers physical keys rather than game keys. The pad tests build a
// PadReading by hand and follow it through stickToAxis and joyStateFrom, called here without
// bindings and so with the default layout.
struct KeyCase {
    SDL_Scancode scancode;
    int virtualKey;  // the one game key this physical key stands for, or 0 for none
};

// Every physical key the game listens to, and a few near misses that must stay silent.
const KeyCase kKeyCases[] = {
    {SDL_SCANCODE_LEFT, kVkLeft},       {SDL_SCANCODE_RIGHT, kVkRight},
    {SDL_SCANCODE_SPACE, kVkSpace},     {SDL_SCANCODE_LSHIFT, kVkShift},
    {SDL_SCANCODE_RSHIFT, kVkShift},    {SDL_SCANCODE_RETURN, kVkEnter},
    {SDL_SCANCODE_KP_ENTER, kVkEnter},  {SDL_SCANCODE_KP_0, kVkNumpad0},
    {SDL_SCANCODE_0, 0},                {SDL_SCANCODE_UP, 0},
    {SDL_SCANCODE_DOWN, 0},             {SDL_SCANCODE_LCTRL, 0},
    {SDL_SCANCODE_F, 0},                {SDL_SCANCODE_KP_1, 0},
};

const int kGameKeys[] = {kVkLeft, kVkRight, kVkSpace, kVkShift, kVkEnter, kVkNumpad0,
                         kVkMouseLeft};

TEST(KeyMapping, EachPhysicalKeyDrivesOnlyItsGameKey) {
    for (const KeyCase& c : kKeyCases) {
        KeyboardSnapshot keys;
        noteKey(keys, c.scancode, true);
        for (int vk : kGameKeys) {
            // Compares every game key, not just the expected one, so a key that also drives a
            // second game key fails. A row with 0 matches none of them and demands that all stay
            // up.
            EXPECT_EQ(virtualKeyDown(keys, vk), vk == c.virtualKey)
                << "scancode " << c.scancode << ", game key " << vk;
        }
        noteKey(keys, c.scancode, false);
        for (int vk : kGameKeys) EXPECT_FALSE(virtualKeyDown(keys, vk)) << c.scancode;
    }
}

// The two Shift keys have to be remembered separately, or releasing the left one would let go of
// the game key while the right one is still held.
TEST(KeyMapping, EitherOfTwoKeysHoldsTheGameKeyUntilBothAreUp) {
    KeyboardSnapshot keys;
    noteKey(keys, SDL_SCANCODE_LSHIFT, true);
    noteKey(keys, SDL_SCANCODE_RSHIFT, true);
    noteKey(keys, SDL_SCANCODE_LSHIFT, false);
    EXPECT_TRUE(virtualKeyDown(keys, kVkShift));
    noteKey(keys, SDL_SCANCODE_RSHIFT, false);
    EXPECT_FALSE(virtualKeyDown(keys, kVkShift));

    noteKey(keys, SDL_SCANCODE_KP_ENTER, true);
    EXPECT_TRUE(virtualKeyDown(keys, kVkEnter));
}

TEST(KeyMapping, MouseButtonAndUnknownCodes) {
    KeyboardSnapshot keys;
    noteMouseButton(keys, SDL_BUTTON_LEFT, true);
    EXPECT_TRUE(virtualKeyDown(keys, kVkMouseLeft));
    EXPECT_FALSE(virtualKeyDown(keys, kVkSpace));
    // Codes the game never polls, and scancodes outside SDL's table, change nothing.
    noteKey(keys, static_cast<SDL_Scancode>(SDL_NUM_SCANCODES), true);
    noteKey(keys, static_cast<SDL_Scancode>(-5), true);
    // The left button is still held in this snapshot, so the answer for an unpolled code must be
    // false even while something is down.
    for (int vk : {0, 2, 38, 40, 65, 255, -1}) EXPECT_FALSE(virtualKeyDown(keys, vk)) << vk;
}

TEST(StickToAxis, ExtremesOnlyPastHalfTravel) {
    struct Case {
        int16_t axis;
        int32_t lX;
    };
    // Up to half travel the axis is only shifted: -16384 + 32768 = 16384 and 16384 + 32768 =
    // 49152. One step further, at -16385 or 16385, it jumps to the end, 0 or 65535.
    const Case cases[] = {
        {-32768, 0},     {-16385, 0},     {-16384, 16384}, {-1, 32767},
        {0, 32768},      {16384, 49152},  {16385, 65535},  {32767, 65535},
    };
    for (const Case& c : cases) EXPECT_EQ(stickToAxis(c.axis), c.lX) << c.axis;
    // Everything short of half travel is strictly between the two ends the game acts on.
    for (int axis = -16384; axis <= 16384; ++axis) {
        const int32_t x = stickToAxis(static_cast<int16_t>(axis));
        // ASSERT stops at the first bad value, where EXPECT could print a failure for each of the
        // 32769 values.
        ASSERT_GT(x, 0) << axis;
        ASSERT_LT(x, 65535) << axis;
    }
}

TEST(PadReading, RestingPadPressesNothing) {
    const JoyState rest = joyStateFrom(PadReading{});
    EXPECT_EQ(rest.lX, 32768);
    EXPECT_EQ(rest.lY, 32768);
    // All bits set is the value of a centred hat; 0 would mean up.
    EXPECT_EQ(rest.rgdwPOV[0], 0xFFFFFFFFu);
    for (uint8_t b : rest.rgbButtons) EXPECT_EQ(b, 0);
    const JoyState unplugged = restingJoyState();
    // Comparing the raw bytes also covers the fields not checked above, so a resting pad and an
    // unplugged one look the same to the game.
    EXPECT_EQ(std::memcmp(&rest, &unplugged, sizeof(JoyState)), 0);
}

TEST(PadReading, DpadOverridesTheStickAndButtonsMapToTheFirstBytes) {
    struct Case {
        PadReading pad;
        int32_t lX;
        uint32_t pov;
    };
    PadReading left;
    left.buttons = padBit(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    left.leftX = 32767;  // stick pushed the other way: the d-pad wins
    PadReading right;
    // Right and up together give the diagonal, 45 degrees or 4500, while lX follows the right side
    // alone.
    right.buttons = padBit(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) | padBit(SDL_CONTROLLER_BUTTON_DPAD_UP);
    PadReading both;
    both.buttons = padBit(SDL_CONTROLLER_BUTTON_DPAD_LEFT) | padBit(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    // -20000 is past half travel, so the stick alone gives 0, and the hat reads as centred.
    both.leftX = -20000;  // two opposite sides cancel; the stick decides
    PadReading stick;
    stick.leftX = 20000;
    // Down sets the hat to 18000 but has no say in steering, so the stick's 20000 still gives
    // 65535.
    stick.buttons = padBit(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    const Case cases[] = {
        {left, 0, 27000}, {right, 65535, 4500}, {both, 0, 0xFFFFFFFFu}, {stick, 65535, 18000}};
    for (const Case& c : cases) {
        const JoyState s = joyStateFrom(c.pad);
        EXPECT_EQ(s.lX, c.lX);
        EXPECT_EQ(s.rgdwPOV[0], c.pov);
    }

    PadReading buttons;
    // In the default layout A fills byte 0, B byte 1 and X byte 2; a pressed button reads 0x80.
    buttons.buttons = padBit(SDL_CONTROLLER_BUTTON_A) | padBit(SDL_CONTROLLER_BUTTON_X);
    const JoyState s = joyStateFrom(buttons);
    EXPECT_EQ(s.rgbButtons[0], 0x80);
    EXPECT_EQ(s.rgbButtons[1], 0);
    EXPECT_EQ(s.rgbButtons[2], 0x80);
    // This replaces the mask, so A and X are up again and byte 0 has to fall back to 0.
    buttons.buttons = padBit(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(joyStateFrom(buttons).rgbButtons[1], 0x80);
    EXPECT_EQ(joyStateFrom(buttons).rgbButtons[0], 0);
}

}  // namespace
