// Key names go through SDL's own name tables, which need no SDL_Init: the option and
// settings parsers check a name long before any window opens.
#include "window/key_bindings.h"

#include <SDL_keyboard.h>
#include <SDL_mouse.h>
#include <SDL_stdinc.h>

#include "frontend/options.h"
#include "shell/platform.h"

// Turns binding texts into scancodes, mouse button bits and pad button bits, and maps action names
// and virtual keys to an action's index. That index, 0 to 6, subscripts the name, virtual key and
// default tables as well as KeyBindings::actions, so the tables must keep BindAction's order.
// parseBinding reads one list; makeKeyBindings runs it for each action, with the default text in
// place of an empty one.
static_assert(Options::kBindings == kBindableActions, "one binding text per game key");

const char* const kActionNames[kBindableActions] = {
    "left", "right", "accelerate", "brake", "drop", "info", "look",
};

const int kActionVirtualKeys[kBindableActions] = {
    kVkLeft, kVkRight, kVkSpace, kVkShift, kVkEnter, kVkNumpad0, kVkMouseLeft,
};

namespace {

const char* const kDefaults[kBindableActions] = {
    "Left, Pad DPLeft",
    "Right, Pad DPRight",
    "Space, Pad A",
    "Left Shift, Right Shift, Pad B",
    "Return, Keypad Enter, Pad X",
    // Scancodes name the physical key, so the keypad's 0 counts with Num Lock off too.
    "Keypad 0",
    "Mouse Left",
};

struct MouseName {
    const char* name;
    int button;
};
constexpr MouseName kMouseNames[] = {
    {"Mouse Left", SDL_BUTTON_LEFT},   {"Mouse Middle", SDL_BUTTON_MIDDLE},
    {"Mouse Right", SDL_BUTTON_RIGHT}, {"Mouse X1", SDL_BUTTON_X1},
    {"Mouse X2", SDL_BUTTON_X2},
};

// The result views the caller's characters and owns nothing. Blanks inside a name stay, so "Left
// Shift" survives; a string of blanks alone comes back empty.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The casts keep bytes above 127 from reaching SDL_tolower as negative numbers.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (SDL_tolower(static_cast<unsigned char>(a[i])) !=
            SDL_tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The pad reaches the game as its stick's X and its first three buttons, nothing more.
bool padDrives(int action) { return action >= actLeft && action <= actDrop; }

}  // namespace

// Compares exactly: "Left" is no action, although key names in a list ignore case.
int actionIndex(std::string_view name) {
    for (int i = 0; i < kBindableActions; ++i)
        if (name == kActionNames[i]) return i;
    return -1;
}

int actionOfVirtualKey(int virtualKey) {
    for (int i = 0; i < kBindableActions; ++i)
        if (kActionVirtualKeys[i] == virtualKey) return i;
    return -1;
}

const char* defaultBindingText(int action) {
    return action >= 0 && action < kBindableActions ? kDefaults[action] : "";
}

bool parseBinding(int action, std::string_view list, KeyBinding& binding, std::string& error) {
    KeyBinding parsed;
    bool any = false;
    while (true) {
        const size_t comma = list.find(',');
        // Without a comma, find gives npos and substr takes the whole rest; the loop then ends
        // after this pass.
        const std::string_view raw = trimmed(list.substr(0, comma));
        const std::string name(raw);
        // Catches an empty list, "Space,,A" and a trailing comma: after "Space," the rest is empty
        // and takes one more pass.
        if (raw.empty()) {
            error = "an empty key name in the list (names are separated by commas)";
            return false;
        }
        bool known = false;
        for (const MouseName& m : kMouseNames) {
            if (equalsIgnoringCase(raw, m.name)) {
                // "Mouse Left" is SDL's button 1 and sets bit 1, value 2: the numbering
                // noteMouseButton uses, so the two masks can be ANDed.
                parsed.mouseButtons |= 1u << static_cast<unsigned>(m.button);
                known = true;
            }
        }
        // A bare "Pad" is too short for this branch and is looked up as a key name.
        if (!known && raw.size() > 4 && equalsIgnoringCase(raw.substr(0, 4), "pad ")) {
            const std::string button(trimmed(raw.substr(4)));
            const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(button.c_str());
            if (b == SDL_CONTROLLER_BUTTON_INVALID) {
                error = "'" + name + "' is not a pad button SDL knows";
                return false;
            }
            // Checked after the name, so an unknown button on the info action is reported as
            // unknown, not as undrivable.
            if (!padDrives(action)) {
                error = "'" + name + "': the pad only steers, accelerates, brakes and drops";
                return false;
            }
            parsed.padButtons |= padBit(b);
            known = true;
        }
        if (!known) {
            const SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
            if (code == SDL_SCANCODE_UNKNOWN) {
                error = "'" + name + "' is not a key name SDL knows";
                return false;
            }
            // A key listed twice is stored twice, which only means it is tested twice.
            parsed.keys.push_back(code);
        }
        any = true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    if (!any) {
        error = "no key given";
        return false;
    }
    // Filled in only here, so a list that fails halfway leaves the caller's binding as it was.
    binding = std::move(parsed);
    return true;
}

KeyBindings makeKeyBindings(const std::array<std::string, kBindableActions>& texts) {
    KeyBindings bindings;
    for (int i = 0; i < kBindableActions; ++i) {
        std::string error;
        const std::string& text = texts[static_cast<size_t>(i)];
        // The result is not looked at, hence the rule that texts are checked beforehand.
        parseBinding(i, text.empty() ? kDefaults[i] : text, bindings.actions[static_cast<size_t>(i)],
                     error);
    }
    return bindings;
}

const KeyBindings& defaultKeyBindings() {
    // Built once, on the first call; seven empty texts select the seven defaults.
    static const KeyBindings bindings = makeKeyBindings({});
    return bindings;
}
