// The one handler of the ending signals (see EndingSignals.h).
#include "platform/host/EndingSignals.h"

#include <stdlib.h>

namespace
{

const int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
const int EndingSignalCount = sizeof EndingSignals / sizeof EndingSignals[0];
struct sigaction PreviousActions[EndingSignalCount];

// The file writes and the full screen: room to spare.
enum { CleanupRoom = 4 };
EndingSignalCleanup Cleanups[CleanupRoom];
volatile sig_atomic_t CleanupCount = 0;

void RunCleanupsAndResignal(int signalNumber)
{
    for (int i = CleanupCount - 1; i >= 0; i--)
        Cleanups[i]();
    // The action from before follows once this handler returns.
    for (int i = 0; i < EndingSignalCount; i++)
        if (EndingSignals[i] == signalNumber)
            sigaction(signalNumber, &PreviousActions[i], nullptr);
    raise(signalNumber);
}

void InstallHandler()
{
    struct sigaction running = {};
    running.sa_handler = RunCleanupsAndResignal;
    sigemptyset(&running.sa_mask);
    for (int i = 0; i < EndingSignalCount; i++) {
        sigaction(EndingSignals[i], nullptr, &PreviousActions[i]);
        if (PreviousActions[i].sa_handler != SIG_IGN)
            sigaction(EndingSignals[i], &running, nullptr);
    }
}

} // namespace

void OnEndingSignal(EndingSignalCleanup cleanup)
{
    for (int i = 0; i < CleanupCount; i++)
        if (Cleanups[i] == cleanup)
            return;
    if (CleanupCount == 0)
        InstallHandler();
    if (CleanupCount == CleanupRoom)
        abort(); // a cleanup that would never run: a fault of the host itself
    sigset_t previous;
    BlockEndingSignals(&previous);
    Cleanups[CleanupCount] = cleanup;
    CleanupCount = CleanupCount + 1;
    UnblockEndingSignals(previous);
}

void BlockEndingSignals(sigset_t *previous)
{
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signalNumber : EndingSignals)
        sigaddset(&blocked, signalNumber);
    sigprocmask(SIG_BLOCK, &blocked, previous);
}

void UnblockEndingSignals(const sigset_t &previous)
{
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}
