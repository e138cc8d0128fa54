// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_replace.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/paths.h"

namespace vellicor::platform {
namespace {

// How long a FIFO is given to get a reader.
constexpr int kFifoWaitMilliseconds = 2000;
constexpr int kFifoPollMilliseconds = 20;
// More symlinks in a row than this is a loop (the kernel's own limit).
constexpr int kMaxSymlinks = 40;
// How much new content is gathered before its write-back to the disk is started.
constexpr std::uint64_t kEarlyWritebackBytes = 4u << 20;

std::string SystemReason(int code) {
    return std::strerror(code);
}

// Follows `path` through its symlinks to the file they lead to. A link whose target does not
// exist yet leads to that target (it is the file that will be made). Fails only on a loop or on a
// link that cannot be read.
bool FollowLinks(std::string path, std::string& out, int& code) {
    for (int hops = 0; hops <= kMaxSymlinks; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            out = std::move(path);
            return true;
        }
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        for (;;) {
            ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
            if (n < 0) {
                code = errno;
                return false;
            }
            if (static_cast<std::size_t>(n) < buffer.size()) {
                buffer.resize(static_cast<std::size_t>(n));
                break;
            }
            buffer.resize(buffer.size() * 2);
        }
        std::string link(buffer.begin(), buffer.end());
        path = !link.empty() && link.front() == '/' ? link : ExtractFilePath(path) + link;
    }
    code = ELOOP;
    return false;
}

bool WriteAll(int fd, const char* data, std::size_t size, int& code) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            code = errno;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A write to a pipe whose reader has gone must fail with EPIPE rather than end the process:
// SIGPIPE is held back for this thread while writing and a pending one is taken away.
bool WriteToPipe(int fd, const char* data, std::size_t size, int& code) {
    sigset_t pipeOnly;
    sigset_t old;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
    bool ok = WriteAll(fd, data, size, code);
    if (!ok && code == EPIPE) {
        const struct timespec now {};
        while (::sigtimedwait(&pipeOnly, nullptr, &now) == SIGPIPE) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

bool SyncOrNotNeeded(int fd) {
    // Some file systems cannot sync; that is no reason to lose the content.
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

std::string RandomTemporaryName() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, ".vellicor-%08llx",
                  static_cast<unsigned long long>(random() & 0xffffffffULL));
    return name;
}

// Copies the first `size` bytes of `from` to the start of `to`.
bool CopyContent(int from, int to, off_t size, int& code) {
    std::vector<char> buffer(1 << 16);
    off_t offset = 0;
    while (offset < size) {
        ssize_t n = ::pread(from, buffer.data(), buffer.size(), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            code = n < 0 ? errno : EIO;
            return false;
        }
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(n)) {
            ssize_t w = ::pwrite(to, buffer.data() + done, static_cast<std::size_t>(n) - done,
                                 offset + static_cast<off_t>(done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                code = errno;
                return false;
            }
            done += static_cast<std::size_t>(w);
        }
        offset += n;
    }
    return true;
}

std::string OpenableFolder(const std::string& folder) {
    return folder.empty() ? std::string(".") : folder;
}

}  // namespace

FileReplacement::FileReplacement(std::string path, unsigned newFileMode)
    : path_(std::move(path)), newFileMode_(newFileMode) {}

FileReplacement::~FileReplacement() {
    CloseAll();
    if (!committed_ && !visibleTemporary_.empty())
        ::unlink(visibleTemporary_.c_str());
}

void FileReplacement::CloseAll() {
    if (fd_ >= 0)
        ::close(fd_);
    if (targetFd_ >= 0)
        ::close(targetFd_);
    fd_ = -1;
    targetFd_ = -1;
}

bool FileReplacement::Fail(const char* what, int code) {
    if (error_.empty()) {
        what_ = what;
        reason_ = SystemReason(code);
        error_ = what_ + " \"" + path_ + "\": " + reason_;
    }
    return false;
}

bool FileReplacement::Open() {
    if (path_.empty())
        return Fail(kCannotCreateFile, ENOENT);
    int code = 0;
    if (!FollowLinks(path_, target_, code))
        return Fail(kCannotCreateFile, code);
    folder_ = ExtractFilePath(target_);

    struct stat st;
    if (::stat(target_.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return Fail(kCannotCreateFile, errno);
        mode_ = Mode::Replace;
        return OpenStagingBeside(code) || Fail(kCannotCreateFile, code);
    }
    if (S_ISDIR(st.st_mode))
        return Fail(kCannotCreateFile, EISDIR);
    if (!S_ISREG(st.st_mode)) {
        mode_ = Mode::Direct;
        return OpenDirect(target_, S_ISFIFO(st.st_mode));
    }
    existed_ = true;
    modeBits_ = st.st_mode & 07777;
    owner_ = st.st_uid;
    group_ = st.st_gid;
    if (st.st_nlink > 1) {
        mode_ = Mode::InPlace;
        return OpenStagingBeside(code) || OpenStagingElsewhere(code) ||
               Fail(kCannotCreateFile, code);
    }
    mode_ = Mode::Replace;
    if (OpenStagingBeside(code))
        return true;
    // The folder takes no new file; the file itself may still be writable.
    targetFd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (targetFd_ < 0)
        return Fail(kCannotCreateFile, code);
    mode_ = Mode::InPlace;
    return OpenStagingElsewhere(code) || Fail(kCannotCreateFile, code);
}

bool FileReplacement::OpenDirect(const std::string& path, bool fifo) {
    pipe_ = true;
    const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int waited = 0;
    for (;;) {
        fd_ = ::open(path.c_str(), flags);
        if (fd_ >= 0)
            break;
        // A FIFO without a reader refuses a non-blocking writer; give a reader a moment.
        if (!(fifo && errno == ENXIO && waited < kFifoWaitMilliseconds) && errno != EINTR) {
            if (fifo && errno == ENXIO) {
                what_ = kNoFifoReader;
                reason_ = SystemReason(ENXIO);
                error_ = what_ + " \"" + path_ + "\": " + reason_;
                return false;
            }
            return Fail(kCannotCreateFile, errno);
        }
        ::poll(nullptr, 0, kFifoPollMilliseconds);
        waited += kFifoPollMilliseconds;
    }
    // Writes may wait for a slow reader like any other program's.
    const int current = ::fcntl(fd_, F_GETFL);
    if (current >= 0)
        ::fcntl(fd_, F_SETFL, current & ~O_NONBLOCK);
    return true;
}

bool FileReplacement::OpenStagingBeside(int& code) {
    const std::string folder = OpenableFolder(folder_);
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, newFileMode_);
    if (fd_ >= 0) {
        // The unnamed file is named at the end through /proc.
        if (::access("/proc/self/fd", X_OK) == 0) {
            unnamed_ = true;
            return true;
        }
        ::close(fd_);
        fd_ = -1;
    } else {
        code = errno;
        if (code == EACCES || code == EPERM || code == EROFS || code == ENOENT || code == ENOTDIR ||
            code == ENOSPC || code == EDQUOT) {
            return false;
        }
    }
    // No unnamed file that can be named here: the content waits elsewhere and gets a short name
    // beside the target only once it is complete, so the folder never shows it while it grows.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        code = errno;
        return false;
    }
    copyAtCommit_ = true;
    return OpenStagingElsewhere(code);
}

