// Ctrl+C (SIGINT) and SIGTERM during a headless recording: a request to stop, as closing the
// window is, so the run ends after the frame it is in and the recording is finished whole.
// A second signal of either kind ends the process at once, as if nothing were installed.
#pragma once

#include <csignal>

class StopSignals {
public:
    StopSignals();   // installs the handlers
    ~StopSignals();  // puts the previous ones back
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Set by the handler; the platform looks at it between frames.
    static const volatile std::sig_atomic_t* flag();

private:
    struct sigaction previousInt_ {}, previousTerm_ {};
};
