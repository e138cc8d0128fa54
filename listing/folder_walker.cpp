// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing/folder_walker.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "listing/entry_stream.h"
#include "listing/git_ignore.h"
#include "listing/line_format.h"
#include "listing/name_filter.h"
#include "listing/size_date_text.h"
#include "listing/text_list.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "run/exclude_patterns.h"

namespace vellicor {
namespace {

using platform::FileTime;
using platform::TimeKind;

bool IsWebFilesFolder(std::string_view name) {
    if (platform::AnsiLowerCase(platform::ExtractFileExt(name)) == ".files")
        return true;
    return name.size() >= 6 && platform::AnsiLowerCase(name.substr(name.size() - 6)) == "_files";
}

// A listed file's facts, beside its text in the level's file list.
struct FileFacts {
    std::uint32_t nameLength = 0;  // the text starts with the name; the detail text follows
    bool hasSize = false;
    bool hasTime = false;
    std::int64_t size = 0;
    std::int64_t time = 0;
    std::uint32_t record = kNoRecord;  // into the level's fileRecords
    std::uint32_t digest = kNoRecord;  // into the level's fileDigests
    static constexpr std::uint32_t kNoRecord = 0xFFFFFFFFu;
};

// What one folder level keeps while it is open. The walk keeps a stack of them instead of
// recursing; a level is entered when its folder is scanned and finished when its last child is.
// A level keeps its own name, not its path, which is rebuilt from the levels above when needed,
// so memory stays linear in the depth of the tree.
struct Level {
    std::string name;     // the folder's name; the whole path for the root folder
    int depth = 0;        // 0 for the root folder
    bool web = false;     // the content of a web-files folder
    TextList subfolders;  // names of the subfolders to walk, sorted
    TextList webFolders;  // names of the web-files folders, listed where the files go
    TextList files;       // name followed by detail text
    // Sort keys beside the lists, one per text in the order added, for the orders other than
    // by name.
    std::vector<std::int64_t> subfolderKeys;
    std::vector<std::int64_t> fileKeys;
    std::vector<std::string> fileExtensions;
    std::vector<FileFacts> fileFacts;  // the facts of each text of `files`, in the same order
    // With records asked for: the folder's own, and its listed files' (as FileFacts::record
    // points).
    bool hasRecord = false;
    EntryRecord record;
    std::vector<EntryRecord> fileRecords;
    // With digests shown: the listed files' digests, asked as the folder was read and taken as
    // its files go out (the source makes them meanwhile).
    std::vector<std::unique_ptr<platform::PendingDigest>> fileDigests;
    // Folder info: every subfolder, every file its attributes do not exclude, and those files'
    // bytes.
    std::int32_t subfolderCount = 0;
    std::int32_t fileCount = 0;
    std::int64_t ownBytes = 0;
    std::int64_t subtreeBytes = 0;  // bytes of the subfolders' trees, added as each finishes
    bool noWantedFile = true;       // no wanted file here or below (so far)
    int readError = 0;              // why the folder could not be read, as told to the host
    // Entries the exclusion patterns or .gitignore left out, in the order read, when their
    // level is listed: told to the events once the folder has opened.
    struct LeftOutName {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        bool folder = false;
        LeftOutRule rule = LeftOutRule::Pattern;
    };
    std::string leftOutNames;
    std::vector<LeftOutName> leftOut;
    // Disk usage: the folder was reached through a symbolic link (its name, or a folder's above
    // it, is one), and the names of its subfolders that are links.
    bool viaLink = false;
    std::vector<std::string> linkFolders;
    std::size_t nextWeb = 0;    // the next entry of webFolders to walk
    std::size_t nextChild = 0;  // the next entry of subfolders to walk
};

// A file by its device and inode, for counting a file of several links once.
struct FileId {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    bool operator==(const FileId&) const = default;
};
struct FileIdHash {
    std::size_t operator()(const FileId& id) const {
        return std::hash<std::uint64_t>()(id.ino * 0x9E3779B97F4A7C15ULL ^ id.dev);
    }
};
using FileIds = std::unordered_set<FileId, FileIdHash>;

// What the walk makes of one entry of a folder.
enum class EntryKind {
    Skipped,         // as if it were not there
    ExcludedFolder,  // left out by its attributes, but counted in folder info
    Folder,
    WebFolder,  // a web-files folder, listed where the files go
    File,
};

class Walker final : private FolderTimes {
  public:
    Walker(const RunOptions& options, RunState& state, platform::FolderSource& source,
           RunHost& host, WalkEvents& events)
        : options_(options),
          state_(state),
          source_(source),
          host_(host),
          events_(events),
          records_(events.WantsRecords()),
          fixed_(host.OptionsFixed()),
          // The choices beyond the classic listing are taken once, for the whole run.
          depth_(std::max(options.Depth(), 0)),
          diskUsage_(options.Diskusage()),
          sort_(options.Sortorder()),
          reverse_(options.Reverse()),
          digests_(options.HashWord() != nullptr) {
        std::string error;  // the input checks have refused patterns that do not parse
        exclude_ = ExcludePatterns::Parse(options.Exclude(), options.Case(), error);
    }

