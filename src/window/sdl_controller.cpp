// Game controller set-up, hot-plug and reading.
#include "window/sdl_controller.h"

#include "window/sdl_input.h"

namespace {

// The game reads the pad's state once per frame. Per-axis and per-button events would only
// fill the queue, and every waiting event holds the next frame back, so they are switched
// off; only arrivals and departures stay on.
constexpr Uint32 kUnusedPadEvents[] = {
    SDL_JOYAXISMOTION,         SDL_JOYBALLMOTION,          SDL_JOYHATMOTION,
    SDL_JOYBUTTONDOWN,         SDL_JOYBUTTONUP,            SDL_JOYBATTERYUPDATED,
    SDL_CONTROLLERAXISMOTION,  SDL_CONTROLLERBUTTONDOWN,   SDL_CONTROLLERBUTTONUP,
    SDL_CONTROLLERTOUCHPADDOWN, SDL_CONTROLLERTOUCHPADMOTION, SDL_CONTROLLERTOUCHPADUP,
    SDL_CONTROLLERSENSORUPDATE, SDL_CONTROLLERDEVICEREMAPPED, SDL_SENSORUPDATE,
};

bool openPad(SdlController& controller, int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return false;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) return false;
    controller.pad = pad;
    controller.instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    return true;
}

bool openFirstPad(SdlController& controller) {
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (openPad(controller, i)) return true;
    }
    return false;
}

void closePad(SdlController& controller) {
    if (controller.pad) SDL_GameControllerClose(controller.pad);
    controller.pad = nullptr;
    controller.instance = -1;
}

}  // namespace

bool openController(SdlController& controller) {
    if (!controller.subsystem) {
        // The pad is read whether or not the window has the focus, as the keyboard state
        // is; SDL would otherwise freeze it at its last reading while the window is behind.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
        controller.subsystem = true;
        for (Uint32 type : kUnusedPadEvents) SDL_EventState(type, SDL_IGNORE);
    }
    return controller.pad != nullptr || openFirstPad(controller);
}

bool controllerEvent(SdlController& controller, const SDL_Event& event) {
    if (!controller.subsystem) return false;
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        // Start-up also announces the pads that were already there: one open pad is enough.
        if (controller.pad) return false;
        return openPad(controller, event.cdevice.which);
    }
    if (event.type == SDL_CONTROLLERDEVICEREMOVED && controller.pad &&
        event.cdevice.which == controller.instance) {
        closePad(controller);
        return openFirstPad(controller);
    }
    return false;
}

bool readController(SdlController& controller, JoyState& state, const KeyBindings& bindings) {
    if (!controller.pad) {
        state = restingJoyState();
        return false;
    }
    SDL_GameControllerUpdate();
    SDL_GameController* pad = controller.pad;
    if (!SDL_GameControllerGetAttached(pad)) {
        state = restingJoyState();
        return false;
    }
    PadReading reading;
    reading.leftX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    reading.leftY = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        const auto button = static_cast<SDL_GameControllerButton>(b);
        if (SDL_GameControllerGetButton(pad, button)) reading.buttons |= padBit(button);
    }
    state = joyStateFrom(reading, bindings);
    return true;
}

void closeController(SdlController& controller) {
    closePad(controller);
    if (controller.subsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    controller.subsystem = false;
}
