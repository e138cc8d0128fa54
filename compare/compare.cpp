// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/compare.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "listing/entry_stream.h"
#include "listing/folder_walker.h"
#include "listing/git_ignore.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "run/run_options.h"
#include "run/run_state.h"

namespace vellicor::compare {

// Compares two sides' listings and builds a tree of what differs. Each side is walked on its own
// thread in name order; its entries pass in batches through a bounded queue to the calling thread,
// which merges both streams folder by folder and adds a folder's totals to its parent as it
// closes. The walks share a failure flag, a count of unread folders and the lock around the run's
// host. Once both threads are joined, removed and added files are paired into moves, and then the
// children are put in the order asked for.
void Deltas::Add(const Deltas& other) {
    filesAdded += other.filesAdded;
    filesRemoved += other.filesRemoved;
    foldersAdded += other.foldersAdded;
    foldersRemoved += other.foldersRemoved;
    bytesGained += other.bytesGained;
    bytesLost += other.bytesLost;
}

// Collects the nodes from this one up to the root, then joins their names in reverse. The root has
// no parent and is left out, so paths are relative to it: a.txt under src gives src/a.txt, and the
// root itself gives an empty string.
std::string ChangeNode::Path() const {
    std::vector<const ChangeNode*> chain;
    for (const ChangeNode* node = this; node->parent != nullptr; node = node->parent)
        chain.push_back(node);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty())
            path += '/';
        path += (*it)->name;
    }
    return path;
}

// The weight OrderChanges sorts by. A folder adds both directions instead of netting them: 500
// bytes gained and 200 lost weigh 700, not 300. A changed file weighs the difference of its sizes,
// so 300 to 120 bytes gives 180.
std::int64_t ChangeNode::ChangeBytes() const {
    if (IsFolder() || change == Change::None)
        return deltas.bytesGained + deltas.bytesLost;
    switch (change) {
        case Change::Added:
            return newSize;
        case Change::Removed:
            return oldSize;
        case Change::Moved:
            return movedHere ? newSize : oldSize;
        default:
            return newSize > oldSize ? newSize - oldSize : oldSize - newSize;
    }
}

namespace {

bool IsWebFilesFolder(std::string_view name) {
    if (platform::AnsiLowerCase(platform::ExtractFileExt(name)) == ".files")
        return true;
    return name.size() >= 6 && platform::AnsiLowerCase(name.substr(name.size() - 6)) == "_files";
}

// The key TextList sorts by: lower-cased ASCII where the collation is the byte order, the
// locale's transformed key otherwise.
std::string SortKey(std::string_view text) {
    if (platform::CollationIsByteOrder()) {
        bool ascii = true;
        for (char c : text) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii) {
            std::string key(text);
            for (char& c : key) {
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c + 32);
            }
            return key;
        }
    }
    return platform::CollationKey(text);
}

}  // namespace

// Has to agree with the order in which the walks deliver subfolders, since StepBoth decides by it
// which side is behind. If the two disagreed, a folder present on both sides could be reported as
// removed and added. Names with equal keys fall back to byte order: where the collation is the
// byte order, README and readme share a key, and README comes first because R is the smaller byte.
bool ListedBefore(std::string_view a, std::string_view b, bool webFolders) {
    if (webFolders) {
        const bool webA = IsWebFilesFolder(a);
        const bool webB = IsWebFilesFolder(b);
        if (webA != webB)
            return webA;
    }
    const int c = SortKey(a).compare(SortKey(b));
    if (c != 0)
        return c < 0;
    return a < b;
}

namespace {

// ---- One side's walk, on its own thread ---------------------------------------------------

struct Event {
    enum class Kind : std::uint8_t { Begin, File, End } kind = Kind::End;
    bool hasSize = false;
    bool hasTime = false;
    std::uint8_t digestLength = 0;  // the content digest's hex, after the name
    std::uint32_t nameLength = 0;
    std::size_t nameOffset = 0;
    std::int64_t size = 0;
    std::int64_t time = 0;
};

// Names and digests lie end to end in one string, and events refer to them by offset, which stays
// right when the string grows or the batch is moved. For the name ab at offset 10 with a digest of
// 64 characters, the name is at 10 to 11 and the digest at 12 to 75.
struct Batch {
    std::vector<Event> events;
    std::string names;
};

// The entry stream of a walk cut into batches that wait in a queue of a few; the walk waits
// while the queue is full, so a side never runs far ahead of the merge.
class SideQueue final : public EntryStream {
  public:
    static constexpr std::size_t kBatchEvents = 2048;
    // With four batches waiting, one being filled and one being read, a side holds at most 6 x
    // 2048 = 12288 events in memory.
    static constexpr std::size_t kQueuedBatches = 4;

