// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading ahead of a depth-first walk: a small pool of threads reads the folders the walk will
// enter next (their directory entries, and the statx facts of their entries when those are
// wanted), while the walk takes each folder's result in its own order. The walk never depends on
// the pool: a folder the pool has not begun is read by the walk itself, and an entry whose facts
// nobody has begun is stat'ed by the walk itself, so the results are the same as reading alone.
//
// The pool reads only what the walk has said it will enter (WillEnter: a folder's subfolders in
// the walk's own order), the nearest in walk order first. Look-ahead is bounded (folders and
// entries held ready), and folders the walk has passed by are dropped.
//
// Threads and ownership
// - Threads: the walk's own (every public call but the readers' Work) and up to
//   Options::threads readers. One mutex guards the queues, the window and every Node's mutable
//   fields (state, parentFd, data, fd). Readers start only from WakeLocked, which starts none
//   once Cancel() has set the cancel flag; the flag is set under the mutex and never cleared,
//   and readers leave their loop when they see it.
// - A Node's key, name and depth are set before the node is shared and never change. A reader
//   that takes a queued node owns the reading: it reads without the lock into a FolderData of
//   its own and publishes it into the node under the lock (state kReady), unless the node was
//   dropped meanwhile, when the result goes. The walk takes a ready node's data under the lock
//   (kTaken); from then on the data belongs to the walk.
// - A FolderData is immutable once published (entries, names, own facts, key), except: its
//   fact arrays, made once under the lock before any stat job for it exists (or by the walk on
//   data it owns), whose entries are claimed one by one through the atomic states (whoever
//   moves an entry from none to busy writes its facts, then publishes read or failed); and
//   `children`, which only the walk touches.
// - The window holds the folders being read or read ahead and not taken yet (a bounded number
//   of folders and entries); the queues hold folder reads and entry-facts jobs by key.
// - Keys order the work by walk place only: a subfolder's key is its parent's depth and its rank
//   in the order the walk gave. Once the walk has passed a place, a later folder at the same
//   place (a sibling subtree's, or a folder read again) gets the same key; nodes are told apart
//   by identity, never by key.
// - Digest jobs: the queue holds them weakly (a job the walk has taken and finished is gone); a
//   DigestJob's state is claimed as an entry's facts are (none -> busy by whoever makes it, then
//   done), and its result is written only by that maker before done. A job keeps its folder's
//   descriptor (a SharedFd) open until the walk has taken the digest.
// - Descriptors: SharedFd closes a folder's descriptor with its last holder; every pool counts
//   its own held descriptors and holds fewer when they run short.
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/file_digest.h"

namespace vellicor::platform::read_ahead {

// A place in walk order among the folders queued at one time: the depth of the parent
// (deeper first) and the rank among its subfolders.
using Key = std::uint64_t;
Key MakeKey(int parentDepth, std::uint32_t rank);

// A descriptor shared by those who still need it; closed with the last of them, and counted
// in its pool's held descriptors meanwhile.
class SharedFd {
  public:
    SharedFd(int fd, std::shared_ptr<std::atomic<int>> count);
    ~SharedFd();
    SharedFd(const SharedFd&) = delete;
    SharedFd& operator=(const SharedFd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
    std::shared_ptr<std::atomic<int>> count_;
};

// What a listing needs of one statx result, packed (80 bytes): the pool holds one per entry
// read ahead.
struct Facts {
    std::uint16_t mask = 0;  // the statx mask bits asked for all fit in 16
    std::uint16_t mode = 0;
    std::uint32_t nlink = 0;
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::uint32_t devMajor = 0;
    std::uint32_t devMinor = 0;
    std::uint64_t size = 0;
    std::uint64_t blocks = 0;
    std::uint64_t ino = 0;
    std::int64_t atime = 0;
    std::int64_t mtime = 0;
    std::int64_t btime = 0;
    std::uint32_t mtimeNanos = 0;

