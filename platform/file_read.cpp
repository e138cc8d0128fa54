// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vellicor::platform {

// Opens a path, refuses what is not a regular file, and reads the content into a string in blocks
// of at most 1 MiB. ReadRegularFile gets its descriptor through OpenRegularFile, which leaves the
// checks to OpenRegularFileAt. A failure at either stage puts its text in `reason`; a stopped read
// leaves `reason` as it was.
int OpenRegularFile(const std::string& path, std::string& reason, bool followLastLink) {
    return OpenRegularFileAt(AT_FDCWD, path.c_str(), reason, followLastLink);
}

int OpenRegularFileAt(int folderFd, const char* name, std::string& reason, bool followLastLink) {
    int fd;
    const int openFlags =
        O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLastLink ? 0 : O_NOFOLLOW);
    do {
        fd = ::openat(folderFd, name, openFlags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    // The type is taken from the open descriptor, not the name, so a name that changes meanwhile
    // cannot slip past the check.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : kNotRegularFile;
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

ReadOutcome ReadRegularFile(const std::string& path, std::size_t limit, std::string& out,
                            std::string& reason, const std::function<bool()>& stop,
                            bool followLastLink) {
    out.clear();
    const int fd = OpenRegularFile(path, reason, followLastLink);
    if (fd < 0)
        return ReadOutcome::Failed;
    struct stat st;
    if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > limit) {
        reason = FillIn(kFileTooLong, {std::to_string(limit >> 20)});
        ::close(fd);
        return ReadOutcome::Failed;
    }
    // The size is only a hint, as the file may grow or shrink; the loop below reads until end of
    // file.
    if (::fstat(fd, &st) == 0)
        out.reserve(static_cast<std::size_t>(st.st_size));
    constexpr std::size_t kBlock = 1 << 20;
    ReadOutcome outcome = ReadOutcome::Read;
    for (;;) {
        if (stop && stop()) {
            outcome = ReadOutcome::Stopped;
            break;
        }
        const std::size_t before = out.size();
        // One byte past the limit tells a file that is too long.
        const std::size_t room = limit - std::min(limit, before) + 1;
        // With a limit of 3 MiB, three full blocks leave a room of 1: a file of exactly 3 MiB then
        // reads 0 bytes and passes, a longer one gives the extra byte and fails.
        out.resize(before + std::min(kBlock, room));
        const ssize_t n = ::read(fd, out.data() + before, out.size() - before);
        if (n < 0 && errno == EINTR) {
            // Drops the zero bytes resize added, which would otherwise stay in the content.
            out.resize(before);
            continue;
        }
        if (n < 0) {
            reason = std::strerror(errno);
            outcome = ReadOutcome::Failed;
            break;
        }
        out.resize(before + static_cast<std::size_t>(n));
        if (n == 0)
            break;
        if (out.size() > limit) {
            reason = FillIn(kFileTooLong, {std::to_string(limit >> 20)});
            outcome = ReadOutcome::Failed;
            break;
        }
    }
    ::close(fd);
    // The caller gets the whole content or none of it.
    if (outcome != ReadOutcome::Read) {
        out.clear();
        out.shrink_to_fit();
    }
    return outcome;
}

}  // namespace vellicor::platform
