// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folder_read_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <system_error>

#include "platform/folder_entries.h"

namespace vellicor::platform::read_ahead {
namespace {

// Look-ahead bounds: folders read or being read ahead, and the entries they hold (about 80 bytes
// each with their facts), so memory stays flat whatever the tree.
constexpr std::size_t kMaxWindowFolders = 256;
constexpr std::size_t kMaxWindowEntries = 64 * 1024;
// Times the walk tries a folder again when descriptors run short (readers in the middle of a
// folder still hold theirs for a moment).
constexpr int kDescriptorRetries = 40;
// Entries stat'ed per job: small enough to share a large folder among the readers.
constexpr std::uint32_t kFactsPerJob = 64;
// The rank of a folder the walk enters without having said so: after its told siblings.
constexpr std::uint32_t kUntoldRank = UINT32_MAX;

// Whether the walk may need the folder's descriptor after taking it: to read subfolders below
// it, or to stat entries whose type the directory does not give.
bool MayHaveSubfolders(const FolderData& data) {
    for (std::size_t i = 0; i < data.items.size(); ++i) {
        unsigned char type = data.items[i].type;
        if ((type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN) &&
            !entries::IsDotOrDotDot(data.Name(i))) {
            return true;
        }
    }
    return false;
}

}  // namespace

Key MakeKey(int parentDepth, std::uint32_t rank) {
    const auto level =
        static_cast<std::uint64_t>(UINT32_MAX - static_cast<std::uint32_t>(parentDepth));
    return level << 32 | rank;
}

SharedFd::SharedFd(int fd, std::shared_ptr<std::atomic<int>> count)
    : fd_(fd), count_(std::move(count)) {
    count_->fetch_add(1, std::memory_order_relaxed);
}

SharedFd::~SharedFd() {
    if (fd_ >= 0)
        ::close(fd_);
    count_->fetch_sub(1, std::memory_order_relaxed);
}

static_assert(entries::kFactsMask <= 0xFFFF, "Facts::mask keeps 16 bits of the statx mask");

Facts Facts::From(const struct statx& st) {
    Facts f;
    f.mask = static_cast<std::uint16_t>(st.stx_mask);
    f.mode = st.stx_mode;
    f.nlink = st.stx_nlink;
    f.uid = st.stx_uid;
    f.gid = st.stx_gid;
    f.devMajor = st.stx_dev_major;
    f.devMinor = st.stx_dev_minor;
    f.size = st.stx_size;
    f.blocks = st.stx_blocks;
    f.ino = st.stx_ino;
    f.atime = st.stx_atime.tv_sec;
    f.mtime = st.stx_mtime.tv_sec;
    f.btime = st.stx_btime.tv_sec;
    f.mtimeNanos = st.stx_mtime.tv_nsec;
    return f;
}

void Facts::To(struct statx& st) const {
    st = {};
    st.stx_mask = mask;
    st.stx_mode = mode;
    st.stx_nlink = nlink;
    st.stx_uid = uid;
    st.stx_gid = gid;
    st.stx_dev_major = devMajor;
    st.stx_dev_minor = devMinor;
    st.stx_size = size;
    st.stx_blocks = blocks;
    st.stx_ino = ino;
    st.stx_atime.tv_sec = atime;
    st.stx_mtime.tv_sec = mtime;
    st.stx_btime.tv_sec = btime;
    st.stx_mtime.tv_nsec = mtimeNanos;
}

Pool::Pool(const Options& options)
    : options_(options), wantFacts_(options.entryFacts), heldLimit_(options.heldDescriptors) {
    options_.threads = std::max(1, options_.threads);
    threads_.reserve(static_cast<std::size_t>(options_.threads));
}

Pool::~Pool() {
    Cancel();
    for (std::thread& t : threads_)
        t.join();
}

namespace {

class QueuedDigest final : public PendingDigest {
  public:
    QueuedDigest(std::shared_ptr<DigestJob> job, DigestWorker& worker)
        : job_(std::move(job)), worker_(worker) {}
    FileDigest Take() override {
        std::uint8_t value = DigestJob::kNone;
        if (job_->state.compare_exchange_strong(value, DigestJob::kBusy,
                                                std::memory_order_acquire)) {
            job_->result = worker_.Digest(job_->folder->get(), job_->name.c_str());
            job_->state.store(DigestJob::kDone, std::memory_order_release);
        }
        while (value == DigestJob::kBusy) {
            job_->state.wait(DigestJob::kBusy, std::memory_order_acquire);
            value = job_->state.load(std::memory_order_acquire);
        }
        return std::move(job_->result);
    }