    WalkResult Run(const std::string& path) {
        if (options_.Gitignore()) {
            std::vector<platform::Message> notices;
            git_ = GitIgnore::ForFolder(path, &notices);
            for (const platform::Message& notice : notices)
                host_.NoticeMessage(notice);
            if (!git_ && notices.empty()) {
                host_.NoticeMessage(
                    GitIgnore::Available()
                        ? platform::Message{"FolderWalker",
                                            VELLICOR_TRANSLATE_NOOP(
                                                "FolderWalker",
                                                "The folder is not in a git working tree: no "
                                                ".gitignore rules are applied."),
                                            {}}
                        : platform::Message{"FolderWalker",
                                            VELLICOR_TRANSLATE_NOOP(
                                                "FolderWalker",
                                                "libgit2 could not be loaded: no .gitignore rules "
                                                "are applied."),
                                            {}});
            }
        }
        if (sort_ == SortOrder::Size && options_.Folderinfo())
            MeasureTree(path);
        events_.Walking(*this);
        Enter(path, path, 0, false, true, 0);
        while (true) {
            Level& level = *stack_.back();
            if (level.nextWeb < level.webFolders.size()) {
                const std::string name(level.webFolders[level.nextWeb++]);
                Enter(ChildPath(name), name, level.depth + 1, true, true, 0);
                continue;
            }
            if (level.nextChild < level.subfolders.size()) {
                StartSubfolder(level);
                continue;
            }
            WalkResult result = Finish(level);
            bool wasWeb = level.web;
            stack_.pop_back();
            if (stack_.empty()) {
                result.leftOut = leftOut_;
                return result;
            }
            if (!wasWeb) {
                Level& parent = *stack_.back();
                parent.subtreeBytes += result.TotalBytes;
                if (!result.NoWantedFile)
                    MarkWanted(stack_.size() - 1);
            }
        }
    }

  private:
    bool CreationTime(int depth, platform::FileTime& time) override {
        const auto index = static_cast<std::size_t>(depth);
        return source_.FolderTime(LevelPath(index), depth, TimeKind::Creation, time);
    }

    void StartSubfolder(Level& level) {
        std::size_t i = level.nextChild++;
        std::size_t n = level.subfolders.size();
        if (!options_.Folderinfo() && !LevelShown(level.depth + 1))
            return;
        const std::string name(level.subfolders[i]);
        Enter(ChildPath(name), name, level.depth + 1, false, i == n - 1,
              static_cast<std::int32_t>(level.files.size()));
    }

