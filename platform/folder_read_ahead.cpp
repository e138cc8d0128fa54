// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folder_read_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "platform/text.h"

namespace vellicor::platform::read_ahead {
namespace {

constexpr std::size_t kDirentBufferSize = 64 * 1024;
constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Look-ahead bounds: folders read or being read ahead, and the entries they hold (about 80 bytes
// each with their facts), so memory stays flat whatever the tree.
constexpr std::size_t kMaxWindowFolders = 256;
constexpr std::size_t kMaxWindowEntries = 64 * 1024;
// Times the walk tries a folder again when descriptors run short (readers in the middle of a
// folder still hold theirs for a moment).
constexpr int kDescriptorRetries = 40;
// Entries stat'ed per job: small enough to share a large folder among the readers.
constexpr std::uint32_t kFactsPerJob = 64;

// Layout of struct linux_dirent64: d_ino (8), d_off (8), d_reclen (2), d_type (1), d_name.
constexpr std::size_t kDirentReclenOffset = 16;
constexpr std::size_t kDirentTypeOffset = 18;
constexpr std::size_t kDirentNameOffset = 19;

std::atomic<int> g_heldDescriptors{0};

long ReadDirents(int fd, char* buffer, std::size_t size) {
    long n;
    do {
        n = ::syscall(SYS_getdents64, fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

}  // namespace

bool OutOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

bool StatEntry(int dirfd, const char* name, unsigned char type, struct statx& out) {
    bool follow = type == DT_LNK || type == DT_UNKNOWN;
    return (follow && ::statx(dirfd, name, 0, kFactsMask, &out) == 0) ||
           ::statx(dirfd, name, AT_SYMLINK_NOFOLLOW, kFactsMask, &out) == 0;
}

SharedFd::SharedFd(int fd) : fd_(fd) {
    g_heldDescriptors.fetch_add(1, std::memory_order_relaxed);
}

SharedFd::~SharedFd() {
    if (fd_ >= 0)
        ::close(fd_);
    g_heldDescriptors.fetch_sub(1, std::memory_order_relaxed);
}

int SharedFd::OpenCount() {
    return g_heldDescriptors.load(std::memory_order_relaxed);
}

Facts Facts::From(const struct statx& st) {
    Facts f;
    f.mask = st.stx_mask;
    f.mode = st.stx_mode;
    f.size = st.stx_size;
    f.atime = st.stx_atime.tv_sec;
    f.mtime = st.stx_mtime.tv_sec;
    f.btime = st.stx_btime.tv_sec;
    return f;
}

void Facts::To(struct statx& st) const {
    st = {};
    st.stx_mask = mask;
    st.stx_mode = mode;
    st.stx_size = size;
    st.stx_atime.tv_sec = atime;
    st.stx_mtime.tv_sec = mtime;
    st.stx_btime.tv_sec = btime;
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

void Pool::Cancel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancel_ = true;
        cancelFlag_ = true;
        reads_.clear();
        stats_.clear();
        window_.clear();
    }
    work_.notify_all();
}

void Pool::Shed() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        heldLimit_.store(heldLimit_.load(std::memory_order_relaxed) / 2, std::memory_order_relaxed);
        for (auto& [key, job] : reads_) {
            job.node->state = Node::kDropped;
            job.node->parentFd.reset();
        }
        reads_.clear();
        stats_.clear();
        while (!window_.empty()) {
            std::shared_ptr<Node> node = window_.begin()->second;
            DropNode(*node);
            window_.erase(node->key);
        }
        windowEntries_ = 0;
        RoomFreedLocked();
    }
    ready_.notify_all();
}

bool Pool::ReadersBusy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(idle_) < threads_.size();
}

void Pool::ReadNode(Node& node, int parentFd, std::shared_ptr<SharedFd>& fdOut) {
    auto data = std::make_shared<FolderData>();
    data->key = node.key;
    // A subfolder is opened without following a link first, so a folder reached through one is
    // known as such; the top folder's path may hold links anywhere.
    const int firstFlags = node.depth > 0 ? kFolderOpenFlags | O_NOFOLLOW : kFolderOpenFlags;
    int fd;
    do {
        fd = ::openat(parentFd, node.name.c_str(), firstFlags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && node.depth > 0 && (errno == ELOOP || errno == ENOTDIR)) {
        do {
            fd = ::openat(parentFd, node.name.c_str(), kFolderOpenFlags);
        } while (fd < 0 && errno == EINTR);
        data->link = fd >= 0;
    }
    struct statx st;
    if (fd < 0) {
        data->error = errno;
        // A folder that cannot be opened (no permission) is still described by its parent.
        if (!node.name.empty() && ::statx(parentFd, node.name.c_str(), 0, kFactsMask, &st) == 0 &&
            S_ISDIR(st.stx_mode)) {
            data->ownFactsRead = true;
            data->own = Facts::From(st);
        }
        node.data = std::move(data);
        return;
    }
    auto shared = std::make_shared<SharedFd>(fd);
    thread_local std::unique_ptr<char[]> buffer(new char[kDirentBufferSize]);
    long n;
    while ((n = ReadDirents(fd, buffer.get(), kDirentBufferSize)) != 0) {
        if (n < 0) {
            data->error = errno;
            break;
        }
        // The records are kept as read, in one copy; each name ends with a NUL in its record.
        const std::size_t base = data->names.size();
        data->names.append(buffer.get(), static_cast<std::size_t>(n));
        const char* block = data->names.data() + base;
        std::size_t unterminated = data->items.size();
        bool anyUnterminated = false;
        for (std::size_t at = 0; at < static_cast<std::size_t>(n);) {
            const char* record = block + at;
            unsigned short reclen;
            std::memcpy(&reclen, record + kDirentReclenOffset, sizeof reclen);
            const char* name = record + kDirentNameOffset;
            std::size_t maxLength = reclen > kDirentNameOffset ? reclen - kDirentNameOffset : 0;
            std::size_t length = ::strnlen(name, maxLength);
            anyUnterminated = anyUnterminated || length == maxLength;
            data->items.push_back({static_cast<std::uint32_t>(base + at + kDirentNameOffset),
                                   static_cast<std::uint32_t>(length),
                                   static_cast<unsigned char>(record[kDirentTypeOffset])});
            at += reclen ? reclen : static_cast<std::size_t>(n);
        }
        if (anyUnterminated) {
            // A record without room for the NUL: its name gets a terminated copy at the end.
            for (; unterminated < data->items.size(); ++unterminated) {
                FolderData::Item& item = data->items[unterminated];
                const char* name = data->names.data() + item.offset;
                if (name[item.length] == '\0' && item.offset + item.length < base + n)
                    continue;
                std::string copy(name, item.length);
                item.offset = static_cast<std::uint32_t>(data->names.size());
                data->names += copy;
                data->names.push_back('\0');
            }
        }
    }
    // The folder's own facts after its entries were read, as a later look at it would see them.
    if (::statx(fd, "", AT_EMPTY_PATH, kFactsMask, &st) == 0) {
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
    node.data = std::move(data);
}

std::vector<std::shared_ptr<Node>> Pool::Children(Node& node, const std::shared_ptr<SharedFd>& fd) {
    std::vector<std::shared_ptr<Node>> children;
    FolderData& data = *node.data;
    if (!data.opened || !fd || SharedFd::OpenCount() > heldLimit_.load(std::memory_order_relaxed))
        return children;
    // The subfolders in the order the walk sorts them, so their ranks are their walk order.
    struct Sub {
        std::string key;
        std::uint32_t index;
    };
    std::vector<Sub> subs;
    const bool byteOrder = CollationIsByteOrder();
    for (std::uint32_t i = 0; i < data.items.size(); ++i) {
        const FolderData::Item& item = data.items[i];
        const char* name = data.Name(i);
        if (item.type != DT_DIR || IsDotOrDotDot(name))
            continue;
        if (options_.skipHidden && name[0] == '.')
            continue;
        std::string_view text(name, item.length);
        std::string key;
        if (byteOrder) {
            key.assign(text);
            for (char& c : key) {
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c + 32);
            }
        } else {
            key = CollationKey(text);
        }
        subs.push_back({std::move(key), i});
    }
    std::sort(subs.begin(), subs.end(), [&](const Sub& a, const Sub& b) {
        int c = a.key.compare(b.key);
        if (c != 0)
            return c < 0;
        return std::strcmp(data.Name(a.index), data.Name(b.index)) < 0;
    });
    data.children.reserve(subs.size());
    children.reserve(subs.size());
    for (std::uint32_t rank = 0; rank < subs.size(); ++rank) {
        auto child = std::make_shared<Node>();
        child->key = node.key;
        child->key.push_back(rank);
        child->name.assign(data.Name(subs[rank].index), data.items[subs[rank].index].length);
        child->depth = node.depth + 1;
        child->parentFd = fd;
        data.children.emplace(child->name, child);
        children.push_back(std::move(child));
    }
    return children;
}

void Pool::QueueLocked(Node& node, std::vector<std::shared_ptr<Node>>& children,
                       const std::shared_ptr<SharedFd>& fd) {
    if (cancel_ || !node.data)
        return;
    if (wantFacts_.load(std::memory_order_relaxed))
        QueueFactsLocked(node.key, node.data, fd);
    for (std::shared_ptr<Node>& child : children) {
        JobKey key(child->key, 0);
        Job job;
        job.node = std::move(child);
        auto [it, inserted] = reads_.try_emplace(std::move(key));
        if (!inserted)
            it->second.node->state = Node::kDropped;  // a folder walked again: the newer read
        it->second = std::move(job);
    }
    WakeLocked(children.size());
    children.clear();
}

void Pool::WakeLocked(std::size_t jobs) {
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

void Pool::QueueFactsLocked(const std::vector<std::uint32_t>& key,
                            const std::shared_ptr<FolderData>& data,
                            const std::shared_ptr<SharedFd>& fd) {
    if (cancel_ || data->factsQueued || !data->opened || data->items.empty() || !fd)
        return;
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
        stats_.emplace(JobKey(key, chunk), std::move(job));
    }
    WakeLocked(jobs);
}

void Pool::WantFacts(const std::shared_ptr<FolderData>& data, const std::shared_ptr<SharedFd>& fd) {
    if (!wantFacts_.exchange(true)) {
        // Folders already read ahead get their facts too.
        std::vector<std::pair<std::vector<std::uint32_t>, std::shared_ptr<FolderData>>> ahead;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& [key, node] : window_) {
                if (node->data)
                    ahead.emplace_back(key, node->data);
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [key, aheadData] : ahead)
            QueueFactsLocked(key, aheadData, aheadData->fd.lock());
    }
    std::lock_guard<std::mutex> lock(mutex_);
    QueueFactsLocked(data->key, data, fd ? fd : data->fd.lock());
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
        if (cancelFlag_.load(std::memory_order_relaxed))
            return;
        const char* name = data.Name(i);
        if (IsDotOrDotDot(name))
            continue;
        std::atomic<std::uint8_t>& state = data.factStates[i];
        std::uint8_t expected = FolderData::kFactNone;
        if (!state.compare_exchange_strong(expected, FolderData::kFactBusy,
                                           std::memory_order_acquire)) {
            continue;
        }
        struct statx st;
        bool ok = StatEntry(fd, name, data.items[i].type, st);
        Publish(data, i, ok, st);
    }
}