    // Whether the side's times are passed on; set before the walk begins.
    void KeepTimes(bool times) { times_ = times; }

    void BeginFolder(const ListedEntry& folder) override { Put(Event::Kind::Begin, &folder); }
    void File(const ListedEntry& file) override { Put(Event::Kind::File, &file); }
    void EndFolder(const FolderInfo*) override { Put(Event::Kind::End, nullptr); }

    // The walk has ended: the last batch goes out.
    void Finish() {
        // The last batch has to be queued before finished_ is set, or Take could find an empty
        // queue with the flag up and report the end too early. Push also takes mutex_ itself, so
        // it can't be called under the lock below.
        Push();
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }
    // The merge wants no more: the walk's events are dropped from now on.
    void Cancel() {
        // Wakes a walk that waits in Push on a full queue, which would otherwise never return to
        // be joined. Peek may still serve what is left of the batch already taken; after that it
        // returns null.
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
        queue_.clear();
        changed_.notify_all();
    }

    // The merge's side: the next event, or null at the end of the stream.
    const Event* Peek() {
        // Moves on to the next batch only once the current one is used up. Take then overwrites
        // taken_, so an event pointer or a view from Name or Digest holds until the Peek that
        // needs a new batch; Pop by itself leaves them intact. Null means finished or cancelled,
        // and the caller can't tell which from here.
        while (current_ == nullptr || next_ >= current_->events.size()) {
            if (!Take())
                return nullptr;
        }
        return &current_->events[next_];
    }
    void Pop() { ++next_; }
    std::string_view Name(const Event& event) const {
        return std::string_view(current_->names).substr(event.nameOffset, event.nameLength);
    }
    std::string_view Digest(const Event& event) const {
        return std::string_view(current_->names)
            .substr(event.nameOffset + event.nameLength, event.digestLength);
    }

  private:
    void Put(Event::Kind kind, const ListedEntry* entry) {
        Event event;
        event.kind = kind;
        if (entry != nullptr) {
            event.nameOffset = filling_.names.size();
            event.nameLength = static_cast<std::uint32_t>(entry->name.size());
            filling_.names.append(entry->name);
            // digestLength is one byte wide. A digest of more than 255 characters is left out with
            // its length at 0, and MergeFiles treats the file as one without a digest.
            if (entry->digest.size() <= 0xFF) {
                event.digestLength = static_cast<std::uint8_t>(entry->digest.size());
                filling_.names.append(entry->digest);
            }
            event.hasSize = entry->hasSize;
            event.size = entry->size;
            event.hasTime = entry->hasTime && times_;
            event.time = entry->time.seconds;
        }
        filling_.events.push_back(event);
        if (filling_.events.size() >= kBatchEvents)
            Push();
    }

    void Push() {
        if (filling_.events.empty())
            return;
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return cancelled_ || queue_.size() < kQueuedBatches; });
        if (!cancelled_)
            queue_.push_back(std::move(filling_));
        changed_.notify_all();
        lock.unlock();
        filling_ = Batch();
        filling_.events.reserve(kBatchEvents);
    }

    bool Take() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return cancelled_ || finished_ || !queue_.empty(); });
        // A finished queue still hands out the batches it holds; only an empty one ends the
        // stream. A cancelled one ends it at once.
        if (cancelled_ || queue_.empty())
            return false;
        taken_ = std::move(queue_.front());
        queue_.pop_front();
        changed_.notify_all();
        current_ = &taken_;
        next_ = 0;
        return true;
    }

    bool times_ = true;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> queue_;
    bool finished_ = false;
    bool cancelled_ = false;
    Batch filling_;  // the walk's
    Batch taken_;    // the merge's
    Batch* current_ = nullptr;
    std::size_t next_ = 0;
};

