// The command line: `plonko [-f] [options]`. Every option of the whole game is parsed here,
// also those that other front-end parts consume, so a typo is caught in one place. A bad
// option or value gives one line naming it; the caller adds the usage hint and exits with 2.
#include "app/command_line.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>

#include "shell/startup.h"
#include "window/key_bindings.h"

namespace {

// Turns an argument list, or one settings line written as an option, into an Options value or a
// single error line. The public entry points differ in the options they start from and in whether
// the raw-text "-f" rule applies. They all run parseArguments, which walks the arguments once from
// left to right, passes numbers, lists, sizes and key bindings to the small parsers above it, and
// stops at the first fault. Checks that involve several options wait until the walk is over, so
// argument order does not matter to them. Accepted options are also noted in `given`, from which
// the settings writer later learns what was chosen.
template <class T>
bool parseNumber(std::string_view text, T low, T high, T& out) {
    if (text.empty()) return false;
    T value{};
    // from_chars skips no leading blanks, accepts no plus sign and stops at the first character
    // that does not fit. The end pointer must therefore be compared as well: "12x" converts to 12
    // without an error, but stops before the end of the text.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    // `out` is written only after the range check, so a refused number leaves the caller's option
    // as it was.
    if (value < low || value > high) return false;
    out = value;
    return true;
}

// Frame numbers separated by commas, each at least 1. A number with a decimal point names
// the picture that far between that step and the next: "300.5" halfway from 300 to 301.
// A point followed by zeros only ("300.0") is the step itself.
bool parseFrameList(std::string_view text, std::vector<int64_t>& out,
                    std::vector<Options::InBetweenShot>& between) {
    // Six decimals keep the float fraction below 1: 0.999999 is still less than 1 as a float,
    // while 0.99999999 would round to 1.0, which is the next step and no longer a point between
    // two.
    constexpr size_t kMostDigits = 6;
    // Collected in locals and moved out at the end, so a fault in a late item leaves both of the
    // caller's lists untouched.
    std::vector<int64_t> frames;
    std::vector<Options::InBetweenShot> shots;
    while (true) {
        const size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        std::string_view digits;
        // Splits at the first point only. "12.5.1" leaves "5.1" as its decimals, and the digit
        // check refuses the second point.
        const size_t point = item.find('.');
        if (point != std::string_view::npos) {
            digits = item.substr(point + 1);
            item = item.substr(0, point);
            if (digits.empty() || digits.size() > kMostDigits ||
                !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return false;
            while (!digits.empty() && digits.back() == '0') digits.remove_suffix(1);
        }
        // Only the whole part is left in `item` here. It must be 1 or more even with decimals, so
        // "0.5" and ".5" are both refused.
        int64_t frame = 0;
        if (!parseNumber<int64_t>(item, 1, std::numeric_limits<int64_t>::max(), frame)) return false;
        // Empty for an item without a point and also for one whose decimals were all zeros, since
        // those were stripped above.
        if (digits.empty()) {
            frames.push_back(frame);
        } else {
            Options::InBetweenShot shot;
            shot.frame = frame;
            // The trailing zeros are gone by now, so "300.50" gives digits "5", fraction 0.5 and
            // the name "300.5", the same as if "300.5" had been typed.
            shot.fraction = static_cast<float>(std::stod("0." + std::string(digits)));
            shot.name = std::to_string(frame) + "." + std::string(digits);
            shots.push_back(std::move(shot));
        }
        if (comma == std::string_view::npos) break;
        // After a trailing comma the remaining text is empty. The loop then runs once more and
        // refuses the empty item, so "5," is an error and not a list of one.
        text.remove_prefix(comma + 1);
    }
    out = std::move(frames);
    between = std::move(shots);
    return true;
}

// "WxH" (or "WXH"), two whole numbers; the shape and the range are checked by the caller.
bool parseSize(std::string_view text, int& width, int& height) {
    // Only the first x separates the numbers: "640x480x2" leaves "480x2" for the height, which
    // parseNumber refuses. `width` may already be set when the height fails, so callers should
    // pass scratch variables.
    const size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    return parseNumber<int>(text.substr(0, x), 1, std::numeric_limits<int>::max(), width) &&
           parseNumber<int>(text.substr(x + 1), 1, std::numeric_limits<int>::max(), height);
}

// "ACTION=LIST": the window's keys for one game key.
bool checkBindOption(std::string_view text, std::array<std::string, Options::kBindings>& out,
                     std::string& error) {
    const size_t equals = text.find('=');
    // Without an '=' the whole text is looked up as the action. That is harmless, because the test
    // below refuses a missing '=' whatever the lookup gave.
    const int action = actionIndex(text.substr(0, equals));
    if (equals == std::string_view::npos || action < 0) {
        error = "'" + std::string(text) +
                "' is not ACTION=KEYS with ACTION one of left, right, accelerate, brake, drop, "
                "info, look";
        return false;
    }
    KeyBinding binding;
    const std::string_view list = text.substr(equals + 1);
    // The parsed binding serves only as a check; what is stored is the list as typed. The settings
    // writer can then put the same text back into a file.
    if (!parseBinding(action, list, binding, error)) return false;
    out[static_cast<size_t>(action)] = std::string(list);
    return true;
}

// Joins the arguments with single spaces, leaving out the program name, so the 99 characters of
// the full-screen rule are counted from the first real argument.
std::string joinArguments(int argc, const char* const* argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}

}  // namespace

namespace {

// Parses over a copy of `base`: options that are not mentioned keep its values, and its `given`
// entries are carried along. `commandLine` is false for a single settings line, which must not
// trigger the raw-text "-f" rule. On failure the returned options may be half filled, so callers
// must look at `ok` first.
OptionsResult parseArguments(const Options& base, int argc, const char* const* argv,
                             bool commandLine) {
    OptionsResult result;
    Options& o = result.options;
    o = base;

    // Full screen is decided on the raw text, the way the switch always worked: a "-f" pair
    // anywhere in the first 99 characters of the joined arguments, even inside a value.
    if (commandLine && commandLineAsksFullScreen(joinArguments(argc, argv).c_str())) {
        o.fullScreen = true;
    }

    // Marks the shared result as failed and returns a copy of it, so a branch can report a fault
    // and leave the function in one statement.
    auto fail = [&result](std::string message) {
        result.ok = false;
        result.error = std::move(message);
        return result;
    };

    // Starts at 1 because argv[0] is the program name. The `value` lambda also moves `i` forward
    // when it takes the next argument, so that argument is not read again as an option.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view name = arg;
        std::string_view inlineValue;
        bool hasInlineValue = false;
        if (arg.starts_with("--")) {
            // The split is at the first '=', so a value may contain more of them: "--bind=left=A"
            // gives the name "--bind" and the value "left=A".
            size_t equals = arg.find('=');
            if (equals != std::string_view::npos) {
                name = arg.substr(0, equals);
                inlineValue = arg.substr(equals + 1);
                hasInlineValue = true;
            }
        }

        // The value of an option that takes one: after '=' or the next argument.
        auto value = [&](std::string_view& out) {
            if (hasInlineValue) {
                out = inlineValue;
                return true;
            }
            if (i + 1 >= argc) return false;
            // The next argument is taken whatever it looks like: "--trace --mute" writes the trace
            // to a file called "--mute" and does not mute the sound.
            out = argv[++i];
            return true;
        };
        auto missing = [&]() { return fail("option " + std::string(name) + " needs a value"); };
        auto badNumber = [&](std::string_view text, const char* range) {
            return fail("option " + std::string(name) + ": '" + std::string(text) +
                        "' is not " + range);
        };
        auto takesNoValue = [&]() {
            return fail("option " + std::string(name) + " takes no value");
        };

        // Stays empty for options without a value. `given` then holds an empty text for them, and
        // the presence of the entry is what counts.
        std::string_view v;
        if (name == "-f") {
            if (hasInlineValue) return takesNoValue();
            // Already taken into account by the rule above.
        } else if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--version") {
            if (hasInlineValue) return takesNoValue();
            o.version = true;
        } else if (name == "--headless") {
            if (hasInlineValue) return takesNoValue();
            o.headless = true;
        } else if (name == "--nodraw") {
            if (hasInlineValue) return takesNoValue();
            o.noDraw = true;
        } else if (name == "--autopilot") {
            if (hasInlineValue) return takesNoValue();
            o.autopilot = true;
        } else if (name == "--data") {
            if (!value(v)) return missing();
            // "--data=" does deliver a value, but an empty one. Stored, it would look like no
            // choice at all, because findDataDir starts its own search when the folder is empty.
            if (v.empty()) return fail("option --data needs a folder");
            o.dataDir = v;
        } else if (name == "--script") {
            if (!value(v)) return missing();
            o.scriptPath = v;
        } else if (name == "--trace") {
            if (!value(v)) return missing();
            o.tracePath = v;
        } else if (name == "--screenshot") {
            if (!value(v)) return missing();
            o.screenshotPattern = v;
        } else if (name == "--record") {
            if (!value(v)) return missing();
            o.recordPath = v;
        } else if (name == "--replay") {
            if (!value(v)) return missing();
            o.replayPath = v;
        } else if (name == "--timedemo") {
            if (!value(v)) return missing();
            o.timedemoPath = v;
        } else if (name == "--seed") {
            if (!value(v)) return missing();
            // from_chars accepts no minus sign for an unsigned type, so "-1" is refused and does
            // not wrap round. 4294967296 is refused as out of range.
            if (!parseNumber<uint32_t>(v, 0, std::numeric_limits<uint32_t>::max(), o.seed)) {
                return badNumber(v, "a whole number from 0 to 4294967295");
            }
            // Any seed, 0 included, is a valid choice, so a separate flag has to record that one
            // was given.
            o.fixedSeed = true;
        } else if (name == "--steps") {
            if (!value(v)) return missing();
            if (!parseNumber<int64_t>(v, 0, std::numeric_limits<int64_t>::max(), o.steps)) {
                return badNumber(v, "a whole number of frames, 0 or more");
            }
            // "--steps 0" is allowed, so the count cannot show whether the option was given. The
            // --headless check after the loop relies on this flag.
            o.hasSteps = true;
        } else if (name == "--clock-start") {
            if (!value(v)) return missing();
            if (!parseNumber<uint32_t>(v, 0, std::numeric_limits<uint32_t>::max(),
                                       o.clockStart)) {
                return badNumber(v, "a millisecond count from 0 to 4294967295");
            }
        } else if (name == "--scale") {
            if (!value(v)) return missing();
            if (!parseNumber<int>(v, 1, 8, o.scale)) return badNumber(v, "a whole number from 1 to 8");
        } else if (name == "--threads") {
            if (!value(v)) return missing();
            if (!parseNumber<int>(v, 1, 256, o.threads)) return badNumber(v, "a whole number from 1 to 256");
        } else if (name == "--mute") {
            if (hasInlineValue) return takesNoValue();
            o.mute = true;
        } else if (name == "--volume") {
            if (!value(v)) return missing();
            if (!parseNumber<int>(v, 0, 100, o.volume)) return badNumber(v, "a whole number from 0 to 100");
        } else if (name == "--audio-out") {
            if (!value(v)) return missing();
            if (v.empty()) return fail("option --audio-out needs a file name");
            o.audioOutPath = v;
        } else if (name == "--resolution") {
            if (!value(v)) return missing();
            // Scratch values, so that a size refused at any of the three checks leaves the
            // resolution already in `o` alone.
            int w = 0, h = 0;
            if (!parseSize(v, w, h)) return badNumber(v, "a size WIDTHxHEIGHT such as 1280x960");
            // Only the game's own shape: everything it places on screen is laid out for 4:3,
            // and a stretched picture is not what anyone asked for.
            if (int64_t{w} * 3 != int64_t{h} * 4)
                return badNumber(v, "4:3 (width x 3 = height x 4), such as 1280x960");
            // Checking the width is enough: the test above has tied the height to it, so 320 goes
            // with 240 and 7680 with 5760. The shape test multiplies in 64 bits because a width
            // near the top of int would overflow when multiplied by 3.
            if (w < kMinResolutionWidth || w > kMaxResolutionWidth)
                return badNumber(v, "from 320x240 to 7680x5760");
            o.resolutionWidth = w;
            o.resolutionHeight = h;
        } else if (name == "--shot-at") {
            if (!value(v)) return missing();
            // A second --shot-at replaces both lists of the first; they are not merged.
            if (!parseFrameList(v, o.shotFrames, o.inBetweenShots)) {
                return badNumber(v, "a list of frame numbers (1 or more, with up to 6 decimals) "
                                    "separated by commas");
            }
        } else if (name == "--windowed") {
            if (hasInlineValue) return takesNoValue();
            // The "-f" rule ran before this loop, so this assignment comes after it and wins
            // wherever the two options stand.
            o.fullScreen = false;
        } else if (name == "--config") {
            if (!value(v)) return missing();
            if (v.empty()) return fail("option --config needs a file name");
            o.configPath = v;
        } else if (name == "--write-config" || name == "--replace-config") {
            if (hasInlineValue) return takesNoValue();
            // Both names ask for the file to be written; --replace-config additionally permits an
            // existing one to be overwritten.
            o.writeConfig = true;
            if (name == "--replace-config") o.replaceConfig = true;
        } else if (name == "--records") {
            if (!value(v)) return missing();
            if (v.empty()) return fail("option --records needs a file name");
            o.recordsPath = v;
        } else if (name == "--bind") {
            if (!value(v)) return missing();
            std::string error;
            // Each --bind fills the slot of its own action, so the option may be repeated for
            // different actions. For the same action the last one wins.
            if (!checkBindOption(v, o.bindings, error)) return fail("option --bind: " + error);
        } else if (name == "--classic") {
            if (hasInlineValue) return takesNoValue();
            o.classic = true;
        } else if (name == "--refresh") {
            if (!value(v)) return missing();
            if (!parseNumber<int>(v, 20, 500, o.refresh)) return badNumber(v, "a whole number from 20 to 500");
        } else {
            // Separates an option this build does not know from a known one with a bad value. The
            // settings code words its warning by this flag and uses it to leave out settings the
            // build lacks. Arguments without dashes end up here too.
            result.unknownOption = true;
            return fail("unknown option '" + std::string(arg) + "'");
        }
        // Only reached when the option was accepted. A repeated option overwrites its entry, so
        // for --bind this holds just the last one; the full set is in `bindings`.
        o.given[std::string(name)] = std::string(v);
    }

