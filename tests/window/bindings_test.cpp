// The player's bindings: names read through SDL's tables, and SDL events through the window's
// platform reaching the game's seven keys and the pad layout the game reads.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "window/key_bindings.h"
#include "window/sdl_controller.h"
#include "window/sdl_input.h"
#include "window/sdl_platform.h"
#include "window/sdl_view.h"

namespace {

// Checks binding lists in two steps: the parser on its own, which turns a comma-separated text
// into scancodes plus mouse and pad bit masks, then a live SdlPlatform built from such texts. The
// fixture pushes made-up SDL events, pumps the queue until it is empty and polls these codes, so a
// test compares the complete set of held game keys. Pad buttons take another road: they are set on
// a virtual joystick and polled, or fed to joyStateFrom as plain readings. down() reports in the
// order of this array, so expected lists must keep it too.
const int kGameKeys[] = {kVkLeft, kVkRight, kVkSpace, kVkShift, kVkEnter, kVkNumpad0,
                         kVkMouseLeft};

TEST(KeyBindingNames, ListsReadThroughSdlNames) {
    struct Case {
        int action;
        const char* list;
        size_t keys;
        uint32_t mouse, pad;
    };
    // Case and the blanks around commas do not matter. Only keyboard names add to the key count,
    // while mouse and pad names set bits: "A, Pad DPLeft, Pad LeftShoulder" gives one key and two
    // pad bits.
    const Case cases[] = {
        {actAccelerate, "Space, Up", 2, 0, 0},
        {actAccelerate, "space,UP", 2, 0, 0},
        {actBrake, "Left Shift , Right Shift, Pad B", 2, 0, padBit(SDL_CONTROLLER_BUTTON_B)},
        {actLeft, "A, Pad DPLeft, Pad LeftShoulder", 1, 0,
         padBit(SDL_CONTROLLER_BUTTON_DPAD_LEFT) | padBit(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)},
        {actLook, "Mouse Left, mouse right", 0, (1u << SDL_BUTTON_LEFT) | (1u << SDL_BUTTON_RIGHT), 0},
        {actInfo, "Keypad 0, F1", 2, 0, 0},
        {actDrop, "Keypad #", 1, 0, 0},
    };
    for (const Case& c : cases) {
        KeyBinding b;
        std::string error;
        ASSERT_TRUE(parseBinding(c.action, c.list, b, error)) << c.list << ": " << error;
        EXPECT_EQ(b.keys.size(), c.keys) << c.list;
        EXPECT_EQ(b.mouseButtons, c.mouse) << c.list;
        EXPECT_EQ(b.padButtons, c.pad) << c.list;
    }
    KeyBinding b;
    std::string error;
    // The scancodes keep the order of the list, so W comes first and Up second.
    ASSERT_TRUE(parseBinding(actAccelerate, "W, Up", b, error));
    EXPECT_EQ(b.keys[0], SDL_SCANCODE_W);
    EXPECT_EQ(b.keys[1], SDL_SCANCODE_UP);

    // The defaults are exactly what the window has always done.
    for (int a = 0; a < kBindableActions; ++a) {
        // Each default is parsed under its own action, because a name that one action accepts can
        // be refused for another, as pad names are for actInfo and actLook.
        ASSERT_TRUE(parseBinding(a, defaultBindingText(a), b, error)) << a << ": " << error;
    }
}

TEST(KeyBindingNames, RefusesNamesSdlDoesNotKnow) {
    struct Case {
        int action;
        const char* list;
        const char* why;
    };
    // A trailing comma leaves an empty last name, so "Space," fails although Space itself is
    // known. The pad rows for actInfo and actLook fail because of the action, not the button, and
    // so expect another message than "Pad Z" does.
    const Case cases[] = {
        {actAccelerate, "Spcae", "'Spcae' is not a key name"},
        {actAccelerate, "", "an empty key name"},
        {actAccelerate, "Space,", "an empty key name"},
        {actBrake, "Pad Z", "'Pad Z' is not a pad button"},
        {actInfo, "Pad Start", "the pad only"},
        {actLook, "Pad A", "the pad only"},
        {actLook, "Mouse 9", "'Mouse 9' is not a key name"},
    };
    for (const Case& c : cases) {
        KeyBinding b;
        // The binding starts with one key so that a parser that touched it too early would show in
        // the count: for "Space,", adding Space before the empty name is found would make it two.
        b.keys = {SDL_SCANCODE_Q};
        std::string error;
        EXPECT_FALSE(parseBinding(c.action, c.list, b, error)) << c.list;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.list << ": " << error;
        EXPECT_EQ(b.keys.size(), 1u) << "a refused list leaves the binding alone";
    }
}

// Which game keys are down after each event, for a player who chose their own keys.
class BoundPlatformTest : public ::testing::Test {
public:
    // The hint has to come before SDL_Init, which picks the video driver. The platform is built on
    // the opened view, and the last drain() throws away the events that opening the window queued,
    // so each test starts from an empty queue.
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        WindowPlan plan;
        std::string detail;
        ASSERT_EQ(openView(view, plan, detail), ViewFailure::none) << detail;
        std::array<std::string, kBindableActions> texts;
        texts[actLeft] = "A, Left";
        texts[actRight] = "D";
        texts[actAccelerate] = "W, Up, Pad RightShoulder";
        texts[actBrake] = "S, Pad LeftShoulder";
        texts[actDrop] = "E, Mouse Right";
        texts[actInfo] = "F1";
        texts[actLook] = "Mouse Middle";
        platform = std::make_unique<SdlPlatform>(view, controller, makeKeyBindings(texts));
        drain();
    }
    // Takes things down in reverse: the platform works on the view and the controller, so it goes
    // first, and SDL_Quit comes last because closing those two still needs SDL.
    void TearDown() override {
        platform.reset();
        closeController(controller);
        closeView(view);
        SDL_Quit();
    }
    // pumpMessage takes one event per call and returns false once none is waiting.
    void drain() {
        while (platform->pumpMessage(shell)) {
        }
    }
    // Key state is current when this returns, since the event is pumped at once. Fields not set
    // here stay zero, so the event carries no modifier and is not a repeat.
    void send(Uint32 type, SDL_Scancode code) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        drain();
    }
    // Only the type and the button are filled in. The event's state field stays zero for presses
    // too, so the platform has to tell a press from a release by the event type.
    void click(Uint32 type, Uint8 button) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        drain();
    }
    // The game keys down now, as their virtual codes.
    std::vector<int> down() {
        // Follows the order of kGameKeys, not the order of the presses, which lets the tests
        // compare vectors directly.
        std::vector<int> keys;
        for (int vk : kGameKeys)
            if (platform->keyDown(vk)) keys.push_back(vk);
        return keys;
    }

    SdlView view;
    SdlController controller;
    std::unique_ptr<SdlPlatform> platform;
    ShellState shell{};
};