// A side's host: the stop reaches its walk, and what it tells goes to the run's host one at a
// time.
class SideHost final : public RunHost {
  public:
    SideHost(RunState& state, const CompareRun& run, std::mutex& tell,
             std::atomic<std::uint64_t>& notRead, const std::atomic<bool>& failed)
        : state_(state), run_(run), tell_(tell), notRead_(notRead), failed_(failed) {}

    // Turns two shared flags into the walk's own: the caller's stop and the failure of either side
    // to open. The run's host is not told from here; Merge::Step calls its BeforeEntry.
    void BeforeEntry() override {
        if ((run_.stop != nullptr && run_.stop->load(std::memory_order_relaxed)) ||
            failed_.load(std::memory_order_relaxed))
            state_.StopRequested = true;
    }
    bool OptionsFixed() const override { return true; }
    void Notice(const std::string& text) override {
        if (run_.host == nullptr)
            return;
        std::lock_guard<std::mutex> lock(tell_);
        run_.host->Notice(text);
    }
    void NoticeMessage(const platform::Message& message) override {
        if (run_.host == nullptr)
            return;
        std::lock_guard<std::mutex> lock(tell_);
        run_.host->NoticeMessage(message);
    }
    void FolderNotRead(const std::string& path, int error) override {
        ++notRead_;
        if (run_.host == nullptr)
            return;
        std::lock_guard<std::mutex> lock(tell_);
        run_.host->FolderNotRead(path, error);
    }

  private:
    RunState& state_;
    const CompareRun& run_;
    std::mutex& tell_;
    std::atomic<std::uint64_t>& notRead_;
    const std::atomic<bool>& failed_;
};

}  // namespace

// Has to stay in step with WalkOptions: without Filedate it is the write time, which WalkOptions
// gets by setting type 2; with it, type 0 is creation, 1 last access and anything else the write
// time.
platform::TimeKind ComparedTime(const RunOptionValues& options) {
    if (!options.Filedate)
        return platform::TimeKind::LastWrite;
    return options.Filedatetype == 0   ? platform::TimeKind::Creation
           : options.Filedatetype == 1 ? platform::TimeKind::LastAccess
                                       : platform::TimeKind::LastWrite;
}

namespace {

// The options both walks take: the run's own, with every file's size and a time known (the
// chosen one, the write time without --date) and in name order, which the merge follows.
RunOptionValues WalkOptions(const RunOptionValues& options) {
    RunOptionValues walk = options;
    walk.Filesize = true;
    if (!walk.Filedate) {
        // Turned on only for the walk, so that MatchMoves has a time to test. Compare still takes
        // timesCompared from the run's own options, and without Filedate a differing time alone
        // doesn't make a file changed.
        walk.Filedate = true;
        walk.Filedatetype = 2;
    }
    walk.Sortorder = 0;
    walk.Reverse = false;
    walk.Folderinfo = false;
    return walk;
}

// One side's thread with everything it uses. The order of the members matters: host_ refers to
// state_, and thread_ comes last, after the queue it fills. The object must stay where it is once
// started, because the thread works through its address.
class SideWalk {
  public:
    SideWalk(const Side& side, const RunOptionValues& options, const CompareRun& run,
             std::mutex& tell, std::atomic<std::uint64_t>& notRead, std::atomic<bool>& failed)
        : side_(side),
          options_(options),
          host_(state_, run, tell, notRead, failed),
          failed_(failed) {}
    ~SideWalk() { Join(); }

