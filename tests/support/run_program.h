// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting programs from a test and collecting what they wrote and how they ended.
#include <sys/types.h>

#include <string>
#include <vector>

namespace vellicor::test {

struct Outcome {
    int status = -1;  // exit status, 128 + the signal that ended it, -1 when it did not start
    std::string out;
    std::string err;
};

struct StartOptions {
    std::string cwd;        // the folder it runs in; empty: this process's
    bool ownGroup = false;  // in a process group of its own (its id is the process's)
};

// Starts `argv` (argv[0] is the program, looked up in PATH when it has no "/") with standard
// input from /dev/null and standard output and error on `outFd` and `errFd`. The process's id,
// or -1 when it could not start.
pid_t StartProgram(const std::vector<std::string>& argv, int outFd, int errFd,
                   const StartOptions& how = {});

// Waits until the process ends: its exit status, 128 + the signal that ended it, or -1.
int WaitStatus(pid_t pid);

// Runs `argv` as StartProgram does to its end, with what it writes to standard output and error.
Outcome RunProgram(const std::vector<std::string>& argv, const StartOptions& how = {});

}  // namespace vellicor::test
