// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_replace.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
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
// How often the path is looked at again when it changes while it is opened.
constexpr int kOpenAttempts = 8;
// How the file the user named is opened to check that it can be written.
constexpr int kWriteFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// The extended attribute that holds a file's access ACL.
constexpr const char* kAccessAcl = "system.posix_acl_access";

void (*g_momentHook)(ReplaceMoment) = nullptr;

void AtMoment(ReplaceMoment moment) {
    if (g_momentHook != nullptr)
        g_momentHook(moment);
}

// Holds back the stop signals in this thread for as long as it lives; one that comes meanwhile
// is delivered when it ends.
class StopSignalsHeld {
  public:
    StopSignalsHeld() {
        sigset_t stops;
        sigemptyset(&stops);
        for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM})
            sigaddset(&stops, signal);
        ::pthread_sigmask(SIG_BLOCK, &stops, &old_);
    }
    ~StopSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

  private:
    sigset_t old_;
};

std::string SystemReason(int code) {
    return std::strerror(code);
}

// Whether the kernel refuses to follow links in shared sticky folders (fs.protected_symlinks);
// taken as on where the setting cannot be read.
bool LinksProtected() {
    const int fd = ::open("/proc/sys/fs/protected_symlinks", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    char value = '1';
    const bool read = ::read(fd, &value, 1) == 1;
    ::close(fd);
    return !read || value != '0';
}

// The kernel's rule for following the link `path` (described by `st`): in a sticky folder that
// everyone may write, only a link of this user's or of the folder's owner is followed.
bool MayFollow(const std::string& path, const struct stat& st) {
    if (st.st_uid == ::geteuid())
        return true;
    struct stat folder;
    const std::string parent = ExtractFilePath(path);
    if (::stat(parent.empty() ? "." : parent.c_str(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || folder.st_uid == st.st_uid || !LinksProtected();
}

// Follows `path` through its symlinks to the file they lead to, by the kernel's rule for links in
// shared folders (the name may have changed since the kernel looked). A link whose target does
// not exist yet leads to that target (it is the file that will be made). Fails on a loop, on a
// link that cannot be read and on one the kernel would not follow.
bool FollowLinks(std::string path, std::string& out, int& code) {
    for (int hops = 0; hops <= kMaxSymlinks; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            out = std::move(path);
            return true;
        }
        if (!MayFollow(path, st)) {
            code = EACCES;
            return false;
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

void SetReplaceMomentHook(void (*hook)(ReplaceMoment)) {
    g_momentHook = hook;
}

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
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        // The kernel follows the path as given, with its checks for links in shared folders and
        // the file's own permission, as for the shell's ">".
        int fd = ::open(path_.c_str(), kWriteFlags);
        if (fd < 0 && errno == ENOENT) {
            // Nothing there yet (the path, or the target of the links the kernel accepted).
            AtMoment(ReplaceMoment::NothingFound);
            int code = 0;
            if (!FollowLinks(path_, target_, code))
                return Fail(kCannotCreateFile, code);
            folder_ = ExtractFilePath(target_);
            struct stat st;
            if (::lstat(target_.c_str(), &st) == 0)
                continue;  // made meanwhile: look again
            if (errno != ENOENT)
                return Fail(kCannotCreateFile, errno);
            mode_ = Mode::Replace;
            return OpenStagingBeside(code) || Fail(kCannotCreateFile, code);
        }
        if (fd < 0 && errno != ENXIO)
            return Fail(kCannotCreateFile, errno);
        // The name exists. Opened once more with O_CREAT, which creates nothing here, the kernel
        // also applies its checks for a FIFO or a file another user planted in a shared sticky
        // folder (fs.protected_fifos, fs.protected_regular), as it does for the shell.
        const int checked = ::open(path_.c_str(), kWriteFlags | O_CREAT, newFileMode_);
        const int code = errno;
        if (fd >= 0)
            ::close(fd);
        if (checked < 0 && code == ENOENT)
            continue;  // gone meanwhile
        if (checked < 0 && code != ENXIO)
            return Fail(kCannotCreateFile, code);
        if (checked < 0) {
            // A FIFO without a reader, or a socket.
            struct stat st;
            if (::stat(path_.c_str(), &st) != 0)
                return Fail(kCannotCreateFile, errno);
            if (!S_ISFIFO(st.st_mode))
                return Fail(kCannotCreateFile, ENXIO);
            mode_ = Mode::Direct;
            return OpenDirect(path_, true);
        }
        bool again = false;
        const bool ok = OpenFound(checked, again);
        if (!again)
            return ok;
    }
    // The name kept changing under us.
    return Fail(kCannotCreateFile, EAGAIN);
}

// Takes over `fd`, the existing file the path leads to, opened for writing.
bool FileReplacement::OpenFound(int fd, bool& again) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return Fail(kCannotCreateFile, code);
    }
    if (!S_ISREG(st.st_mode)) {
        // A device, a FIFO with a reader: written directly; writes may wait for a slow reader
        // like any other program's.
        mode_ = Mode::Direct;
        pipe_ = true;
        fd_ = fd;
        const int current = ::fcntl(fd_, F_GETFL);
        if (current >= 0)
            ::fcntl(fd_, F_SETFL, current & ~O_NONBLOCK);
        return true;
    }
    // The replacement needs the file's folder: the links are followed by name, and the name they
    // end at must still be the file the kernel opened.
    int code = 0;
    struct stat named;
    if (!FollowLinks(path_, target_, code)) {
        ::close(fd);
        return Fail(kCannotCreateFile, code);
    }
    if (::lstat(target_.c_str(), &named) != 0 || named.st_dev != st.st_dev ||
        named.st_ino != st.st_ino) {
        ::close(fd);
        again = true;
        return false;
    }
    folder_ = ExtractFilePath(target_);
    targetFd_ = fd;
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
    // The folder takes no new file; the file itself is writable.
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
    // From the moment the new content has a name in the folder until it has the target's, a stop
    // would leave that name behind.
    std::optional<StopSignalsHeld> held;
    if (copyAtCommit_) {
        struct stat staged;
        if (::fstat(fd_, &staged) != 0)
            return Fail(kCannotWriteFile, errno);
        held.emplace();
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
        // The owner first: changing it clears the set-user-ID and set-group-ID bits. The mode
        // last, as it sets the ACL's mask to the old file's.
        if (::fchown(fd_, owner_, group_) != 0) {
            [[maybe_unused]] int groupOnly = ::fchown(fd_, static_cast<uid_t>(-1), group_);
        }
        if (!CopyAttributes(fd_))
            return false;
        if (::fchmod(fd_, modeBits_) != 0)
            return Fail(kCannotWriteFile, errno);
    }
    if (!SyncOrNotNeeded(fd_))
        return Fail(kCannotWriteFile, errno);
    if (unnamed_) {
        // The unnamed file gets a short name for the moment before the rename.
        held.emplace();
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
    AtMoment(ReplaceMoment::TemporaryNamed);
    if (::close(fd_) != 0) {
        fd_ = -1;
        return Fail(kCannotWriteFile, errno);
    }
    fd_ = -1;
    if (::rename(visibleTemporary_.c_str(), target_.c_str()) != 0)
        return Fail(kCannotWriteFile, errno);
    visibleTemporary_.clear();
    held.reset();
    // The rename itself is made durable as well as can be.
    const int folder = ::open(OpenableFolder(folder_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

// Gives `to` the old file's extended attributes. The access ACL must come along (without it the
// mode's group bits, which are the ACL's mask, would give its named users and groups' rights to
// the whole group); others the system does not let this user set are left out, as editors do.
bool FileReplacement::CopyAttributes(int to) {
    if (targetFd_ < 0)
        return true;
    std::vector<char> names;
    for (;;) {
        const ssize_t size = ::flistxattr(targetFd_, nullptr, 0);
        if (size <= 0)
            break;
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(targetFd_, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) {
            names.clear();
            break;
        }
    }
    bool accessAcl = false;
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        const std::size_t length = ::strnlen(name, names.size() - at);
        at += length + 1;
        const bool isAccessAcl = std::strcmp(name, kAccessAcl) == 0;
        accessAcl = accessAcl || isAccessAcl;
        ssize_t size = -1;
        for (int tries = 0; tries < 4; ++tries) {
            const ssize_t needed = ::fgetxattr(targetFd_, name, nullptr, 0);
            if (needed < 0)
                break;
            value.resize(static_cast<std::size_t>(needed) + 1);
            size = ::fgetxattr(targetFd_, name, value.data(), value.size());
            if (size >= 0 || errno != ERANGE)
                break;  // read, or failed for good; ERANGE: it grew meanwhile
        }
        if (size < 0) {
            if (isAccessAcl)
                return Fail(kCannotWriteFile, errno);
            continue;
        }
        if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0) != 0 &&
            isAccessAcl) {
            return Fail(kCannotWriteFile, errno);
        }
    }
    // Nor does the new file keep an ACL the old one did not have (one the folder gives to what
    // is made in it).
    if (!accessAcl && ::fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP &&
        errno != EOPNOTSUPP) {
        return Fail(kCannotWriteFile, errno);
    }
    return true;
}

bool FileReplacement::CommitInPlace() {
    struct stat staged;
    if (::fstat(fd_, &staged) != 0)
        return Fail(kCannotWriteFile, errno);
    if (targetFd_ < 0)
        return Fail(kCannotWriteFile, EBADF);
    const off_t size = staged.st_size;
    // Room for the whole content first, so a full disk leaves the old content as it was.
    if (size > 0 && ::fallocate(targetFd_, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        return Fail(kCannotWriteFile, errno);
    }
    {
        // A stop between the new content and its length would leave old lines after new ones.
        StopSignalsHeld held;
        int code = 0;
        if (!CopyContent(fd_, targetFd_, size, code))
            return Fail(kCannotWriteFile, code);
        AtMoment(ReplaceMoment::InPlaceWritten);
        if (::ftruncate(targetFd_, size) != 0)
            return Fail(kCannotWriteFile, errno);
    }
    if (!SyncOrNotNeeded(targetFd_))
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
