// The settings file is read through the option parser: a setting is turned into the option
// text it stands for and parsed as if typed, so there is one list of rules for both and an
// option added later becomes a setting by a line in the table below.
#include "app/settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "records/atomic_file.h"
#include "window/key_bindings.h"

namespace {

// Reads and writes the settings file and merges it with the command line. The table of settings
// drives both directions: reading turns each line into option text for the parser, writing turns
// the chosen options back into lines. resolveOptions parses the command line once to find the
// file, applies the file to default options, then parses the command line again on top. A bad line
// costs only a warning, while a bad command line ends the run. The `given` map travels with the
// options through all of this and tells the writer which values were chosen.
enum class Kind {
    value,       // key = TEXT is OPTION=TEXT
    flag,        // key = yes is OPTION; no leaves the default
    motion,      // smooth (the default) or classic (--classic)
    fullScreen,  // yes starts in full screen, as -f does
    binding,     // key = LIST is --bind key=LIST
};

// One row of the table. `key` must be lower case, since findSetting lowers what the file says
// before comparing. For a binding it must also be an action name that actionIndex knows.
struct Setting {
    const char* key;
    const char* option;
    Kind kind;
    const char* about;
    const char* defaultText;  // what --write-config writes when nothing was given; null:
                              // written as a comment, the option's own default applies
};

// The order matters: settings are applied and written in the order of these rows.
const Setting kSettings[] = {
    {"scale", "--scale", Kind::value, "window pixels per game pixel, 1 to 8", "1"},
    {"fullscreen", "-f", Kind::fullScreen,
     "yes: start in full screen (--windowed on the command line starts in a window)", "no"},
    {"motion", "--classic", Kind::motion,
     "smooth: extra pictures between game steps; classic: one picture per step", "smooth"},
    {"refresh", "--refresh", Kind::value, "pictures per second of smooth motion (--refresh)",
     nullptr},
    {"resolution", "--resolution", Kind::value, "drawing size WxH (--resolution)", nullptr},
    {"threads", "--threads", Kind::value, "drawing threads (--threads)", nullptr},
    {"volume", "--volume", Kind::value, "sound volume, 0 to 100", "100"},
    {"mute", "--mute", Kind::flag, "yes: start with the sound off", "no"},
    {"left", "--bind", Kind::binding, "steer left", nullptr},
    {"right", "--bind", Kind::binding, "steer right", nullptr},
    {"accelerate", "--bind", Kind::binding, "accelerate; go on to the next screen", nullptr},
    {"brake", "--bind", Kind::binding, "brake, then reverse", nullptr},
    {"drop", "--bind", Kind::binding, "drop an item", nullptr},
    {"info", "--bind", Kind::binding, "the information box", nullptr},
    {"look", "--bind", Kind::binding, "held: the camera follows the mouse", nullptr},
};

// Stripping '\r' as well lets files with Windows line ends be read, since the lines are split at
// '\n' only.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Returns a pointer into the static table, so it stays valid and can serve as a map key.
const Setting* findSetting(std::string_view key) {
    const std::string name = lowered(key);
    for (const Setting& s : kSettings)
        if (name == s.key) return &s;
    return nullptr;
}

// yes/no in the usual spellings; false when it is neither.
bool readYesNo(std::string_view text, bool& yes) {
    const std::string t = lowered(text);
    if (t == "yes" || t == "on" || t == "true" || t == "1") {
        yes = true;
        return true;
    }
    if (t == "no" || t == "off" || t == "false" || t == "0") {
        yes = false;
        return true;
    }
    return false;
}

// Parses one option text over `options`. Empty on success, else the parser's own line.
std::string applyOption(Options& options, const std::string& text) {
    // The parser works on a copy, so `options` changes only when the whole text was accepted.
    OptionsResult r = parseOptionText(options, text);
    if (r.ok) {
        options = std::move(r.options);
        return "";
    }
    if (r.unknownOption) return "this version of the game has no such setting";
    return r.error;
}

// Returns an empty text on success, else the reason. A "no" or "smooth" changes nothing; it does
// not switch off what `options` already has, which is why applySettingsText applies just the last
// good line of a key.
std::string applySetting(const Setting& s, std::string_view value, Options& options) {
    bool yes = false;
    switch (s.kind) {
        case Kind::value:
            return applyOption(options, std::string(s.option) + "=" + std::string(value));
        case Kind::flag:
            if (!readYesNo(value, yes)) return "'" + std::string(value) + "' is not yes or no";
            return yes ? applyOption(options, s.option) : "";
        case Kind::motion: {
            const std::string v = lowered(value);
            if (v == "smooth") return "";
            if (v == "classic") return applyOption(options, s.option);
            return "'" + std::string(value) + "' is not smooth or classic";
        }
        case Kind::fullScreen:
            if (!readYesNo(value, yes)) return "'" + std::string(value) + "' is not yes or no";
            // Set directly, because parseOptionText does not apply the "-f" rule and passing "-f"
            // through it would change nothing.
            if (yes) options.fullScreen = true;
            return "";
        case Kind::binding:
            // "left = A" becomes "--bind=left=A". The option parser cuts at the first '=' and
            // checkBindOption at the next.
            return applyOption(options,
                               std::string(s.option) + "=" + s.key + "=" + std::string(value));
    }
    return "";
}

// Whether the option parser of this build knows the option at all.
bool buildHas(const Setting& s) {
    if (s.kind == Kind::fullScreen || s.kind == Kind::binding) return true;
    // The bare option may well fail for want of a value, but only an unknown name sets this flag.
    return !parseOptionText(Options{}, s.option).unknownOption;
}

// Only absolute paths count; an empty or relative variable is ignored. With HOME as "/home/me" and
// no XDG variable, ".config" gives "/home/me/.config". Returns "" when neither variable helps.
std::string homeFolder(const char* xdgVariable, const char* fallback) {
    const char* xdg = std::getenv(xdgVariable);
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/" + fallback;
    return "";
}

std::string settingsPathFor(const Options& options) {
    return options.configPath.empty() ? defaultSettingsPath() : options.configPath;
}

}  // namespace