    // The checks below are skipped, so "--headless --help" still shows the help. A bad option
    // anywhere on the line has already failed by now.
    if (o.help || o.version) return result;
    if (!o.recordsPath.empty() && !o.timedemoPath.empty()) {
        return fail("--records cannot be used with --timedemo, which keeps no records");
    }
    // A script, a replay or a timedemo brings its own end, so any one of them can stand in for
    // --steps.
    if (o.headless && !o.hasSteps && o.scriptPath.empty() && o.replayPath.empty() &&
        o.timedemoPath.empty()) {
        return fail("--headless needs --steps N or --script FILE to know when to stop");
    }
    // The window plays its sound; only a headless run has a sound track to write down.
    if (!o.audioOutPath.empty() && !o.headless) return fail("--audio-out works only with --headless");
    return result;
}

}  // namespace

// Starts from the built-in defaults. resolveOptions uses this form first, to find out whether a
// settings file is to be read and which one.
OptionsResult parseOptions(int argc, const char* const* argv) {
    return parseArguments(Options{}, argc, argv, true);
}

// The second pass of resolveOptions, with the settings file's options as `base`.
OptionsResult parseOptions(const Options& base, int argc, const char* const* argv) {
    return parseArguments(base, argc, argv, true);
}

// The text is a single argument, so a value has to be joined to it with '='. A bare "--scale"
// fails for want of a value but is not reported as unknown, which is how buildHas tests for an
// option.
OptionsResult parseOptionText(const Options& base, const std::string& text) {
    // parseArguments skips the first entry, so the program name is here only to fill that place.
    const char* argv[] = {"plonko", text.c_str()};
    return parseArguments(base, 2, argv, false);
}

