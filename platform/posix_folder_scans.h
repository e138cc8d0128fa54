// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real source's two readings of one folder: the streaming scan reads the directory
// records as the walk asks for them (one thread); the read-ahead scan gives a folder the pool
// has read into memory. Both describe entries alike, through one stat routine.
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder_read_ahead.h"
#include "platform/folder_source.h"

namespace vellicor::platform::posix {

// What a scan asks of its source: the descriptor of the folder it reads, while the folder is
// still the one at its depth (`generation` tells).
class ScanOwner {
  public:
    // Reopened when it was closed; -1 when the folder is no longer on the descent path or
    // cannot be reopened.
    virtual int DescriptorFor(int depth, std::uint64_t generation) = 0;
    // The descriptor the directory stream reads from; never reopened (a reopened descriptor
    // would start reading from the beginning again).
    virtual int StreamDescriptor(int depth, std::uint64_t generation) const = 0;
    virtual void ScanFinished(int depth, std::uint64_t generation) = 0;

  protected:
    ~ScanOwner() = default;
};

// Content digests for a source's scans: the walk's own digester, and the pool that hashes
// ahead when there is one.
class DigestService {
  public:
    DigestService(DigesterFactory make, read_ahead::Pool* pool)
        : make_(std::move(make)), pool_(pool) {}
    // Regular file `name` of the folder open as `folderFd`; `shared` is that folder's descriptor
    // as the pool may hold it (null: the digest is made now, on the walk's thread).
    std::unique_ptr<PendingDigest> Ask(int folderFd, const char* name,
                                       std::shared_ptr<read_ahead::SharedFd> shared);
    DigestWorker& Worker();

  private:
    DigesterFactory make_;
    read_ahead::Pool* pool_;
    std::unique_ptr<DigestWorker> worker_;
};

FileTime TimeOf(const struct statx& st, TimeKind kind);
InodeFacts InodeOf(const struct statx& st);

// The current entry and what is known of it; the facts beyond the directory type are read
// once, the first time they are asked.
class EntryScan : public FolderScan {
  public:
    explicit EntryScan(int error = 0) : error_(error) {}
    std::string_view Name() const override { return name_; }
    bool IsFolder() override;
    bool IsHidden() override { return !name_.empty() && name_.front() == '.'; }
    bool IsReadOnly() override;
    bool DetailsKnown() override { return Stat(); }
    bool IsSystem() override;
    std::int64_t Size() override;
    FileTime Time(TimeKind kind) override;
    bool Inode(InodeFacts& out) override;
    int ReadError() const override { return error_; }
    bool IsLink() override;
    std::int64_t LinkDiskBytes() override;
    std::unique_ptr<PendingDigest> AskDigest() override;
    void SetDigests(DigestService* digests) { digests_ = digests; }

    // Reads the rest of the folder into memory, because its descriptor is about to be closed.
    virtual void Drain() {}
    // The folder left the descent path: no more entries.
    virtual void Detach() {}

  protected:
    void SetCurrent(const char* name, std::size_t length, unsigned char type);
    bool Stat();
    // The current entry's facts.
    virtual bool ReadFacts(struct statx& out) = 0;
    // Size, time or attribute asked.
    virtual void FactsWanted() {}
    // The descriptor of the folder read, for a name whose type the directory does not tell; -1
    // when there is none.
    virtual int FolderDescriptor() { return -1; }
    // The folder's descriptor as the read-ahead pool may share it; null when there is no pool.
    virtual std::shared_ptr<read_ahead::SharedFd> SharedDescriptor() { return nullptr; }

    int error_ = 0;
    std::string_view name_;
    const char* cName_ = nullptr;  // NUL-terminated name of the current entry
    unsigned char type_ = 0;

  private:
    DigestService* digests_ = nullptr;
    int statState_ = 0;  // 0 not asked yet, 1 read, 2 failed
    struct statx stat_ {};
};

// A folder without entries; `error` when it could not be opened.
class EmptyScan : public EntryScan {
  public:
    explicit EmptyScan(int error = 0) : EntryScan(error) {}
    bool Next() override { return false; }

  private:
    bool ReadFacts(struct statx&) override { return false; }
};

// Reads the directory records with getdents64 as the walk asks for them.
class StreamScan : public EntryScan {
  public:
    StreamScan(ScanOwner* owner, int depth, std::uint64_t generation);
    ~StreamScan() override;
    bool Next() override;
    void Drain() override;
    void Detach() override { Finish(); }

  private:
    struct Pending {
        std::string name;
        unsigned char type;
    };
    void Finish();
    bool ReadFacts(struct statx& out) override;
    int FolderDescriptor() override { return owner_->DescriptorFor(depth_, generation_); }

    ScanOwner* owner_;
    int depth_;
    std::uint64_t generation_;
    bool done_ = false;
    std::unique_ptr<char[]> buffer_;
    std::size_t filled_ = 0;
    std::size_t position_ = 0;
    // After Drain(): the remaining entries, taken from here instead of the stream.
    bool drained_ = false;
    std::vector<Pending> pending_;
    std::size_t pendingIndex_ = 0;
    std::string ownedName_;
};

// Gives a folder read by the read-ahead pool; its entries' facts come from the pool's readers
// when they have begun them, else are read here and shared.
class ReadAheadScan : public EntryScan {
  public:
    ReadAheadScan(ScanOwner* owner, read_ahead::Pool* pool, int depth, std::uint64_t generation,
                  std::shared_ptr<read_ahead::FolderData> data);
    ~ReadAheadScan() override;
    bool Next() override;
    void Detach() override { done_ = true; }

  private:
    bool ReadFacts(struct statx& out) override;
    void FactsWanted() override;
    int FolderDescriptor() override { return owner_->DescriptorFor(depth_, generation_); }
    std::shared_ptr<read_ahead::SharedFd> SharedDescriptor() override;

    ScanOwner* owner_;
    read_ahead::Pool* pool_;
    std::shared_ptr<read_ahead::SharedFd> digestFd_;  // shared with the pool for digests
    int depth_;
    std::uint64_t generation_;
    bool done_ = false;
    std::shared_ptr<read_ahead::FolderData> data_;
    std::size_t index_ = 0;  // of the next entry
    bool factsAsked_ = false;
};

}  // namespace vellicor::platform::posix