void Pool::DropNode(Node& node) {
    // The window may hold the last reference to the node: keep it alive until it is marked.
    std::shared_ptr<Node> keepAlive;
    if (node.state == Node::kQueued) {
        reads_.erase(JobKey(node.key, 0));
    } else if (node.state == Node::kReady) {
        auto it = window_.find(node.key);
        if (it != window_.end()) {
            if (node.data)
                windowEntries_ -= node.data->items.size();
            keepAlive = std::move(it->second);
            window_.erase(it);
        }
    } else {
        return;  // being read (dropped when done), taken, or dropped already
    }
    node.state = Node::kDropped;
    node.parentFd.reset();
    if (node.data) {
        std::shared_ptr<FolderData> data = std::move(node.data);
        for (auto& [name, child] : data->children)
            DropNode(*child);
    }
}

void Pool::DropBelow(const FolderData& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [name, child] : data.children)
        DropNode(*child);
    RoomFreedLocked();
}

void Pool::RoomFreedLocked() {
    // Once the window was full, readers wait until the walk has taken a good part of it, then
    // go on together: one wake-up per folder taken would cost more than the reading.
    if (full_ &&
        (window_.size() + static_cast<std::size_t>(windowReading_)) * 4 <= kMaxWindowFolders * 3 &&
        windowEntries_ * 4 <= kMaxWindowEntries * 3) {
        full_ = false;
        WakeLocked(reads_.size());
    }
}

