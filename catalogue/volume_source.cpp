// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/volume_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "catalogue/sqlite_store.h"

namespace vellicor::catalogue {

namespace {

using platform::FileTime;
using platform::TimeKind;

// Serves a catalogued volume, held in memory as a flat list of entries, through the walker's
// folder source interface, and decides whether the volume has the data a run needs. Children links
// each folder to its entries once; OpenFolder finds a folder by name among the subfolders
// remembered for the level above and returns a scan that follows those links. ReadVolumeFor loads
// a tree and hands it out only if VolumeMissingFor finds nothing lacking. Sources and scans refer
// to the tree, so it has to outlive them.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

std::optional<std::int64_t> TimeOf(const VolumeTree::Entry& e, TimeKind kind) {
    switch (kind) {
        case TimeKind::Creation:
            return e.creation;
        case TimeKind::LastAccess:
            return e.access;
        case TimeKind::LastWrite:
            return e.write;
    }
    return std::nullopt;
}

// The children of every folder, chained in the order they were added.
struct Children {
    // `first` is indexed by folder and `next` by entry; kNone ends a chain. With entries 1, 2 and
    // 4 in folder 0 and entry 3 in folder 1, first[0] is 1, next[1] is 2, next[2] is 4 and
    // first[1] is 3.
    std::vector<std::uint32_t> first, next;
    explicit Children(const VolumeTree& tree)
        : first(tree.entries.size(), kNone), next(tree.entries.size(), kNone) {
        // The tail of each chain, needed only while building, so that appending takes no walk
        // along the chain.
        std::vector<std::uint32_t> last(tree.entries.size(), kNone);
        // Entry 0 is the top and goes into no chain. The parent of every other entry has to be an
        // index into the same list.
        for (std::uint32_t i = 1; i < tree.entries.size(); ++i) {
            const std::uint32_t parent = tree.entries[i].parent;
            if (last[parent] == kNone)
                first[parent] = i;
            else
                next[last[parent]] = i;
            last[parent] = i;
        }
    }
};

// Steps through one folder's chain. The entry accessors read current_, which Next sets, so they
// may be called only after Next has returned true. A folder of kNone gives a scan that ends at
// once.
class VolumeScan final : public platform::FolderScan {
  public:
    VolumeScan(const VolumeTree& tree, const Children& children, std::uint32_t folder)
        : tree_(tree),
          children_(children),
          folder_(folder),
          next_(folder == kNone ? kNone : children.first[folder]) {}

    bool Next() override {
        if (next_ == kNone)
            return false;
        current_ = next_;
        next_ = children_.next[current_];
        return true;
    }
    std::string_view Name() const override { return tree_.Name(Current()); }
    bool IsFolder() override { return Current().kind == EntryKind::Folder; }
    bool IsHidden() override { return (Current().attributes & kHidden) != 0; }
    bool IsReadOnly() override { return (Current().attributes & kReadOnly) != 0; }
    bool IsSystem() override { return Current().kind == EntryKind::Other; }
    bool DetailsKnown() override { return (Current().attributes & kNoDetails) == 0; }
    std::int64_t Size() override { return Current().size; }
    // A time the entry lacks comes out as 0 seconds; VolumeMissingFor refuses runs whose dates or
    // time sort need a time the volume does not keep.
    FileTime Time(TimeKind kind) override { return {TimeOf(Current(), kind).value_or(0)}; }
    // The catalogue keeps that a folder could not be read, not why.
    int ReadError() const override {
        return folder_ != kNone && (tree_.entries[folder_].attributes & kReadError) != 0 ? ENODATA
                                                                                         : 0;
    }

  private:
    const VolumeTree::Entry& Current() const { return tree_.entries[current_]; }
    const VolumeTree& tree_;
    const Children& children_;
    std::uint32_t folder_;
    std::uint32_t next_;
    std::uint32_t current_ = kNone;
};

// The walker opens a subfolder by name in the folder opened last one level up: each level keeps
// its folder's subfolders sorted by name for a binary search.
class VolumeSource final : public platform::FolderSource {
  public:
    explicit VolumeSource(const VolumeTree& tree) : tree_(tree), children_(tree) {}

    std::unique_ptr<platform::FolderScan> OpenFolder(const std::string&, std::string_view name,
                                                     int depth) override {
        const auto level = static_cast<std::size_t>(depth);
        std::uint32_t folder = kNone;
        if (depth == 0) {
            folder = 0;
        } else if (level <= levels_.size()) {
            // This reference must not be used past the resize below, which may move the levels.
            const std::vector<std::uint32_t>& subfolders = levels_[level - 1].subfolders;
            auto found = std::lower_bound(
                subfolders.begin(), subfolders.end(), name,
                [this](std::uint32_t entry, std::string_view n) { return NameOf(entry) < n; });
            // lower_bound gives the first name not less than the one asked for, so equality still
            // has to be checked.
            if (found != subfolders.end() && NameOf(*found) == name)
                folder = *found;
        }
        // Opening a folder at depth 1 after one at depth 2 cuts three levels to two, so no deeper
        // level keeps the subfolders of a branch already left.
        levels_.resize(level + 1);
        Level& here = levels_[level];
        here.folder = folder;
        here.subfolders.clear();
        if (folder != kNone) {
            for (std::uint32_t child = children_.first[folder]; child != kNone;
                 child = children_.next[child]) {
                if (tree_.entries[child].kind == EntryKind::Folder)
                    here.subfolders.push_back(child);
            }
            // The binary search relies on this same order. Being stable, the sort leaves equal
            // names in the order added, so the search finds the earliest of them.
            std::stable_sort(
                here.subfolders.begin(), here.subfolders.end(),
                [this](std::uint32_t a, std::uint32_t b) { return NameOf(a) < NameOf(b); });
        }
        return std::make_unique<VolumeScan>(tree_, children_, folder);
    }

