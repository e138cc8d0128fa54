// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_digest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_read.h"

namespace vellicor::platform {
namespace {
// Large reads: few system calls, and the kernel's read-ahead keeps a disk streaming.
constexpr std::size_t kReadBlock = std::size_t{1} << 20;
}  // namespace

DigestWorker::DigestWorker(const DigesterFactory& make) : digester(make()), buffer(kReadBlock) {}

FileDigest DigestWorker::Digest(int folderFd, const char* name) {
    FileDigest result;
    const int fd = OpenRegularFileAt(folderFd, name, result.error);
    if (fd < 0)
        return result;
    // Read once, front to back: the kernel may read further ahead.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    digester->Reset();
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.error = std::strerror(errno);
            ::close(fd);
            return result;
        }
        if (n == 0)
            break;
        digester->Update(buffer.data(), static_cast<std::size_t>(n));
    }
    // No POSIX_FADV_DONTNEED after: it would also evict pages other programs had cached, and
    // pages read once stay on the kernel's inactive list, so the working set is kept anyway.
    ::close(fd);
    result.hex = digester->HexDigest();
    result.ok = true;
    return result;
}

}  // namespace vellicor::platform
