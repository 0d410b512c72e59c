#pragma once

namespace platform {

// A program that runs until it is stopped (the stand-alone race server)
// takes SIGINT and SIGTERM as a request to leave: the signal only raises a
// flag, which the program's loop reads, so that it can leave its session and
// release what it holds before it exits.

// Installs the handlers; false when the system refuses them.
bool InstallTerminationHandlers();
// Whether a termination signal has come since the flag was last cleared.
bool IsTerminationRequested();
// Raises the flag as a signal does.
void RequestTermination();
void ClearTerminationRequest();

// While a long step runs whose caller reads no flag (a race's files being
// loaded in one go), a termination signal ends the program at once, as it
// would without the handlers; one already raised does so on entry. Scopes
// nest; the flag is read again once the last one is left.
class ImmediateTerminationScope {
public:
    ImmediateTerminationScope();
    ~ImmediateTerminationScope();
    ImmediateTerminationScope(const ImmediateTerminationScope&) = delete;
    ImmediateTerminationScope& operator=(const ImmediateTerminationScope&) = delete;
};

} // namespace platform
