/*
 * Runs a shell command through a pipe and collects its output and exit status.
 */
#include "tests/support/CommandRun.h"

#include <cstdio>
#include <sys/wait.h>

tCommandOutcome RunCommand(const std::string& command)
{
    tCommandOutcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return outcome;
    }
    outcome.started = true;
    char buffer[512];
    // Read to the end before pclose, so that the command can write all it has.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        outcome.output += buffer;
    }
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}
