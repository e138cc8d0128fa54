// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a piece of a test as an ordinary user, so that permission bits apply even when the suite
// runs as root (as it does in CI). The body runs in a child process that has dropped to the
// user "nobody" (65534), or to another ordinary user where a test needs two; its result is the
// child's exit status.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace vellicor::test_support {

inline constexpr int kChildFailed = 255;
inline constexpr uid_t kNobody = 65534;
// A second ordinary user (with a group of the same number), for tests of what one user can do
// to another.
inline constexpr uid_t kOtherUser = 65532;

// The body's return value (0 to 254) as the user `uid`, or kChildFailed when the child could not
// run it.
inline int AsUser(uid_t uid, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0)
        return kChildFailed;
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
                                 ::setresuid(uid, uid, uid) != 0)) {
            ::_exit(kChildFailed);
        }
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return kChildFailed;
    return WEXITSTATUS(status);
}

inline int AsUnprivileged(const std::function<int()>& body) {
    return AsUser(kNobody, body);
}

}  // namespace vellicor::test_support
