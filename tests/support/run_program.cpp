// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program and collects what it writes and how it ends. RunProgram gives the write ends of
// two pipes to StartProgram, reads both until they close, and only then asks WaitStatus for the
// result. A caller that uses StartProgram directly must wait for the pid itself, or the ended
// child remains a zombie. The child inherits the environment as it is at the start.
extern char** environ;

namespace vellicor::test {

pid_t StartProgram(const std::vector<std::string>& argv, int outFd, int errFd,
                   const StartOptions& how) {
    if (argv.empty())
        return -1;
    std::vector<char*> args;
    // The pointers lead into argv's own strings, which must stay unchanged until the spawn.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 lose close-on-exec, so the child keeps the pipes only as 1 and 2.
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    if (!how.cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, how.cwd.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (how.ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group numbered like the child's pid.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int WaitStatus(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Follows the shell's custom: a child killed by signal 9 gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

Outcome RunProgram(const std::vector<std::string>& argv, const StartOptions& how) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return {};
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return {};
    }
    const pid_t pid = StartProgram(argv, out[1], err[1], how);
    // While the parent held a write end, the reads would never see the end. After a failed start
    // both pipes end at once and the status is -1.
    close(out[1]);
    close(err[1]);
    // Both pipes are read as they fill, so a program that writes much to one never blocks.
    Outcome outcome;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    int open = 2;
    char buffer[65536];
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            // A closed pipe may report only POLLHUP; the read then returns 0 and retires it. poll
            // ignores an entry whose descriptor is -1.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0)
            close(fd.fd);
    }
    outcome.status = pid > 0 ? WaitStatus(pid) : -1;
    return outcome;
}

}  // namespace vellicor::test