bool FileReplacement::OpenStagingElsewhere(int& code) {
    // The content waits where the system keeps temporary files, or in memory.
    const char* tmp = std::getenv("TMPDIR");
    for (const char* folder : {tmp, "/tmp"}) {
        if (folder == nullptr || *folder == '\0')
            continue;
        fd_ = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            return true;
    }
    fd_ = ::memfd_create("vellicor", MFD_CLOEXEC);
    code = errno;
    return fd_ >= 0;
}

bool FileReplacement::Write(std::string_view data) {
    if (fd_ < 0 || !error_.empty())
        return Fail(kCannotWriteFile, EBADF);
    int code = 0;
    const bool ok = pipe_ ? WriteToPipe(fd_, data.data(), data.size(), code)
                          : WriteAll(fd_, data.data(), data.size(), code);
    if (!ok)
        return Fail(kCannotWriteFile, code);
    written_ += data.size();
    // The file that is renamed into place is synced before the rename. Its pages are handed to
    // the disk as they fill, so that sync (and with it the end of a run or a stop) waits only for
    // the last of them instead of the whole file.
    if (mode_ == Mode::Replace && !copyAtCommit_ &&
        written_ - writebackFrom_ >= kEarlyWritebackBytes) {
        ::sync_file_range(fd_, static_cast<off_t>(writebackFrom_),
                          static_cast<off_t>(written_ - writebackFrom_), SYNC_FILE_RANGE_WRITE);
        writebackFrom_ = written_;
    }
    return true;
}

