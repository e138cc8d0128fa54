// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a piece of a test as an ordinary user, so that permission bits apply even when the suite
// runs as root (as it does in CI). The body runs in a child process that has dropped to the
// user "nobody" (65534); its result is the child's exit status.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace vellicor::test_support {

inline constexpr int kChildFailed = 255;

// The body's return value (0 to 254), or kChildFailed when the child could not run it.
inline int AsUnprivileged(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0)
        return kChildFailed;
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
             ::setresuid(65534, 65534, 65534) != 0)) {
            ::_exit(kChildFailed);
        }
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return kChildFailed;
    return WEXITSTATUS(status);
}

}  // namespace vellicor::test_support