    void Start() {
        thread_ = std::thread([this] {
            if (side_.source == nullptr) {
                if (!side_.open || !side_.open(side_, error_) || side_.source == nullptr) {
                    // The flag goes up before the queue finishes, so a merge that sees this stream
                    // end also sees why. Finish is needed even with nothing to deliver: the merge
                    // would wait in Peek for ever without it.
                    failed_ = true;
                    queue_.Finish();
                    return;
                }
            }
            queue_.KeepTimes(side_.times);
            PrepareRunState(options_, state_);
            state_.RootFolder = side_.path;
            WalkFolder(side_.path, options_, state_, *side_.source, host_, &queue_);
            queue_.Finish();
        });
    }
    // Both parts are needed: the flag ends the walk itself, and Cancel frees it if it is waiting
    // in Push. Without Cancel the Join that follows might never return.
    void Stop() {
        state_.StopRequested = true;
        queue_.Cancel();
    }
    void Join() {
        if (thread_.joinable())
            thread_.join();
    }
    SideQueue& Queue() { return queue_; }
    // After Join: the side as opened, and why it could not be.
    const Side& Opened() const { return side_; }
    const std::string& Error() const { return error_; }

  private:
    Side side_;
    PlainRunOptions options_;
    RunState state_;
    SideHost host_;
    std::atomic<bool>& failed_;
    std::string error_;
    SideQueue queue_;
    std::thread thread_;
};

// ---- The merge ------------------------------------------------------------------------------

struct FileFact {
    std::string name;
    std::string digest;  // the content digest, when the walk made one
    bool hasSize = false, hasTime = false;
    std::int64_t size = 0, time = 0;
};

// Reads two event streams that are each a nested list of Begin, File and End. stack_ holds the
// folders now open, the innermost last, and each frame tells on which sides its folder exists. One
// present on both goes through StepBoth, one on a single side through StepOne, which then reads
// only that side while the other waits.
class Merge {
  public:
    Merge(SideQueue& oldSide, SideQueue& newSide, const CompareRun& run, bool compareTimes,
          const std::atomic<bool>& failed)
        : old_(oldSide),
          new_(newSide),
          run_(run),
          compareTimes_(compareTimes),
          webFolders_(run.options.Iefolder),
          failed_(failed) {}

    // Merges the two streams; false when stopped before their end.
    bool Run(ChangeNode& root) {
        // A side without its top folder (exclude-empty left all of it out) is an empty one.
        const Event* o = old_.Peek();
        const Event* n = new_.Peek();
        if (o == nullptr && n == nullptr)
            return !Stopped();
        Frame top;
        top.node = &root;
        top.inOld = o != nullptr;
        top.inNew = n != nullptr;
        if (o != nullptr)
            old_.Pop();
        if (n != nullptr)
            new_.Pop();
        stack_.push_back(std::move(top));
        while (!stack_.empty()) {
            if (Stopped()) {
                while (!stack_.empty())
                    Close();
                return false;
            }
            Frame& frame = stack_.back();
            if (frame.inOld && frame.inNew) {
                StepBoth();
            } else if (!StepOne(frame.inOld ? old_ : new_, frame.inOld)) {
                // A stream that ends inside a folder was stopped.
                while (!stack_.empty())
                    Close();
                return false;
            }
        }
        // StepBoth has no result of its own: when it is cut short it empties stack_, which ends
        // the loop, and leaves the news in cutShort_.
        return !cutShort_;
    }

    // The entries merged, both sides.
    std::uint64_t Entries() const { return entries_; }

  private:
    struct Frame {
        ChangeNode* node = nullptr;  // owned by `owned` until it is kept by its parent
        std::unique_ptr<ChangeNode> owned;
        bool inOld = false;
        bool inNew = false;
    };

    bool Stopped() {
        return (run_.stop != nullptr && run_.stop->load(std::memory_order_relaxed)) ||
               failed_.load(std::memory_order_relaxed);
    }
    void Step() {
        ++entries_;
        if (run_.host != nullptr)
            run_.host->BeforeEntry();
    }

    // The node gets its parent now but isn't one of its children until Close. Its address stays
    // the same while the frames move about, because only the owning pointer moves. A folder on one
    // side counts itself as 1 added or removed; one on both starts with no change.
    void Open(std::string_view name, bool inOld, bool inNew) {
        auto node = std::make_unique<ChangeNode>();
        node->name = std::string(name);
        node->parent = stack_.back().node;
        node->oldFolder = inOld;
        node->newFolder = inNew;
        if (inOld != inNew) {
            node->change = inOld ? Change::Removed : Change::Added;
            (inOld ? node->deltas.foldersRemoved : node->deltas.foldersAdded) = 1;
        }
        Frame frame;
        frame.node = node.get();
        frame.owned = std::move(node);
        frame.inOld = inOld;
        frame.inNew = inNew;
        stack_.push_back(std::move(frame));
    }