  private:
    std::shared_ptr<DigestJob> job_;
    DigestWorker& worker_;
};

}  // namespace

std::unique_ptr<PendingDigest> Pool::AskDigest(std::shared_ptr<SharedFd> folder, const char* name,
                                               DigestWorker& worker) {
    if (!options_.digests || !folder)
        return nullptr;
    auto job = std::make_shared<DigestJob>();
    job->folder = std::move(folder);
    job->name = name;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancel_.load(std::memory_order_relaxed))
            return nullptr;
        digestJobs_.push_back(job);
        WakeLocked(1);
    }
    return std::make_unique<QueuedDigest>(std::move(job), worker);
}

// A reader makes a digest the walk has not begun.
static void MakeDigest(DigestJob& job, std::unique_ptr<DigestWorker>& worker,
                       const DigesterFactory& make) {
    std::uint8_t expected = DigestJob::kNone;
    if (!job.state.compare_exchange_strong(expected, DigestJob::kBusy, std::memory_order_acquire))
        return;
    try {
        if (!worker)
            worker = std::make_unique<DigestWorker>(make);
        job.result = worker->Digest(job.folder->get(), job.name.c_str());
    } catch (const std::exception& e) {
        job.result = FileDigest{false, {}, e.what()};
    }
    job.state.store(DigestJob::kDone, std::memory_order_release);
    job.state.notify_all();
}

std::shared_ptr<SharedFd> Pool::Adopt(int fd) {
    return std::make_shared<SharedFd>(fd, held_);
}

void Pool::Cancel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancel_.store(true, std::memory_order_relaxed);
        DropAllLocked();
    }
    work_.notify_all();
    ready_.notify_all();
}

void Pool::Shed() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        heldLimit_.store(heldLimit_.load(std::memory_order_relaxed) / 2, std::memory_order_relaxed);
        DropAllLocked();
        RoomFreedLocked();
    }
    ready_.notify_all();
}

void Pool::DropAllLocked() {
    while (!reads_.empty())
        DropNodeLocked(reads_.begin()->second.node);
    stats_.clear();
    while (!window_.empty())
        DropNodeLocked(window_.begin()->second);
}

bool Pool::ReadersBusy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(idle_) < threads_.size();
}

std::shared_ptr<FolderData> Pool::ReadFolder(Key key, const std::string& name, int depth,
                                             int parentFd, std::shared_ptr<SharedFd>& fdOut) {
    auto data = std::make_shared<FolderData>();
    data->key = key;
    // A subfolder is opened without following a link first, so a folder reached through one is
    // known as such; the top folder's path may hold links anywhere.
    int fd;
    if (depth > 0) {
        fd = entries::OpenSubfolderAt(parentFd, name.c_str(), data->link);
    } else {
        fd = entries::OpenFolderAt(parentFd, name.c_str());
    }
    struct statx st;
    if (fd < 0) {
        data->error = errno;
        // A folder that cannot be opened (no permission) is still described by its parent.
        if (!name.empty() && entries::StatAt(parentFd, name.c_str(), 0, st) &&
            S_ISDIR(st.stx_mode)) {
            data->ownFactsRead = true;
            data->own = Facts::From(st);
        }
        return data;
    }
    auto shared = Adopt(fd);
    thread_local std::unique_ptr<char[]> buffer(new char[entries::kDirentBufferSize]);
    long n;
    while ((n = entries::ReadDirents(fd, buffer.get(), entries::kDirentBufferSize)) != 0) {
        if (n < 0) {
            data->error = errno;
            break;
        }
        // The records are kept as read, in one copy; each name ends with a NUL in its record.
        const std::size_t base = data->names.size();
        data->names.append(buffer.get(), static_cast<std::size_t>(n));
        const std::size_t first = data->items.size();
        bool anyUnterminated = false;
        entries::DirentRecords records(data->names.data() + base, static_cast<std::size_t>(n));
        entries::DirentRecord record;
        while (records.Next(record)) {
            anyUnterminated = anyUnterminated || !record.terminated;
            const auto offset = static_cast<std::uint32_t>(
                base + static_cast<std::size_t>(record.name - (data->names.data() + base)));
            data->items.push_back({offset, static_cast<std::uint32_t>(record.length), record.type});
        }
        if (anyUnterminated) {
            // A record without room for the NUL: its name gets a terminated copy at the end.
            for (std::size_t i = first; i < data->items.size(); ++i) {
                FolderData::Item& item = data->items[i];
                if (data->names[item.offset + item.length] == '\0' &&
                    item.offset + item.length < base + static_cast<std::size_t>(n)) {
                    continue;
                }
                std::string copy(data->names.data() + item.offset, item.length);
                item.offset = static_cast<std::uint32_t>(data->names.size());
                data->names += copy;
                data->names.push_back('\0');
            }
        }
    }
    // The folder's own facts after its entries were read, as a later look at it would see them.
    if (entries::StatAt(fd, "", AT_EMPTY_PATH, st)) {
        data->opened = true;
        data->dev = makedev(st.stx_dev_major, st.stx_dev_minor);
        data->ino = st.stx_ino;
        data->ownFactsRead = true;
        data->own = Facts::From(st);
        data->fd = shared;
        fdOut = std::move(shared);
    } else {
        data->error = errno;
        data->names.clear();
        data->items.clear();
    }
    return data;
}

