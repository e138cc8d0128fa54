#include "listing/folder_walker.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "listing/line_format.h"
#include "listing/name_filter.h"
#include "listing/size_date_text.h"
#include "listing/text_list.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace vellicor {
namespace {

using platform::FileTime;
using platform::TimeKind;

bool IsWebFilesFolder(std::string_view name) {
    if (platform::AnsiLowerCase(platform::ExtractFileExt(name)) == ".files")
        return true;
    return name.size() >= 6 && platform::AnsiLowerCase(name.substr(name.size() - 6)) == "_files";
}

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
           RunHost& host)
        : options_(options),
          state_(state),
          source_(source),
          host_(host),
          fixed_(host.OptionsFixed()) {}

    WalkResult Run(const std::string& path) {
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
        if (!options_.Allsubfolders() && !options_.Folderinfo() &&
            state_.LinePrefix.size() >= kBelowRootPrefix)
            return;
        PrepareDescent(state_, state_.LastSubfolder, static_cast<std::int32_t>(level.files.size()));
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
        level.files.Sort();
        level.subfolders.Sort();
        level.webFolders.Sort();
        if (web) {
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
        if (!(options_.Allsubfolders() || state_.LinePrefix.size() < kBelowRootPrefix))
            level.webFolders = TextList();
        stack_.push_back(std::move(owned));
        if (!stack_.back()->noWantedFile) {
            MarkWanted(stack_.size() - 1);
        } else {
            TryEarlyFill(stack_.size() - 1);
        }
        UpdateFrontier();
    }

    void Scan(Level& level, const std::string& path, std::string_view name) {
        std::unique_ptr<platform::FolderScan> scan = source_.OpenFolder(path, name, level.depth);
        while (scan->Next()) {
            if (state_.StopRequested.load(std::memory_order_relaxed))
                break;
            host_.BeforeEntry();
            if (scan->IsFolder()) {
                FolderEntry(level, *scan);
            } else {
                FileEntry(level, *scan);
            }
        }
    }

    bool Excluded(platform::FolderScan& scan) {
        return (options_.Systemfile() && scan.IsSystem()) ||
               (options_.Hiddenfile() && scan.IsHidden()) ||
               (options_.Readonlyfile() && scan.IsReadOnly());
    }

    void FolderEntry(Level& level, platform::FolderScan& scan) {
        std::string_view name = scan.Name();
        if (name == "." || name == "..")
            return;
        if (options_.Folderinfo())
            ++level.subfolderCount;
        if (Excluded(scan))
            return;
        if (options_.Iefolder() && IsWebFilesFolder(name)) {
            level.webFolders.Add(name);
        } else {
            level.subfolders.Add(name);
        }
    }

    void FileEntry(Level& level, platform::FolderScan& scan) {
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
        if (options_.Filedate() && known) {
            int type = options_.Filedatetype();
            TimeKind kind = type == 0   ? TimeKind::Creation
                            : type == 1 ? TimeKind::LastAccess
                                        : TimeKind::LastWrite;
            dateText = FileTimeText(scan.Time(kind));
        }
        std::string_view name = scan.Name();
        if (state_.NoFilter || IsWantedFile(name, options_, state_)) {
            level.noWantedFile = false;
            if (sizeText || dateText) {
                level.files.Add(name, FileDetailText(sizeText, dateText));
            } else {
                level.files.Add(name);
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

    bool LineShown(const Level& level) const {
        return options_.Allsubfolders() || FolderLinePrefixSize(level) < kBelowRootPrefix;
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
            TryEarlyFill(i);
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
        if (!fixed_ || level.web || level.lineFilled || options_.Folderinfo())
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
        if (!options_.Onlyfolders() && !level.files.empty() &&
            (options_.Allsubfolders() || state_.LinePrefix.size() < kBelowRootPrefix)) {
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
        if (!fixed_)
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

    const RunOptions& options_;
    RunState& state_;
    platform::FolderSource& source_;
    RunHost& host_;
    const bool fixed_;
    std::vector<std::unique_ptr<Level>> stack_;
};

}  // namespace

WalkResult WalkFolder(const std::string& path, const RunOptions& options, RunState& state,
                      platform::FolderSource& source, RunHost& host) {
    Walker walker(options, state, source, host);
    return walker.Run(path);
}

}  // namespace vellicor