    static Facts From(const struct statx& st);
    // A statx record holding these facts (the fields a listing reads).
    void To(struct statx& st) const;
};

struct Node;

// One folder as read: its own facts and its entries in the file system's order.
struct FolderData {
    struct Item {
        std::uint32_t offset;  // into names, NUL-terminated
        std::uint32_t length;
        unsigned char type;
    };
    // Entry facts: not begun, being read, read, failed.
    enum FactState : std::uint8_t { kFactNone = 0, kFactBusy = 1, kFactRead = 2, kFactFailed = 3 };

    Key key = 0;          // place in walk order
    bool opened = false;  // the folder could be opened and read
    bool link = false;    // its name in its parent is a symbolic link to it
    int error = 0;        // errno when it could not be opened or read
    dev_t dev = 0;
    ino_t ino = 0;
    bool ownFactsRead = false;
    Facts own;

    std::string names;  // the directory records as read, or NUL-terminated names
    std::vector<Item> items;
    std::unique_ptr<std::atomic<std::uint8_t>[]> factStates;
    std::unique_ptr<Facts[]> facts;
    // The folder's descriptor while anyone still holds it (the walk may borrow it).
    std::weak_ptr<SharedFd> fd;
    // The subfolders the walk said it will enter, by name (the walk's alone).
    std::unordered_map<std::string, std::shared_ptr<Node>> children;
    // Facts were queued for the pool.
    bool factsQueued = false;

    const char* Name(std::size_t i) const { return names.data() + items[i].offset; }
};

// A folder the walk will enter: its place in walk order and, once read, its data.
struct Node {
    enum State { kQueued, kReading, kReady, kTaken, kDropped };
    Key key = 0;
    std::string name;
    int depth = 0;
    // Guarded by the pool's mutex:
    State state = kDropped;
    std::shared_ptr<SharedFd> parentFd;  // while queued
    std::shared_ptr<FolderData> data;    // while ready
    std::shared_ptr<SharedFd> fd;        // while ready: kept for its subfolders and facts
};

struct Options {
    int threads = 4;
    bool entryFacts = false;  // stat every entry ahead
    // Descriptors the pool may hold for folders whose subfolders are still to be read.
    int heldDescriptors = 512;
    // Starts a reader; a thread that cannot start (std::system_error) leaves the work to the
    // walk's own thread. Tests put their own here.
    std::function<std::thread(std::function<void()>)> startThread;
    // Content digests asked by the walk (AskDigest) are made by the readers; none when empty.
    DigesterFactory digests;
};

// A file's digest asked by the walk: whoever moves `state` from none to busy makes it.
struct DigestJob {
    enum State : std::uint8_t { kNone = 0, kBusy = 1, kDone = 2 };
    std::shared_ptr<SharedFd> folder;
    std::string name;
    std::atomic<std::uint8_t> state{kNone};
    FileDigest result;  // written by the maker before kDone
};

class Pool {
  public:
    explicit Pool(const Options& options);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // The walk enters folder `name` at `depth`; `parent` is the data of the folder it is in
    // (null for the top folder, whose name is its path). `parentFd` gives the parent's
    // descriptor when the walk has to read the folder itself (-1 when there is none). The
    // returned data's descriptor, when still open, is in `fdOut`.
    // When descriptors run short, `shed` is called to close what the caller can spare (besides
    // the parent's), the pool lets go of what it holds ahead, and the folder is tried again.
    std::shared_ptr<FolderData> Enter(const FolderData* parent, const std::string& name, int depth,
                                      const std::function<int()>& parentFd,
                                      std::shared_ptr<SharedFd>& fdOut,
                                      const std::function<void()>& shed = {});

    // The walk will enter these subfolders of `parent` (entered at `depth`, its descriptor
    // `fd`), in this order: they are queued for reading ahead, unless descriptors are short.
    void WillEnter(FolderData& parent, int depth, const std::vector<std::string_view>& names,
                   const std::shared_ptr<SharedFd>& fd);

    // A descriptor of the walk's own, shared from now on and counted with the pool's.
    std::shared_ptr<SharedFd> Adopt(int fd);
    // Descriptors this pool holds open right now.
    int HeldDescriptors() const { return held_->load(std::memory_order_relaxed); }