    // Goes by depth alone and answers for the folder last opened there, so OpenFolder has to come
    // first. When it returns false, `out` is left as it was.
    bool FolderTime(const std::string&, int depth, TimeKind kind, FileTime& out) override {
        const auto level = static_cast<std::size_t>(depth);
        if (level >= levels_.size() || levels_[level].folder == kNone)
            return false;
        const std::optional<std::int64_t> time = TimeOf(tree_.entries[levels_[level].folder], kind);
        if (!time)
            return false;
        out.seconds = *time;
        return true;
    }

  private:
    struct Level {
        std::uint32_t folder = kNone;
        std::vector<std::uint32_t> subfolders;
    };
    std::string_view NameOf(std::uint32_t entry) const { return tree_.Name(tree_.entries[entry]); }

    const VolumeTree& tree_;
    Children children_;
    std::vector<Level> levels_;
};

const char* TimeWord(TimeKind kind) {
    switch (kind) {
        case TimeKind::Creation:
            return "creation";
        case TimeKind::LastAccess:
            return "access";
        case TimeKind::LastWrite:
            return "write";
    }
    return "";
}

std::uint8_t BitOf(TimeKind kind) {
    return kind == TimeKind::Creation     ? kCreationTime
           : kind == TimeKind::LastAccess ? kAccessTime
                                          : kWriteTime;
}

}  // namespace

std::unique_ptr<platform::FolderSource> MakeVolumeSource(const VolumeTree& tree) {
    return std::make_unique<VolumeSource>(tree);
}

// Returns the first obstacle in the order of the checks, so a run with several gets one message.
std::string VolumeMissingFor(const VolumeTree& tree, const RunOptionValues& options) {
    const VolumeInfo& info = tree.info;
    const std::string what = "the catalogued volume \"" + info.label + "\"";
    if (options.Gitignore)
        return "--gitignore: the .gitignore files are not kept in the catalogue";
    if (options.Hash > 0)
        return "--hash: " + what + " keeps no digests of its files; list the folder itself";
    const TimeKind chosen = options.Filedatetype == 0   ? TimeKind::Creation
                            : options.Filedatetype == 1 ? TimeKind::LastAccess
                                                        : TimeKind::LastWrite;
    if (options.Filedate) {
        const std::string option = std::string("--date=") + TimeWord(chosen);
        if ((info.fileTimes & BitOf(chosen)) == 0)
            return option + ": " + what + " has no " + TimeWord(chosen) + " time of its files";
        // This holds whichever time is chosen: --date=write on a volume with write times is still
        // refused when its folders have no creation time.
        if ((info.folderTimes & kCreationTime) == 0)
            return option + ": a folder line shows the folder's creation time, which " + what +
                   " does not keep";
    }
    if (static_cast<SortOrder>(options.Sortorder) == SortOrder::Time) {
        // Without --date the sort goes by write time. Files and folders both have to keep the time
        // that is sorted by.
        const TimeKind kind = options.Filedate ? chosen : TimeKind::LastWrite;
        if ((info.fileTimes & BitOf(kind)) == 0 || (info.folderTimes & BitOf(kind)) == 0)
            return std::string("--sort=time: it sorts by the ") + TimeWord(kind) + " time, which " +
                   what + " does not keep for every entry";
    }
    if (!info.sizes && (options.Filesize || options.Folderinfo ||
                        static_cast<SortOrder>(options.Sortorder) == SortOrder::Size))
        return "--size, --folder-info, --sort=size: " + what + " has no file sizes";
    if (options.Systemfile && !info.othersMarked)
        return what +
               " does not tell system entries (devices, FIFOs, sockets) from files, so they "
               "cannot be left out as usual: give --include-system";
    return {};
}

bool NamesCatalogueVolume(const std::string& text) {
    // rfind from position 0 can match only at the start, so this tests the prefix without
    // searching the rest. "catalogue:" alone passes, with an empty label.
    return text.rfind(kVolumePrefix, 0) == 0;
}

std::string VolumeSpelling(const std::string& label) {
    return std::string(kVolumePrefix) + label;
}

std::unique_ptr<VolumeTree> ReadVolumeFor(const std::string& cataloguePath,
                                          const std::string& spelling,
                                          const RunOptionValues& options, std::string& error) {
    // "catalogue:Photos" gives "Photos". The min keeps substr from throwing when the text is
    // shorter than the prefix; the label is then empty.
    const std::string label = spelling.substr(std::min(spelling.size(), kVolumePrefix.size()));
    try {
        std::unique_ptr<CatalogueStore> store = OpenSqliteCatalogue(cataloguePath, OpenMode::Read);
        std::unique_ptr<VolumeTree> tree = store->LoadVolume(label);
        if (!tree) {
            error = "no volume is labelled \"" + label + "\" in the catalogue \"" + cataloguePath +
                    "\"";
            return nullptr;
        }
        const std::string missing = VolumeMissingFor(*tree, options);
        if (!missing.empty()) {
            error = spelling + ": " + missing;
            return nullptr;
        }
        return tree;
    } catch (const CatalogueError& e) {
        // Only catalogue faults become a message; other exceptions pass on to the caller.
        error = e.what();
        return nullptr;
    }
}

}  // namespace vellicor::catalogue
