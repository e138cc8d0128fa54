// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/add_volume.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "catalogue/volume_reader.h"
#include "platform/folder_source.h"
#include "run/exclude_patterns.h"
#include "snapshot/snapshot.h"

namespace vellicor::catalogue {

namespace {

std::uint8_t BitOf(platform::TimeKind kind) {
    return kind == platform::TimeKind::Creation     ? kCreationTime
           : kind == platform::TimeKind::LastAccess ? kAccessTime
                                                    : kWriteTime;
}

// Hands the entries to the store on a thread of its own, in batches, so the store's work goes on
// while the tree is read. The numbers of the entries are the store's: one more for each entry.
class BackgroundWriter final : public VolumeWriter {
  public:
    explicit BackgroundWriter(std::unique_ptr<VolumeWriter> inner)
        : inner_(std::move(inner)), worker_([this] { Work(); }) {}
    ~BackgroundWriter() override {
        {
            // Without a commit, what is still queued is not wanted.
            std::lock_guard lock(mutex_);
            queue_.clear();
        }
        Finish();
        // inner_ goes without a commit unless Commit made it: nothing changes then.
    }

    std::uint64_t Add(const NewEntry& entry) override {
        Batch::Item item{entry, batch_.names.size()};
        batch_.names.append(entry.name);
        batch_.items.push_back(item);
        if (batch_.items.size() >= kBatch)
            Hand();
        return ++count_;
    }

    void Commit(const VolumeInfo& info) override {
        Hand();
        Finish();
        if (failure_)
            std::rethrow_exception(failure_);
        inner_->Commit(info);
    }

  private:
    static constexpr std::size_t kBatch = 4096;
    struct Batch {
        struct Item {
            NewEntry entry;
            std::size_t name;  // offset in names
        };
        std::vector<Item> items;
        std::string names;
    };

    // Queues the batch so far; waits while the store is several batches behind.
    void Hand() {
        if (batch_.items.empty())
            return;
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return queue_.size() < 4 || failure_; });
        if (failure_)
            std::rethrow_exception(failure_);
        queue_.push_back(std::move(batch_));
        batch_ = Batch{};
        ready_.notify_one();
    }
    void Finish() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ready_.notify_one();
        if (worker_.joinable())
            worker_.join();
    }
    void Work() {
        while (true) {
            Batch batch;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !queue_.empty() || done_; });
                if (queue_.empty())
                    return;
                batch = std::move(queue_.front());
                queue_.pop_front();
                room_.notify_one();
            }
            try {
                for (Batch::Item& item : batch.items) {
                    item.entry.name =
                        std::string_view(batch.names).substr(item.name, item.entry.name.size());
                    inner_->Add(item.entry);
                }
            } catch (...) {
                std::lock_guard lock(mutex_);
                failure_ = std::current_exception();
                queue_.clear();
                room_.notify_one();
                return;
            }
        }
    }

    std::unique_ptr<VolumeWriter> inner_;
    Batch batch_;
    std::uint64_t count_ = 0;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<Batch> queue_;
    bool done_ = false;
    std::exception_ptr failure_;
    std::thread worker_;  // last: it starts once the rest is made
};

std::string Absolute(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string absolute(real);
    std::free(real);
    return absolute;
}

}  // namespace

std::string DefaultLabel(const std::string& top) {
    std::string path = top;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || path.size() == 1)
        return path;
    return path.substr(slash + 1);
}

AddOutcome AddVolume(CatalogueStore& store, const AddRequest& request) {
    struct stat st {};
    if (::stat(request.target.c_str(), &st) != 0)
        throw CatalogueError(request.target + ": " + std::strerror(errno));

    std::string error;
    const ExcludePatterns exclude =
        ExcludePatterns::Parse(request.options.Exclude, request.options.Case, error);
    if (!error.empty())
        throw CatalogueError(error);

    AddOutcome outcome;
    VolumeInfo& info = outcome.info;
    ReadChoices choices;
    choices.exclude = exclude.empty() ? nullptr : &exclude;
    choices.depth = request.options.Depth;
    choices.stop = request.stop;
    choices.progress = request.progress;

    std::unique_ptr<snapshot::Snapshot> snap;
    std::unique_ptr<platform::FolderSource> source;
    if (S_ISDIR(st.st_mode)) {
        info.top = Absolute(request.target);
        info.source = info.top;
        info.readAt = static_cast<std::int64_t>(std::time(nullptr));
        struct statvfs fs {};
        if (::statvfs(info.top.c_str(), &fs) == 0) {
            info.fsSize = static_cast<std::int64_t>(fs.f_blocks * fs.f_frsize);
            info.fsFree = static_cast<std::int64_t>(fs.f_bavail * fs.f_frsize);
        }
        platform::FolderSourceOptions reading;
        reading.threads = request.threads;
        reading.entryFacts = true;
        source = platform::MakePosixFolderSource(reading);
    } else {
        snap = snapshot::Snapshot::Read(request.target, error);
        if (!snap)
            throw CatalogueError(error);
        const snapshot::Snapshot::Facts& facts = snap->facts();
        info.top = snap->RootName();
        info.source = Absolute(request.target);
        // When the snapshot was made is not kept apart from the file's own time.
        info.readAt = static_cast<std::int64_t>(st.st_mtime);
        info.sizes = facts.sizes;
        info.othersMarked = facts.systemMarked;
        choices.sizes = facts.sizes;
        choices.fileTimes = facts.fileTime ? BitOf(*facts.fileTime) : 0;
        choices.folderTimes = facts.folderTime ? BitOf(*facts.folderTime) : 0;
        source = snap->MakeSource();
    }
    info.fileTimes = choices.fileTimes;
    info.folderTimes = choices.folderTimes;
    info.label = request.label.empty() ? DefaultLabel(info.top) : request.label;
    if (info.label.empty())
        throw CatalogueError("a volume needs a label that is not empty");

    std::unique_ptr<VolumeWriter> writer =
        std::make_unique<BackgroundWriter>(store.BeginVolume(info.label));
    const ReadOutcome read = ReadVolume(*source, info.top, *writer, choices, info);
    outcome.foldersNotRead = read.foldersNotRead;
    // The reading asks after a stop only now and then; one that came since is still a stop,
    // as long as nothing has been made visible.
    if (read.stopped || (request.stop && request.stop())) {
        outcome.stopped = true;
        return outcome;  // the writer goes without a commit: nothing changes
    }
    writer->Commit(info);
    return outcome;
}

}  // namespace vellicor::catalogue