    // Ends the innermost folder: kept by its parent when it or anything under it changed.
    void Close() {
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        ChangeNode& node = *frame.node;
        if (frame.inOld && frame.inNew)
            JoinTypeChanges(node);
        if (stack_.empty())
            return;
        // An unchanged folder is dropped here together with its node. Since its parent sees only
        // what was kept, a whole unchanged branch vanishes from the bottom up.
        if (node.change == Change::None && node.children.empty())
            return;
        ChangeNode& parent = *stack_.back().node;
        parent.deltas.Add(node.deltas);
        parent.children.push_back(std::move(frame.owned));
    }

    void AddFile(ChangeNode& parent, const FileFact& fact, bool old) {
        auto node = std::make_unique<ChangeNode>();
        node->name = fact.name;
        node->parent = &parent;
        node->change = old ? Change::Removed : Change::Added;
        if (old) {
            node->hasOldSize = fact.hasSize;
            node->oldSize = fact.size;
            node->hasOldTime = fact.hasTime;
            node->oldTime = fact.time;
            node->deltas.filesRemoved = 1;
            node->deltas.bytesLost = fact.size;
        } else {
            node->hasNewSize = fact.hasSize;
            node->newSize = fact.size;
            node->hasNewTime = fact.hasTime;
            node->newTime = fact.time;
            node->deltas.filesAdded = 1;
            node->deltas.bytesGained = fact.size;
        }
        parent.deltas.Add(node->deltas);
        parent.children.push_back(std::move(node));
    }

    // Copies the text out of the batch, because reading on may replace the batch. An unknown size
    // becomes 0 so that the byte totals take nothing from it.
    static FileFact Fact(SideQueue& side, const Event& event) {
        FileFact fact;
        fact.name = std::string(side.Name(event));
        fact.digest = std::string(side.Digest(event));
        fact.hasSize = event.hasSize;
        fact.size = event.hasSize ? event.size : 0;
        fact.hasTime = event.hasTime;
        fact.time = event.time;
        return fact;
    }

    // A folder on one side only: all of it was added or removed.
    bool StepOne(SideQueue& side, bool old) {
        const Event* event = side.Peek();
        if (event == nullptr || Stopped())
            return false;
        Step();
        switch (event->kind) {
            case Event::Kind::Begin: {
                const std::string name(side.Name(*event));
                side.Pop();
                Open(name, old, !old);
                break;
            }
            case Event::Kind::File: {
                const FileFact fact = Fact(side, *event);
                side.Pop();
                AddFile(*stack_.back().node, fact, old);
                break;
            }
            case Event::Kind::End:
                side.Pop();
                Close();
                break;
        }
        return true;
    }

    // A folder on both sides: its subfolders merged by name, then its files.
    void StepBoth() {
        const Event* o = old_.Peek();
        const Event* n = new_.Peek();
        if (o == nullptr || n == nullptr || Stopped()) {
            cutShort_ = true;
            while (!stack_.empty())
                Close();
            return;
        }
        const bool oBegin = o->kind == Event::Kind::Begin;
        const bool nBegin = n->kind == Event::Kind::Begin;
        // Relies on subfolders coming ahead of files in each stream, so a Begin on one side only
        // is a folder the other side lacks. With a and c on the old side and b and c on the new
        // one, a is removed, b is added, and c, left waiting meanwhile, is opened on both.
        if (oBegin || nBegin) {
            Step();
            int order = 0;  // <0: the old side's comes first
            if (oBegin && nBegin) {
                const std::string_view a = old_.Name(*o), b = new_.Name(*n);
                order = a == b ? 0 : ListedBefore(a, b, webFolders_) ? -1 : 1;
            } else {
                order = oBegin ? -1 : 1;
            }
            if (order == 0) {
                const std::string name(old_.Name(*o));
                old_.Pop();
                new_.Pop();
                Open(name, true, true);
            } else if (order < 0) {
                const std::string name(old_.Name(*o));
                old_.Pop();
                Open(name, true, false);
            } else {
                const std::string name(new_.Name(*n));
                new_.Pop();
                Open(name, false, true);
            }
            return;
        }
        // The folder's files, then its end, on each side. The walk orders files by their whole
        // line, details and all, so both lists are put in the order of their names here.
        std::vector<FileFact> oldFiles = Files(old_);
        std::vector<FileFact> newFiles = Files(new_);
        // Entries a walk passed on after the stop are not what the folder holds.
        if (Stopped() || !EndOf(old_) || !EndOf(new_)) {
            cutShort_ = true;
            while (!stack_.empty())
                Close();
            return;
        }
        MergeFiles(oldFiles, newFiles);
        Close();
    }

