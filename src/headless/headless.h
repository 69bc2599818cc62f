// The headless front end: the same frame loop with no window. Its millisecond timer is
// virtual and moves only while the pacing wait spins, so every frame after the first lasts
// exactly 30 ms and a run is the same on every machine.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "frontend/options.h"
#include "headless/script.h"
#include "shell/platform.h"
#include "shell/shell_state.h"

// Calendar seconds are this plus virtual milliseconds / 1000: a fixed, plausible date.
constexpr int64_t kHeadlessEpochSeconds = 1800000000;

class HeadlessPlatform : public Platform {
public:
    // hasSteps: run exactly `steps` frames; otherwise until the script's last frame.
    HeadlessPlatform(Script script, bool hasSteps, int64_t steps, uint32_t clockStart);

    uint32_t milliseconds() override { return clock_; }
    int64_t calendarSeconds() override { return kHeadlessEpochSeconds + clock_ / 1000; }
    bool keyDown(int virtualKey) override;
    // No controller in headless runs.
    bool readController(JoyState& state) override;
    // Written to standard output (title, then the text); returns at once.
    void showInformationBox(const char* title, const char* text) override;
    void onPacingTurn() override;
    // Delivers a pending scripted mouse move, or the quit request when the run is over;
    // returns false when the next frame is due, with that frame's keys in place.
    bool pumpMessage(ShellState& shell) override;

    int64_t framesStarted() const { return framesStarted_; }
    // A flag that, once set, ends the run at the next message pump (see StopSignals).
    void stopWhen(const volatile std::sig_atomic_t* flag) { stop_ = flag; }

private:
    const volatile std::sig_atomic_t* stop_ = nullptr;
    ScriptCursor script_;
    bool hasSteps_;
    int64_t steps_;
    uint32_t clock_;
    uint32_t keys_ = 0;
    int64_t framesStarted_ = 0;
    int64_t pacingTurnsThisFrame_ = 0;
};

// The whole headless run from parsed options; returns the process exit status.
int runHeadless(const Options& options);
