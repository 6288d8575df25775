// The signals that end the process and can be caught (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE), and what must be undone before they take their course: a
// named temporary file removed, the terminal's modes restored. One handler
// for all, so that every part of the host that leaves something to undo is
// served, whichever of them came first.
#pragma once

#include <signal.h>

// Work done in the signal handler: only calls that are safe there.
typedef void (*EndingSignalCleanup)();

// Registers `cleanup` to run when an ending signal arrives, newest first;
// then the signal takes the course it had before (the default: the process
// ends by it). A signal that the process ignores stays ignored. Registering
// the same cleanup again changes nothing.
void OnEndingSignal(EndingSignalCleanup cleanup);

// Holds the ending signals back, for a step that a cleanup must not see half
// done; `previous` is the mask to give back to UnblockEndingSignals.
void BlockEndingSignals(sigset_t *previous);
void UnblockEndingSignals(const sigset_t &previous);
