// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/add_volume.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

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

    std::unique_ptr<VolumeWriter> writer = store.BeginVolume(info.label);
    const ReadOutcome read = ReadVolume(*source, info.top, *writer, choices, info);
    outcome.foldersNotRead = read.foldersNotRead;
    if (read.stopped) {
        outcome.stopped = true;
        return outcome;  // the writer goes without a commit: nothing changes
    }
    writer->Commit(info);
    return outcome;
}

}  // namespace vellicor::catalogue