    void Enter(const std::string& path, std::string_view name, int depth, bool web, bool last,
               std::int32_t parentFiles) {
        auto owned = std::make_unique<Level>();
        Level& level = *owned;
        level.name = depth == 0 ? path : std::string(name);
        level.depth = depth;
        level.web = web;
        if (depth > 0) {
            const Level& parent = *stack_.back();
            level.viaLink = parent.viaLink ||
                            std::find(parent.linkFolders.begin(), parent.linkFolders.end(), name) !=
                                parent.linkFolders.end();
        }
        if (Scan(level, path, name) && records_)
            RecordFolder(level, path);
        OrderEntries(level);
        // Web-files folders are listed where the level's own files would be shown.
        if (!FilesShown(level.depth))
            level.webFolders = TextList();
        // The source reads ahead in the order the subfolders will be entered.
        std::vector<std::string_view> order = level.webFolders.Views();
        if (options_.Folderinfo() || LevelShown(level.depth + 1)) {
            const std::vector<std::string_view> subfolders = level.subfolders.Views();
            order.insert(order.end(), subfolders.begin(), subfolders.end());
        }
        if (!order.empty())
            source_.WillEnter(level.depth, order);
        stack_.push_back(std::move(owned));
        FolderPlace place;
        place.web = web;
        place.shown = LevelShown(depth);
        place.last = last;
        place.wanted = !level.noWantedFile;
        place.undecided = place.shown && !web && options_.Emptyfolder() && level.noWantedFile;
        place.parentFiles = parentFiles;
        place.files = static_cast<std::int32_t>(level.files.size());
        ListedEntry entry;
        entry.name = level.name;
        entry.depth = depth;
        entry.readError = level.readError;
        entry.record = level.hasRecord ? &level.record : nullptr;
        events_.OpenFolder(entry, place);
        for (const Level::LeftOutName& left : level.leftOut) {
            events_.LeftOut({std::string_view(level.leftOutNames).substr(left.offset, left.length),
                             depth + 1, left.folder, left.rule});
        }
        level.leftOut = {};
        level.leftOutNames = {};
        if (!level.noWantedFile)
            MarkWanted(stack_.size() - 1);
    }

    // Whether the run was stopped; the first time it is, the source drops what it was reading
    // ahead, so its readers leave the processors to the walk's end.
    bool Stopped() {
        if (!state_.StopRequested.load(std::memory_order_relaxed))
            return false;
        if (!sourceStopped_) {
            sourceStopped_ = true;
            source_.StopReading();
        }
        return true;
    }

    void EnterGitFolder(int depth, std::string_view name, const std::string& path) {
        git_->EnterFolder(depth, name, path);
        for (const platform::Message& notice : git_->TakeNotices())
            host_.NoticeMessage(notice);
    }

    // The folder's own record, read while it is the one open at its depth.
    void RecordFolder(Level& level, const std::string& path) {
        level.hasRecord = true;
        EntryRecord& r = level.record;
        source_.FolderInode(path, level.depth, r.inode);
        r.timesKnown = source_.FolderTime(path, level.depth, TimeKind::LastWrite, r.write);
        if (r.timesKnown) {
            source_.FolderTime(path, level.depth, TimeKind::Creation, r.creation);
            source_.FolderTime(path, level.depth, TimeKind::LastAccess, r.access);
        }
    }

    static EntryRecord RecordOf(platform::FolderScan& scan) {
        EntryRecord r;
        if (!scan.Inode(r.inode))
            r.inode = {};
        r.timesKnown = scan.DetailsKnown();
        if (r.timesKnown) {
            r.creation = scan.Time(TimeKind::Creation);
            r.access = scan.Time(TimeKind::LastAccess);
            r.write = scan.Time(TimeKind::LastWrite);
        }
        r.system = scan.IsSystem();
        return r;
    }

