#pragma once

// Runs a program of the build as a test would from a shell.
#include <string>

struct tCommandOutcome {
    std::string output; // what the command wrote to its standard output
    int status = -1;    // the exit status; -1 when it did not exit normally
    bool started = false;
};

// Runs the shell command line (redirections included) to its end.
tCommandOutcome RunCommand(const std::string& command);
