// SPDX-License-Identifier: GPL-3.0-or-later
// The real folder source: reads the kernel's directory entries with getdents64 and opens each
// folder relative to its parent's descriptor, so neither the depth of the tree nor the length of
// its paths is limited. Per-entry facts beyond the directory entry's type are read lazily with
// one statx per entry, the first time something asks for them. With threads to read ahead, a
// folder's entries come from the read-ahead pool instead, read before the walk gets there.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/folder_read_ahead.h"
#include "platform/folder_source.h"

namespace vellicor::platform {
namespace {

constexpr std::size_t kDirentBufferSize = 64 * 1024;
// The most descriptors kept open along the descent path (and at most a quarter of the process's
// limit); older ones are closed and reopened from a nearer ancestor when they are needed again.
constexpr int kMaxOpenFolders = 256;
// The most descriptors the read-ahead holds for folders still to be read below (and at most a
// quarter of the process's limit).
constexpr int kMaxHeldDescriptors = 512;
// How many descriptors one eviction closes beyond the cap, so evictions stay rare.
constexpr int kEvictionBatch = 32;
constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr unsigned kStatMask = read_ahead::kFactsMask;
// Readers besides the walk: folder reads and statx mostly wait for the device on a cold cache,
// so more threads than cores pay; on a warm cache the look-ahead bound keeps them idle when
// they are ahead.
constexpr int kDefaultReadThreads = 8;

// Layout of struct linux_dirent64: d_ino (8), d_off (8), d_reclen (2), d_type (1), d_name.
constexpr std::size_t kDirentReclenOffset = 16;
constexpr std::size_t kDirentTypeOffset = 18;
constexpr std::size_t kDirentNameOffset = 19;

long ReadDirents(int fd, char* buffer, std::size_t size) {
    long n;
    do {
        n = ::syscall(SYS_getdents64, fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

int OpenFolderAt(int dirfd, const char* name) {
    int fd;
    do {
        fd = ::openat(dirfd, name, kFolderOpenFlags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens subfolder `name`, noting whether the name is a symbolic link to it: the name is tried
// without following a link first, which costs a second call only for links.
int OpenSubfolderAt(int dirfd, const char* name, bool& link) {
    link = false;
    int fd;
    do {
        fd = ::openat(dirfd, name, kFolderOpenFlags | O_NOFOLLOW);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
        fd = OpenFolderAt(dirfd, name);
        link = fd >= 0;
    }
    return fd;
}

bool StatEntry(int dirfd, const char* name, int flags, struct statx& out) {
    return ::statx(dirfd, name, flags, kStatMask, &out) == 0;
}

// A quarter of the descriptors this process may open, at most `most`.
int DescriptorShare(int most) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return most;
    return static_cast<int>(std::min<rlim_t>(static_cast<rlim_t>(most), limit.rlim_cur / 4));
}

FileTime TimeOf(const struct statx& st, TimeKind kind) {
    switch (kind) {
        case TimeKind::Creation:
            if (st.stx_mask & STATX_BTIME)
                return FileTime{st.stx_btime.tv_sec};
            return FileTime{st.stx_mtime.tv_sec};
        case TimeKind::LastAccess:
            return FileTime{st.stx_atime.tv_sec};
        case TimeKind::LastWrite:
            break;
    }
    return FileTime{st.stx_mtime.tv_sec};
}

class PosixFolderScan;

class PosixFolderSource : public FolderSource {
  public:
    explicit PosixFolderSource(const FolderSourceOptions& options)
        : maxOpen_(std::max(2, DescriptorShare(kMaxOpenFolders))) {
        if (options.threads != 1) {
            read_ahead::Options pool;
            pool.threads = options.threads > 1 ? options.threads : DefaultReadThreads();
            pool.entryFacts = options.entryFacts;
            pool.skipHidden = options.skipHidden;
            pool.heldDescriptors = DescriptorShare(kMaxHeldDescriptors);
            pool.startThread = options.startThread;
            pool_ = std::make_unique<read_ahead::Pool>(pool);
        }
    }
    ~PosixFolderSource() override { CloseFrom(0); }
    PosixFolderSource(const PosixFolderSource&) = delete;
    PosixFolderSource& operator=(const PosixFolderSource&) = delete;

    std::unique_ptr<FolderScan> OpenFolder(const std::string& path, std::string_view name,
                                           int depth) override;
    bool FolderTime(const std::string& path, int depth, TimeKind kind, FileTime& out) override;
    void StopReading() override {
        if (pool_)
            pool_->Cancel();
    }

    // For the scans: the descriptor of the folder a scan reads, reopened when it was closed;
    // -1 when the scan's folder is no longer on the descent path or cannot be reopened.
    int DescriptorFor(int depth, std::uint64_t generation);
    // The descriptor the scan's directory stream reads from; never reopened (a reopened
    // descriptor would start reading from the beginning again).
    int StreamDescriptor(int depth, std::uint64_t generation) const;
    void ScanFinished(int depth, std::uint64_t generation);
    read_ahead::Pool* Pool() const { return pool_.get(); }

  private:
    struct Slot {
        int fd = -1;
        bool opened = false;  // opened once, so dev/ino are known and it can be reopened
        dev_t dev = 0;
        ino_t ino = 0;
        std::string name;  // the whole path at depth 0
        // Reached through a link: the folder's own name is one, or a folder above it was.
        bool viaLink = false;
        std::uint64_t generation = 0;
        std::uint64_t lastUse = 0;
        PosixFolderScan* scan = nullptr;  // a scan that still reads from fd
        // Read ahead: the folder as read, and its descriptor shared with the readers.
        std::shared_ptr<read_ahead::FolderData> data;
        std::shared_ptr<read_ahead::SharedFd> sharedFd;
    };

    std::unique_ptr<FolderScan> OpenReadAhead(std::string name, int depth);

    int EnsureOpen(int depth);
    void CloseSlot(Slot& slot);
    void CloseFrom(int depth);
    void EvictExcept(int keepDepth);
    // Descriptors ran short: closes every folder's descriptor but the one at `keepDepth` (they
    // are reopened from an ancestor, or the top folder by its path, when needed again).
    void CloseAllExcept(int keepDepth);
    // The same, and the read-ahead lets go of what it holds.
    void Shed(int keepDepth) {
        CloseAllExcept(keepDepth);
        if (pool_)
            pool_->Shed();
    }

    struct FolderId {
        dev_t dev;
        ino_t ino;
        bool operator==(const FolderId&) const = default;
    };
    struct FolderIdHash {
        std::size_t operator()(const FolderId& id) const {
            return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.ino) * 31 +
                                              static_cast<std::uint64_t>(id.dev));
        }
    };

    // Whether a folder just opened at `depth` is listed without content: one reached through a
    // link when it is open on the descent path (a loop) or was reached through a link before in
    // this run; any other only when it was met before (a bind mount shows one folder twice).
    bool Refused(int depth, bool viaLink, dev_t dev, ino_t ino);

    std::vector<Slot> slots_;
    // The folders entered since the last top folder: not through a link, and through one.
    std::unordered_set<FolderId, FolderIdHash> realSeen_;
    std::unordered_set<FolderId, FolderIdHash> linkSeen_;
    int openCount_ = 0;
    const int maxOpen_;
    std::uint64_t nextGeneration_ = 1;
    std::uint64_t useClock_ = 0;
    // Destroyed first: its threads may still hold descriptors of the slots' folders.
    std::unique_ptr<read_ahead::Pool> pool_;
};

class PosixFolderScan : public FolderScan {
  public:
    // An empty scan; `error` when the folder could not be opened.
    explicit PosixFolderScan(int error = 0) : done_(true), error_(error) {}
    PosixFolderScan(PosixFolderSource* source, int depth, std::uint64_t generation)
        : source_(source),
          depth_(depth),
          generation_(generation),
          buffer_(new char[kDirentBufferSize]) {}
    // A folder read ahead: its entries are in memory.
    PosixFolderScan(PosixFolderSource* source, int depth, std::uint64_t generation,
                    std::shared_ptr<read_ahead::FolderData> data)
        : source_(source),
          depth_(depth),
          generation_(generation),
          error_(data->error),
          data_(std::move(data)) {}
    ~PosixFolderScan() override {
        if (source_ && !done_)
            source_->ScanFinished(depth_, generation_);
    }

    bool Next() override;
    std::string_view Name() const override { return name_; }
    bool IsFolder() override;
    bool IsHidden() override { return !name_.empty() && name_.front() == '.'; }
    bool IsReadOnly() override;
    bool DetailsKnown() override { return Stat(); }
    bool IsSystem() override;
    std::int64_t Size() override;
    FileTime Time(TimeKind kind) override;
    int ReadError() const override { return error_; }

    // Reads the rest of the folder into memory, because its descriptor is about to be closed.
    void Drain();
    // The folder left the descent path: no more entries.
    void Detach() { Finish(); }

  private:
    struct Pending {
        std::string name;
        unsigned char type;
    };

    void Finish() {
        done_ = true;
        pending_.clear();
        pending_.shrink_to_fit();
    }
    void SetCurrent(const char* name, std::size_t length, unsigned char type);
    bool Stat();
    // Size, time or attribute asked: the read-ahead stats every entry from now on.
    void FactsWanted() {
        if (data_ && !factsAsked_) {
            factsAsked_ = true;
            if (!data_->factsQueued)
                source_->Pool()->WantFacts(data_, nullptr);
        }
    }

    PosixFolderSource* source_ = nullptr;
    int depth_ = 0;
    std::uint64_t generation_ = 0;
    bool done_ = false;
    int error_ = 0;

    std::unique_ptr<char[]> buffer_;
    std::size_t filled_ = 0;
    std::size_t position_ = 0;

    // After Drain(): the remaining entries, taken from here instead of the stream.
    bool drained_ = false;
    std::vector<Pending> pending_;
    std::size_t pendingIndex_ = 0;
    std::string ownedName_;

    // Read ahead: the folder's entries, and the next one to give.
    std::shared_ptr<read_ahead::FolderData> data_;
    std::size_t dataIndex_ = 0;
    bool factsAsked_ = false;

    std::string_view name_;
    const char* cName_ = nullptr;  // NUL-terminated name of the current entry
    unsigned char type_ = DT_UNKNOWN;
    int statState_ = 0;  // 0 not asked yet, 1 read, 2 failed
    struct statx stat_ {};
};

void PosixFolderScan::SetCurrent(const char* name, std::size_t length, unsigned char type) {
    name_ = std::string_view(name, length);
    cName_ = name;
    type_ = type;
    statState_ = 0;
}

bool PosixFolderScan::Next() {
    if (done_)
        return false;
    if (data_) {
        if (dataIndex_ >= data_->items.size()) {
            source_->ScanFinished(depth_, generation_);
            Finish();
            name_ = {};
            return false;
        }
        const read_ahead::FolderData::Item& item = data_->items[dataIndex_];
        SetCurrent(data_->Name(dataIndex_), item.length, item.type);
        ++dataIndex_;
        return true;
    }
    if (drained_) {
        if (pendingIndex_ >= pending_.size()) {
            Finish();
            return false;
        }
        buffer_.reset();  // the last stream entry is no longer current
        ownedName_ = std::move(pending_[pendingIndex_].name);
        SetCurrent(ownedName_.c_str(), ownedName_.size(), pending_[pendingIndex_].type);
        ++pendingIndex_;
        return true;
    }
    if (position_ >= filled_) {
        int fd = source_->StreamDescriptor(depth_, generation_);
        long n = fd < 0 ? -1 : ReadDirents(fd, buffer_.get(), kDirentBufferSize);
        if (n < 0 && fd >= 0)
            error_ = errno;
        if (n <= 0) {
            source_->ScanFinished(depth_, generation_);
            Finish();
            buffer_.reset();
            name_ = {};
            return false;
        }
        filled_ = static_cast<std::size_t>(n);
        position_ = 0;
    }
    char* record = buffer_.get() + position_;
    unsigned short reclen;
    std::memcpy(&reclen, record + kDirentReclenOffset, sizeof reclen);
    position_ += reclen;
    const char* name = record + kDirentNameOffset;
    std::size_t maxLength = reclen > kDirentNameOffset ? reclen - kDirentNameOffset : 0;
    SetCurrent(name, ::strnlen(name, maxLength),
               static_cast<unsigned char>(record[kDirentTypeOffset]));
    return true;
}

void PosixFolderScan::Drain() {
    if (done_ || drained_ || data_)
        return;
    int fd = source_->StreamDescriptor(depth_, generation_);
    // The rest of the current buffer, then the rest of the stream.
    auto take = [this](const char* data, std::size_t from, std::size_t to) {
        while (from < to) {
            const char* record = data + from;
            unsigned short reclen;
            std::memcpy(&reclen, record + kDirentReclenOffset, sizeof reclen);
            const char* name = record + kDirentNameOffset;
            std::size_t maxLength = reclen > kDirentNameOffset ? reclen - kDirentNameOffset : 0;
            pending_.push_back({std::string(name, ::strnlen(name, maxLength)),
                                static_cast<unsigned char>(record[kDirentTypeOffset])});
            from += reclen;
        }
    };
    take(buffer_.get(), position_, filled_);
    if (fd >= 0) {
        // Read into a separate buffer: the current entry's name still points into buffer_.
        std::unique_ptr<char[]> scratch(new char[kDirentBufferSize]);
        long n;
        while ((n = ReadDirents(fd, scratch.get(), kDirentBufferSize)) > 0) {
            take(scratch.get(), 0, static_cast<std::size_t>(n));
        }
        if (n < 0)
            error_ = errno;
    }
    drained_ = true;
    pendingIndex_ = 0;
}

bool PosixFolderScan::Stat() {
    if (statState_ == 0 && data_) {
        std::size_t index = dataIndex_ - 1;
        read_ahead::FolderData::FactState state = source_->Pool()->EntryFacts(*data_, index, stat_);
        if (state != read_ahead::FolderData::kFactNone) {
            statState_ = state == read_ahead::FolderData::kFactRead ? 1 : 2;
        } else {
            // Nobody has begun this entry: read it here, and share the result.
            statState_ = 2;
            int fd = source_->DescriptorFor(depth_, generation_);
            if (fd >= 0 && read_ahead::StatEntry(fd, cName_, type_, stat_))
                statState_ = 1;
            read_ahead::Pool::Publish(*data_, index, statState_ == 1, stat_);
        }
    }
    if (statState_ == 0) {
        statState_ = 2;
        int fd = source_ ? source_->DescriptorFor(depth_, generation_) : -1;
        if (fd >= 0 && cName_) {
            // Symlinks are followed; a link whose target cannot be reached (dangling, a loop)
            // is described by the link itself.
            bool follow = type_ == DT_LNK || type_ == DT_UNKNOWN;
            if ((follow && StatEntry(fd, cName_, 0, stat_)) ||
                StatEntry(fd, cName_, AT_SYMLINK_NOFOLLOW, stat_)) {
                statState_ = 1;
            }
        }
    }
    return statState_ == 1;
}

bool PosixFolderScan::IsFolder() {
    switch (type_) {
        case DT_DIR:
            return true;
        case DT_REG:
        case DT_FIFO:
        case DT_SOCK:
        case DT_CHR:
        case DT_BLK:
            return false;
        default:
            return Stat() && S_ISDIR(stat_.stx_mode);
    }
}

bool PosixFolderScan::IsSystem() {
    switch (type_) {
        case DT_DIR:
        case DT_REG:
            return false;
        case DT_FIFO:
        case DT_SOCK:
        case DT_CHR:
        case DT_BLK:
            return true;
        default:
            if (!Stat())
                return false;
            return !S_ISDIR(stat_.stx_mode) && !S_ISREG(stat_.stx_mode) && !S_ISLNK(stat_.stx_mode);
    }
}

bool PosixFolderScan::IsReadOnly() {
    FactsWanted();
    return Stat() && (stat_.stx_mode & 0222) == 0;
}

std::int64_t PosixFolderScan::Size() {
    FactsWanted();
    return Stat() ? static_cast<std::int64_t>(stat_.stx_size) : 0;
}

FileTime PosixFolderScan::Time(TimeKind kind) {
    FactsWanted();
    return Stat() ? TimeOf(stat_, kind) : FileTime{};
}

std::unique_ptr<FolderScan> PosixFolderSource::OpenFolder(const std::string& path,
                                                          std::string_view name, int depth) {
    // The name may point into the parent scan's buffer; keep a copy before anything moves.
    std::string ownName(depth == 0 ? std::string_view(path) : name);
    if (depth < 0 || static_cast<std::size_t>(depth) > slots_.size()) {
        return std::make_unique<PosixFolderScan>();
    }
    CloseFrom(depth);
    if (pool_)
        return OpenReadAhead(std::move(ownName), depth);

    int fd = -1;
    bool link = false;
    int error = ENOENT;
    // When descriptors run short, every other folder's is closed and the open tried again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0)
            Shed(depth - 1);
        if (depth == 0) {
            if (!ownName.empty())
                fd = OpenFolderAt(AT_FDCWD, ownName.c_str());
        } else {
            int parent = EnsureOpen(depth - 1);
            if (parent >= 0)
                fd = OpenSubfolderAt(parent, ownName.c_str(), link);
        }
        if (fd >= 0)
            break;
        error = errno;
        if (!read_ahead::OutOfDescriptors(error))
            break;
    }

    Slot slot;
    slot.name = std::move(ownName);
    slot.viaLink = depth > 0 && (link || slots_[depth - 1].viaLink);
    slot.generation = nextGeneration_++;
    bool loop = false;
    if (fd >= 0) {
        struct stat st;
        if (::fstat(fd, &st) == 0) {
            slot.fd = fd;
            slot.lastUse = ++useClock_;
            slot.opened = true;
            slot.dev = st.st_dev;
            slot.ino = st.st_ino;
            ++openCount_;
            loop = Refused(depth, slot.viaLink, st.st_dev, st.st_ino);
        } else {
            error = errno;
            ::close(fd);
        }
    }
    bool readable = slot.opened && !loop;
    std::uint64_t generation = slot.generation;
    slots_.push_back(std::move(slot));
    EvictExcept(depth);
    if (!readable)
        return std::make_unique<PosixFolderScan>(loop ? 0 : error);
    auto scan = std::make_unique<PosixFolderScan>(this, depth, generation);
    slots_[depth].scan = scan.get();
    return scan;
}

std::unique_ptr<FolderScan> PosixFolderSource::OpenReadAhead(std::string name, int depth) {
    const read_ahead::FolderData* parent = depth > 0 ? slots_[depth - 1].data.get() : nullptr;
    std::shared_ptr<read_ahead::SharedFd> fd;
    std::shared_ptr<read_ahead::FolderData> data = pool_->Enter(
        parent, name, depth, [&] { return depth == 0 ? AT_FDCWD : EnsureOpen(depth - 1); }, fd,
        [&] { CloseAllExcept(depth - 1); });

    Slot slot;
    slot.name = std::move(name);
    slot.viaLink = depth > 0 && (data->link || slots_[depth - 1].viaLink);
    slot.generation = nextGeneration_++;
    bool loop = false;
    if (data->opened) {
        slot.opened = true;
        slot.dev = data->dev;
        slot.ino = data->ino;
        if (fd) {
            slot.fd = fd->get();
            slot.sharedFd = std::move(fd);
            slot.lastUse = ++useClock_;
            ++openCount_;
        }
        loop = Refused(depth, slot.viaLink, data->dev, data->ino);
    }
    if (loop)
        pool_->DropBelow(*data);
    bool readable = slot.opened && !loop;
    std::uint64_t generation = slot.generation;
    slot.data = data;
    slots_.push_back(std::move(slot));
    EvictExcept(depth);
    if (!readable)
        return std::make_unique<PosixFolderScan>(loop ? 0 : data->error);
    auto scan = std::make_unique<PosixFolderScan>(this, depth, generation, std::move(data));
    slots_[depth].scan = scan.get();
    return scan;
}

bool PosixFolderSource::FolderTime(const std::string& path, int depth, TimeKind kind,
                                   FileTime& out) {
    struct statx st;
    bool ok = false;
    if (depth >= 0 && static_cast<std::size_t>(depth) < slots_.size() && slots_[depth].data) {
        // Read ahead with the folder's entries (or from its parent when it could not be opened).
        const read_ahead::FolderData& data = *slots_[depth].data;
        if (data.ownFactsRead)
            data.own.To(st);
        ok = data.ownFactsRead;
    } else if (depth >= 0 && static_cast<std::size_t>(depth) < slots_.size()) {
        int fd = EnsureOpen(depth);
        if (fd >= 0) {
            ok = StatEntry(fd, "", AT_EMPTY_PATH, st);
        } else if (depth == 0) {
            ok = StatEntry(AT_FDCWD, slots_[0].name.c_str(), 0, st) && S_ISDIR(st.stx_mode);
        } else {
            // A folder that could not be opened (no permission) is still described by its
            // parent.
            int parent = EnsureOpen(depth - 1);
            ok = parent >= 0 && StatEntry(parent, slots_[depth].name.c_str(), 0, st) &&
                 S_ISDIR(st.stx_mode);
        }
    } else {
        ok = !path.empty() && StatEntry(AT_FDCWD, path.c_str(), 0, st) && S_ISDIR(st.stx_mode);
    }
    if (ok)
        out = TimeOf(st, kind);
    return ok;
}

bool PosixFolderSource::Refused(int depth, bool viaLink, dev_t dev, ino_t ino) {
    const FolderId id{dev, ino};
    if (depth == 0) {
        realSeen_.clear();
        linkSeen_.clear();
    }
    if (!viaLink)
        return !realSeen_.insert(id).second;
    // Links lead back into the tree (a loop) or across it (/proc's links to every process's
    // folders and to /): each folder is listed with its content once through a link.
    for (int i = 0; i < depth; ++i) {
        const Slot& above = slots_[static_cast<std::size_t>(i)];
        if (above.opened && above.dev == dev && above.ino == ino)
            return true;
    }
    return !linkSeen_.insert(id).second;
}

int PosixFolderSource::DescriptorFor(int depth, std::uint64_t generation) {
    if (depth < 0 || static_cast<std::size_t>(depth) >= slots_.size())
        return -1;
    if (slots_[depth].generation != generation)
        return -1;
    return EnsureOpen(depth);
}

int PosixFolderSource::StreamDescriptor(int depth, std::uint64_t generation) const {
    if (depth < 0 || static_cast<std::size_t>(depth) >= slots_.size())
        return -1;
    const Slot& slot = slots_[depth];
    return slot.generation == generation ? slot.fd : -1;
}

void PosixFolderSource::ScanFinished(int depth, std::uint64_t generation) {
    if (depth < 0 || static_cast<std::size_t>(depth) >= slots_.size())
        return;
    if (slots_[depth].generation == generation)
        slots_[depth].scan = nullptr;
}

int PosixFolderSource::EnsureOpen(int depth) {
    Slot& target = slots_[depth];
    if (target.fd >= 0)
        return target.fd;
    if (!target.opened)
        return -1;
    // Reopen from the nearest ancestor that is still open, keeping every folder on the way
    // open, so walking back up the path does not repeat the work. Each reopened folder must
    // still be the one seen before (same device and inode).
    int start = depth;
    while (start > 0 && slots_[start - 1].fd < 0)
        --start;
    for (int i = start; i <= depth; ++i) {
        Slot& slot = slots_[i];
        int fd = i == 0 ? OpenFolderAt(AT_FDCWD, slot.name.c_str())
                        : OpenFolderAt(slots_[i - 1].fd, slot.name.c_str());
        if (fd < 0 && read_ahead::OutOfDescriptors(errno)) {
            Shed(i - 1);
            fd = i == 0 ? OpenFolderAt(AT_FDCWD, slot.name.c_str())
                        : OpenFolderAt(slots_[i - 1].fd, slot.name.c_str());
        }
        if (fd < 0)
            return -1;
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_dev != slot.dev || st.st_ino != slot.ino) {
            ::close(fd);
            return -1;
        }
        slot.fd = fd;
        slot.lastUse = ++useClock_;
        ++openCount_;
        EvictExcept(i);
    }
    return slots_[depth].fd;
}

void PosixFolderSource::CloseSlot(Slot& slot) {
    if (slot.fd < 0)
        return;
    if (slot.scan) {
        slot.scan->Drain();
        slot.scan = nullptr;
    }
    if (slot.sharedFd)
        slot.sharedFd.reset();
    else
        ::close(slot.fd);
    slot.fd = -1;
    --openCount_;
}

void PosixFolderSource::CloseFrom(int depth) {
    while (slots_.size() > static_cast<std::size_t>(depth)) {
        Slot& slot = slots_.back();
        if (slot.scan) {
            slot.scan->Detach();
            slot.scan = nullptr;
        }
        if (slot.fd >= 0) {
            if (!slot.sharedFd)
                ::close(slot.fd);
            --openCount_;
        }
        slots_.pop_back();
    }
}

void PosixFolderSource::CloseAllExcept(int keepDepth) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (static_cast<int>(i) != keepDepth)
            CloseSlot(slots_[i]);
    }
}

void PosixFolderSource::EvictExcept(int keepDepth) {
    if (openCount_ <= maxOpen_)
        return;
    // The least recently used go first: on the way down those are the shallow folders, on the
    // way back up the deep ones already left. The top folder stays open.
    std::vector<std::pair<std::uint64_t, std::size_t>> candidates;
    for (std::size_t i = 1; i < slots_.size(); ++i) {
        if (slots_[i].fd >= 0 && static_cast<int>(i) != keepDepth) {
            candidates.emplace_back(slots_[i].lastUse, i);
        }
    }
    std::size_t excess =
        static_cast<std::size_t>(openCount_ - maxOpen_ + std::min(kEvictionBatch, maxOpen_ / 2));
    excess = std::min(excess, candidates.size());
    std::nth_element(candidates.begin(), candidates.begin() + excess, candidates.end());
    for (std::size_t k = 0; k < excess; ++k)
        CloseSlot(slots_[candidates[k].second]);
}

}  // namespace

int DefaultReadThreads() {
    return kDefaultReadThreads;
}

std::unique_ptr<FolderSource> MakePosixFolderSource(const FolderSourceOptions& options) {
    return std::make_unique<PosixFolderSource>(options);
}

}  // namespace vellicor::platform