TEST_F(BoundPlatformTest, KeyEventsReachTheGameKeysTheyAreBoundTo) {
    struct Case {
        SDL_Scancode code;
        std::vector<int> down;  // the game keys this physical key holds, alone
    };
    const Case cases[] = {
        {SDL_SCANCODE_W, {kVkSpace}},     {SDL_SCANCODE_UP, {kVkSpace}},
        {SDL_SCANCODE_A, {kVkLeft}},      {SDL_SCANCODE_LEFT, {kVkLeft}},
        {SDL_SCANCODE_D, {kVkRight}},     {SDL_SCANCODE_S, {kVkShift}},
        {SDL_SCANCODE_E, {kVkEnter}},     {SDL_SCANCODE_F1, {kVkNumpad0}},
        // The keys of the default layout that were not kept are nothing now.
        {SDL_SCANCODE_SPACE, {}},         {SDL_SCANCODE_RIGHT, {}},
        {SDL_SCANCODE_LSHIFT, {}},        {SDL_SCANCODE_RETURN, {}},
        {SDL_SCANCODE_KP_0, {}},
    };
    // The check after the release keeps the rows independent: a key left down by one row fails
    // there instead of confusing the next.
    for (const Case& c : cases) {
        send(SDL_KEYDOWN, c.code);
        EXPECT_EQ(down(), c.down) << SDL_GetScancodeName(c.code);
        send(SDL_KEYUP, c.code);
        EXPECT_TRUE(down().empty()) << SDL_GetScancodeName(c.code);
    }
    // Two keys on one game key: it stays down until both are up.
    send(SDL_KEYDOWN, SDL_SCANCODE_W);
    // Both keys are down before W is released, so a single flag for each game key would let go of
    // Space too early.
    send(SDL_KEYDOWN, SDL_SCANCODE_UP);
    send(SDL_KEYUP, SDL_SCANCODE_W);
    EXPECT_EQ(down(), std::vector<int>{kVkSpace});
    send(SDL_KEYUP, SDL_SCANCODE_UP);
    EXPECT_TRUE(down().empty());
}

