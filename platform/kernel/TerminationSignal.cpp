#include "platform/kernel/TerminationSignal.h"

#include <csignal>

namespace platform {

namespace {

volatile std::sig_atomic_t s_requested = 0;
volatile std::sig_atomic_t s_requestedSignal = 0;
volatile std::sig_atomic_t s_immediateDepth = 0;

// The signal's own default action: the program ends as killed by it.
void EndAsSignalled(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

extern "C" void OnTerminationSignal(int signal)
{
    s_requested = 1;
    s_requestedSignal = signal;
    if (s_immediateDepth != 0) {
        EndAsSignalled(signal);
    }
}

} // namespace

bool InstallTerminationHandlers()
{
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait in progress ends early, so the loop sees the flag.
    action.sa_flags = 0;
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

bool IsTerminationRequested()
{
    return s_requested != 0;
}

void RequestTermination()
{
    s_requested = 1;
}

void ClearTerminationRequest()
{
    s_requested = 0;
    s_requestedSignal = 0;
}

ImmediateTerminationScope::ImmediateTerminationScope()
{
    s_immediateDepth = s_immediateDepth + 1;
    if (s_requestedSignal != 0) {
        EndAsSignalled(s_requestedSignal);
    }
}

ImmediateTerminationScope::~ImmediateTerminationScope()
{
    s_immediateDepth = s_immediateDepth - 1;
}

} // namespace platform
