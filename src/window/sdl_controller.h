// The optional game controller through SDL's game controller API and its mapping database
// (so SDL_GAMECONTROLLERCONFIG works): the first attached pad at start-up, and a pad
// attached later is picked up. A pad that goes away leaves the controller at rest.
#pragma once

#include <SDL.h>

#include "shell/platform.h"
#include "window/key_bindings.h"

struct SdlController {
    bool subsystem = false;           // the game controller subsystem is up
    SDL_GameController* pad = nullptr;
    SDL_JoystickID instance = -1;
};

// Starts the subsystem and opens the first attached pad that opens. Returns whether one is
// open; a subsystem that will not start leaves the game on the keyboard alone.
bool openController(SdlController& controller);
// Takes pad arrivals and departures. Returns true when this event made a pad available.
bool controllerEvent(SdlController& controller, const SDL_Event& event);
// Polls the pad and reads it through the bindings. With no pad open the state is at rest and
// the result false.
bool readController(SdlController& controller, JoyState& state,
                    const KeyBindings& bindings = defaultKeyBindings());
void closeController(SdlController& controller);