TEST_F(BoundPlatformTest, MouseButtonsReachTheGameKeysTheyAreBoundTo) {
    click(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    EXPECT_TRUE(down().empty()) << "the left button was bound away from the camera";
    // The game goes on polling kVkMouseLeft for actLook whichever button the player chose, so the
    // middle button shows up under that code.
    click(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE);
    EXPECT_EQ(down(), std::vector<int>{kVkMouseLeft});
    click(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    EXPECT_EQ(down(), (std::vector<int>{kVkEnter, kVkMouseLeft}));
    click(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE);
    EXPECT_EQ(down(), std::vector<int>{kVkEnter});
    // Losing the focus lets go of every button.
    SDL_Event focus{};
    // The right button is still held and gets no release event, so only the focus loss can empty
    // the set.
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    focus.window.windowID = SDL_GetWindowID(view.window);
    ASSERT_EQ(SDL_PushEvent(&focus), 1);
    drain();
    EXPECT_TRUE(down().empty());
}

TEST_F(BoundPlatformTest, PadButtonsFillTheLayoutTheGameReads) {
    // The fixture starts video only, so controller support has to be up before a pad can be
    // attached.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    // With a real pad present, openController could open that one instead of the virtual pad.
    if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a real controller is attached";
    // Six axes, fifteen buttons and no hat. SDL maps the buttons of a virtual controller in the
    // order of its own enum, which is why the rows can use SDL_GameControllerButton values as
    // joystick button numbers.
    ASSERT_GE(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0), 0)
        << SDL_GetError();
    ASSERT_TRUE(openController(controller));
    SDL_Joystick* stick = SDL_GameControllerGetJoystick(controller.pad);
    struct Case {
        SDL_GameControllerButton button;
        int byte;      // the joystick byte it sets, or -1
        int32_t lX;
    };
    // The right shoulder is bound to actAccelerate and fills byte 0, the left one to actBrake and
    // fills byte 1. Neither steers, so lX stays at its centre, 32768.
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0, 32768},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1, 32768},
        // A, B and X were not kept: the game sees nothing of them.
        {SDL_CONTROLLER_BUTTON_A, -1, 32768},
        {SDL_CONTROLLER_BUTTON_B, -1, 32768},
        {SDL_CONTROLLER_BUTTON_X, -1, 32768},
        // Nor of the d-pad's sides, which the player's steering no longer names.
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, -1, 32768},
    };
    for (const Case& c : cases) {
        // No event is pumped between this and the reading, so readController has to fetch the new
        // pad state itself.
        SDL_JoystickSetVirtualButton(stick, c.button, 1);
        JoyState state{};
        ASSERT_TRUE(platform->readController(state));
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(state.rgbButtons[b], b == c.byte ? 0x80 : 0) << c.button << " byte " << b;
        EXPECT_EQ(state.lX, c.lX) << c.button;
        // Released again so that the next row sees its own button alone.
        SDL_JoystickSetVirtualButton(stick, c.button, 0);
    }
    // The stick still steers.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    JoyState state{};
    ASSERT_TRUE(platform->readController(state));
    // Full left is the low end of the axis, 0, even though no pad button is bound to actLeft here.
    EXPECT_EQ(state.lX, 0);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TEST(PadBindings, BoundButtonsSteerLikeTheDpad) {
    std::array<std::string, kBindableActions> texts;
    texts[actLeft] = "Left, Pad LeftShoulder";
    texts[actRight] = "Right, Pad RightShoulder";
    const KeyBindings bindings = makeKeyBindings(texts);
    struct Case {
        uint32_t buttons;
        int32_t lX;
    };
    // One bound side drives lX to its end, 0 or 65535, and both together cancel to 32768. The
    // d-pad's left side is not in these lists, so it leaves lX centred.
    const Case cases[] = {
        {padBit(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), 0},
        {padBit(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), 65535},
        {padBit(SDL_CONTROLLER_BUTTON_LEFTSHOULDER) | padBit(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), 32768},
        {padBit(SDL_CONTROLLER_BUTTON_DPAD_LEFT), 32768},
    };
    for (const Case& c : cases) {
        PadReading pad;
        pad.buttons = c.buttons;
        EXPECT_EQ(joyStateFrom(pad, bindings).lX, c.lX) << c.buttons;
    }
    // The hat still tells the d-pad, bound or not.
    PadReading dpad;
    dpad.buttons = padBit(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    // Hat angles are hundredths of a degree clockwise from up, so left is 270 x 100 = 27000.
    EXPECT_EQ(joyStateFrom(dpad, bindings).rgdwPOV[0], 27000u);
}

}  // namespace
