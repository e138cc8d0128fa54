// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting a command for the timing helpers, with no shell in between.
#include <fcntl.h>
#include <unistd.h>

// Forks and runs `argv` (ending in a null pointer) with standard input, output and error on
// /dev/null. Gives the child's process id, or -1 when it could not be forked.
inline pid_t StartQuietChild(char** argv) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[0], argv);
        _exit(127);
    }
    return pid;
}
