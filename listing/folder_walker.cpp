// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing/folder_walker.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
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

// A listed file's facts for the entry stream, beside its text in the level's file list.
struct FileFacts {
    std::uint32_t nameLength = 0;  // the text starts with the name; the detail text follows
    bool hasSize = false;
    bool hasTime = false;
    std::int64_t size = 0;
    std::int64_t time = 0;
};

// What one folder level keeps while it is open. The walk keeps a stack of them instead of
// recursing; a level is entered when its folder is scanned and finished when its last child is.
// A level keeps its own name, not its path, and the length of the tree drawing in front of its
// line, not a copy: both are rebuilt from the levels above when needed, so memory stays linear in
// the depth of the tree.
struct Level {
    std::string name;           // the folder's name; the whole path for the root folder
    int depth = 0;              // 0 for the root folder
    bool web = false;           // the content of a web-files folder, headed by its own line
    std::string restorePrefix;  // web: LinePrefix to go back to when it closes
    TextList subfolders;        // names of the subfolders to walk, sorted
    TextList webFolders;        // names of the web-files folders, listed where the files go
    TextList files;             // name followed by detail text
    // Sort keys beside the lists, one per text in the order added, for the orders other than
    // by name.
    std::vector<std::int64_t> subfolderKeys;
    std::vector<std::int64_t> fileKeys;
    std::vector<std::string> fileExtensions;
    // With an entry stream: the facts of each text of `files`, in the same order.
    std::vector<FileFacts> fileFacts;
    bool streamShown = false;    // the level's entries go to the stream
    bool streamPending = false;  // listed only once a wanted file turns up below it
    std::size_t streamMark = 0;  // where its events begin among the held ones
    // Folder info: every subfolder, every file its attributes do not exclude, and those files'
    // bytes.
    std::int32_t subfolderCount = 0;
    std::int32_t fileCount = 0;
    std::int64_t ownBytes = 0;
    std::int64_t subtreeBytes = 0;  // bytes of the subfolders' trees, added as each finishes
    bool noWantedFile = true;       // no wanted file here or below (so far)
    std::size_t linePosition = 0;   // own line (or, for web content, its heading line)
    // The run's line prefix length when the level opened; its first length - 3 characters do
    // not change while the level is open, and the tree drawing in front of the own line is made
    // from them.
    std::size_t prefixLength = 0;
    // The RunState values handed down at entry: whether this is its parent's last subfolder,
    // and how many files the parent lists (together they decide the bars drawn beside it).
    bool wasLast = true;
    std::int32_t parentFileCount = 0;
    bool lineFilled = false;    // the own line's text is written (or the line was never a slot)
    std::size_t webEnd = 0;     // one past the web blocks that follow the own line
    bool webDone = false;       // every web-files folder of the level is listed
    std::size_t nextWeb = 0;    // the next entry of webFolders to walk
    std::size_t nextChild = 0;  // the next entry of subfolders to walk
    // The last line of this level's children that is already written; lines up to it may go
    // to the sink.
    std::size_t lastWrittenChildLine = 0;
};

class Walker {
  public:
    Walker(const RunOptions& options, RunState& state, platform::FolderSource& source,
           RunHost& host, EntryStream* stream)
        : options_(options),
          state_(state),
          source_(source),
          host_(host),
          stream_(stream),
          text_(stream == nullptr),
          fixed_(host.OptionsFixed()),
          // The choices beyond the classic listing are taken once, for the whole run.
          depth_(std::max(options.Depth(), 0)),
          sort_(options.Sortorder()),
          reverse_(options.Reverse()) {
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
        Enter(path, path, 0, false, {}, 0);
        while (true) {
            Level& level = *stack_.back();
            if (level.nextWeb < level.webFolders.size()) {
                StartWebFolder(level);
                continue;
            }
            if (!level.webDone) {
                level.webDone = true;
                level.webEnd = state_.Results.Count();
            }
            if (level.nextChild < level.subfolders.size()) {
                StartSubfolder(level);
                continue;
            }
            WalkResult result = Finish(level);
            bool wasWeb = level.web;
            stack_.pop_back();
            UpdateFrontier();
            if (stack_.empty())
                return result;
            if (!wasWeb) {
                Level& parent = *stack_.back();
                parent.subtreeBytes += result.TotalBytes;
                if (!result.NoWantedFile)
                    MarkWanted(stack_.size() - 1);
            }
        }
    }