void Pool::WillEnter(FolderData& parent, int depth, const std::vector<std::string_view>& names,
                     const std::shared_ptr<SharedFd>& fd) {
    parent.children.clear();
    parent.children.reserve(names.size());
    std::lock_guard<std::mutex> lock(mutex_);
    // Every queued subfolder holds the parent's descriptor until it is read.
    const bool queue =
        !cancel_.load(std::memory_order_relaxed) && fd &&
        held_->load(std::memory_order_relaxed) <= heldLimit_.load(std::memory_order_relaxed);
    std::size_t queued = 0;
    for (std::uint32_t rank = 0; rank < names.size() && rank < kUntoldRank; ++rank) {
        auto node = std::make_shared<Node>();
        node->key = MakeKey(depth, rank);
        node->name.assign(names[rank]);
        node->depth = depth + 1;
        // Two entries of one name: the first is read ahead, the second by the walk. The first
        // subfolder is entered at once: a reader could only make the walk wait for it.
        auto [it, inserted] = parent.children.try_emplace(node->name, node);
        if (!inserted || !queue || rank == 0)
            continue;
        node->state = Node::kQueued;
        node->parentFd = fd;
        JobKey key(node->key, 0);
        auto old = reads_.find(key);
        if (old != reads_.end())
            DropNodeLocked(old->second.node);  // the place's earlier folder, passed
        Job job;
        job.node = std::move(node);
        reads_.emplace(key, std::move(job));
        ++queued;
    }
    WakeLocked(queued);
}

void Pool::WakeLocked(std::size_t jobs) {
    if (cancel_.load(std::memory_order_relaxed))
        return;
    // Readers start when there is work for them and none is idle, so a small listing starts
    // none, and a warm one, whose readers keep ahead easily, few.
    while (jobs > static_cast<std::size_t>(idle_) &&
           threads_.size() < static_cast<std::size_t>(options_.threads)) {
        try {
            if (options_.startThread)
                threads_.push_back(options_.startThread([this] { Work(); }));
            else
                threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // No more threads (a process limit, or no memory for a stack): those running go on,
            // and what nobody reads ahead the walk reads itself.
            options_.threads = static_cast<int>(threads_.size());
            break;
        }
        --jobs;
    }
    // As many readers as there are new jobs, not the whole pool for each one.
    if (jobs >= static_cast<std::size_t>(idle_)) {
        work_.notify_all();
    } else {
        for (std::size_t i = 0; i < jobs; ++i)
            work_.notify_one();
    }
}

void Pool::QueueFactsLocked(const std::shared_ptr<FolderData>& data,
                            const std::shared_ptr<SharedFd>& fd) {
    if (cancel_.load(std::memory_order_relaxed) || data->factsQueued || !data->opened ||
        data->items.empty() || !fd) {
        return;
    }
    std::size_t n = data->items.size();
    data->factStates = std::make_unique<std::atomic<std::uint8_t>[]>(n);
    data->facts = std::make_unique<Facts[]>(n);
    data->factsQueued = true;
    std::size_t jobs = 0;
    for (std::uint32_t begin = 0, chunk = 1; begin < n; begin += kFactsPerJob, ++chunk, ++jobs) {
        Job job;
        job.data = data;
        job.fd = fd;
        job.begin = begin;
        job.end = static_cast<std::uint32_t>(std::min<std::size_t>(n, begin + kFactsPerJob));
        stats_.insert_or_assign(JobKey(data->key, chunk), std::move(job));
    }
    WakeLocked(jobs);
}

void Pool::WantFacts(const std::shared_ptr<FolderData>& data, const std::shared_ptr<SharedFd>& fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!wantFacts_.exchange(true)) {
        // Folders already read ahead get their facts too.
        for (auto& [key, node] : window_) {
            if (node->data)
                QueueFactsLocked(node->data, node->fd);
        }
    }
    QueueFactsLocked(data, fd ? fd : data->fd.lock());
}

