// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace vellicor::platform::entries {
namespace {

// Wraps the Linux calls for reading a folder and repeats each one a signal interrupts. A
// descriptor from either open feeds ReadDirents, DirentRecords steps through the filled buffer
// without copying, and a record's type then steers StatEntry. Failures leave their cause in errno,
// so callers must read it before making another call.
constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Layout of struct linux_dirent64: d_ino (8), d_off (8), d_reclen (2), d_type (1), d_name.
constexpr std::size_t kDirentReclenOffset = 16;
constexpr std::size_t kDirentTypeOffset = 18;
constexpr std::size_t kDirentNameOffset = 19;

}  // namespace

long ReadDirents(int fd, char* buffer, std::size_t size) {
    long n;
    do {
        n = ::syscall(SYS_getdents64, fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

bool DirentRecords::Next(DirentRecord& out) {
    if (at_ + kDirentNameOffset > size_)
        return false;
    const char* record = data_ + at_;
    unsigned short reclen;
    std::memcpy(&reclen, record + kDirentReclenOffset, sizeof reclen);
    // A record that claims no length, or more than is left, ends the buffer.
    std::size_t length = reclen != 0 && at_ + reclen <= size_ ? reclen : size_ - at_;
    const char* name = record + kDirentNameOffset;
    // A 24-byte record leaves 5 bytes for the name: "ab" with its NUL gives length 2, while five
    // bytes without a NUL give length 5 and terminated false.
    std::size_t maxLength = length - kDirentNameOffset;
    out.name = name;
    out.length = ::strnlen(name, maxLength);
    out.terminated = out.length < maxLength;
    out.type = static_cast<unsigned char>(record[kDirentTypeOffset]);
    out.offset = at_;
    // A length cut to what is left puts at_ on size_, so the next call returns false.
    at_ += length;
    return true;
}

int OpenFolderAt(int dirfd, const char* name) {
    int fd;
    do {
        fd = ::openat(dirfd, name, kFolderOpenFlags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int OpenSubfolderAt(int dirfd, const char* name, bool& link) {
    link = false;
    int fd;
    do {
        fd = ::openat(dirfd, name, kFolderOpenFlags | O_NOFOLLOW);
    } while (fd < 0 && errno == EINTR);
    // With O_DIRECTORY a link can fail as ENOTDIR, as a plain file does; for the file the second
    // open fails too and link stays false.
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
        fd = OpenFolderAt(dirfd, name);
        link = fd >= 0;
    }
    return fd;
}

bool StatAt(int dirfd, const char* name, int flags, struct statx& out) {
    int result;
    do {
        result = ::statx(dirfd, name, flags, kFactsMask, &out);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool StatEntry(int dirfd, const char* name, unsigned char type, struct statx& out) {
    const bool follow = type == DT_LNK || type == DT_UNKNOWN;
    // Other types skip the following statx, saving a call.
    return (follow && StatAt(dirfd, name, 0, out)) || StatAt(dirfd, name, AT_SYMLINK_NOFOLLOW, out);
}

}  // namespace vellicor::platform::entries
