// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The walker's view of the file system: a folder's entries with their kind, attributes, size and
// times. The real source reads the kernel's directory entries; tests use an in-memory tree.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/file_digest.h"

namespace vellicor::platform {

// A file time in whole seconds since the Unix epoch (UTC); sub-seconds are dropped.
struct FileTime {
    std::int64_t seconds = 0;
    // Only a live folder's write time carries them (an mtree manifest records them); 0 elsewhere.
    std::uint32_t nanos = 0;
};

enum class TimeKind { Creation, LastAccess, LastWrite };

// What the file system tells of an entry beyond its kind, size and times: the facts a disk
// usage snapshot records. `known` says which fields hold a value (a saved snapshot may lack
// some); the real file system gives them all.
struct InodeFacts {
    enum Field : std::uint32_t {
        Dev = 1,
        Ino = 2,
        Nlink = 4,
        Uid = 8,
        Gid = 16,
        Mode = 32,
        DiskBytes = 64,
        Bytes = 128,
    };
    std::uint32_t known = 0;
    std::uint64_t dev = 0;  // the device, as st_dev
    std::uint64_t ino = 0;
    std::uint64_t nlink = 0;
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::uint32_t mode = 0;      // type and permission bits, as st_mode
    std::int64_t diskBytes = 0;  // blocks allocated, times 512
    std::int64_t bytes = 0;      // the apparent size, as st_size

    bool Has(Field field) const { return (known & field) != 0; }
};

// One folder's entries, in the order the file system gives them. The accessors describe the
// current entry (after next() returned true) and may ask the file system lazily, so a walk that
// needs no size, time or read-only flag costs no per-entry stat where the entry's type is known.
class FolderScan {
  public:
    virtual ~FolderScan() = default;
    // Moves to the next entry; false when there is none or reading failed. "." and ".." are
    // reported like any other entry when the file system gives them.
    virtual bool Next() = 0;
    virtual std::string_view Name() const = 0;
    // A folder, symlinks followed (a symlink to a folder is a folder; a dangling link is a file).
    virtual bool IsFolder() = 0;
    // The name begins with ".".
    virtual bool IsHidden() = 0;
    // No write permission bit for anyone.
    virtual bool IsReadOnly() = 0;
    // Symlinks followed, neither a regular file nor a folder (device, FIFO, socket).
    virtual bool IsSystem() = 0;
    // False when the entry's size and times cannot be read (a folder that may be read but not
    // searched gives its names only); Size and Time then mean nothing.
    virtual bool DetailsKnown() { return true; }
    // Byte size, symlinks followed.
    virtual std::int64_t Size() = 0;
    virtual FileTime Time(TimeKind kind) = 0;
    // The entry's inode facts, symlinks followed as above; false when they cannot be read.
    virtual bool Inode(InodeFacts& /*out*/) { return false; }
    // The entry's name is a symbolic link (the other accessors describe what it leads to). A
    // source that keeps links as entries of their own (a snapshot) says false.
    virtual bool IsLink() { return false; }
    // For a symbolic link, the blocks the link itself takes, times 512 (a long target takes a
    // block); 0 when it takes none or cannot be read.
    virtual std::int64_t LinkDiskBytes() { return 0; }
    // The system's error number when the folder could not be opened, or not read to its end
    // (then known once Next() has returned false); 0 when it was read, and for a folder left
    // without content by the link rule.
    virtual int ReadError() const { return 0; }
    // Asks for the current entry's content digest (links followed; only a regular file is ever
    // read), to be taken when the file is listed; null when the source makes no digests.
    virtual std::unique_ptr<PendingDigest> AskDigest() { return nullptr; }
};

// Opens folders for the walker. Scans are strictly nested the way a depth-first walk makes them:
// the folder opened at depth d+1 is always a subfolder, named `name`, of the folder most recently
// opened at depth d, and that depth-d folder stays "open on the descent path" until another
// folder is opened at depth d or less. Depth 0 is the top folder (`name` is then the whole path).
class FolderSource {
  public:
    virtual ~FolderSource() = default;
    // Never fails: a folder that cannot be opened or read gives a scan without entries, and so
    // does one reached through a link (its name, or a folder's above it, is a symbolic link)
    // that is open on the descent path or was reached through a link before since the last
    // depth-0 folder, and one reached without a link that was opened before (a bind mount).
    virtual std::unique_ptr<FolderScan> OpenFolder(const std::string& path, std::string_view name,
                                                   int depth) = 0;
    // The own time of the folder opened most recently at `depth` (still on the descent path).
    // False when it cannot be read.
    virtual bool FolderTime(const std::string& path, int depth, TimeKind kind, FileTime& out) = 0;
    // The inode facts of the folder opened most recently at `depth`, as FolderTime finds it.
    virtual bool FolderInode(const std::string& /*path*/, int /*depth*/, InodeFacts& /*out*/) {
        return false;
    }
    // The walk will enter these subfolders of the folder opened most recently at `depth` (still
    // on the descent path), in this order, before it opens any other folder at a depth of
    // `depth` or less; a stopped walk enters fewer. A source that reads ahead reads in this
    // order; the walk's results never depend on the call.
    virtual void WillEnter(int /*depth*/, const std::vector<std::string_view>& /*names*/) {}
    // The walk has stopped and reads no further entries: work begun for it ahead of time is no
    // longer wanted. Folders opened afterwards are still read correctly.
    virtual void StopReading() {}
};

// How the real source reads. Besides `threads`, these are hints: a wrong one costs time, never
// a different result.
struct FolderSourceOptions {
    // Threads reading ahead of the walk: 0 chooses by itself; 1 reads on the walk's own thread
    // alone, one folder and one entry at a time.
    int threads = 0;
    // Sizes, times or attributes of every entry will be asked (else learnt from the first ask).
    bool entryFacts = false;
    // Starts a reading thread (std::thread's own when empty); one that throws
    // std::system_error leaves the reading to the threads already running and the walk's own.
    std::function<std::thread(std::function<void()>)> startThread;
    // Makes the digester for listed files' content digests (AskDigest); none when empty. The
    // reading threads hash ahead of the walk; with one thread the walk hashes.
    DigesterFactory digests;
};

// The threads reading ahead when FolderSourceOptions::threads is 0.
int DefaultReadThreads();

// The real file system.
std::unique_ptr<FolderSource> MakePosixFolderSource(const FolderSourceOptions& options = {});

}  // namespace vellicor::platform