FolderData::FactState Pool::EntryFacts(FolderData& data, std::size_t index, struct statx& out) {
    if (!data.factStates)
        return FolderData::kFactNone;
    std::atomic<std::uint8_t>& state = data.factStates[index];
    std::uint8_t value = state.load(std::memory_order_acquire);
    if (value == FolderData::kFactNone &&
        state.compare_exchange_strong(value, FolderData::kFactBusy, std::memory_order_acquire)) {
        return FolderData::kFactNone;
    }
    while (value == FolderData::kFactBusy) {
        state.wait(FolderData::kFactBusy, std::memory_order_acquire);
        value = state.load(std::memory_order_acquire);
    }
    if (value == FolderData::kFactRead)
        data.facts[index].To(out);
    return static_cast<FolderData::FactState>(value);
}

void Pool::Publish(FolderData& data, std::size_t index, bool ok, const struct statx& st) {
    if (!data.factStates)
        return;
    if (ok)
        data.facts[index] = Facts::From(st);
    data.factStates[index].store(ok ? FolderData::kFactRead : FolderData::kFactFailed,
                                 std::memory_order_release);
    data.factStates[index].notify_all();
}

void Pool::StatRange(Job& job) {
    FolderData& data = *job.data;
    int fd = job.fd->get();
    for (std::uint32_t i = job.begin; i < job.end; ++i) {
        if (cancel_.load(std::memory_order_relaxed))
            return;
        const char* name = data.Name(i);
        if (entries::IsDotOrDotDot(name))
            continue;
        std::atomic<std::uint8_t>& state = data.factStates[i];
        std::uint8_t expected = FolderData::kFactNone;
        if (!state.compare_exchange_strong(expected, FolderData::kFactBusy,
                                           std::memory_order_acquire)) {
            continue;
        }
        struct statx st;
        bool ok = entries::StatEntry(fd, name, data.items[i].type, st);
        Publish(data, i, ok, st);
    }
}

void Pool::DropNodeLocked(const std::shared_ptr<Node>& held) {
    // The queue or the window may hold the last reference to the node.
    std::shared_ptr<Node> node = held;
    switch (node->state) {
        case Node::kQueued: {
            auto it = reads_.find(JobKey(node->key, 0));
            if (it != reads_.end() && it->second.node == node)
                reads_.erase(it);
            break;
        }
        case Node::kReading:
        case Node::kReady: {
            auto it = window_.find(node->key);
            if (it != window_.end() && it->second == node)
                window_.erase(it);
            if (node->state == Node::kReady)
                windowEntries_ -= node->data->items.size();
            break;
        }
        case Node::kTaken:
        case Node::kDropped:
            return;
    }
    node->state = Node::kDropped;
    node->parentFd.reset();
    node->data.reset();
    node->fd.reset();
}

void Pool::RoomFreedLocked() {
    // Once the window was full, readers wait until the walk has taken a good part of it, then
    // go on together: one wake-up per folder taken would cost more than the reading.
    if (full_ && window_.size() * 4 <= kMaxWindowFolders * 3 &&
        windowEntries_ * 4 <= kMaxWindowEntries * 3) {
        full_ = false;
        WakeLocked(reads_.size());
    }
}

void Pool::PassedToLocked(Key key) {
    while (!reads_.empty() && reads_.begin()->first.first < key)
        DropNodeLocked(reads_.begin()->second.node);
    while (!stats_.empty() && stats_.begin()->first.first < key)
        stats_.erase(stats_.begin());
    while (!window_.empty() && window_.begin()->first < key)
        DropNodeLocked(window_.begin()->second);
}