    std::vector<FileFact> Files(SideQueue& side) {
        std::vector<FileFact> files;
        for (const Event* event = side.Peek(); event && event->kind == Event::Kind::File;
             event = side.Peek()) {
            Step();
            files.push_back(Fact(side, *event));
            side.Pop();
        }
        // Byte order, the same comparison that MergeFiles makes; with another order here its
        // two-way merge would miss pairs.
        std::sort(files.begin(), files.end(),
                  [](const FileFact& a, const FileFact& b) { return a.name < b.name; });
        return files;
    }

    // Takes the folder's end; false when the stream ended first (a stopped walk).
    static bool EndOf(SideQueue& side) {
        const Event* event = side.Peek();
        if (event == nullptr || event->kind != Event::Kind::End)
            return false;
        side.Pop();
        return true;
    }

    void MergeFiles(const std::vector<FileFact>& oldFiles, const std::vector<FileFact>& newFiles) {
        ChangeNode& parent = *stack_.back().node;
        std::vector<std::unique_ptr<ChangeNode>> files;
        std::size_t i = 0, j = 0;
        while (i < oldFiles.size() || j < newFiles.size()) {
            // The old name is the smaller or the new list has run out. Old a, b and new b, c give
            // a removed, b compared with b, and c added. The tests for the end stand first, so no
            // index goes past its list.
            if (j == newFiles.size() ||
                (i < oldFiles.size() && oldFiles[i].name < newFiles[j].name)) {
                AddFile(parent, oldFiles[i++], true);
            } else if (i == oldFiles.size() || newFiles[j].name < oldFiles[i].name) {
                AddFile(parent, newFiles[j++], false);
            } else {
                const FileFact& a = oldFiles[i++];
                const FileFact& b = newFiles[j++];
                std::uint8_t changedIn = 0;
                if (a.hasSize && b.hasSize && a.size != b.size)
                    changedIn |= kSize;
                if (compareTimes_ && a.hasTime && b.hasTime && a.time != b.time)
                    changedIn |= kTime;
                // One run's options give both sides digests of one kind.
                if (!a.digest.empty() && !b.digest.empty() && a.digest != b.digest)
                    changedIn |= kContent;
                if (changedIn == 0)
                    continue;
                auto node = std::make_unique<ChangeNode>();
                node->name = a.name;
                node->parent = &parent;
                node->change = Change::Changed;
                node->changedIn = changedIn;
                node->hasOldSize = a.hasSize;
                node->hasNewSize = b.hasSize;
                node->oldSize = a.size;
                node->newSize = b.size;
                node->hasOldTime = a.hasTime;
                node->hasNewTime = b.hasTime;
                node->oldTime = a.time;
                node->newTime = b.time;
                // Only the difference counts: 100 to 160 bytes is 60 gained. With equal sizes the
                // other branch adds 0.
                if (b.size > a.size)
                    node->deltas.bytesGained = b.size - a.size;
                else
                    node->deltas.bytesLost = a.size - b.size;
                parent.deltas.Add(node->deltas);
                parent.children.push_back(std::move(node));
            }
        }
    }

