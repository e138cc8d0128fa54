// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kernel calls both readings of a folder share: opening a folder relative to its parent,
// walking the records getdents64 gives, and one statx routine for an entry's facts.
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace vellicor::platform::entries {

// The statx mask every reader asks for. The inode facts come with the basic ones at no cost.
constexpr unsigned kFactsMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME |
                                STATX_BTIME | STATX_BLOCKS | STATX_INO | STATX_NLINK | STATX_UID |
                                STATX_GID;
// One getdents64 call's buffer.
constexpr std::size_t kDirentBufferSize = 64 * 1024;

// getdents64 into `buffer`, again after EINTR: bytes read, 0 at the end, -1 with errno.
long ReadDirents(int fd, char* buffer, std::size_t size);

// One record of a getdents64 buffer. `name` points into the buffer; it is NUL-terminated
// there unless `terminated` is false (a record without room for the NUL).
struct DirentRecord {
    const char* name = nullptr;
    std::size_t length = 0;
    unsigned char type = 0;
    bool terminated = true;
    std::size_t offset = 0;  // of the record in the buffer
};

// The records of `size` bytes that getdents64 gave, in order.
class DirentRecords {
  public:
    DirentRecords(const char* data, std::size_t size, std::size_t from = 0)
        : data_(data), size_(size), at_(from) {}
    bool Next(DirentRecord& out);
    // Where the next record begins.
    std::size_t Position() const { return at_; }

  private:
    const char* data_;
    std::size_t size_;
    std::size_t at_;
};

// "." or "..".
inline bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Opens folder `name` relative to `dirfd` (AT_FDCWD for a path), following links.
int OpenFolderAt(int dirfd, const char* name);
// Opens subfolder `name`, noting whether the name is a symbolic link to it: the name is tried
// without following a link first, which costs a second call only for links.
int OpenSubfolderAt(int dirfd, const char* name, bool& link);

// statx of `name` relative to `dirfd` with `flags`, again after EINTR.
bool StatAt(int dirfd, const char* name, int flags, struct statx& out);
// The facts of entry `name` of a folder, given the entry's directory type: symlinks are
// followed; a link whose target cannot be reached (dangling, a loop) is described by the link
// itself.
bool StatEntry(int dirfd, const char* name, unsigned char type, struct statx& out);

// Whether an error means the process or the system has run out of descriptors for now.
inline bool OutOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

}  // namespace vellicor::platform::entries
