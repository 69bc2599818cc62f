/*
 * Pins down how keys and a game controller become per-key states, and how those states become the
 * control bits of the player's cart. A state depends on the one before it, so the multi-frame
 * tests call readInput once per frame on the same Game, and the order of the calls matters.
 * FakePlatform supplies the keys that are down and the controller reading, can make that reading
 * fail, and counts the reads. applyPlayerControls is tested apart from this, with key states
 * written straight into the Game.
 */
#include <gtest/gtest.h>

#include <memory>

#include "input/keys.h"
#include "shell/fake_platform.h"

namespace {

struct Transition {
    KeyState before;
    bool down;
    KeyState after;
};

// The table covers all four states with the key up and down. Only keyOff leads to keyPressed; a
// key that is down in any other state becomes keyHeld.
TEST(PollKey, FollowsTheFourStateTable) {
    const Transition table[] = {
        {keyOff, false, keyOff},          {keyOff, true, keyPressed},
        {keyPressed, false, keyReleased}, {keyPressed, true, keyHeld},
        {keyReleased, false, keyOff},     {keyReleased, true, keyHeld},
        {keyHeld, false, keyReleased},    {keyHeld, true, keyHeld},
    };
    FakePlatform platform;
    for (const Transition& t : table) {
        // pollKey updates the state in place, so each row works on a copy and doesn't depend on
        // the row before.
        KeyState state = t.before;
        if (t.down) platform.down = {kVkSpace};
        else platform.down.clear();
        pollKey(platform, kVkSpace, state);
        EXPECT_EQ(state, t.after) << "before " << t.before << " down " << t.down;
    }
}

// Runs readInput once per entry of `downFrames` and returns keySpace after each.
std::vector<KeyState> spaceStates(Game& game, FakePlatform& platform,
                                  const std::vector<bool>& downFrames) {
    // The Game keeps its key states between calls, so a second call of this helper continues where
    // the first one ended.
    std::vector<KeyState> out;
    for (bool down : downFrames) {
        if (down) platform.down.insert(kVkSpace);
        else platform.down.erase(kVkSpace);
        readInput(game, platform);
        out.push_back(game.input.keySpace);
    }
    return out;
}

// The first sequence ends in keyOff, which is why the second may begin with keyPressed on the same
// Game.
TEST(ReadInput, TapAndQuickRepressAreNotNewPresses) {
    auto game = std::make_unique<Game>();
    FakePlatform platform;
    // A one-frame tap: pressed, released, off.
    EXPECT_EQ(spaceStates(*game, platform, {true, false, false}),
              (std::vector<KeyState>{keyPressed, keyReleased, keyOff}));
    // Down again right after going up: held, never a second press.
    EXPECT_EQ(spaceStates(*game, platform, {true, true, false, true, true}),
              (std::vector<KeyState>{keyPressed, keyHeld, keyReleased, keyHeld, keyHeld}));
}

TEST(ReadInput, PollsEveryKeyEvenWithoutController) {
    auto game = std::make_unique<Game>();
    FakePlatform platform;
    platform.down = {kVkLeft, kVkRight, kVkSpace, kVkShift, kVkEnter, kVkNumpad0, kVkMouseLeft};
    readInput(*game, platform);
    const InputState& in = game->input;
    for (KeyState s : {in.keyLeft, in.keyRight, in.keySpace, in.keyShift, in.keyEnter,
                       in.keyNumpad0, in.keyMouseLeft}) {
        // keyPressed also shows that each key is polled once per call: by the state table, a
        // second poll with the key down would turn it into keyHeld.
        EXPECT_EQ(s, keyPressed);
    }
    EXPECT_EQ(platform.controllerReadsMade, 0) << "an absent controller is never polled";
}

// One controller reading and the single key it should press. The key is a pointer to a member of
// InputState, so the check can walk over the keys and compare each with it.
struct FoldCase {
    const char* name;
    int32_t lX;
    uint8_t buttons[3];
    KeyState InputState::*key;  // the key the reading should press, or nullptr
};

// The stick counts only at exactly 0 or 65535, and a button only at exactly 0x80. The last row
// would catch looser tests: 0x81 and 0xff have the high bit set, and 0x7f is nonzero. 32767 is the
// middle of the stick's range and keeps it out of the button rows.
TEST(ReadInput, FoldsOnlyTheStickEndsAndFullyDownButtons) {
    const FoldCase cases[] = {
        {"stick left", 0, {0, 0, 0}, &InputState::keyLeft},
        {"stick right", 65535, {0, 0, 0}, &InputState::keyRight},
        {"button 0", 32767, {0x80, 0, 0}, &InputState::keySpace},
        {"button 1", 32767, {0, 0x80, 0}, &InputState::keyShift},
        {"button 2", 32767, {0, 0, 0x80}, &InputState::keyEnter},
        {"stick at 1", 1, {0, 0, 0}, nullptr},
        {"stick at 65534", 65534, {0, 0, 0}, nullptr},
        {"button byte 0x81", 32767, {0x81, 0x7f, 0xff}, nullptr},
    };
    for (const FoldCase& c : cases) {
        // A fresh Game for each case, since a state left by the previous case would turn
        // keyPressed into keyHeld.
        auto game = std::make_unique<Game>();
        game->shell.controllerPresent = 1;
        FakePlatform platform;
        platform.joy.lX = c.lX;
        for (int b = 0; b < 3; ++b) platform.joy.rgbButtons[b] = c.buttons[b];
        readInput(*game, platform);
        const InputState& in = game->input;
        for (auto key : {&InputState::keyLeft, &InputState::keyRight, &InputState::keySpace,
                         &InputState::keyShift, &InputState::keyEnter}) {
            // With a null key no pointer matches, so all five keys must stay keyOff; in the other
            // rows this also catches a reading that presses a second key.
            EXPECT_EQ(in.*key, key == c.key ? keyPressed : keyOff) << c.name;
        }
    }
}

// The states are those of the table applied twice in a frame, first for the keyboard and then for
// the pushed stick. In the second frame the idle keyboard takes keyPressed to keyReleased, and the
// stick takes that to keyHeld, so holding the stick never looks like a new press.
TEST(ReadInput, ControllerInputLivesLikeAKey) {
    auto game = std::make_unique<Game>();
    game->shell.controllerPresent = 1;
    FakePlatform platform;
    std::vector<KeyState> seen;
    for (bool pushed : {true, true, true, false, false}) {
        platform.joy.lX = pushed ? 0 : 32767;
        readInput(*game, platform);
        seen.push_back(game->input.keyLeft);
    }
    EXPECT_EQ(seen, (std::vector<KeyState>{keyPressed, keyHeld, keyHeld, keyReleased, keyOff}));
}

// Here the keyboard already makes the key keyPressed, and the button moves it on to keyHeld within
// the same frame. Code that waits for keyPressed therefore doesn't see this press.
TEST(ReadInput, KeyboardAndButtonInTheSameFrameIsHeldNotPressed) {
    auto game = std::make_unique<Game>();
    game->shell.controllerPresent = 1;
    FakePlatform platform;
    platform.down = {kVkSpace};
    platform.joy.rgbButtons[0] = 0x80;
    readInput(*game, platform);
    EXPECT_EQ(game->input.keySpace, keyHeld);
}

TEST(ReadInput, FailedControllerReadIsAControllerAtRest) {
    auto game = std::make_unique<Game>();
    game->shell.controllerPresent = 1;
    FakePlatform platform;
    platform.controllerReads = false;
    platform.joy.lX = 0;  // would be "left" if it were used
    platform.joy.rgbButtons[0] = 0x80;
    readInput(*game, platform);
    // The read was tried and counted, so the keys are off because its result was dropped, not
    // because the controller was skipped.
    EXPECT_EQ(platform.controllerReadsMade, 1);
    EXPECT_EQ(game->input.keyLeft, keyOff);
    EXPECT_EQ(game->input.keyRight, keyOff);
    EXPECT_EQ(game->input.keySpace, keyOff);
}

struct ControlCase {
    KeyState left, right, space, shift, enter;
    int bits;
};

// Opposite directions don't cancel: left and right together set both steering bits. Space gives
// accelerate, Shift gives brake, and Enter gives dropItem only while it is keyPressed.
TEST(ApplyPlayerControls, BuildsTheBitsFromKeyStates) {
    const ControlCase cases[] = {
        {keyOff, keyOff, keyOff, keyOff, keyOff, 0},
        {keyHeld, keyOff, keyHeld, keyOff, keyOff, steerLeft | accelerate},
        // Released still counts for steering, throttle and brake...
        {keyReleased, keyReleased, keyReleased, keyReleased, keyReleased,
         steerLeft | steerRight | accelerate | brake},
        // ...but an item is dropped only in the frame Enter goes down.
        {keyOff, keyOff, keyOff, keyPressed, keyPressed, brake | dropItem},
        {keyOff, keyOff, keyOff, keyOff, keyHeld, 0},
        {keyPressed, keyHeld, keyOff, keyOff, keyOff, steerLeft | steerRight},
    };
    for (const ControlCase& c : cases) {
        auto game = std::make_unique<Game>();
        // A cart other than 0, so that code writing to a fixed first cart would fail both checks
        // below.
        game->sim.playerCart = 3;
        game->sim.carts[3].controls = 0x7f;  // stale bits must not survive
        game->sim.carts[0].controls = 0x55;  // another cart is not touched
        game->input.keyLeft = c.left;
        game->input.keyRight = c.right;
        game->input.keySpace = c.space;
        game->input.keyShift = c.shift;
        game->input.keyEnter = c.enter;
        applyPlayerControls(*game);
        EXPECT_EQ(game->sim.carts[3].controls, c.bits);
        EXPECT_EQ(game->sim.carts[0].controls, 0x55);
    }
}

}  // namespace