std::shared_ptr<FolderData> Pool::Enter(const FolderData* parent, const std::string& name,
                                        int depth, const std::function<int()>& parentFd,
                                        std::shared_ptr<SharedFd>& fdOut,
                                        const std::function<void()>& shed) {
    std::shared_ptr<Node> node;
    if (parent) {
        auto it = parent->children.find(name);
        if (it != parent->children.end())
            node = it->second;
    }
    Key key = 0;
    std::shared_ptr<SharedFd> keepParent;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!parent) {
            // A new walk: nothing queued before belongs to it.
            DropAllLocked();
        } else if (!node) {
            key = MakeKey(depth - 1, kUntoldRank);
            PassedToLocked(key);
        } else {
            key = node->key;
            PassedToLocked(key);
            ready_.wait(lock, [&] { return node->state != Node::kReading; });
            if (node->state == Node::kReady) {
                std::shared_ptr<FolderData> data = std::move(node->data);
                fdOut = std::move(node->fd);
                window_.erase(node->key);
                windowEntries_ -= data->items.size();
                node->state = Node::kTaken;
                RoomFreedLocked();
                return data;
            }
            if (node->state == Node::kQueued) {
                reads_.erase(JobKey(node->key, 0));
                keepParent = std::move(node->parentFd);
            }
            // Dropped, or taken before (a second entry of one name): read here.
            node->state = Node::kTaken;
            RoomFreedLocked();
        }
    }
    // The walk reads this folder itself.
    int at = keepParent ? keepParent->get() : parentFd();
    std::shared_ptr<FolderData> data = ReadFolder(key, name, depth, at, fdOut);
    for (int retry = 1;
         retry <= kDescriptorRetries && data->error != 0 && entries::OutOfDescriptors(data->error);
         ++retry) {
        if (shed)
            shed();
        Shed();
        if (retry > 1) {
            // Only a reader at work may still hold descriptors that are about to be closed.
            if (!ReadersBusy())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(retry));
        }
        if (!keepParent)
            at = parentFd();
        data = ReadFolder(key, name, depth, at, fdOut);
    }
    keepParent.reset();
    if (wantFacts_.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> lock(mutex_);
        QueueFactsLocked(data, fdOut);
    }
    return data;
}

void Pool::Work() {
    std::unique_ptr<DigestWorker> digester;  // this reader's, made at its first digest
    std::unique_lock<std::mutex> lock(mutex_);
    while (!cancel_.load(std::memory_order_relaxed)) {
        auto stat = stats_.begin();
        auto read = reads_.end();
        if (!reads_.empty() && !full_) {
            if (window_.size() < kMaxWindowFolders && windowEntries_ < kMaxWindowEntries)
                read = reads_.begin();
            else
                full_ = true;
        }
        bool takeRead = read != reads_.end() && (stat == stats_.end() || read->first < stat->first);
        if (!takeRead && stat == stats_.end() && !digestJobs_.empty()) {
            std::shared_ptr<DigestJob> job = digestJobs_.front().lock();
            digestJobs_.pop_front();
            if (!job)
                continue;
            lock.unlock();
            MakeDigest(*job, digester, options_.digests);
            job.reset();
            lock.lock();
            continue;
        }
        if (!takeRead && stat == stats_.end()) {
            ++idle_;
            work_.wait(lock);
            --idle_;
            continue;
        }
        if (!takeRead) {
            Job job = std::move(stat->second);
            stats_.erase(stat);
            lock.unlock();
            StatRange(job);
            job = Job();
            lock.lock();
            continue;
        }
        std::shared_ptr<Node> node = std::move(read->second.node);
        reads_.erase(read);
        auto [slot, inserted] = window_.try_emplace(node->key, node);
        if (!inserted) {
            DropNodeLocked(slot->second);  // the place's earlier folder, passed
            window_.emplace(node->key, node);
        }
        node->state = Node::kReading;
        std::shared_ptr<SharedFd> parentFd = std::move(node->parentFd);
        lock.unlock();
        std::shared_ptr<SharedFd> fd;
        std::shared_ptr<FolderData> data =
            ReadFolder(node->key, node->name, node->depth, parentFd->get(), fd);
        parentFd.reset();
        const bool keepFd =
            fd && (wantFacts_.load(std::memory_order_relaxed) || MayHaveSubfolders(*data));
        lock.lock();
        if (node->state == Node::kReading) {
            if (entries::OutOfDescriptors(data->error)) {
                // Left to the walk, which makes room first; fewer folders held ahead from now.
                heldLimit_.store(heldLimit_.load(std::memory_order_relaxed) / 2,
                                 std::memory_order_relaxed);
                DropNodeLocked(node);
            } else {
                node->state = Node::kReady;
                windowEntries_ += data->items.size();
                if (wantFacts_.load(std::memory_order_relaxed))
                    QueueFactsLocked(data, fd);
                node->data = std::move(data);
                if (keepFd && held_->load(std::memory_order_relaxed) <=
                                  heldLimit_.load(std::memory_order_relaxed)) {
                    node->fd = fd;
                }
            }
        }
        // Else dropped while being read: the result goes.
        ready_.notify_all();
        lock.unlock();
        data.reset();
        fd.reset();
        node.reset();
        lock.lock();
    }
}

}  // namespace vellicor::platform::read_ahead
