// The SDL platform on SDL's dummy video driver and a virtual pad: what the game sees of
// events, keys, the mouse, close requests, signals and the controller, without a display.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>

#include "window/sdl_controller.h"
#include "window/sdl_platform.h"
#include "window/sdl_view.h"

namespace {

// Drives a real SdlPlatform through SDL's own queue and checks what reaches the game: polled keys,
// the ShellState that pumpMessage fills, callbacks, the view and the controller state. Events are
// pushed first and take effect only when pumped, so most tests push, call drain() and then look.
// Pad sticks and buttons go round the queue and are polled by readController, while the arrival of
// a pad is noticed by pumping. The controller tests reuse this fixture and start SDL's controller
// support themselves.
class SdlPlatformTest : public ::testing::Test {
public:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        WindowPlan plan;
        // Twice the game's 640 x 480 picture, so that window and picture coordinates differ and
        // the mouse test can tell them apart.
        plan.scale = 2;
        plan.width = 1280;
        plan.height = 960;
        std::string detail;
        ASSERT_EQ(openView(view, plan, detail), ViewFailure::none) << detail;
        // Built without bindings, so the tests below see the default key layout.
        platform = std::make_unique<SdlPlatform>(view, controller);
        drain();
    }
    void TearDown() override {
        platform.reset();
        closeController(controller);
        closeView(view);
        SDL_Quit();
    }

    // Takes every waiting event; returns how many there were.
    int drain() {
        // The count matters where a test has to show that nothing was queued at all.
        int taken = 0;
        while (platform->pumpMessage(shell)) ++taken;
        return taken;
    }
    // SDL copies the event into its queue, so the caller may change and push the same one again.
    // Nothing is handled until the next pump.
    void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    // The modifier travels inside the event. Pushing a made-up Alt does not change SDL's own
    // keyboard state, so the platform has to read Alt from here.
    static SDL_Event key(Uint32 type, SDL_Scancode code, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        return e;
    }
    // The position is in window pixels, as SDL reports it, not in picture pixels.
    static SDL_Event motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }

    SdlView view;
    SdlController controller;
    std::unique_ptr<SdlPlatform> platform;
    ShellState shell{};
};

