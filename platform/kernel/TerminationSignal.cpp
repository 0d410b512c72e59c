#include "platform/kernel/TerminationSignal.h"

#include <csignal>

namespace platform {

namespace {

volatile std::sig_atomic_t s_requested = 0;

extern "C" void OnTerminationSignal(int)
{
    s_requested = 1;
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
}

} // namespace platform