    // Reads the folder's entries; false when it was not opened (the run was stopped).
    bool Scan(Level& level, const std::string& path, std::string_view name) {
        // After a stop the walk still passes through the folders it has found, so that their
        // lines are written, but reads none of them: that would only delay the end.
        if (Stopped())
            return false;
        if (git_)
            EnterGitFolder(level.depth, name, path);
        // Subfolders sorted by size look their totals up by path.
        if (sort_ == SortOrder::Size && !totals_.empty())
            scanBase_ = platform::FolderBase(path);
        std::unique_ptr<platform::FolderScan> scan = source_.OpenFolder(path, name, level.depth);
        bool whole = true;
        while (scan->Next()) {
            if (Stopped()) {
                whole = false;
                break;
            }
            host_.BeforeEntry();
            // Files matter only when listed or counted.
            switch (Classify(*scan, !options_.Onlyfolders() || options_.Folderinfo(), &level)) {
                case EntryKind::Skipped:
                    break;
                case EntryKind::ExcludedFolder:
                    if (options_.Folderinfo())
                        ++level.subfolderCount;
                    break;
                case EntryKind::WebFolder:
                    if (options_.Folderinfo())
                        ++level.subfolderCount;
                    NoteLinkFolder(level, *scan);
                    level.webFolders.Add(scan->Name());
                    break;
                case EntryKind::Folder:
                    if (options_.Folderinfo())
                        ++level.subfolderCount;
                    NoteLinkFolder(level, *scan);
                    FolderEntry(level, *scan);
                    break;
                case EntryKind::File:
                    FileEntry(level, *scan);
                    break;
            }
        }
        if (whole && scan->ReadError() != 0) {
            level.readError = scan->ReadError();
            host_.FolderNotRead(path, level.readError);
            ++leftOut_.unreadFolders;
        }
        if (diskUsage_ && options_.Folderinfo() && !level.viaLink)
            level.ownBytes += FolderOwnBytes(path, level.depth);
        return true;
    }

    // Disk usage counts nothing through a symbolic link, so the walk remembers which subfolders
    // are links; the link itself counts in its folder, as du counts it.
    void NoteLinkFolder(Level& level, platform::FolderScan& scan) {
        if (diskUsage_ && options_.Folderinfo() && scan.IsLink()) {
            level.linkFolders.emplace_back(scan.Name());
            if (!level.viaLink)
                level.ownBytes += scan.LinkDiskBytes();
        }
    }

    // With disk usage a folder's total includes the blocks of the folder itself, as du counts
    // them.
    std::int64_t FolderOwnBytes(const std::string& path, int depth) {
        platform::InodeFacts facts;
        return source_.FolderInode(path, depth, facts) && facts.Has(platform::InodeFacts::DiskBytes)
                   ? facts.diskBytes
                   : 0;
    }

    bool Excluded(platform::FolderScan& scan) {
        return (options_.Systemfile() && scan.IsSystem()) ||
               (options_.Hiddenfile() && scan.IsHidden()) ||
               (options_.Readonlyfile() && scan.IsReadOnly());
    }

    // Left out by the exclusion patterns or by git: as if the entry were not there.
    std::optional<LeftOutRule> LeftOut(std::string_view name, bool folder) const {
        if (!exclude_.empty() && exclude_.Matches(name))
            return LeftOutRule::Pattern;
        if (git_ && git_->Ignored(name, folder))
            return LeftOutRule::GitIgnore;
        return std::nullopt;
    }

    // Which entries of a folder the walk takes, and as what: the one decision for the walk and
    // for the measuring pass, so the totals count what the walk counts. Without `files`, files
    // are skipped before anything about them is read. The walk passes the folder's `level`,
    // which keeps the entries left out by a rule where their level is listed.
    EntryKind Classify(platform::FolderScan& scan, bool files, Level* level) {
        const std::string_view name = scan.Name();
        const bool folder = scan.IsFolder();
        if (folder ? (name == "." || name == "..") : !files)
            return EntryKind::Skipped;
        if (const std::optional<LeftOutRule> rule = LeftOut(name, folder)) {
            if (level)
                CountLeftOut(*rule, folder);
            if (level && LevelShown(level->depth + 1)) {
                level->leftOut.push_back({static_cast<std::uint32_t>(level->leftOutNames.size()),
                                          static_cast<std::uint32_t>(name.size()), folder, *rule});
                level->leftOutNames.append(name);
            }
            return EntryKind::Skipped;
        }
        if (Excluded(scan))
            return folder ? EntryKind::ExcludedFolder : EntryKind::Skipped;
        if (!folder)
            return EntryKind::File;
        return options_.Iefolder() && IsWebFilesFolder(name) ? EntryKind::WebFolder
                                                             : EntryKind::Folder;
    }