TEST_F(SdlPlatformTest, KeysReadAsOfTheLastEventTaken) {
    EXPECT_FALSE(platform->pumpMessage(shell));
    push(key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    push(key(SDL_KEYUP, SDL_SCANCODE_SPACE));
    // Both events are queued, but the game has taken neither.
    EXPECT_FALSE(platform->keyDown(kVkSpace));
    // One call takes one event, so the press can be seen before the release that was already
    // waiting behind it. Taking both at once would lose a short tap.
    ASSERT_TRUE(platform->pumpMessage(shell));
    EXPECT_TRUE(platform->keyDown(kVkSpace));
    ASSERT_TRUE(platform->pumpMessage(shell));
    EXPECT_FALSE(platform->keyDown(kVkSpace));
    EXPECT_FALSE(platform->pumpMessage(shell));

    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_LEFT;
    push(button);
    drain();
    EXPECT_TRUE(platform->keyDown(kVkMouseLeft));
    button.type = SDL_MOUSEBUTTONUP;
    push(button);
    drain();
    EXPECT_FALSE(platform->keyDown(kVkMouseLeft));
}

TEST_F(SdlPlatformTest, AltEnterSwitchesTheViewAndIsNoEnter) {
    ASSERT_FALSE(view.fullScreen);
    push(key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT));
    drain();
    EXPECT_FALSE(platform->keyDown(kVkEnter));
    EXPECT_TRUE(view.fullScreen);
    push(key(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT));
    // The release before this must not switch the view: if it did, the two switches in this drain
    // would cancel out and leave it full screen. Keypad Enter with the right Alt counts just like
    // Return with the left.
    push(key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, KMOD_RALT));
    drain();
    EXPECT_FALSE(view.fullScreen);
    int width = 0, height = 0;
    // Leaving full screen has to bring back the planned window size.
    SDL_GetWindowSize(view.window, &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 960);
    // Without Alt, Enter is the game's Enter and the view stays.
    push(key(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
    drain();
    EXPECT_TRUE(platform->keyDown(kVkEnter));
    EXPECT_FALSE(view.fullScreen);
}

TEST_F(SdlPlatformTest, ScreenshotKeyFiresOncePerPress) {
    int shots = 0;
    platform->onScreenshotKey = [&shots] { ++shots; };
    push(key(SDL_KEYDOWN, SDL_SCANCODE_F12));
    SDL_Event repeat = key(SDL_KEYDOWN, SDL_SCANCODE_F12);
    // SDL marks the presses it makes while a key is held with a repeat value other than zero. Of
    // the four events pushed here only the first may count, so the result is 1.
    repeat.key.repeat = 1;
    push(repeat);
    push(key(SDL_KEYUP, SDL_SCANCODE_F12));
    push(key(SDL_KEYDOWN, SDL_SCANCODE_F11));
    drain();
    EXPECT_EQ(shots, 1);
    for (int vk : {kVkLeft, kVkRight, kVkSpace, kVkShift, kVkEnter, kVkNumpad0}) {
        EXPECT_FALSE(platform->keyDown(vk)) << vk;
    }
}

TEST_F(SdlPlatformTest, MuteKeyFiresOncePerPressAndTheGameNeverSeesIt) {
    int toggles = 0;
    platform->onMuteKey = [&toggles] { ++toggles; };
    // Two rounds show that a release makes the key ready again: one real press and one repeat in
    // each must give 2 in the end, not 1 or 4.
    for (int press = 0; press < 2; ++press) {
        push(key(SDL_KEYDOWN, SDL_SCANCODE_M));
        SDL_Event repeat = key(SDL_KEYDOWN, SDL_SCANCODE_M);
        repeat.key.repeat = 1;
        push(repeat);
        drain();
        for (int vk : {kVkLeft, kVkRight, kVkSpace, kVkShift, kVkEnter, kVkNumpad0}) {
            EXPECT_FALSE(platform->keyDown(vk)) << vk;
        }
        push(key(SDL_KEYUP, SDL_SCANCODE_M));
        push(key(SDL_KEYDOWN, SDL_SCANCODE_N));
        drain();
    }
    EXPECT_EQ(toggles, 2);
}

// At --scale 2 the window is 1280 x 960 but the game still sees 640 x 480 client pixels,
// and a move off the picture leaves the last position alone.
TEST_F(SdlPlatformTest, MouseMovesArriveInPicturePixels) {
    // Halved and rounded down: 641 / 2 = 320 and 959 / 2 = 479, the bottom row of the picture.
    push(motion(641, 959));
    drain();
    EXPECT_EQ(shell.mouseX, 320);
    EXPECT_EQ(shell.mouseY, 479);
    push(motion(-3, 100));
    // Only y is outside, as 1000 is past the last row, 959. The move is dropped as a whole, so x
    // stays 320 and does not become 250.
    push(motion(500, 1000));
    drain();
    EXPECT_EQ(shell.mouseX, 320);
    EXPECT_EQ(shell.mouseY, 479);
    // The last window column gives the last picture column: 1279 / 2 = 639.
    push(motion(1279, 0));
    drain();
    EXPECT_EQ(shell.mouseX, 639);
    EXPECT_EQ(shell.mouseY, 0);
}

TEST_F(SdlPlatformTest, CloseRequestsAndSignalsEndTheGame) {
    struct Case {
        const char* what;
        // A lambda without captures converts to this plain pointer, so the fixture is passed in.
        // Its members are public because a derived test may not reach protected ones through a
        // reference to the base class.
        void (*make)(SdlPlatformTest&);
    };
    const Case cases[] = {
        {"window close",
         [](SdlPlatformTest& t) {
             SDL_Event e{};
             e.type = SDL_WINDOWEVENT;
             e.window.event = SDL_WINDOWEVENT_CLOSE;
             e.window.windowID = SDL_GetWindowID(t.view.window);
             t.push(e);
         }},
        {"quit event",
         [](SdlPlatformTest& t) {
             SDL_Event e{};
             e.type = SDL_QUIT;
             t.push(e);
         }},
        {"SIGTERM", [](SdlPlatformTest&) { std::raise(SIGTERM); }},
        {"SIGINT", [](SdlPlatformTest&) { std::raise(SIGINT); }},
    };
    for (const Case& c : cases) {
        // Cleared before the drain, so a request left over from the previous row would set it
        // again and fail the check instead of passing for this row's.
        shell.quitRequested = 0;
        drain();
        ASSERT_EQ(shell.quitRequested, 0) << c.what;
        // By default either signal would end the test process, so a handler has to be in place.
        // std::raise returns only after that handler has run, so the request is already noted when
        // drain() pumps.
        c.make(*this);
        drain();
        EXPECT_EQ(shell.quitRequested, 1) << c.what;
    }
}

TEST_F(SdlPlatformTest, InformationBoxWithoutADisplayGoesToStandardOutput) {
    testing::internal::CaptureStdout();
    platform->showInformationBox("plonko beta", "VERSION 2.3\nFPS 30\nLOOP 33");
    const std::string out = testing::internal::GetCapturedStdout();
    // The title takes the first line, and a line end is added after the text, which has none of
    // its own.
    EXPECT_EQ(out, "plonko beta\nVERSION 2.3\nFPS 30\nLOOP 33\n");
}

// Pads through SDL's virtual joystick, which SDL maps like any known controller.
class SdlControllerTest : public SdlPlatformTest {
protected:
    // Returns the device index, which is what detaching needs. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value.
    int attachPad() {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        return index;
    }
    // The joystick belongs to the pad open at the moment, so it has to be fetched again once
    // another pad has been opened.
    SDL_Joystick* openedJoystick() { return SDL_GameControllerGetJoystick(controller.pad); }
};

TEST_F(SdlControllerTest, PadAttachedLaterIsPickedUpAndReadsItsExtremes) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a real controller is attached";
    shell.controllerPresent = openController(controller) ? 1 : 0;
    EXPECT_EQ(shell.controllerPresent, 0);
    JoyState state{};
    EXPECT_FALSE(platform->readController(state));
    // The state began as zeros, and an lX of 0 would mean hard left, so a failed reading still has
    // to write the resting values.
    EXPECT_EQ(state.lX, 32768);

    const int index = attachPad();
    // Attaching queues an arrival event, and pumping it is what opens the pad and sets
    // controllerPresent.
    drain();
    ASSERT_EQ(shell.controllerPresent, 1);
    ASSERT_NE(controller.pad, nullptr);

    struct Case {
        int16_t axis;
        bool dpadLeft, dpadRight;
        int32_t lX;
    };
    // -20000 is past half travel and goes to the end, while -16000 is not and is only shifted:
    // -16000 + 32768 = 16768. The d-pad rows keep the stick centred, so their ends come from the
    // buttons alone.
    const Case cases[] = {
        {0, false, false, 32768},     {-32768, false, false, 0}, {-20000, false, false, 0},
        {-16000, false, false, 16768}, {32767, false, false, 65535},
        {0, true, false, 0},          {0, false, true, 65535},
    };
    SDL_Joystick* stick = openedJoystick();
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, c.axis);
        SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, c.dpadLeft);
        SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, c.dpadRight);
        ASSERT_TRUE(platform->readController(state));
        EXPECT_EQ(state.lX, c.lX) << c.axis << " " << c.dpadLeft << c.dpadRight;
    }
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_X, 1);
    ASSERT_TRUE(platform->readController(state));
    EXPECT_EQ(state.rgbButtons[0], 0x80);
    EXPECT_EQ(state.rgbButtons[1], 0);
    EXPECT_EQ(state.rgbButtons[2], 0x80);
    // Stick and button changes are read by polling; they must not queue up as events that
    // would hold frames back.
    EXPECT_EQ(drain(), 0);

    // Unplugged with the stick hard right and buttons down: the game sees a pad at rest.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    // From the next drain on, stick belongs to a pad that is gone and must not be used again.
    SDL_JoystickDetachVirtual(index);
    drain();
    EXPECT_FALSE(platform->readController(state));
    EXPECT_EQ(state.lX, 32768);
    EXPECT_EQ(state.rgbButtons[0], 0);
    EXPECT_EQ(state.rgbButtons[2], 0);
    // Unplugging does not clear the flag; the loss shows only in the false result and the resting
    // state.
    EXPECT_EQ(shell.controllerPresent, 1);

    // Plugged in again: picked up again.
    attachPad();
    drain();
    EXPECT_NE(controller.pad, nullptr);
    EXPECT_TRUE(platform->readController(state));
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TEST_F(SdlControllerTest, PadAttachedAtStartIsOpenedOnce) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a real controller is attached";
    attachPad();
    // Opened directly, before any pumping, so the arrival event of this pad is still waiting in
    // the queue.
    ASSERT_TRUE(openController(controller));
    SDL_GameController* first = controller.pad;
    // The arrival of the same pad is announced again by the queue: it must not be reopened.
    attachPad();
    drain();
    EXPECT_EQ(controller.pad, first);
    JoyState state{};
    // Pressed on the pad opened first, so the reading shows that the platform still listens to
    // that one.
    SDL_JoystickSetVirtualButton(openedJoystick(), SDL_CONTROLLER_BUTTON_B, 1);
    ASSERT_TRUE(platform->readController(state));
    EXPECT_EQ(state.rgbButtons[1], 0x80);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