// The ranges and option names are typed out here separately from the parser, so a change in
// parseArguments has to be repeated in this text. The pointer is to a string literal and must not
// be freed.
const char* usageText() {
    return "usage: plonko [-f] [options]\n"
           "\n"
           "  -f                 full screen (a '-f' anywhere in the first 99 characters\n"
           "                     of the command line counts)\n"
           "  --help, -h         this list\n"
           "  --version          print the name, version and source revision\n"
           "  --data DIR         read the pictures and course files from DIR (default: the\n"
           "                     working directory if it holds sky.bmp, else the data\n"
           "                     folder beside the program)\n"
           "  --scale N          window pixels per picture pixel, 1 to 8\n"
           "  --resolution WxH   draw the picture at W x H pixels, 4:3 from 320x240 to\n"
           "                     7680x5760 (default 640x480; full screen: the largest\n"
           "                     4:3 size of the desktop, with black bars)\n"
           "  --threads N        threads that draw the pictures, 1 to 256 (default: one\n"
           "                     per processor the game may run on)\n"
           "  --mute             start with the sound off (M in the window turns it on)\n"
           "  --volume N         sound volume, 0 to 100 (default 100)\n"
           "  --windowed         start in a window even when the settings say full screen\n"
           "  --bind ACTION=KEYS the window's keys for left, right, accelerate, brake,\n"
           "                     drop, info or look: SDL key names, 'Mouse Left',\n"
           "                     'Pad A'..., separated by commas\n"
           "  --classic          one picture per game step (33 a second), no smooth motion\n"
           "  --refresh N        smooth motion: N pictures a second, 20 to 500 (default: the\n"
           "                     display's refresh, in step with it where the renderer can;\n"
           "                     60 when the display does not say)\n"
           "\n"
           "settings and records:\n"
           "  --config FILE      read the settings from FILE (default: plonko.conf in\n"
           "                     $XDG_CONFIG_HOME/plonko or ~/.config/plonko; only a\n"
           "                     live window run reads that one)\n"
           "  --write-config     write the current settings to the settings file\n"
           "  --replace-config   the same, writing over an existing file\n"
           "  --records FILE     keep best times in FILE (default for live play:\n"
           "                     $XDG_DATA_HOME/plonko/records or ~/.local/share/...)\n"
           "\n"
           "headless runs (no window; virtual 30 ms frames):\n"
           "  --headless         run without a window\n"
           "  --steps N          run exactly N frames, then exit\n"
           "  --script FILE      keys to hold: lines 'COUNT [KEY ...]' or 'move X Y';\n"
           "                     keys: left right space shift enter numpad0 mouse\n"
           "  --seed N           seed the race's random generator with N\n"
           "  --trace FILE       write one CSV line of game state per frame\n"
           "  --nodraw           compose frames against a device that discards them\n"
           "  --clock-start MS   start the virtual millisecond timer at MS (default 1000000)\n"
           "  --autopilot        the computer drives the player's cart too\n"
           "  --screenshot PAT   write PNG screenshots to PAT (%d is the frame number)\n"
           "  --shot-at N[,N..]  frames to take screenshots at; N.F is the picture that\n"
           "                     far between frame N and N+1 (300.5: halfway), as smooth\n"
           "                     motion draws it\n"
           "  --audio-out FILE   write the run's sound to FILE (WAV, 44100 Hz stereo,\n"
           "                     30 ms of sound per frame)\n"
           "\n"
           "recording:\n"
           "  --record FILE      record the run's input to FILE\n"
           "  --replay FILE      play a recorded run back\n"
           "  --timedemo FILE    play a recording back as fast as possible and report timing\n";
}