    void CountLeftOut(LeftOutRule rule, bool folder) {
        const bool pattern = rule == LeftOutRule::Pattern;
        std::int64_t& count = pattern ? (folder ? leftOut_.excludedFolders : leftOut_.excludedFiles)
                                      : (folder ? leftOut_.ignoredFolders : leftOut_.ignoredFiles);
        ++count;
    }

    // A file's size as its line shows it and the size order sorts it: its bytes, or with disk
    // usage the blocks it takes (what a symbolic link leads to takes, as the bytes are).
    std::int64_t ShownSize(platform::FolderScan& scan) {
        if (!diskUsage_)
            return scan.Size();
        platform::InodeFacts facts;
        return scan.Inode(facts) && facts.Has(platform::InodeFacts::DiskBytes) ? facts.diskBytes
                                                                               : 0;
    }

    // A counted file's share of its folder's total in folder info: its bytes; with disk usage
    // the blocks it takes, a file of several links once per walk (in the folder where the walk
    // meets it first), for a symbolic link the link's own blocks, and nothing in a folder
    // reached through a link: what a link leads to is counted where it lies, as du counts. A
    // size that cannot be read counts as none.
    std::int64_t CountedBytes(platform::FolderScan& scan, bool viaLink, FileIds& counted) {
        if (!diskUsage_)
            return scan.DetailsKnown() ? scan.Size() : 0;
        if (viaLink)
            return 0;
        if (scan.IsLink())
            return scan.LinkDiskBytes();
        platform::InodeFacts facts;
        if (!scan.Inode(facts) || !facts.Has(platform::InodeFacts::DiskBytes))
            return 0;
        constexpr std::uint32_t kIdentity =
            platform::InodeFacts::Dev | platform::InodeFacts::Ino | platform::InodeFacts::Nlink;
        if ((facts.known & kIdentity) == kIdentity && facts.nlink > 1 &&
            !counted.insert({facts.dev, facts.ino}).second)
            return 0;
        return facts.diskBytes;
    }

    // The deepest level whose folders are listed: 1 with "Include all subfolders" off, the depth
    // choice where it is smaller; 0 when every level is.
    int LevelLimit() const {
        const int limit = options_.Allsubfolders() ? 0 : 1;
        return depth_ > 0 && (limit == 0 || depth_ < limit) ? depth_ : limit;
    }
    bool LevelShown(int depth) const {
        const int limit = LevelLimit();
        return limit == 0 || depth <= limit;
    }
    // Files are one level deeper than their folder.
    bool FilesShown(int depth) const {
        const int limit = LevelLimit();
        return limit == 0 || depth < limit;
    }

    platform::TimeKind SortTime() const {
        if (!options_.Filedate())
            return TimeKind::LastWrite;
        const int type = options_.Filedatetype();
        return type == 0   ? TimeKind::Creation
               : type == 1 ? TimeKind::LastAccess
                           : TimeKind::LastWrite;
    }

    // A folder's entries in the order they are listed and walked: the one place that orders
    // them, after the folder is read and before any of its subfolders is entered.
    void OrderEntries(Level& level) const {
        Order(level.files, level.fileKeys, &level.fileExtensions, &level.fileFacts);
        Order(level.subfolders, level.subfolderKeys, nullptr, nullptr);
        level.webFolders.Sort();
    }