std::string defaultSettingsPath() {
    const std::string folder = homeFolder("XDG_CONFIG_HOME", ".config");
    return folder.empty() ? "" : folder + "/plonko/plonko.conf";
}

void applySettingsText(std::string_view text, const std::string& fileName, Options& options,
                       std::vector<std::string>& warnings) {
    // Each line is tried on its own first, so a bad one is named with its number; what is
    // kept is the last good line of each key, applied in table order.
    std::map<const Setting*, std::string> kept;
    int lineNumber = 0;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, newline));
        // The last line may lack a newline. Adding 1 to npos would wrap to 0, nothing would be
        // removed and the loop would never end.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;

        auto warn = [&](const std::string& why) {
            // A finished warning reads like "plonko.conf:3: volume: option --volume: '101' is not
            // a whole number from 0 to 100".
            warnings.push_back(fileName + ":" + std::to_string(lineNumber) + ": " + why);
        };
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            warn("expected 'key = value'");
            continue;
        }
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        const Setting* setting = findSetting(key);
        if (!setting) {
            warn("unknown setting '" + std::string(key) + "'");
            continue;
        }
        if (value.empty()) {
            warn(std::string(setting->key) + " has no value");
            continue;
        }
        // A throwaway copy: this pass only finds out whether the line is good.
        Options trial = options;
        const std::string error = applySetting(*setting, value, trial);
        if (!error.empty()) {
            warn(std::string(setting->key) + ": " + error);
            continue;
        }
        // A later good line replaces an earlier one, so "mute = yes" followed by "mute = no"
        // leaves the sound on. A later bad line does not disturb the earlier good one.
        kept[setting] = std::string(value);
    }
    for (const Setting& s : kSettings) {
        auto it = kept.find(&s);
        if (it != kept.end()) applySetting(s, it->second, options);
    }
}

// Naming a file or asking to write one always reads the settings. Otherwise only a live window run
// does, so headless, replayed, timed and scripted runs do not depend on a user's own file.
bool readsSettings(const Options& o) {
    if (!o.configPath.empty() || o.writeConfig) return true;
    return !o.headless && o.replayPath.empty() && o.timedemoPath.empty() && o.scriptPath.empty();
}

