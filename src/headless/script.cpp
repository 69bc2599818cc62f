// Reading input scripts. Every fault names the file and the line, so a broken test script
// says where it broke instead of silently holding the wrong keys.
#include "headless/script.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "shell/platform.h"

namespace {

struct KeyName {
    const char* name;
    int virtualKey;
};
// A key's position here is its bit number: left is bit 0 (1) and mouse is bit 6 (64). parseScript
// and scriptKeyBit both work from that position, so they agree whatever the order, as long as the
// table has no more than 32 entries.
constexpr KeyName kKeyNames[] = {
    {"left", kVkLeft},   {"right", kVkRight},       {"space", kVkSpace}, {"shift", kVkShift},
    {"enter", kVkEnter}, {"numpad0", kVkNumpad0}, {"mouse", kVkMouseLeft},
};

// The pieces are views into the caller's text, so they are valid only as long as that text. A
// carriage return counts as a blank, which lets files with CRLF line ends parse the same way.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Accepts the text only when all of it is one number within low to high: "12x" fails because
// parsing stops before the end, and a value too large for T fails through the error code. On
// failure `out` keeps its old value.
template <class T>
bool number(std::string_view text, T low, T high, T& out) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
    if (value < low || value > high) return false;
    out = value;
    return true;
}

}  // namespace

uint32_t scriptKeyBit(int virtualKey) {
    for (size_t k = 0; k < std::size(kKeyNames); ++k) {
        if (kKeyNames[k].virtualKey == virtualKey) return 1u << k;
    }
    return 0;
}

ScriptResult parseScript(std::string_view text, const std::string& name) {
    ScriptResult result;
    int lineNumber = 0;
    // Clears the steps already read, so a caller never gets half a script along with the error.
    // The line number is captured by reference and is the line being parsed at the time of the
    // call.
    auto fail = [&](const std::string& what) {
        result.ok = false;
        result.error = name + ":" + std::to_string(lineNumber) + ": " + what;
        result.script.steps.clear();
        return result;
    };

    while (!text.empty()) {
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline takes all the remaining text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Tested before the comment is cut off, so a NUL inside a comment is refused too.
        if (line.find('\0') != std::string_view::npos) return fail("NUL byte in the line");
        size_t hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        auto w = words(line);
        if (w.empty()) continue;

        ScriptStep step;
        if (w[0] == "move") {
            // A pixel of the 640 x 480 client or somewhat outside it; the game keeps the
            // unsigned 16-bit halves the way a mouse message carries them.
            if (w.size() != 3) return fail("'move' needs X and Y");
            step.kind = ScriptStep::Move;
            if (!number<int32_t>(w[1], -32768, 65535, step.x) ||
                !number<int32_t>(w[2], -32768, 65535, step.y)) {
                return fail("'move' needs two whole pixel numbers from -32768 to 65535");
            }
        } else {
            step.kind = ScriptStep::Hold;
            if (!number<int64_t>(w[0], 1, std::numeric_limits<int64_t>::max(), step.count)) {
                // Built by appending: gcc 12 warns falsely on "'" + std::string(...).
                std::string what = "'";
                what.append(w[0]);
                what += "' is neither 'move' nor a frame count of 1 or more";
                return fail(what);
            }
            // With a count alone this loop does not run and the step holds no keys. Naming a key
            // twice is harmless, since its bit is merely set again.
            for (size_t k = 1; k < w.size(); ++k) {
                uint32_t bit = 0;
                for (size_t n = 0; n < std::size(kKeyNames); ++n) {
                    if (w[k] == kKeyNames[n].name) bit = 1u << n;
                }
                if (bit == 0) {
                    std::string what = "unknown key '";
                    what.append(w[k]);
                    what += "' (keys: left right space shift enter numpad0 mouse)";
                    return fail(what);
                }
                step.keys |= bit;
            }
        }
        result.script.steps.push_back(step);
    }
    return result;
}

ScriptResult loadScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ScriptResult result;
        result.ok = false;
        result.error = "cannot open script " + path + ": " + std::strerror(errno);
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file is not a read failure: it parses to a valid script with no steps.
    if (in.bad()) {
        ScriptResult result;
        result.ok = false;
        result.error = "cannot read script " + path;
        return result;
    }
    return parseScript(text.str(), path);
}

// Takes one move per call and stops at a Hold step, so a move written after "5 left" waits until
// all five frames are taken.
bool ScriptCursor::takeMove(int32_t& x, int32_t& y) {
    if (next_ >= script_.steps.size() || script_.steps[next_].kind != ScriptStep::Move) {
        return false;
    }
    x = script_.steps[next_].x;
    y = script_.steps[next_].y;
    ++next_;
    return true;
}

// Moves at the end of a script do not count as frames, so they alone do not keep a run going.
bool ScriptCursor::framesLeft() const {
    for (size_t k = next_; k < script_.steps.size(); ++k) {
        if (script_.steps[k].kind == ScriptStep::Hold) return true;
    }
    return false;
}

uint32_t ScriptCursor::takeFrame() {
    // The platform takes the moves before asking for a frame; one it did not take would
    // belong before this frame, so applying it after would be wrong: it is dropped.
    while (next_ < script_.steps.size() && script_.steps[next_].kind == ScriptStep::Move) {
        ++next_;
    }
    // Past the end the cursor stays put, so a run with more steps than the script goes on with no
    // key down.
    if (next_ >= script_.steps.size()) return 0;
    const ScriptStep& step = script_.steps[next_];
    const uint32_t keys = step.keys;
    // For a count of 3 the counter reaches 1, 2, then 3; the third call moves to the next step and
    // resets the counter for it.
    if (++usedOfNext_ >= step.count) {
        ++next_;
        usedOfNext_ = 0;
    }
    return keys;
}
