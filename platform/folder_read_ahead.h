// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading ahead of a depth-first walk: a small pool of threads reads the folders the walk will
// enter next (their directory entries, and the statx facts of their entries when those are
// wanted), while the walk takes each folder's result in its own order. The walk never depends on
// the pool: a folder the pool has not begun is read by the walk itself, and an entry whose facts
// nobody has begun is stat'ed by the walk itself, so the results are the same as reading alone.
//
// Look-ahead is bounded (folders and entries held ready), and the pool works on the folders
// nearest in walk order first; folders the walk has passed by are dropped.
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vellicor::platform::read_ahead {

// The statx mask every reader asks for.
constexpr unsigned kFactsMask =
    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;

// The facts of entry `name` of a folder, given the entry's directory type: symlinks are
// followed; a link whose target cannot be reached is described by the link itself.
bool StatEntry(int dirfd, const char* name, unsigned char type, struct statx& out);

// A descriptor shared by those who still need it; closed with the last of them.
class SharedFd {
  public:
    explicit SharedFd(int fd);
    ~SharedFd();
    SharedFd(const SharedFd&) = delete;
    SharedFd& operator=(const SharedFd&) = delete;
    int get() const { return fd_; }
    // Descriptors the pool's folders keep open right now (all sources of the process).
    static int OpenCount();

  private:
    int fd_;
};

// What a listing needs of one statx result.
struct Facts {
    std::uint32_t mask = 0;
    std::uint16_t mode = 0;
    std::uint64_t size = 0;
    std::int64_t atime = 0;
    std::int64_t mtime = 0;
    std::int64_t btime = 0;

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

    std::vector<std::uint32_t> key;  // place in walk order
    bool opened = false;             // the folder could be opened and read
    bool link = false;               // its name in its parent is a symbolic link to it
    int error = 0;                   // errno when it could not be opened or read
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
    // The subfolders queued for reading ahead, by name.
    std::unordered_map<std::string, std::shared_ptr<Node>> children;
    // Facts were queued for the pool.
    bool factsQueued = false;

    const char* Name(std::size_t i) const { return names.data() + items[i].offset; }
};

// A folder the walk may enter: its place in walk order and, once read, its data.
struct Node {
    enum State { kQueued, kReading, kReady, kTaken, kDropped };
    std::vector<std::uint32_t> key;  // place in walk order: ranks from the top folder down
    std::string name;
    int depth = 0;
    std::shared_ptr<SharedFd> parentFd;  // until read
    State state = kQueued;               // guarded by the pool's mutex
    std::shared_ptr<FolderData> data;
};

struct Options {
    int threads = 4;
    bool entryFacts = false;  // stat every entry ahead
    bool skipHidden = false;  // the walk never enters hidden subfolders
    // Descriptors the pool may keep open for folders whose subfolders are still to be read.
    int heldDescriptors = 512;
    // Starts a reader; a thread that cannot start (std::system_error) leaves the work to the
    // walk's own thread. Tests put their own here.
    std::function<std::thread(std::function<void()>)> startThread;
};

// Whether an error means the process or the system has run out of descriptors for now.
bool OutOfDescriptors(int error);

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

    // The facts of entry `index` when they were read ahead (waiting for a reader that has
    // begun them). kFactNone: nobody has begun them, and the caller now owns the reading and
    // must Publish() it.
    FolderData::FactState EntryFacts(FolderData& data, std::size_t index, struct statx& out);
    static void Publish(FolderData& data, std::size_t index, bool ok, const struct statx& st);

    // The walk will not enter this folder's subfolders (a loop, or a folder seen before): what
    // was queued or read ahead below it goes.
    void DropBelow(const FolderData& data);

    // The walk asks for entry facts after all: stat the entries of `data` and of every folder
    // read from now on ahead.
    void WantFacts(const std::shared_ptr<FolderData>& data, const std::shared_ptr<SharedFd>& fd);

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
    using JobKey = std::pair<std::vector<std::uint32_t>, std::uint32_t>;

    void Work();
    void ReadNode(Node& node, int parentFd, std::shared_ptr<SharedFd>& fdOut);
    // The subfolders of a folder just read, in walk order, noted in its data (before the data is
    // shared). Not locked.
    std::vector<std::shared_ptr<Node>> Children(Node& node, const std::shared_ptr<SharedFd>& fd);
    // Queues those subfolders, and the folder's entry facts when they are wanted. Locked.
    void QueueLocked(Node& node, std::vector<std::shared_ptr<Node>>& children,
                     const std::shared_ptr<SharedFd>& fd);
    void QueueFactsLocked(const std::vector<std::uint32_t>& key,
                          const std::shared_ptr<FolderData>& data,
                          const std::shared_ptr<SharedFd>& fd);
    // Drops everything before `key` in walk order. Locked.
    void PassedTo(const std::vector<std::uint32_t>& key);
    void StatRange(Job& job);
    void WakeLocked(std::size_t jobs);
    // Some reader is at work (not waiting for a job).
    bool ReadersBusy();
    void RoomFreedLocked();
    void DropNode(Node& node);

    Options options_;
    std::atomic<bool> wantFacts_;
    std::atomic<bool> cancelFlag_{false};
    std::atomic<int> heldLimit_;
    std::mutex mutex_;
    std::condition_variable work_;   // a job or room for one
    std::condition_variable ready_;  // a folder read
    bool cancel_ = false;
    std::map<JobKey, Job> reads_;
    std::map<JobKey, Job> stats_;
    // Folders read ahead that the walk has not taken yet.
    std::map<std::vector<std::uint32_t>, std::shared_ptr<Node>> window_;
    std::size_t windowEntries_ = 0;
    int windowReading_ = 0;
    int idle_ = 0;                // readers waiting for a job
    bool full_ = false;           // the window was full: no new reads until the walk has taken some
    std::uint32_t unqueued_ = 0;  // walk order among folders that were not queued
    std::vector<std::uint32_t> walkKey_;
    std::vector<std::thread> threads_;
};

}  // namespace vellicor::platform::read_ahead