    // Sorts a level's list: by name as always, or by the chosen order with ties by name.
    void Order(TextList& list, const std::vector<std::int64_t>& keys,
               const std::vector<std::string>* extensions, std::vector<FileFacts>* facts) const {
        const bool withFacts = facts && !facts->empty();
        if (sort_ == SortOrder::Name && !reverse_ && !withFacts) {
            list.Sort();
            return;
        }
        std::vector<std::uint32_t> order = list.SortedOrder();
        if (keys.size() == list.size()) {
            std::stable_sort(order.begin(), order.end(),
                             [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
        } else if (extensions && extensions->size() == list.size()) {
            std::vector<std::string> collation;
            collation.reserve(extensions->size());
            for (const std::string& extension : *extensions)
                collation.push_back(platform::CollationKey(extension));
            std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
                return collation[a] < collation[b];
            });
        }
        if (reverse_)
            std::reverse(order.begin(), order.end());
        list.Reorder(order);
        if (withFacts) {
            std::vector<FileFacts> sorted;
            sorted.reserve(order.size());
            for (std::uint32_t index : order)
                sorted.push_back((*facts)[index]);
            *facts = std::move(sorted);
        }
    }

    // Folder info's byte total of every folder of the tree, for sorting subfolders by size
    // before they are walked: one pass that counts what the walk will count (with disk usage, a
    // file of several links where this pass meets it first).
    void MeasureTree(const std::string& root) {
        struct Frame {
            std::string path;
            std::vector<std::string> subfolders;
            std::vector<bool> links;  // which subfolders are symbolic links (disk usage)
            bool viaLink = false;
            std::size_t next = 0;
            std::int64_t bytes = 0;
        };
        std::vector<Frame> stack;
        FileIds counted;
        auto open = [&](const std::string& path, std::string_view name, int depth, bool viaLink) {
            Frame frame;
            frame.path = path;
            frame.viaLink = viaLink;
            if (git_)
                EnterGitFolder(depth, name, path);
            std::unique_ptr<platform::FolderScan> scan = source_.OpenFolder(path, name, depth);
            while (scan->Next()) {
                if (Stopped())
                    break;
                host_.BeforeEntry();
                switch (Classify(*scan, true, nullptr)) {
                    case EntryKind::File:
                        frame.bytes += CountedBytes(*scan, viaLink, counted);
                        break;
                    case EntryKind::Folder: {
                        const bool link = diskUsage_ && scan->IsLink();
                        frame.subfolders.emplace_back(scan->Name());
                        frame.links.push_back(link);
                        if (link && !viaLink)
                            frame.bytes += scan->LinkDiskBytes();
                        break;
                    }
                    case EntryKind::Skipped:
                    case EntryKind::ExcludedFolder:
                    case EntryKind::WebFolder:  // its content is not in its parent's total
                        break;
                }
            }
            if (diskUsage_ && !viaLink)
                frame.bytes += FolderOwnBytes(path, depth);
            if (!frame.subfolders.empty())
                source_.WillEnter(depth, {frame.subfolders.begin(), frame.subfolders.end()});
            stack.push_back(std::move(frame));
        };
        open(root, root, 0, false);
        while (!stack.empty()) {
            // A stopped run lists nothing more, so it needs no more totals.
            if (Stopped())
                return;
            Frame& top = stack.back();
            if (top.next < top.subfolders.size()) {
                const bool link = top.viaLink || top.links[top.next];
                const std::string name = top.subfolders[top.next++];
                const std::string path = platform::FolderBase(top.path) + name;
                open(path, name, static_cast<int>(stack.size()), link);
                continue;
            }
            const std::int64_t bytes = top.bytes;
            totals_[top.path] = bytes;
            stack.pop_back();
            if (!stack.empty())
                stack.back().bytes += bytes;
        }
    }

