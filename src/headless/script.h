// Input scripts for headless runs: which of the seven keys are down, frame by frame, and
// where the mouse moves.
//
//   # comment            blank lines are ignored too
//   COUNT [KEY ...]      the keys are down for the next COUNT frames (none listed: nothing)
//   move X Y             the mouse moves to client pixel (X, Y) before the next frame
//
// Keys: left right space shift enter numpad0 mouse (the left button). After the last line no
// key is down.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ScriptStep {
    enum Kind { Hold, Move } kind = Hold;
    int64_t count = 0;      // Hold: frames, at least 1
    uint32_t keys = 0;      // Hold: bit per key, see scriptKeyBit
    int32_t x = 0, y = 0;   // Move: client pixels
};

struct Script {
    std::vector<ScriptStep> steps;
};

struct ScriptResult {
    Script script;
    bool ok = true;
    std::string error;  // "<name>:<line>: <what is wrong>"
};

// The bit a virtual key has in ScriptStep::keys; 0 for a key no script can hold.
uint32_t scriptKeyBit(int virtualKey);

ScriptResult parseScript(std::string_view text, const std::string& name);
ScriptResult loadScript(const std::string& path);

// Walks a script frame by frame.
class ScriptCursor {
public:
    explicit ScriptCursor(Script script) : script_(std::move(script)) {}

    // The move waiting before the next frame, if any; consumes it.
    bool takeMove(int32_t& x, int32_t& y);
    // Whether any frame of the script is still to come.
    bool framesLeft() const;
    // The keys down for the next frame (0 once the script has ended); consumes the frame.
    uint32_t takeFrame();

private:
    Script script_;
    size_t next_ = 0;        // index of the next step
    int64_t usedOfNext_ = 0; // frames of a Hold step at next_ already taken
};