void Pool::PassedTo(const std::vector<std::uint32_t>& key) {
    walkKey_ = key;
    while (!reads_.empty() && reads_.begin()->first.first < key) {
        std::shared_ptr<Node> node = reads_.begin()->second.node;
        reads_.erase(reads_.begin());
        node->state = Node::kDropped;
        node->parentFd.reset();
    }
    while (!stats_.empty() && stats_.begin()->first.first < key)
        stats_.erase(stats_.begin());
    while (!window_.empty() && window_.begin()->first < key) {
        std::shared_ptr<Node> node = window_.begin()->second;
        DropNode(*node);
    }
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
    if (node) {
        std::unique_lock<std::mutex> lock(mutex_);
        PassedTo(node->key);
        ready_.wait(lock, [&] { return node->state != Node::kReading; });
        if (node->state == Node::kReady) {
            std::shared_ptr<FolderData> data = std::move(node->data);
            window_.erase(node->key);
            windowEntries_ -= data->items.size();
            node->state = Node::kTaken;
            RoomFreedLocked();
            lock.unlock();
            fdOut = data->fd.lock();
            return data;
        }
        RoomFreedLocked();
        if (node->state == Node::kQueued) {
            reads_.erase(JobKey(node->key, 0));
            node->state = Node::kTaken;
        } else {
            // Dropped or taken before: read again, in the same place of the walk.
            auto fresh = std::make_shared<Node>();
            fresh->key = node->key;
            fresh->name = node->name;
            fresh->depth = depth;
            node = std::move(fresh);
            node->state = Node::kTaken;
        }
    } else {
        node = std::make_shared<Node>();
        if (parent) {
            // Not queued (a link to a folder, an entry of unknown type): after its siblings.
            node->key = parent->key;
            node->key.push_back(UINT32_MAX);
            node->key.push_back(unqueued_++);
        }
        node->name = name;
        node->depth = depth;
        node->state = Node::kTaken;
    }
    // The walk reads this folder itself.
    std::shared_ptr<SharedFd> keepParent = std::move(node->parentFd);
    int at = keepParent ? keepParent->get() : parentFd();
    ReadNode(*node, at, fdOut);
    for (int retry = 1; retry <= kDescriptorRetries && node->data->error != 0 &&
                        OutOfDescriptors(node->data->error);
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
        ReadNode(*node, at, fdOut);
    }
    keepParent.reset();
    std::vector<std::shared_ptr<Node>> children = Children(*node, fdOut);
    std::lock_guard<std::mutex> lock(mutex_);
    QueueLocked(*node, children, fdOut);
    return std::move(node->data);
}