    // The facts of entry `index` when they were read ahead (waiting for a reader that has
    // begun them). kFactNone: nobody has begun them, and the caller now owns the reading and
    // must Publish() it.
    FolderData::FactState EntryFacts(FolderData& data, std::size_t index, struct statx& out);
    static void Publish(FolderData& data, std::size_t index, bool ok, const struct statx& st);

    // The walk asks for entry facts after all: stat the entries of `data` and of every folder
    // read from now on ahead.
    void WantFacts(const std::shared_ptr<FolderData>& data, const std::shared_ptr<SharedFd>& fd);

    // Queues the digest of file `name` in `folder` for the readers (after folder reads and
    // facts, which the walk waits for sooner); the walk's `worker` makes it when no reader has
    // begun it by the time it is taken. Null when the pool was made without digests or was
    // cancelled.
    std::unique_ptr<PendingDigest> AskDigest(std::shared_ptr<SharedFd> folder, const char* name,
                                             DigestWorker& worker);
    // The pool holds as many descriptors as it may: hold no more for digests.
    bool DescriptorsShort() const {
        return held_->load(std::memory_order_relaxed) >= heldLimit_.load(std::memory_order_relaxed);
    }

    // Nothing more is read ahead: queued work goes and the readers end after what they are in
    // the middle of. The walk still gets every folder it enters, reading it itself.
    void Cancel();

    // Descriptors ran short: drop what is queued and read ahead (the walk reads it itself) and
    // hold fewer descriptors from now on.
    void Shed();

  private:
    struct Job {
        std::shared_ptr<Node> node;        // read this folder, or
        std::shared_ptr<FolderData> data;  // stat entries [begin, end) of this folder
        std::shared_ptr<SharedFd> fd;
        std::uint32_t begin = 0, end = 0;
    };
    // A folder's read is chunk 0, its facts chunks 1, 2, ...
    using JobKey = std::pair<Key, std::uint32_t>;

    void Work();
    // Reads folder `name` at `depth` below `parentFd` (no lock: touches no shared state).
    std::shared_ptr<FolderData> ReadFolder(Key key, const std::string& name, int depth,
                                           int parentFd, std::shared_ptr<SharedFd>& fdOut);
    void QueueFactsLocked(const std::shared_ptr<FolderData>& data,
                          const std::shared_ptr<SharedFd>& fd);
    // Drops everything before `key` in walk order. Locked.
    void PassedToLocked(Key key);
    void StatRange(Job& job);
    void WakeLocked(std::size_t jobs);
    // Some reader is at work (not waiting for a job).
    bool ReadersBusy();
    void RoomFreedLocked();
    // Forgets a node queued, being read or read ahead: its job, its place in the window and
    // what it holds. A reader in the middle of it drops its result when done. Locked.
    void DropNodeLocked(const std::shared_ptr<Node>& node);
    void DropAllLocked();

    Options options_;
    std::shared_ptr<std::atomic<int>> held_ = std::make_shared<std::atomic<int>>(0);
    std::atomic<bool> wantFacts_;
    // Set once under the mutex; the readers also look at it between entries without the lock.
    std::atomic<bool> cancel_{false};
    std::atomic<int> heldLimit_;
    mutable std::mutex mutex_;
    std::condition_variable work_;   // a job or room for one
    std::condition_variable ready_;  // a folder read
    std::map<JobKey, Job> reads_;
    std::map<JobKey, Job> stats_;
    // Folders being read or read ahead that the walk has not taken yet.
    std::map<Key, std::shared_ptr<Node>> window_;
    // Digests asked, in the walk's order; a job the walk took itself has gone.
    std::deque<std::weak_ptr<DigestJob>> digestJobs_;
    std::size_t windowEntries_ = 0;
    int idle_ = 0;       // readers waiting for a job
    bool full_ = false;  // the window was full: no new reads until the walk has taken some
    std::vector<std::thread> threads_;
};

}  // namespace vellicor::platform::read_ahead