    // An entry that is a folder on one side and a file on the other was met as a removed and an
    // added one of the same name: it is one entry whose type changed, with the folder's content
    // under it.
    static void JoinTypeChanges(ChangeNode& node) {
        // Maps an added child's name to its index. The keys are views into the children's names,
        // and the indexes hold only while the list keeps its length, which is why the emptied
        // nodes are erased after the loop and not in it.
        std::unordered_map<std::string_view, std::size_t> added;
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            if (node.children[i]->change == Change::Added)
                added.emplace(node.children[i]->name, i);
        }
        if (added.empty())
            return;
        bool joined = false;
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            ChangeNode& removed = *node.children[i];
            if (removed.change != Change::Removed)
                continue;
            auto found = added.find(removed.name);
            if (found == added.end())
                continue;
            ChangeNode& other = *node.children[found->second];
            removed.change = Change::Changed;
            removed.changedIn = kType;
            removed.newFolder = other.newFolder;
            removed.hasNewSize = other.hasNewSize;
            removed.newSize = other.newSize;
            removed.hasNewTime = other.hasNewTime;
            removed.newTime = other.newTime;
            // The parent's totals need no correction, as both halves were added when they were
            // met. A folder with one 100-byte file replaced by a 30-byte file of the same name
            // ends with 100 lost, 30 gained, one folder and one file removed, and one file added.
            removed.deltas.Add(other.deltas);
            for (auto& child : other.children) {
                child->parent = &removed;
                removed.children.push_back(std::move(child));
            }
            other.children.clear();
            other.change = Change::None;  // marks it for removal below
            other.name.clear();
            joined = true;
        }
        if (joined) {
            // Both marks are needed: a folder kept only for the changes under it also has
            // Change::None, but it still has its name.
            std::erase_if(node.children, [](const std::unique_ptr<ChangeNode>& child) {
                return child->change == Change::None && child->name.empty();
            });
        }
    }

    SideQueue& old_;
    SideQueue& new_;
    const CompareRun& run_;
    const bool compareTimes_;
    const bool webFolders_;
    const std::atomic<bool>& failed_;
    std::vector<Frame> stack_;
    std::uint64_t entries_ = 0;
    bool cutShort_ = false;  // a stop came in the middle of a folder
};

// ---- Moves ----------------------------------------------------------------------------------

void CollectFiles(ChangeNode& root, std::vector<ChangeNode*>& removed,
                  std::vector<ChangeNode*>& added) {
    std::vector<ChangeNode*> stack{&root};
    while (!stack.empty()) {
        ChangeNode* node = stack.back();
        stack.pop_back();
        if (!node->IsFolder()) {
            if (node->change == Change::Removed)
                removed.push_back(node);
            else if (node->change == Change::Added)
                added.push_back(node);
        }
        for (auto& child : node->children)
            stack.push_back(child.get());
    }
}

// A removed and an added file of one name and size, and of one time where both sides know it,
// are one file that moved, when no other removed or added file could be the same one.
void MatchMoves(ChangeNode& root) {
    std::vector<ChangeNode*> removed, added;
    CollectFiles(root, removed, added);
    if (removed.empty() || added.empty())
        return;
    struct Key {
        std::string_view name;
        std::int64_t size;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            return std::hash<std::string_view>()(key.name) ^
                   (std::hash<std::int64_t>()(key.size) * 0x9E3779B97F4A7C15ull);
        }
    };
    struct Ends {
        std::vector<ChangeNode*> removed, added;
    };
    // Groups by name and size; the views in the keys point into the nodes' names, which nothing
    // changes here. Added files are only looked up, since one without a removed partner can't be a
    // move.
    std::unordered_map<Key, Ends, KeyHash> ends;
    for (ChangeNode* node : removed)
        ends[{node->name, node->oldSize}].removed.push_back(node);
    for (ChangeNode* node : added) {
        auto found = ends.find({node->name, node->newSize});
        if (found != ends.end())
            found->second.added.push_back(node);
    }
    // An unknown time on either end fits any time, so such files are told apart by name and size
    // alone.
    auto sameTime = [](const ChangeNode& from, const ChangeNode& to) {
        return !from.hasOldTime || !to.hasNewTime || from.oldTime == to.newTime;
    };
    for (auto& [key, pair] : ends) {
        for (ChangeNode* to : pair.added) {
            ChangeNode* match = nullptr;
            int candidates = 0;
            for (ChangeNode* from : pair.removed) {
                if (sameTime(*from, *to)) {
                    match = from;
                    ++candidates;
                }
            }
            // A move needs exactly one fit in both directions. One removed x.txt and two added
            // ones of the same size and time give each added file 1 candidate, but the removed one
            // has 2 rivals, so all three stay as they are. The lists aren't shortened after a
            // match, so the outcome doesn't depend on the order of the pairs.
            if (candidates != 1)
                continue;
            // The removed end must have no other added file that could be it either.
            int rivals = 0;
            for (ChangeNode* other : pair.added)
                rivals += sameTime(*match, *other) ? 1 : 0;
            if (rivals != 1)
                continue;
            // Both nodes stay in their places and point at each other by path. The totals of the
            // folders above are left alone: the file still counts as removed in one place and
            // added in the other.
            match->change = to->change = Change::Moved;
            match->moved = to->Path();
            to->moved = match->Path();
            to->movedHere = true;
        }
    }
}