bool FileReplacement::Commit() {
    if (fd_ < 0 || !error_.empty())
        return Fail(kCannotWriteFile, EBADF);
    bool ok = false;
    switch (mode_) {
        case Mode::Direct:
            ok = true;
            if (::close(fd_) != 0 && errno != EINTR)
                ok = Fail(kCannotWriteFile, errno);
            fd_ = -1;
            break;
        case Mode::InPlace:
            ok = CommitInPlace();
            break;
        case Mode::Replace:
            ok = CommitReplace();
            break;
        case Mode::None:
            ok = Fail(kCannotWriteFile, EBADF);
            break;
    }
    CloseAll();
    committed_ = ok;
    // In place, a staging file beside the target has served its purpose either way.
    if ((!ok || mode_ == Mode::InPlace) && !visibleTemporary_.empty()) {
        ::unlink(visibleTemporary_.c_str());
        visibleTemporary_.clear();
    }
    return ok;
}

bool FileReplacement::CommitReplace() {
    if (copyAtCommit_) {
        struct stat staged;
        if (::fstat(fd_, &staged) != 0)
            return Fail(kCannotWriteFile, errno);
        int named = -1;
        for (int attempt = 0; attempt < 100 && named < 0; ++attempt) {
            std::string name = folder_ + RandomTemporaryName();
            named = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                           newFileMode_);
            if (named >= 0)
                visibleTemporary_ = std::move(name);
            else if (errno != EEXIST)
                break;
        }
        if (named < 0)
            return Fail(kCannotWriteFile, errno);
        int code = 0;
        const bool copied = CopyContent(fd_, named, staged.st_size, code);
        ::close(fd_);
        fd_ = named;
        if (!copied)
            return Fail(kCannotWriteFile, code);
    }
    if (existed_) {
        // The owner first: changing it clears the set-user-ID and set-group-ID bits.
        if (::fchown(fd_, owner_, group_) != 0) {
            [[maybe_unused]] int groupOnly = ::fchown(fd_, static_cast<uid_t>(-1), group_);
        }
        if (::fchmod(fd_, modeBits_) != 0)
            return Fail(kCannotWriteFile, errno);
    }
    if (!SyncOrNotNeeded(fd_))
        return Fail(kCannotWriteFile, errno);
    if (unnamed_) {
        // The unnamed file gets a short name for the moment before the rename.
        const std::string fdPath = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = folder_ + RandomTemporaryName();
            if (::linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                visibleTemporary_ = std::move(name);
                break;
            }
            if (errno != EEXIST)
                return Fail(kCannotWriteFile, errno);
        }
        if (visibleTemporary_.empty())
            return Fail(kCannotWriteFile, EEXIST);
    }
    if (::close(fd_) != 0) {
        fd_ = -1;
        return Fail(kCannotWriteFile, errno);
    }
    fd_ = -1;
    if (::rename(visibleTemporary_.c_str(), target_.c_str()) != 0)
        return Fail(kCannotWriteFile, errno);
    visibleTemporary_.clear();
    // The rename itself is made durable as well as can be.
    const int folder = ::open(OpenableFolder(folder_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool FileReplacement::CommitInPlace() {
    struct stat staged;
    if (::fstat(fd_, &staged) != 0)
        return Fail(kCannotWriteFile, errno);
    if (targetFd_ < 0) {
        targetFd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (targetFd_ < 0)
            return Fail(kCannotWriteFile, errno);
    }
    const off_t size = staged.st_size;
    // Room for the whole content first, so a full disk leaves the old content as it was.
    if (size > 0 && ::fallocate(targetFd_, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        return Fail(kCannotWriteFile, errno);
    }
    int code = 0;
    if (!CopyContent(fd_, targetFd_, size, code))
        return Fail(kCannotWriteFile, code);
    if (::ftruncate(targetFd_, size) != 0 || !SyncOrNotNeeded(targetFd_))
        return Fail(kCannotWriteFile, errno);
    return true;
}

bool ReplaceFileContents(const std::string& path, std::string_view content, std::string& error,
                         unsigned newFileMode) {
    FileReplacement file(path, newFileMode);
    if (!file.Open() || !file.Write(content) || !file.Commit()) {
        error = file.Error();
        return false;
    }
    return true;
}

}  // namespace vellicor::platform
