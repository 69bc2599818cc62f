// What the game takes from the machine it runs on: time, keys, the controller, window
// messages and the information box. Implementations: the SDL2 window, the headless runner
// (virtual clock, scripted keys) and the doubles in tests. Game code never asks which one it has.
#pragma once

#include <cstdint>

struct ShellState;

// Virtual key codes of the seven keys the game polls. The values are the classic ones so the
// key table reads the same everywhere; a front end maps its own keys onto them.
constexpr int kVkLeft = 37;
constexpr int kVkRight = 39;
constexpr int kVkSpace = 32;
constexpr int kVkShift = 16;
constexpr int kVkEnter = 13;
constexpr int kVkNumpad0 = 96;
constexpr int kVkMouseLeft = 1;

// The controller reading in the standard 80-byte joystick layout. Only lX and the first
// three buttons mean anything to the game; lX runs 0..65535 with the extremes at 0 and 65535.
struct JoyState {
    int32_t lX, lY, lZ;
    int32_t lRx, lRy, lRz;
    int32_t rglSlider[2];
    uint32_t rgdwPOV[4];
    uint8_t rgbButtons[32];
};
static_assert(sizeof(JoyState) == 80);

class Platform {
public:
    virtual ~Platform() = default;

    // Unsigned 32-bit millisecond counter that wraps. Never use it for simulation rates.
    virtual uint32_t milliseconds() = 0;
    // Calendar time in whole seconds; only its changes matter.
    virtual int64_t calendarSeconds() = 0;
    // Whether the key is down as of the last message taken from the queue.
    virtual bool keyDown(int virtualKey) = 0;
    // Polls and reads the controller; false when the read failed (treated as at rest).
    virtual bool readController(JoyState& state) = 0;
    // Shows the modal information box; returns when it is closed.
    virtual void showInformationBox(const char* title, const char* text) = 0;
    // Called on every turn of the pacing busy wait.
    virtual void onPacingTurn() = 0;
    // What the pacing wait calls on every turn, with the milliseconds of this platform's
    // timer left until the wait ends (1 to 30): it ends at the first reading at or past that.
    // A front end that can sleep through most of them overrides this; the rest just turn.
    virtual void pacingTurn(uint32_t millisecondsLeft) {
        (void)millisecondsLeft;
        onPacingTurn();
    }
    // Takes and handles one waiting message (close request, mouse move...), writing what it
    // carries into `shell`. Returns false when none was waiting: then a frame runs.
    virtual bool pumpMessage(ShellState& shell) = 0;
};