void Pool::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!cancel_) {
        auto stat = stats_.begin();
        auto read = reads_.end();
        if (!reads_.empty() && !full_) {
            if (window_.size() + static_cast<std::size_t>(windowReading_) < kMaxWindowFolders &&
                windowEntries_ < kMaxWindowEntries) {
                read = reads_.begin();
            } else {
                full_ = true;
            }
        }
        bool takeRead = read != reads_.end() && (stat == stats_.end() || read->first < stat->first);
        if (!takeRead && stat == stats_.end()) {
            ++idle_;
            work_.wait(lock);
            --idle_;
            continue;
        }
        if (takeRead) {
            std::shared_ptr<Node> node = std::move(read->second.node);
            reads_.erase(read);
            node->state = Node::kReading;
            ++windowReading_;
            std::shared_ptr<SharedFd> parentFd = std::move(node->parentFd);
            lock.unlock();
            std::shared_ptr<SharedFd> fd;
            ReadNode(*node, parentFd->get(), fd);
            parentFd.reset();
            std::vector<std::shared_ptr<Node>> children = Children(*node, fd);
            lock.lock();
            --windowReading_;
            if (OutOfDescriptors(node->data->error)) {
                // Left to the walk, which makes room first; fewer folders held ahead from now.
                heldLimit_.store(heldLimit_.load(std::memory_order_relaxed) / 2,
                                 std::memory_order_relaxed);
                node->state = Node::kDropped;
                node->data.reset();
            } else if (!cancel_ && !(node->key < walkKey_)) {
                node->state = Node::kReady;
                windowEntries_ += node->data->items.size();
                auto [it, inserted] = window_.try_emplace(node->key, node);
                if (!inserted) {
                    DropNode(*it->second);
                    window_.emplace(node->key, node);
                }
                QueueLocked(*node, children, fd);
            } else {
                node->state = Node::kDropped;
                node->data.reset();
            }
            ready_.notify_all();
            lock.unlock();
            children.clear();
            fd.reset();
            node.reset();
            lock.lock();
        } else {
            Job job = std::move(stat->second);
            stats_.erase(stat);
            lock.unlock();
            StatRange(job);
            job = Job();
            lock.lock();
        }
    }
}

}  // namespace vellicor::platform::read_ahead
