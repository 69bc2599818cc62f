// Which keys, mouse buttons and pad buttons the window takes for each of the game's seven
// keys. Only the window's mapping changes: the game still polls its seven keys and reads
// the pad in its own layout, so scripts, traces and recordings never see a binding.
//
// A binding is a list separated by commas: SDL's scancode names ("Space", "Up", "Left
// Shift", "Keypad 0", "A" for the key in the A place of a US keyboard), "Mouse Left",
// "Mouse Middle", "Mouse Right", "Mouse X1", "Mouse X2", and "Pad NAME" with SDL's
// controller button names ("Pad A", "Pad DPLeft", "Pad LeftShoulder"). Case does not matter.
// The pad only drives what the game reads from it: steering, accelerate, brake and drop.
#pragma once

#include <SDL_gamecontroller.h>
#include <SDL_scancode.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int kBindableActions = 7;

// In the game's polling order: left, right, space, shift, enter, keypad 0, left mouse button.
enum BindAction : int {
    actLeft, actRight, actAccelerate, actBrake, actDrop, actInfo, actLook,
};

// The names used on the command line (--bind NAME=LIST) and in the settings file.
extern const char* const kActionNames[kBindableActions];
// The game's virtual key for each action.
extern const int kActionVirtualKeys[kBindableActions];

// -1 for a name that is no action.
int actionIndex(std::string_view name);
// The action a virtual key stands for; -1 for none.
int actionOfVirtualKey(int virtualKey);
// The binding when none is given: what the window has always done.
const char* defaultBindingText(int action);

struct KeyBinding {
    std::vector<SDL_Scancode> keys;
    uint32_t mouseButtons = 0;  // bit n: SDL mouse button n
    uint32_t padButtons = 0;    // bit n: SDL_GameControllerButton n
};

struct KeyBindings {
    std::array<KeyBinding, kBindableActions> actions;
};

// Reads one action's list. False with `error` naming the first name that is not a key,
// mouse button or pad button, or a pad button on an action the pad cannot drive.
bool parseBinding(int action, std::string_view list, KeyBinding& binding, std::string& error);

// The bindings for the lists given per action; an empty text is the default. Every text must
// have passed parseBinding.
KeyBindings makeKeyBindings(const std::array<std::string, kBindableActions>& texts);
const KeyBindings& defaultKeyBindings();

constexpr uint32_t padBit(SDL_GameControllerButton button) {
    return button >= 0 && button < 32 ? 1u << static_cast<unsigned>(button) : 0u;
}