OptionsResult resolveOptions(int argc, const char* const* argv,
                             std::vector<std::string>& warnings) {
    OptionsResult commandLine = parseOptions(argc, argv);
    if (!commandLine.ok || commandLine.options.help || !readsSettings(commandLine.options)) {
        return commandLine;
    }
    const std::string path = settingsPathFor(commandLine.options);
    Options base;
    if (!path.empty()) {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            applySettingsText(text.str(), path, base, warnings);
        } else if (errno != ENOENT) {
            warnings.push_back(path + ": cannot be read (" + std::strerror(errno) +
                               "); using the defaults");
        } else if (!commandLine.options.configPath.empty() && !commandLine.options.writeConfig) {
            // A missing file is worth a warning only when --config named it and it is not about to
            // be written; the default file need not exist.
            warnings.push_back(path + ": no such file; using the defaults");
        }
    }
    // Parsed again from the start, so that options typed on the command line override those from
    // the file.
    return parseOptions(base, argc, argv);
}

std::string settingsFileText(const Options& o) {
    std::string text =
        "# plonko settings: 'key = value' lines; a line starting with '#' is a comment.\n"
        "# Options on the command line win over what is written here.\n"
        "# Keys: SDL's key names (\"Space\", \"Up\", \"Left Shift\", \"Keypad 0\", \"A\"),\n"
        "# \"Mouse Left\", \"Mouse Right\", ..., and pad buttons (\"Pad A\", \"Pad DPLeft\");\n"
        "# several separated by commas. The pad steers, accelerates, brakes and drops only.\n";
    for (const Setting& s : kSettings) {
        if (!buildHas(s)) continue;
        // `given` includes what an existing settings file set, since that file was read first.
        // Rewriting it therefore keeps its values unless the command line changed them.
        const auto given = o.given.find(s.option);
        const bool wasGiven = given != o.given.end();
        std::string value;
        switch (s.kind) {
            case Kind::value:
                if (wasGiven) value = given->second;
                else if (s.defaultText) value = s.defaultText;
                break;
            case Kind::flag: value = wasGiven ? "yes" : "no"; break;
            case Kind::motion: value = wasGiven ? "classic" : "smooth"; break;
            case Kind::fullScreen: value = o.fullScreen ? "yes" : "no"; break;
            case Kind::binding: {
                // Used as an array index without a check, so a binding row's key must be a real
                // action name.
                const int action = actionIndex(s.key);
                value = o.bindings[static_cast<size_t>(action)];
                if (value.empty()) value = defaultBindingText(action);
                break;
            }
        }
        text += "\n# " + std::string(s.about) + "\n";
        // A setting without a value is written as a comment, because "key =" would bring a "has no
        // value" warning on the next read.
        text += value.empty() ? "# " + std::string(s.key) + " =\n"
                              : std::string(s.key) + " = " + value + "\n";
    }
    return text;
}

// The return value becomes the exit code of the program: 2 when there is no path to write to, 1
// when writing is refused or fails, 0 on success.
int writeSettingsFile(const Options& options) {
    const std::string path = settingsPathFor(options);
    if (path.empty()) {
        std::fprintf(stderr, "plonko: no settings folder (HOME is not set); name one with "
                             "--config FILE\n");
        return 2;
    }
    struct stat st {};
    // lstat looks at the path itself, so even a symbolic link that points nowhere counts as
    // existing.
    if (!options.replaceConfig && ::lstat(path.c_str(), &st) == 0) {
        std::fprintf(stderr, "plonko: %s exists; add --replace-config to write over it\n",
                     path.c_str());
        return 1;
    }
    std::string error;
    if (!writeFileAtomically(path, settingsFileText(options), error)) {
        std::fprintf(stderr, "plonko: cannot write the settings: %s\n", error.c_str());
        return 1;
    }
    std::printf("plonko: wrote the settings to %s\n", path.c_str());
    return 0;
}