    void FolderEntry(Level& level, platform::FolderScan& scan) {
        const std::string_view name = scan.Name();
        level.subfolders.Add(name);
        if (sort_ == SortOrder::Time) {
            level.subfolderKeys.push_back(scan.Time(SortTime()).seconds);
        } else if (sort_ == SortOrder::Size && !totals_.empty()) {
            auto total = totals_.find(scanBase_ + std::string(name));
            level.subfolderKeys.push_back(total == totals_.end() ? 0 : total->second);
        }
    }

    void FileEntry(Level& level, platform::FolderScan& scan) {
        const bool folderinfo = options_.Folderinfo();
        const bool filesize = options_.Filesize();
        // Details that cannot be read are left out rather than shown.
        const bool known = !(filesize || folderinfo || options_.Filedate()) || scan.DetailsKnown();
        // Read once: with disk usage it is the entry's blocks.
        const std::int64_t size =
            (filesize && known) || sort_ == SortOrder::Size ? ShownSize(scan) : 0;
        std::optional<std::string> sizeText;
        if (filesize && known)
            sizeText = SizeText(size);
        if (folderinfo) {
            ++level.fileCount;
            level.ownBytes += CountedBytes(scan, level.viaLink, counted_);
        }
        if (options_.Onlyfolders())
            return;
        std::optional<std::string> dateText;
        FileTime time;
        if (options_.Filedate() && known) {
            int type = options_.Filedatetype();
            TimeKind kind = type == 0   ? TimeKind::Creation
                            : type == 1 ? TimeKind::LastAccess
                                        : TimeKind::LastWrite;
            time = scan.Time(kind);
            dateText = FileTimeText(time);
        }
        std::string_view name = scan.Name();
        if (!state_.NoFilter && !IsWantedFile(name, options_, state_, namePatterns_, fixed_))
            return;
        level.noWantedFile = false;
        FileFacts facts;
        facts.nameLength = static_cast<std::uint32_t>(name.size());
        facts.hasSize = sizeText.has_value();
        facts.size = facts.hasSize ? size : 0;
        facts.hasTime = dateText.has_value();
        facts.time = time.seconds;
        if (records_) {
            facts.record = static_cast<std::uint32_t>(level.fileRecords.size());
            level.fileRecords.push_back(RecordOf(scan));
        }
        if (digests_ && FilesShown(level.depth)) {
            if (std::unique_ptr<platform::PendingDigest> digest = scan.AskDigest()) {
                facts.digest = static_cast<std::uint32_t>(level.fileDigests.size());
                level.fileDigests.push_back(std::move(digest));
            }
        }
        level.fileFacts.push_back(facts);
        if (sizeText || dateText) {
            level.files.Add(name, FileDetailText(sizeText, dateText));
        } else {
            level.files.Add(name);
        }
        switch (sort_) {
            case SortOrder::Name:
                break;
            case SortOrder::Size:
                level.fileKeys.push_back(size);
                break;
            case SortOrder::Time:
                level.fileKeys.push_back(scan.Time(SortTime()).seconds);
                break;
            case SortOrder::Extension:
                level.fileExtensions.push_back(platform::ExtractFileExt(name));
                break;
        }
    }

    // The path of the level at `index` on the stack.
    std::string LevelPath(std::size_t index) const {
        std::string path = stack_[0]->name;
        for (std::size_t i = 1; i <= index; ++i) {
            if (path.empty() || path.back() != '/')
                path += '/';
            path += stack_[i]->name;
        }
        return path;
    }

    // The path of a subfolder of the innermost level.
    std::string ChildPath(std::string_view name) const {
        std::string path = LevelPath(stack_.size() - 1);
        if (path.empty() || path.back() != '/')
            path += '/';
        path += name;
        return path;
    }

    // A wanted file in the level at `index` makes it and every enclosing level (up to a web-files
    // folder, whose result its parent does not use) hold a wanted file.
    void MarkWanted(std::size_t index) {
        std::size_t top = index;
        stack_[index]->noWantedFile = false;
        while (top > 0 && !stack_[top]->web) {
            --top;
            stack_[top]->noWantedFile = false;
        }
        for (std::size_t i = top; i <= index; ++i)
            events_.FolderWanted(static_cast<int>(i));
    }

