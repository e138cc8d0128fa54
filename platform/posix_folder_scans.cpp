// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix_folder_scans.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>

#include "platform/file_read.h"
#include "platform/folder_entries.h"

namespace vellicor::platform::posix {

// Describes the entries of one folder to a walk, either from the directory stream or from a folder
// already read into memory. Next() makes an entry current through SetCurrent(), and the questions
// about it are answered from its directory type or from facts that Stat() reads through the
// subclass's ReadFacts(). Scans do not own the walk's descriptors: they ask the owner by depth and
// generation, and tell it when they stop reading. Drain() has to run before the stream's
// descriptor is closed, or the unread entries are lost. Digests go to the pool when it takes them
// and are otherwise made at once.
FileTime TimeOf(const struct statx& st, TimeKind kind) {
    switch (kind) {
        case TimeKind::Creation:
            if (st.stx_mask & STATX_BTIME)
                return FileTime{st.stx_btime.tv_sec};
            // Not every file system records a birth time, so the last write stands in for it.
            return FileTime{st.stx_mtime.tv_sec, 0};
        case TimeKind::LastAccess:
            return FileTime{st.stx_atime.tv_sec};
        case TimeKind::LastWrite:
            break;
    }
    return FileTime{st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec};
}

InodeFacts InodeOf(const struct statx& st) {
    InodeFacts facts;
    facts.dev = makedev(st.stx_dev_major, st.stx_dev_minor);
    facts.ino = st.stx_ino;
    facts.nlink = st.stx_nlink;
    facts.uid = st.stx_uid;
    facts.gid = st.stx_gid;
    facts.mode = st.stx_mode;
    // statx counts blocks in units of 512 bytes whatever the file system's block size: 8 blocks
    // are 4096 bytes. A sparse file can therefore have fewer disk bytes than bytes.
    facts.diskBytes = static_cast<std::int64_t>(st.stx_blocks) * 512;
    facts.bytes = static_cast<std::int64_t>(st.stx_size);
    facts.known = InodeFacts::Dev | InodeFacts::Ino | InodeFacts::Nlink | InodeFacts::Uid |
                  InodeFacts::Gid | InodeFacts::Mode | InodeFacts::DiskBytes | InodeFacts::Bytes;
    return facts;
}

// Keeps pointers only, so the caller's NUL-terminated name must stay in place while the entry is
// current. Resetting statState_ keeps the previous entry's facts from being given for this one.
void EntryScan::SetCurrent(const char* name, std::size_t length, unsigned char type) {
    name_ = std::string_view(name, length);
    cName_ = name;
    type_ = type;
    statState_ = 0;
}

bool EntryScan::Stat() {
    // A failure is remembered as well, so an entry is asked for at most once until the next
    // SetCurrent(). Without a current name the state becomes 2 and ReadFacts() is not called.
    if (statState_ == 0)
        statState_ = cName_ && ReadFacts(stat_) ? 1 : 2;
    return statState_ == 1;
}

bool EntryScan::IsFolder() {
    switch (type_) {
        case DT_DIR:
            return true;
        case DT_REG:
        case DT_FIFO:
        case DT_SOCK:
        case DT_CHR:
        case DT_BLK:
            return false;
        // Links and entries of unknown type need the mode from the facts; when those cannot be
        // read, the entry counts as not a folder.
        default:
            return Stat() && S_ISDIR(stat_.stx_mode);
    }
}

bool EntryScan::IsSystem() {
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

bool EntryScan::IsReadOnly() {
    // Comes before Stat() so that a read-ahead scan can ask the pool for the folder's facts before
    // this entry's are read.
    FactsWanted();
    // Read-only means that no write bit is set for owner, group or others: mode 0444 qualifies,
    // 0644 does not.
    return Stat() && (stat_.stx_mode & 0222) == 0;
}

std::int64_t EntryScan::Size() {
    FactsWanted();
    return Stat() ? static_cast<std::int64_t>(stat_.stx_size) : 0;
}

FileTime EntryScan::Time(TimeKind kind) {
    FactsWanted();
    return Stat() ? TimeOf(stat_, kind) : FileTime{};
}

bool EntryScan::IsLink() {
    if (type_ != DT_UNKNOWN)
        return type_ == DT_LNK;
    // The directory does not tell: ask without following.
    struct statx st;
    const int fd = cName_ ? FolderDescriptor() : -1;
    return fd >= 0 && entries::StatAt(fd, cName_, AT_SYMLINK_NOFOLLOW, st) && S_ISLNK(st.stx_mode);
}

// Uses a statx of its own that does not follow the link, so the blocks counted are the link's and
// not its target's. Anything but a link, and any failure, gives 0.
std::int64_t EntryScan::LinkDiskBytes() {
    struct statx st;
    const int fd = cName_ ? FolderDescriptor() : -1;
    return fd >= 0 && entries::StatAt(fd, cName_, AT_SYMLINK_NOFOLLOW, st) && S_ISLNK(st.stx_mode)
               ? static_cast<std::int64_t>(st.stx_blocks) * 512
               : 0;
}

namespace {

class ReadyDigest final : public PendingDigest {
  public:
    explicit ReadyDigest(FileDigest digest) : digest_(std::move(digest)) {}
    // Moves the digest out, so the result is meant to be taken once.
    FileDigest Take() override { return std::move(digest_); }

  private:
    FileDigest digest_;
};

}  // namespace

DigestWorker& DigestService::Worker() {
    if (!worker_)
        worker_ = std::make_unique<DigestWorker>(make_);
    return *worker_;
}

std::unique_ptr<PendingDigest> DigestService::Ask(int folderFd, const char* name,
                                                  std::shared_ptr<read_ahead::SharedFd> shared) {
    // The pool may return null; the digest is then made below on the calling thread. That path
    // uses only folderFd, because shared may already have been moved from.
    if (pool_ && shared) {
        if (std::unique_ptr<PendingDigest> pending =
                pool_->AskDigest(std::move(shared), name, Worker()))
            return pending;
    }
    if (folderFd < 0) {
        FileDigest failed;
        failed.error = std::strerror(EBADF);
        return std::make_unique<ReadyDigest>(std::move(failed));
    }
    return std::make_unique<ReadyDigest>(Worker().Digest(folderFd, name));
}

std::unique_ptr<PendingDigest> EntryScan::AskDigest() {
    // Null means that digests are not set up or no entry is current. An entry that is refused
    // still gets a result, with the reason in its error.
    if (!digests_ || !cName_)
        return nullptr;
    // Only what the directory or statx calls a regular file is opened: opening a device may
    // act on it, and a FIFO could wait.
    FactsWanted();
    if (!Stat() || !S_ISREG(stat_.stx_mode)) {
        FileDigest refused;
        refused.error = Stat() ? kNotRegularFile : std::strerror(ENOENT);
        return std::make_unique<ReadyDigest>(std::move(refused));
    }
    return digests_->Ask(FolderDescriptor(), cName_, SharedDescriptor());
}

bool EntryScan::Inode(InodeFacts& out) {
    FactsWanted();
    if (!Stat())
        return false;
    out = InodeOf(stat_);
    return true;
}

// ---- The streaming scan ----------------------------------------------------------------------

StreamScan::StreamScan(ScanOwner* owner, int depth, std::uint64_t generation)
    : owner_(owner),
      depth_(depth),
      generation_(generation),
      buffer_(new char[entries::kDirentBufferSize]) {}

// The owner keeps a raw pointer to a scan that is still reading, so a scan dropped early must have
// it cleared. The generation protects a newer folder that has since taken the same depth.
StreamScan::~StreamScan() {
    if (!done_)
        owner_->ScanFinished(depth_, generation_);
}

void StreamScan::Finish() {
    done_ = true;
    pending_.clear();
    pending_.shrink_to_fit();
}

bool StreamScan::Next() {
    if (done_)
        return false;
    if (drained_) {
        if (pendingIndex_ >= pending_.size()) {
            Finish();
            return false;
        }
        buffer_.reset();  // the last stream entry is no longer current
        // The name moves into ownedName_, so it stays valid after Finish() frees pending_.
        ownedName_ = std::move(pending_[pendingIndex_].name);
        SetCurrent(ownedName_.c_str(), ownedName_.size(), pending_[pendingIndex_].type);
        ++pendingIndex_;
        return true;
    }
    entries::DirentRecord record;
    while (true) {
        // The reader is rebuilt from filled_ and position_ on each round, which lets a call resume
        // where the last one stopped. Both start at 0, so the first call goes straight to reading
        // the stream.
        entries::DirentRecords records(buffer_.get(), filled_, position_);
        if (records.Next(record)) {
            position_ = records.Position();
            break;
        }
        int fd = owner_->StreamDescriptor(depth_, generation_);
        long n = fd < 0 ? -1 : entries::ReadDirents(fd, buffer_.get(), entries::kDirentBufferSize);
        // Saves errno before the calls below can change it. A descriptor that is gone (-1) ends
        // the scan without setting an error, as does the normal end of the folder (0).
        if (n < 0 && fd >= 0)
            error_ = errno;
        if (n <= 0) {
            owner_->ScanFinished(depth_, generation_);
            Finish();
            buffer_.reset();
            name_ = {};
            cName_ = nullptr;
            return false;
        }
        filled_ = static_cast<std::size_t>(n);
        position_ = 0;
    }
    SetCurrent(record.name, record.length, record.type);
    return true;
}

void StreamScan::Drain() {
    if (done_ || drained_)
        return;
    int fd = owner_->StreamDescriptor(depth_, generation_);
    // The rest of the current buffer, then the rest of the stream.
    auto take = [this](const char* data, std::size_t from, std::size_t to) {
        entries::DirentRecords records(data, to, from);
        entries::DirentRecord record;
        while (records.Next(record))
            pending_.push_back({std::string(record.name, record.length), record.type});
    };
    // Starts after the current entry: with position_ 96 and filled_ 240, the records in bytes 96
    // to 239 are copied before the stream is read on.
    take(buffer_.get(), position_, filled_);
    if (fd >= 0) {
        // Read into a separate buffer: the current entry's name still points into buffer_.
        std::unique_ptr<char[]> scratch(new char[entries::kDirentBufferSize]);
        long n;
        while ((n = entries::ReadDirents(fd, scratch.get(), entries::kDirentBufferSize)) > 0)
            take(scratch.get(), 0, static_cast<std::size_t>(n));
        if (n < 0)
            error_ = errno;
    }
    // From here Next() takes entries from pending_ alone. A read error met above already shows in
    // ReadError(), while the entries collected before it are still to be given.
    drained_ = true;
    pendingIndex_ = 0;
}

bool StreamScan::ReadFacts(struct statx& out) {
    // A reopened descriptor is fine here, unlike for the stream, because the entry is looked up by
    // name and not by read position. Facts thus stay available after Drain().
    int fd = owner_->DescriptorFor(depth_, generation_);
    return fd >= 0 && entries::StatEntry(fd, cName_, type_, out);
}

// ---- The read-ahead scan ---------------------------------------------------------------------

ReadAheadScan::ReadAheadScan(ScanOwner* owner, read_ahead::Pool* pool, int depth,
                             std::uint64_t generation, std::shared_ptr<read_ahead::FolderData> data)
    : EntryScan(data->error),
      owner_(owner),
      pool_(pool),
      depth_(depth),
      generation_(generation),
      data_(std::move(data)) {}

ReadAheadScan::~ReadAheadScan() {
    if (!done_)
        owner_->ScanFinished(depth_, generation_);
}

bool ReadAheadScan::Next() {
    if (done_)
        return false;
    if (index_ >= data_->items.size()) {
        owner_->ScanFinished(depth_, generation_);
        done_ = true;
        name_ = {};
        cName_ = nullptr;
        return false;
    }
    const read_ahead::FolderData::Item& item = data_->items[index_];
    // The name lies in the folder data, which data_ keeps alive for as long as the scan exists.
    SetCurrent(data_->Name(index_), item.length, item.type);
    ++index_;
    return true;
}

void ReadAheadScan::FactsWanted() {
    // The read-ahead stats every entry from now on.
    if (!factsAsked_) {
        factsAsked_ = true;
        if (!data_->factsQueued)
            pool_->WantFacts(data_, nullptr);
    }
}

std::shared_ptr<read_ahead::SharedFd> ReadAheadScan::SharedDescriptor() {
    // Holding the result in digestFd_ keeps the descriptor open for the scan's later digests as
    // well.
    if (!digestFd_)
        digestFd_ = data_->fd.lock();
    if (!digestFd_) {
        // The pool let go of it: a copy of the walk's own, counted with the pool's.
        const int fd = owner_->DescriptorFor(depth_, generation_);
        // The duplicate has a lifetime of its own, so the walk can close its descriptor while the
        // pool still uses the copy. When descriptors are short none is made, and a null result
        // leads to a digest on the calling thread.
        const int copy =
            fd >= 0 && !pool_->DescriptorsShort() ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
        if (copy >= 0)
            digestFd_ = pool_->Adopt(copy);
    }
    return digestFd_;
}

bool ReadAheadScan::ReadFacts(struct statx& out) {
    // Next() has already moved index_ on: for the first entry it is 1 and the facts are at 0.
    // Stat() requires a current name, so index_ is at least 1 here and the subtraction cannot
    // wrap.
    const std::size_t index = index_ - 1;
    read_ahead::FolderData::FactState state = pool_->EntryFacts(*data_, index, out);
    if (state != read_ahead::FolderData::kFactNone)
        return state == read_ahead::FolderData::kFactRead;
    // Nobody has begun this entry: read it here, and share the result.
    int fd = owner_->DescriptorFor(depth_, generation_);
    bool ok = fd >= 0 && entries::StatEntry(fd, cName_, type_, out);
    // A failed read is published too, not only a successful one.
    read_ahead::Pool::Publish(*data_, index, ok, out);
    return ok;
}

}  // namespace vellicor::platform::posix
