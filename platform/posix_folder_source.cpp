// SPDX-License-Identifier: GPL-3.0-or-later
// The real folder source: reads the kernel's directory entries with getdents64 and opens each
// folder relative to its parent's descriptor, so neither the depth of the tree nor the length of
// its paths is limited. Per-entry facts beyond the directory entry's type are read lazily with
// one statx per entry, the first time something asks for them. With threads to read ahead, a
// folder's entries come from the read-ahead pool instead, read before the walk gets there.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/folder_entries.h"
#include "platform/folder_read_ahead.h"
#include "platform/folder_source.h"
#include "platform/posix_folder_scans.h"

namespace vellicor::platform {
namespace {

using entries::OpenFolderAt;
using entries::OpenSubfolderAt;
using entries::StatAt;
using posix::EmptyScan;
using posix::EntryScan;
using posix::ReadAheadScan;
using posix::StreamScan;

// The most descriptors kept open along the descent path (and at most a quarter of the process's
// limit); older ones are closed and reopened from a nearer ancestor when they are needed again.
constexpr int kMaxOpenFolders = 256;
// The most descriptors the read-ahead holds for folders still to be read below (and at most a
// quarter of the process's limit).
constexpr int kMaxHeldDescriptors = 512;
// How many descriptors one eviction closes beyond the cap, so evictions stay rare.
constexpr int kEvictionBatch = 32;
// Readers besides the walk: folder reads and statx mostly wait for the device on a cold cache,
// so more threads than cores pay; on a warm cache the look-ahead bound keeps them idle when
// they are ahead.
constexpr int kDefaultReadThreads = 8;

// A quarter of the descriptors this process may open, at most `most`.
int DescriptorShare(int most) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return most;
    return static_cast<int>(std::min<rlim_t>(static_cast<rlim_t>(most), limit.rlim_cur / 4));
}

class PosixFolderSource : public FolderSource, public posix::ScanOwner {
  public:
    explicit PosixFolderSource(const FolderSourceOptions& options)
        : maxOpen_(std::max(2, DescriptorShare(kMaxOpenFolders))) {
        if (options.threads != 1) {
            read_ahead::Options pool;
            pool.threads = options.threads > 1 ? options.threads : DefaultReadThreads();
            pool.entryFacts = options.entryFacts || static_cast<bool>(options.digests);
            pool.digests = options.digests;
            pool.heldDescriptors = DescriptorShare(kMaxHeldDescriptors);
            pool.startThread = options.startThread;
            pool_ = std::make_unique<read_ahead::Pool>(pool);
        }
        if (options.digests)
            digests_ = std::make_unique<posix::DigestService>(options.digests, pool_.get());
    }
    ~PosixFolderSource() override { CloseFrom(0); }
    PosixFolderSource(const PosixFolderSource&) = delete;
    PosixFolderSource& operator=(const PosixFolderSource&) = delete;

    std::unique_ptr<FolderScan> OpenFolder(const std::string& path, std::string_view name,
                                           int depth) override;
    bool FolderTime(const std::string& path, int depth, TimeKind kind, FileTime& out) override;
    bool FolderInode(const std::string& path, int depth, InodeFacts& out) override;
    void StopReading() override {
        if (pool_)
            pool_->Cancel();
    }

    void WillEnter(int depth, const std::vector<std::string_view>& names) override;

  private:
    int DescriptorFor(int depth, std::uint64_t generation) override;
    int StreamDescriptor(int depth, std::uint64_t generation) const override;
    void ScanFinished(int depth, std::uint64_t generation) override;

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
        EntryScan* scan = nullptr;  // a scan that still reads from fd
        // Read ahead: the folder as read, and its descriptor shared with the readers.
        std::shared_ptr<read_ahead::FolderData> data;
        std::shared_ptr<read_ahead::SharedFd> sharedFd;
        bool refused = false;  // listed without content by the link rule
    };

    std::unique_ptr<FolderScan> OpenReadAhead(std::string name, int depth);
    // The own statx facts of the folder opened most recently at `depth`.
    bool FolderStat(const std::string& path, int depth, struct statx& st);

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
    // The walk's digester; pending digests refer to it, so they end before the source.
    std::unique_ptr<posix::DigestService> digests_;
};

std::unique_ptr<FolderScan> PosixFolderSource::OpenFolder(const std::string& path,
                                                          std::string_view name, int depth) {
    // The name may point into the parent scan's buffer; keep a copy before anything moves.
    std::string ownName(depth == 0 ? std::string_view(path) : name);
    if (depth < 0 || static_cast<std::size_t>(depth) > slots_.size()) {
        return std::make_unique<EmptyScan>();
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
        if (!entries::OutOfDescriptors(error))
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
        return std::make_unique<EmptyScan>(loop ? 0 : error);
    auto scan = std::make_unique<StreamScan>(this, depth, generation);
    scan->SetDigests(digests_.get());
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
    bool readable = slot.opened && !loop;
    std::uint64_t generation = slot.generation;
    slot.data = data;
    slot.refused = loop;
    slots_.push_back(std::move(slot));
    EvictExcept(depth);
    if (!readable)
        return std::make_unique<EmptyScan>(loop ? 0 : data->error);
    auto scan =
        std::make_unique<ReadAheadScan>(this, pool_.get(), depth, generation, std::move(data));
    scan->SetDigests(digests_.get());
    slots_[depth].scan = scan.get();
    return scan;
}

void PosixFolderSource::WillEnter(int depth, const std::vector<std::string_view>& names) {
    if (!pool_ || depth < 0 || static_cast<std::size_t>(depth) + 1 != slots_.size())
        return;
    Slot& slot = slots_[static_cast<std::size_t>(depth)];
    if (!slot.data || !slot.data->opened || slot.refused)
        return;  // not read, or listed without content
    // The readers open the subfolders relative to this folder: its descriptor is shared with
    // them (reopened first when it was closed).
    if (!slot.sharedFd && EnsureOpen(depth) >= 0)
        slot.sharedFd = pool_->Adopt(slot.fd);
    pool_->WillEnter(*slot.data, depth, names, slot.sharedFd);
}

bool PosixFolderSource::FolderStat(const std::string& path, int depth, struct statx& st) {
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
            ok = StatAt(fd, "", AT_EMPTY_PATH, st);
        } else if (depth == 0) {
            ok = StatAt(AT_FDCWD, slots_[0].name.c_str(), 0, st) && S_ISDIR(st.stx_mode);
        } else {
            // A folder that could not be opened (no permission) is still described by its
            // parent.
            int parent = EnsureOpen(depth - 1);
            ok = parent >= 0 && StatAt(parent, slots_[depth].name.c_str(), 0, st) &&
                 S_ISDIR(st.stx_mode);
        }
    } else {
        ok = !path.empty() && StatAt(AT_FDCWD, path.c_str(), 0, st) && S_ISDIR(st.stx_mode);
    }
    return ok;
}

bool PosixFolderSource::FolderTime(const std::string& path, int depth, TimeKind kind,
                                   FileTime& out) {
    struct statx st;
    if (!FolderStat(path, depth, st))
        return false;
    out = posix::TimeOf(st, kind);
    return true;
}

bool PosixFolderSource::FolderInode(const std::string& path, int depth, InodeFacts& out) {
    struct statx st;
    if (!FolderStat(path, depth, st))
        return false;
    out = posix::InodeOf(st);
    return true;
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
        if (fd < 0 && entries::OutOfDescriptors(errno)) {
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
