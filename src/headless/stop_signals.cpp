#include "headless/stop_signals.h"

namespace {

// A signal handler can only reach a flag of static storage: this is the one piece of
// process-wide mutable state in the headless runner, and only the handler writes it.
volatile std::sig_atomic_t gStopRequested = 0;

extern "C" void requestStop(int) { gStopRequested = 1; }

}  // namespace

StopSignals::StopSignals() {
    gStopRequested = 0;
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    // One request is enough; the next signal takes its default course.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
    // A run started to ignore a signal (in the background of a script, under nohup) keeps
    // ignoring it, as any well-behaved program does.
    if (previousInt_.sa_handler == SIG_IGN) sigaction(SIGINT, &previousInt_, nullptr);
    if (previousTerm_.sa_handler == SIG_IGN) sigaction(SIGTERM, &previousTerm_, nullptr);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
}

const volatile std::sig_atomic_t* StopSignals::flag() { return &gStopRequested; }