// Each folder's changes in the run's order: subfolders first, by name as merged or by the size
// of the change, reversed with --reverse.
void OrderChanges(ChangeNode& root, const RunOptionValues& options) {
    const bool bySize = options.Sortorder == static_cast<int>(SortOrder::Size);
    if (!bySize && !options.Reverse)
        return;
    std::vector<ChangeNode*> stack{&root};
    while (!stack.empty()) {
        ChangeNode* node = stack.back();
        stack.pop_back();
        auto& children = node->children;
        // Folders stay in front in either direction, because each part is sorted and reversed for
        // itself. The sort is stable, so equal weights keep their merged order until a reverse
        // turns them round as well: 10, 300, 50 becomes 10, 50, 300, and 300, 50, 10 with
        // --reverse.
        auto files = std::stable_partition(children.begin(), children.end(),
                                           [](const auto& child) { return child->IsFolder(); });
        using Range = std::pair<decltype(files), decltype(files)>;
        for (const Range& range : {Range{children.begin(), files}, Range{files, children.end()}}) {
            const auto [first, last] = range;
            if (bySize) {
                std::stable_sort(first, last, [](const auto& a, const auto& b) {
                    return a->ChangeBytes() < b->ChangeBytes();
                });
            }
            if (options.Reverse)
                std::reverse(first, last);
        }
        for (auto& child : children)
            stack.push_back(child.get());
    }
}

}  // namespace

Comparison Compare(const Side& oldSide, const Side& newSide, const CompareRun& run) {
    Comparison result;
    result.root = std::make_unique<ChangeNode>();
    result.root->name = newSide.path;
    result.root->oldFolder = result.root->newFolder = true;
    result.timesCompared = run.options.Filedate;
    // The rules' library is loaded once here, before two walks would load it at once.
    if (run.options.Gitignore)
        GitIgnore::Available();
    const RunOptionValues walkOptions = WalkOptions(run.options);
    // Declared ahead of the walks, so these three are destroyed only after the threads that use
    // them have been joined.
    std::mutex tell;
    std::atomic<std::uint64_t> notRead{0};
    std::atomic<bool> failed{false};
    SideWalk oldWalk(oldSide, walkOptions, run, tell, notRead, failed);
    SideWalk newWalk(newSide, walkOptions, run, tell, notRead, failed);
    oldWalk.Start();
    newWalk.Start();
    Merge merge(oldWalk.Queue(), newWalk.Queue(), run, result.timesCompared, failed);
    const bool whole = merge.Run(*result.root);
    result.stopped = !whole;
    if (result.stopped) {
        oldWalk.Stop();
        newWalk.Stop();
    }
    oldWalk.Join();
    newWalk.Join();
    // Read again after the join, because open works on the walk's own copy of the side and may
    // have changed the path there.
    result.root->name = newWalk.Opened().path;
    // The old side's message wins when both failed. A side that failed without a message gets a
    // general one below, so error is never empty after a failed open.
    result.error = !oldWalk.Error().empty() ? oldWalk.Error() : newWalk.Error();
    if (failed && result.error.empty())
        result.error = "A side could not be opened";
    // A stop that came after the merge took everything finds a whole report.
    result.foldersNotRead = notRead.load();
    result.entries = merge.Entries();
    MatchMoves(*result.root);
    OrderChanges(*result.root, run.options);
    return result;
}

}  // namespace vellicor::compare