    // The level's files go out, then the level closes (the folder info with it).
    WalkResult Finish(Level& level) {
        // The lines with digests, kept until the folder closes: the writers hold their views.
        std::deque<std::string> lines;
        if (!options_.Onlyfolders() && FilesShown(level.depth)) {
            ListedEntry entry;
            entry.depth = level.depth + 1;
            platform::FileDigest digest;
            for (std::size_t i = 0; i < level.files.size(); ++i) {
                const FileFacts& facts = level.fileFacts[i];
                entry.text = level.files[i];
                entry.name = entry.text.substr(0, facts.nameLength);
                entry.digest = {};
                // A stopped run lists the rest without digests rather than read them now.
                if (facts.digest != FileFacts::kNoRecord &&
                    !state_.StopRequested.load(std::memory_order_relaxed)) {
                    digest = level.fileDigests[facts.digest]->Take();
                    level.fileDigests[facts.digest].reset();
                    if (digest.ok) {
                        // The digest closes the classic line, after the size and the time.
                        const std::string& line =
                            lines.emplace_back(std::string(entry.text) + "  " + digest.hex);
                        entry.text = line;
                        entry.name = entry.text.substr(0, facts.nameLength);
                        entry.digest = entry.text.substr(line.size() - digest.hex.size());
                    } else {
                        host_.FileNotHashed(ChildPath(entry.name), digest.error);
                    }
                }
                entry.hasSize = facts.hasSize;
                entry.size = facts.size;
                entry.hasTime = facts.hasTime;
                entry.time.seconds = facts.time;
                entry.record = facts.record == FileFacts::kNoRecord
                                   ? nullptr
                                   : &level.fileRecords[facts.record];
                events_.ListFile(entry);
            }
        }
        WalkResult result;
        result.NoWantedFile = level.noWantedFile;
        result.TotalBytes = level.subtreeBytes + level.ownBytes;
        FolderInfo info;
        const bool withInfo = options_.Folderinfo();
        if (withInfo) {
            info.folders = level.subfolderCount;
            info.files = level.fileCount;
            info.bytes = result.TotalBytes;
        }
        events_.CloseFolder(withInfo ? &info : nullptr,
                            !options_.Emptyfolder() || !level.noWantedFile);
        return result;
    }

    const RunOptions& options_;
    RunState& state_;
    platform::FolderSource& source_;
    bool sourceStopped_ = false;
    RunHost& host_;
    WalkEvents& events_;
    const bool records_;
    const bool fixed_;
    const int depth_;  // 0: no limit
    const bool diskUsage_;
    const SortOrder sort_;
    const bool reverse_;
    const bool digests_;  // listed files show their content digests
    ExcludePatterns exclude_;
    NamePatterns namePatterns_;  // made once when the options are fixed
    std::unique_ptr<GitIgnore> git_;
    // With folder info and the size order: each folder's byte total, by its path.
    std::unordered_map<std::string, std::int64_t> totals_;
    // The folder being scanned, as a base for its subfolders' paths (only for sorting by size).
    std::string scanBase_;
    std::vector<std::unique_ptr<Level>> stack_;
    // With disk usage: the files of several links already counted in a folder's total.
    FileIds counted_;
    LeftOutCounts leftOut_;
};

}  // namespace

WalkResult WalkFolder(const std::string& path, const RunOptions& options, RunState& state,
                      platform::FolderSource& source, RunHost& host, WalkEvents& events) {
    Walker walker(options, state, source, host, events);
    return walker.Run(path);
}

WalkResult WalkFolder(const std::string& path, const RunOptions& options, RunState& state,
                      platform::FolderSource& source, RunHost& host, EntryStream* stream) {
    HeldEntries held(*stream, options);
    return WalkFolder(path, options, state, source, host, held);
}

}  // namespace vellicor
