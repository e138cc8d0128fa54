// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/volume_reader.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace vellicor::catalogue {

namespace {

using platform::FileTime;
using platform::TimeKind;

// Walks a folder tree depth first and writes the entries it keeps to the volume writer, a folder
// before its content. ReadVolume starts at the top with depth 0; a call of Folder scans one folder
// to its end, adds that folder, then goes through its children in name order, adding files and
// calling itself for subfolders. The number the writer gives a folder becomes the parent of its
// children, so the folder has to be added first. Totals go to the caller's VolumeInfo, and a stop
// request unwinds the recursion through the shared outcome.
class Reader {
  public:
    Reader(platform::FolderSource& source, VolumeWriter& writer, const ReadChoices& choices,
           VolumeInfo& info)
        : source_(source), writer_(writer), choices_(choices), info_(info) {}

    // One folder: its own entry (with its read error known), its files, then its subfolders.
    // `self` holds the folder's facts as its parent's scan gave them.
    void Folder(const std::string& path, NewEntry self, int depth) {
        if (outcome_.stopped)
            return;
        std::unique_ptr<platform::FolderScan> scan = source_.OpenFolder(path, self.name, depth);
        // The top has no parent scan to supply its times, so they are asked of the source, and
        // only after OpenFolder: a source such as VolumeSource answers only for a depth that has
        // been opened.
        if (depth == 0) {
            self.creation = FolderTimeOf(path, TimeKind::Creation, kCreationTime);
            self.access = FolderTimeOf(path, TimeKind::LastAccess, kAccessTime);
            self.write = FolderTimeOf(path, TimeKind::LastWrite, kWriteTime);
        }
        std::string names;
        std::vector<NewEntry> files, folders;
        // Names are kept as offset and length, since views into `names` would dangle when the
        // string grows.
        std::vector<std::pair<std::size_t, std::size_t>> fileNames, folderNames;
        // With a limit of 1 the top (depth 0) is scanned, while its subfolders (depth 1) are
        // opened and added but their content is not read.
        const bool deeper = choices_.depth == 0 || depth < choices_.depth;
        while (deeper && scan->Next()) {
            const std::string_view name = scan->Name();
            if (name == "." || name == "..")
                continue;
            if (choices_.exclude != nullptr && choices_.exclude->Matches(name))
                continue;
            NewEntry e;
            const bool folder = scan->IsFolder();
            e.kind = folder             ? EntryKind::Folder
                     : scan->IsSystem() ? EntryKind::Other
                                        : EntryKind::File;
            if (scan->IsHidden())
                e.attributes |= kHidden;
            if (scan->IsReadOnly())
                e.attributes |= kReadOnly;
            // Size and times stay unset here, so unknown details do not pass for a size or time of
            // 0.
            if (!scan->DetailsKnown()) {
                e.attributes |= kNoDetails;
            } else {
                const std::uint8_t times = folder ? choices_.folderTimes : choices_.fileTimes;
                if (e.kind == EntryKind::File && choices_.sizes)
                    e.size = scan->Size();
                if (times & kCreationTime)
                    e.creation = scan->Time(TimeKind::Creation).seconds;
                if (times & kAccessTime)
                    e.access = scan->Time(TimeKind::LastAccess).seconds;
                if (times & kWriteTime)
                    e.write = scan->Time(TimeKind::LastWrite).seconds;
            }
            (folder ? folderNames : fileNames).emplace_back(names.size(), name.size());
            names.append(name);
            (folder ? folders : files).push_back(e);
            // True at each 1024th kept entry, counted over the whole walk. Stopping here returns
            // before this folder itself is added.
            if ((++read_ & 1023) == 0) {
                if (choices_.stop && choices_.stop()) {
                    outcome_.stopped = true;
                    return;
                }
                if (choices_.progress)
                    choices_.progress(read_, path);
            }
        }
        // The error is asked for once the scan has ended and belongs on the folder's own entry, so
        // Add has to come after the loop.
        if (scan->ReadError() != 0) {
            self.attributes |= kReadError;
            ++outcome_.foldersNotRead;
        }
        // Released before the recursion, so a deep tree does not hold one scan per level.
        scan.reset();
        const std::uint64_t number = writer_.Add(self);
        // The top itself is not counted.
        if (depth > 0)
            ++info_.folders;
        auto nameAt = [&names](std::pair<std::size_t, std::size_t> at) {
            return std::string_view(names).substr(at.first, at.second);
        };
        // The content goes in by name, each subfolder's own content right after it, so the
        // store's order is the order of the paths: a search can stop at its first hits.
        struct Child {
            std::string_view name;
            NewEntry* entry;
            bool folder;
        };
        std::vector<Child> children;
        children.reserve(files.size() + folders.size());
        for (std::size_t i = 0; i < files.size(); ++i)
            children.push_back({nameAt(fileNames[i]), &files[i], false});
        for (std::size_t i = 0; i < folders.size(); ++i)
            children.push_back({nameAt(folderNames[i]), &folders[i], true});
        std::sort(children.begin(), children.end(),
                  [](const Child& a, const Child& b) { return a.name < b.name; });
        // Subfolders only, in the order in which the loop below enters them.
        std::vector<std::string_view> entering;
        for (const Child& c : children) {
            if (c.folder)
                entering.push_back(c.name);
        }
        source_.WillEnter(depth, entering);
        for (const Child& c : children) {
            if (outcome_.stopped)
                break;
            NewEntry& e = *c.entry;
            e.parent = number;
            e.name = c.name;
            if (!c.folder) {
                writer_.Add(e);
                if (e.kind == EntryKind::File) {
                    ++info_.files;
                    info_.bytes += e.size.value_or(0);
                } else {
                    ++info_.others;
                }
                continue;
            }
            std::string child = path;
            // "/" and "usr" give "/usr", while "/srv" and "a" give "/srv/a".
            if (child.empty() || child.back() != '/')
                child += '/';
            child += e.name;
            Folder(child, e, depth + 1);
        }
    }

    ReadOutcome outcome_;

  private:
    std::optional<std::int64_t> FolderTimeOf(const std::string& path, TimeKind kind,
                                             std::uint8_t bit) {
        FileTime time;
        // The source is not asked for a time that the choices leave out.
        if ((choices_.folderTimes & bit) && source_.FolderTime(path, 0, kind, time))
            return time.seconds;
        return std::nullopt;
    }

    platform::FolderSource& source_;
    VolumeWriter& writer_;
    const ReadChoices& choices_;
    VolumeInfo& info_;
    std::uint64_t read_ = 0;
};

}  // namespace

ReadOutcome ReadVolume(platform::FolderSource& source, const std::string& top, VolumeWriter& writer,
                       const ReadChoices& choices, VolumeInfo& info) {
    Reader reader(source, writer, choices, info);
    NewEntry self;
    self.kind = EntryKind::Folder;
    self.name = top;
    reader.Folder(top, self, 0);
    if (reader.outcome_.stopped)
        source.StopReading();
    return reader.outcome_;
}

}  // namespace vellicor::catalogue