  private:
    void StartWebFolder(Level& level) {
        const std::string name(level.webFolders[level.nextWeb++]);
        if (!text_) {
            Enter(ChildPath(name), name, level.depth + 1, true, {}, 0);
            return;
        }
        state_.Results.AddListing(
            state_.LinePrefix,
            state_.MarkOpen + platform::ListingSafeName(name) + state_.MarkClose);
        std::size_t heading = state_.Results.Count() - 1;
        level.lastWrittenChildLine = heading;
        std::string saved = state_.LinePrefix;
        // The content hangs off the heading with a seven-character step; the bar of this level
        // continues beside it, since the level's other lines follow.
        std::string content = saved;
        ReplaceLast(content, 3, "|  ");
        content += "    |- ";
        state_.LinePrefix = content;
        Enter(ChildPath(name), name, level.depth + 1, true, saved, heading);
    }

    void StartSubfolder(Level& level) {
        std::size_t i = level.nextChild++;
        std::size_t n = level.subfolders.size();
        state_.LastSubfolder = (i == n - 1);
        state_.ParentFileCount = static_cast<std::int32_t>(level.files.size());
        if (!options_.Folderinfo() && !LevelShown(level.depth + 1))
            return;
        if (text_) {
            PrepareDescent(state_, state_.LastSubfolder,
                           static_cast<std::int32_t>(level.files.size()));
        }
        const std::string name(level.subfolders[i]);
        Enter(ChildPath(name), name, level.depth + 1, false, {}, 0);
    }

    void Enter(const std::string& path, std::string_view name, int depth, bool web,
               std::string restorePrefix, std::size_t heading) {
        auto owned = std::make_unique<Level>();
        Level& level = *owned;
        level.name = depth == 0 ? path : std::string(name);
        level.depth = depth;
        level.web = web;
        level.restorePrefix = std::move(restorePrefix);
        Scan(level, path, name);
        Order(level.files, level.fileKeys, &level.fileExtensions, &level.fileFacts);
        Order(level.subfolders, level.subfolderKeys, nullptr, nullptr);
        level.webFolders.Sort();
        if (!text_) {
            // The entry stream needs no lines.
        } else if (web) {
            level.linePosition = heading;
            level.lineFilled = true;
        } else {
            level.linePosition = state_.Results.AddSlot();
            level.wasLast = state_.LastSubfolder;
            level.parentFileCount = state_.ParentFileCount;
            level.prefixLength = state_.LinePrefix.size();
            OpenLevel(state_);
        }
        level.lastWrittenChildLine = level.linePosition;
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
        if (stream_)
            StreamBeginFolder(stack_.size() - 1);
        if (!stack_.back()->noWantedFile) {
            MarkWanted(stack_.size() - 1);
        } else {
            TryEarlyFill(stack_.size() - 1);
        }
        UpdateFrontier();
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

    void Scan(Level& level, const std::string& path, std::string_view name) {
        // After a stop the walk still passes through the folders it has found, so that their
        // lines are written, but reads none of them: that would only delay the end.
        if (Stopped())
            return;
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
            if (scan->IsFolder()) {
                FolderEntry(level, *scan);
            } else {
                FileEntry(level, *scan);
            }
        }
        if (whole && scan->ReadError() != 0)
            host_.FolderNotRead(path, scan->ReadError());
    }

    bool Excluded(platform::FolderScan& scan) {
        return (options_.Systemfile() && scan.IsSystem()) ||
               (options_.Hiddenfile() && scan.IsHidden()) ||
               (options_.Readonlyfile() && scan.IsReadOnly());
    }

    // Left out by the exclusion patterns or by git: as if the entry were not there.
    bool LeftOut(std::string_view name, bool folder) const {
        return (!exclude_.empty() && exclude_.Matches(name)) ||
               (git_ && git_->Ignored(name, folder));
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
    // before they are walked: one pass that counts what the walk will count.
    void MeasureTree(const std::string& root) {
        struct Frame {
            std::string path;
            std::vector<std::string> subfolders;
            std::size_t next = 0;
            std::int64_t bytes = 0;
        };
        std::vector<Frame> stack;
        auto open = [&](const std::string& path, std::string_view name, int depth) {
            Frame frame;
            frame.path = path;
            if (git_)
                EnterGitFolder(depth, name, path);
            std::unique_ptr<platform::FolderScan> scan = source_.OpenFolder(path, name, depth);
            while (scan->Next()) {
                if (Stopped())
                    break;
                host_.BeforeEntry();
                std::string_view entry = scan->Name();
                const bool folder = scan->IsFolder();
                if (folder && (entry == "." || entry == ".."))
                    continue;
                if (LeftOut(entry, folder) || Excluded(*scan))
                    continue;
                if (!folder) {
                    frame.bytes += scan->Size();
                } else if (!(options_.Iefolder() && IsWebFilesFolder(entry))) {
                    frame.subfolders.emplace_back(entry);
                }
            }
            if (!frame.subfolders.empty())
                source_.WillEnter(depth, {frame.subfolders.begin(), frame.subfolders.end()});
            stack.push_back(std::move(frame));
        };
        open(root, root, 0);
        while (!stack.empty()) {
            // A stopped run lists nothing more, so it needs no more totals.
            if (Stopped())
                return;
            Frame& top = stack.back();
            if (top.next < top.subfolders.size()) {
                const std::string name = top.subfolders[top.next++];
                const std::string path = platform::FolderBase(top.path) + name;
                open(path, name, static_cast<int>(stack.size()));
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
        std::string_view name = scan.Name();
        if (name == "." || name == "..")
            return;
        if (LeftOut(name, true))
            return;
        if (options_.Folderinfo())
            ++level.subfolderCount;
        if (Excluded(scan))
            return;
        if (options_.Iefolder() && IsWebFilesFolder(name)) {
            level.webFolders.Add(name);
        } else {
            level.subfolders.Add(name);
            if (sort_ == SortOrder::Time) {
                level.subfolderKeys.push_back(scan.Time(SortTime()).seconds);
            } else if (sort_ == SortOrder::Size && !totals_.empty()) {
                auto total = totals_.find(scanBase_ + std::string(name));
                level.subfolderKeys.push_back(total == totals_.end() ? 0 : total->second);
            }
        }
    }

    void FileEntry(Level& level, platform::FolderScan& scan) {
        if (LeftOut(scan.Name(), false))
            return;
        const bool folderinfo = options_.Folderinfo();
        if (options_.Onlyfolders() && !folderinfo)
            return;
        if (Excluded(scan))
            return;
        const bool filesize = options_.Filesize();
        // Details that cannot be read are left out rather than shown or counted as zero.
        const bool known = !(filesize || folderinfo || options_.Filedate()) || scan.DetailsKnown();
        std::optional<std::string> sizeText;
        if (filesize || folderinfo) {
            std::int64_t size = known ? scan.Size() : 0;
            if (filesize && known)
                sizeText = SizeText(size);
            if (folderinfo) {
                ++level.fileCount;
                level.ownBytes += size;
            }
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
        if (state_.NoFilter || IsWantedFile(name, options_, state_, namePatterns_, fixed_)) {
            level.noWantedFile = false;
            if (stream_) {
                FileFacts facts;
                facts.nameLength = static_cast<std::uint32_t>(name.size());
                facts.hasSize = sizeText.has_value();
                facts.size = facts.hasSize ? scan.Size() : 0;
                facts.hasTime = dateText.has_value();
                facts.time = time.seconds;
                level.fileFacts.push_back(facts);
            }
            if (sizeText || dateText) {
                level.files.Add(name, FileDetailText(sizeText, dateText));
            } else {
                level.files.Add(name);
            }
            switch (sort_) {
                case SortOrder::Name:
                    break;
                case SortOrder::Size:
                    level.fileKeys.push_back(scan.Size());
                    break;
                case SortOrder::Time:
                    level.fileKeys.push_back(scan.Time(SortTime()).seconds);
                    break;
                case SortOrder::Extension:
                    level.fileExtensions.push_back(platform::ExtractFileExt(name));
                    break;
            }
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

    // The tree drawing in front of the level's own line: the line prefix as it was when the
    // level opened, its last three characters turned into "|- " (nothing for the top folder).
    std::string FolderLinePrefix(const Level& level) const {
        if (level.prefixLength == 0)
            return {};
        std::string prefix = state_.LinePrefix.substr(0, FolderLinePrefixSize(level) - 3);
        prefix += "|- ";
        return prefix;
    }
    static std::size_t FolderLinePrefixSize(const Level& level) {
        if (level.prefixLength == 0)
            return 0;
        return (level.prefixLength > 3 ? level.prefixLength - 3 : 0) + 3;
    }

    bool LineShown(const Level& level) const { return LevelShown(level.depth); }

    // A wanted file in the level at `index` makes it and every enclosing level (up to a web-files
    // folder, whose result its parent does not use) hold a wanted file.
    void MarkWanted(std::size_t index) {
        std::size_t top = index;
        stack_[index]->noWantedFile = false;
        while (top > 0 && !stack_[top]->web) {
            --top;
            stack_[top]->noWantedFile = false;
        }
        for (std::size_t i = top; i <= index; ++i) {
            TryEarlyFill(i);
            if (stream_)
                StreamConfirm(*stack_[i]);
        }
    }

    void FillOwnLine(std::size_t index) {
        Level& level = *stack_[index];
        std::string info;
        if (options_.Folderinfo())
            info = FolderInfoText(level.subfolderCount, level.fileCount,
                                  level.subtreeBytes + level.ownBytes);
        std::optional<std::string> dateText;
        if (options_.Filedate()) {
            FileTime time;
            if (source_.FolderTime(LevelPath(index), level.depth, TimeKind::Creation, time))
                dateText = FileTimeText(time);
        }
        state_.Results.FillSlot(
            level.linePosition, FolderLinePrefix(level),
            FolderLineBody(state_, platform::ListingSafeName(level.name), info, dateText));
        level.lineFilled = true;
        if (index > 0)
            stack_[index - 1]->lastWrittenChildLine = level.linePosition;
    }

    // With options that cannot change, a folder line whose text and presence are already
    // settled is written at once, so the lines below it can stream out.
    void TryEarlyFill(std::size_t index) {
        const Level& level = *stack_[index];
        if (!text_ || !fixed_ || level.web || level.lineFilled || options_.Folderinfo())
            return;
        if (!LineShown(level))
            return;
        if (options_.Emptyfolder() && level.noWantedFile)
            return;
        FillOwnLine(index);
    }

    std::size_t ParentLinePosition() const {
        return stack_.size() >= 2 ? stack_[stack_.size() - 2]->linePosition : 2;
    }

    WalkResult Finish(Level& level) {
        if (!text_) {
            if (level.streamShown)
                StreamFinishFolder(level);
            return WalkResult{level.noWantedFile, level.subtreeBytes + level.ownBytes};
        }
        if (!level.web) {
            if (LineShown(level)) {
                if (!options_.Emptyfolder() || !level.noWantedFile) {
                    if (!level.lineFilled)
                        FillOwnLine(stack_.size() - 1);
                } else if (!level.lineFilled) {
                    EraseOwnLine(level);
                    if (level.wasLast && level.parentFileCount == 0)
                        RepairBarsAbove(state_, FolderLinePrefix(level), ParentLinePosition() + 1);
                }
            } else if (!level.lineFilled) {
                EraseOwnLine(level);
            }
        }
        if (!options_.Onlyfolders() && !level.files.empty() && FilesShown(level.depth)) {
            std::vector<std::string_view> items = level.files.Views();
            std::deque<std::string> safe;  // names with control bytes, as they are shown
            for (std::string_view& item : items) {
                if (platform::HasControlBytes(item)) {
                    safe.push_back(platform::ListingSafeName(item));
                    item = safe.back();
                }
            }
            AppendFileLines(state_, items, level.linePosition);
        }
        if (level.web) {
            state_.LinePrefix = level.restorePrefix;
        } else {
            CloseLevel(state_);
        }
        return WalkResult{level.noWantedFile, level.subtreeBytes + level.ownBytes};
    }

    // A folder line that is not written takes the web-files blocks under it along.
    void EraseOwnLine(Level& level) {
        std::size_t end = level.webDone ? level.webEnd : state_.Results.Count();
        state_.Results.Erase(level.linePosition, std::max(end, level.linePosition + 1));
        level.lineFilled = true;
    }

    // Lines that no later step can change are handed to the sink, if there is one.
    void UpdateFrontier() {
        if (!fixed_ || !text_)
            return;
        ResultList& list = state_.Results;
        if (list.Count() == 0)
            return;
        std::size_t stable = list.Count() - 1;  // the last line may still be repaired
        const bool emptyfolder = options_.Emptyfolder();
        for (const auto& owned : stack_) {
            const Level& level = *owned;
            if (!level.lineFilled) {
                stable = std::min(stable, level.linePosition);
                break;
            }
            if (emptyfolder && level.files.empty())
                stable = std::min(stable, level.lastWrittenChildLine + 1);
        }
        list.MarkStable(stable);
    }

    // ---- The entry stream ----------------------------------------------------------------------
    // A folder that may still be left out for holding no wanted file (exclude-empty) is not
    // passed on at once: its events, and those of everything under it, are held until a wanted
    // file turns up below it (then they go out in order) or it closes without one (then they are
    // dropped). Held events are few: a held folder's only content is folders without a wanted
    // file so far, and the content of web-files folders.

    struct HeldEvent {
        enum class Kind : std::uint8_t { Begin, File, End } kind;
        bool hasSize;
        bool hasTime;
        bool hasInfo;
        int depth;
        std::size_t nameOffset;
        std::size_t nameLength;
        std::int64_t size;
        std::int64_t time;
        FolderInfo info;
    };

    void StreamBeginFolder(std::size_t index) {
        Level& level = *stack_[index];
        level.streamShown = LevelShown(level.depth);
        if (!level.streamShown)
            return;
        ListedEntry entry;
        entry.name = level.name;
        entry.depth = level.depth;
        if (options_.Filedate()) {
            FileTime time;
            if (source_.FolderTime(LevelPath(index), level.depth, TimeKind::Creation, time)) {
                entry.hasTime = true;
                entry.time = time;
            }
        }
        if (!level.web && options_.Emptyfolder() && level.noWantedFile) {
            level.streamPending = true;
            level.streamMark = held_.size();
            ++pending_;
        }
        Pass(HeldEvent::Kind::Begin, &entry, nullptr);
    }

    void StreamConfirm(Level& level) {
        if (!level.streamPending)
            return;
        level.streamPending = false;
        if (--pending_ == 0)
            Release();
    }

    void StreamFinishFolder(Level& level) {
        if (!options_.Onlyfolders() && FilesShown(level.depth)) {
            ListedEntry entry;
            entry.depth = level.depth + 1;
            for (std::size_t i = 0; i < level.files.size(); ++i) {
                const FileFacts& facts = level.fileFacts[i];
                entry.name = level.files[i].substr(0, facts.nameLength);
                entry.hasSize = facts.hasSize;
                entry.size = facts.size;
                entry.hasTime = facts.hasTime;
                entry.time.seconds = facts.time;
                Pass(HeldEvent::Kind::File, &entry, nullptr);
            }
        }
        if (level.streamPending) {
            // No wanted file below it: the folder and all it held go.
            if (level.streamMark < held_.size())
                heldNames_.resize(held_[level.streamMark].nameOffset);
            held_.resize(level.streamMark);
            level.streamPending = false;
            if (--pending_ == 0)
                Release();
            return;
        }
        FolderInfo info;
        const bool withInfo = options_.Folderinfo();
        if (withInfo) {
            info.folders = level.subfolderCount;
            info.files = level.fileCount;
            info.bytes = level.subtreeBytes + level.ownBytes;
        }
        Pass(HeldEvent::Kind::End, nullptr, withInfo ? &info : nullptr);
    }

    // Passes an event on, or holds it while a folder above it is undecided.
    void Pass(HeldEvent::Kind kind, const ListedEntry* entry, const FolderInfo* info) {
        if (pending_ == 0) {
            switch (kind) {
                case HeldEvent::Kind::Begin:
                    stream_->BeginFolder(*entry);
                    break;
                case HeldEvent::Kind::File:
                    stream_->File(*entry);
                    break;
                case HeldEvent::Kind::End:
                    stream_->EndFolder(info);
                    break;
            }
            return;
        }
        HeldEvent event{};
        event.kind = kind;
        event.nameOffset = heldNames_.size();
        if (entry) {
            heldNames_.append(entry->name);
            event.nameLength = entry->name.size();
            event.depth = entry->depth;
            event.hasSize = entry->hasSize;
            event.size = entry->size;
            event.hasTime = entry->hasTime;
            event.time = entry->time.seconds;
        }
        if (info) {
            event.hasInfo = true;
            event.info = *info;
        }
        held_.push_back(event);
    }

    void Release() {
        for (const HeldEvent& event : held_) {
            if (event.kind == HeldEvent::Kind::End) {
                stream_->EndFolder(event.hasInfo ? &event.info : nullptr);
                continue;
            }
            ListedEntry entry;
            entry.name = std::string_view(heldNames_).substr(event.nameOffset, event.nameLength);
            entry.depth = event.depth;
            entry.hasSize = event.hasSize;
            entry.size = event.size;
            entry.hasTime = event.hasTime;
            entry.time.seconds = event.time;
            if (event.kind == HeldEvent::Kind::Begin) {
                stream_->BeginFolder(entry);
            } else {
                stream_->File(entry);
            }
        }
        held_.clear();
        heldNames_.clear();
    }

    const RunOptions& options_;
    RunState& state_;
    platform::FolderSource& source_;
    bool sourceStopped_ = false;
    RunHost& host_;
    EntryStream* const stream_;
    const bool text_;  // the classic lines, or the entry stream alone
    int pending_ = 0;  // open folders whose events are held
    std::vector<HeldEvent> held_;
    std::string heldNames_;
    const bool fixed_;
    const int depth_;  // 0: no limit
    const SortOrder sort_;
    const bool reverse_;
    ExcludePatterns exclude_;
    NamePatterns namePatterns_;  // made once when the options are fixed
    std::unique_ptr<GitIgnore> git_;
    // With folder info and the size order: each folder's byte total, by its path.
    std::unordered_map<std::string, std::int64_t> totals_;
    // The folder being scanned, as a base for its subfolders' paths (only for sorting by size).
    std::string scanBase_;
    std::vector<std::unique_ptr<Level>> stack_;
};

}  // namespace

WalkResult WalkFolder(const std::string& path, const RunOptions& options, RunState& state,
                      platform::FolderSource& source, RunHost& host, EntryStream* stream) {
    Walker walker(options, state, source, host, stream);
    return walker.Run(path);
}

}  // namespace vellicor
