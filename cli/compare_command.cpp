// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/compare_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/stop_signals.h"
#include "cli/terminal.h"
#include "compare/compare.h"
#include "compare/compare_report.h"
#include "hash/file_hash.h"
#include "listing/git_ignore.h"
#include "platform/folder_source.h"
#include "run/input_checks.h"
#include "run/results_file.h"
#include "run/run_state.h"
#include "snapshot/snapshot.h"

namespace vellicor::cli {
namespace {

void Complain(const std::string& message) {
    static const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::string text = "vellicor-cli: ";
    if (terminal)
        AppendTerminalSafe(text, message);
    else
        text += message;
    text += '\n';
    std::fputs(text.c_str(), stderr);
}

// What the sides tell on standard error.
class CompareHost final : public RunHost {
  public:
    explicit CompareHost(bool quiet) : quiet_(quiet) {}
    bool OptionsFixed() const override { return true; }
    void Notice(const std::string& text) override {
        if (!quiet_)
            Complain(text);
    }
    void FolderNotRead(const std::string& path, int error) override {
        Notice("Cannot read folder \"" + platform::ListingSafeName(path) +
               "\": " + std::strerror(error));
    }

  private:
    bool quiet_;
};

// Standard output in whole lines; on a terminal, control bytes are shown escaped.
class StdoutLines final : public LineSink {
  public:
    explicit StdoutLines(std::string lineEnd)
        : lineEnd_(std::move(lineEnd)), terminal_(::isatty(STDOUT_FILENO) == 1) {}
    void WriteLine(std::string_view line) override {
        if (terminal_)
            AppendTerminalSafe(buffer_, line);
        else
            buffer_.append(line);
        buffer_ += lineEnd_;
        if (buffer_.size() >= (1u << 16))
            Flush();
    }
    void Flush() {
        if (error_ == 0)
            error_ = WriteWhole(STDOUT_FILENO, buffer_);
        buffer_.clear();
    }
    int Error() const { return error_; }

  private:
    std::string lineEnd_;
    bool terminal_;
    std::string buffer_;
    int error_ = 0;
};

// One side as given: a folder, or any other file taken for a snapshot.
struct OpenedSide {
    std::unique_ptr<snapshot::Snapshot> snapshot;
    std::unique_ptr<platform::FolderSource> source;
    compare::Side side;
};

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads a snapshot side; false with the reason.
bool ReadSnapshot(const std::string& given, const CliRequest& request, OpenedSide& opened,
                  std::string& error) {
    opened.snapshot = snapshot::Snapshot::Open(given, error);
    if (!opened.snapshot)
        return false;
    // A comparison shows no folder's time, so only the files' time is asked of the snapshot.
    RunOptionValues asked = request.options;
    asked.Filedate = false;
    const std::string missing = opened.snapshot->MissingFor(asked);
    if (!missing.empty()) {
        error = given + ": " + missing;
        return false;
    }
    const auto& kept = opened.snapshot->facts().fileTime;
    if (request.options.Filedate && kept != compare::ComparedTime(request.options)) {
        error = given + ": --date: the snapshot keeps no such time of its files";
        return false;
    }
    opened.source = opened.snapshot->MakeSource();
    opened.side.path = std::string(opened.snapshot->RootName());
    opened.side.source = opened.source.get();
    opened.side.times = kept && *kept == compare::ComparedTime(request.options);
    return true;
}

// Prepares a side; false after saying why it cannot be compared. A folder is opened at once; a
// snapshot is read on its side's thread while the other side is walked, or at once with `now`.
bool PrepareSide(const std::string& given, const CliRequest& request, OpenedSide& opened,
                 bool now) {
    if (IsFolder(given)) {
        const InputCheck check = CheckRunInput(given, request.output, false);
        if (!check.ok()) {
            Complain(given + ": " + check.message);
            return false;
        }
        platform::FolderSourceOptions reading;
        reading.threads = request.threads;
        reading.entryFacts = true;
        // With --hash both sides hold digests of one kind, and content that differs is a change.
        if (request.options.Hash > 0) {
            const std::string unavailable = hash::Unavailable(request.hash);
            if (!unavailable.empty()) {
                Complain(unavailable);
                return false;
            }
            reading.digests = hash::ListingDigests(request.hash);
        }
        opened.source = platform::MakePosixFolderSource(reading);
        opened.side.path = given;
        opened.side.source = opened.source.get();
        return true;
    }
    struct stat st {};
    if (::stat(given.c_str(), &st) != 0) {
        Complain(given + ": " + std::strerror(errno));
        return false;
    }
    if (now) {
        std::string error;
        if (!ReadSnapshot(given, request, opened, error)) {
            Complain(error);
            return false;
        }
        return true;
    }
    opened.side.path = given;
    opened.side.open = [given, &request, &opened](compare::Side& side, std::string& error) {
        if (!ReadSnapshot(given, request, opened, error))
            return false;
        side.path = opened.side.path;
        side.source = opened.side.source;
        side.times = opened.side.times;
        return true;
    };
    return true;
}

// The report's node of `path` (names from the top folder), made with the folders above it as
// folders that hold changes, each kept in the merge's order (subfolders first, then files in
// byte order). Null when the path ends at an entry that is already a change of its own.
compare::ChangeNode* NodeFor(compare::ChangeNode& root, const std::vector<std::string>& path) {
    compare::ChangeNode* node = &root;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const bool folder = i + 1 < path.size();
        auto& children = node->children;
        auto at = children.begin();
        for (; at != children.end(); ++at) {
            const compare::ChangeNode& child = **at;
            if (child.name == path[i] && child.IsFolder() == folder)
                break;
            const bool before = child.IsFolder() != folder
                                    ? !child.IsFolder()
                                    : (folder ? compare::ListedBefore(path[i], child.name, false)
                                              : path[i] < child.name);
            if (before) {
                at = children.end();
                break;
            }
        }
        if (at != children.end()) {
            if (!folder || (*at)->change != compare::Change::None)
                return nullptr;
            node = at->get();
            continue;
        }
        // Not there: made in its place.
        auto made = std::make_unique<compare::ChangeNode>();
        made->name = path[i];
        made->parent = node;
        made->oldFolder = made->newFolder = folder;
        auto place = children.begin();
        while (place != children.end()) {
            const compare::ChangeNode& child = **place;
            const bool after = child.IsFolder() != folder
                                   ? !child.IsFolder()
                                   : (folder ? compare::ListedBefore(path[i], child.name, false)
                                             : path[i] < child.name);
            if (after)
                break;
            ++place;
        }
        node = children.insert(place, std::move(made))->get();
    }
    return node;
}

// The content check of a verification: every file of the snapshot with a recorded digest that
// the comparison left unchanged, still there with its size, is hashed and held to its digest.
// A file whose content differs joins the report as changed in content.
struct ContentCheck {
    std::uint64_t checked = 0;
    std::uint64_t differ = 0;
    std::uint64_t unreadable = 0;
    bool stopped = false;
};

ContentCheck CheckContent(const snapshot::Snapshot& recorded, const std::string& folder,
                          compare::ChangeNode& root, const RunOptionValues& options,
                          const std::atomic<bool>& stop, bool quiet) {
    ContentCheck result;
    const std::optional<hash::HashKind> kind = hash::HashKindFromWord(recorded.facts().hash);
    if (!kind)
        return result;
    hash::FileHasher hasher(*kind);
    const auto& entries = recorded.Entries();
    struct Level {
        std::uint32_t next;
    };
    std::vector<Level> levels{{entries[0].firstChild}};
    std::vector<std::string> path;
    while (!levels.empty()) {
        if (stop.load(std::memory_order_relaxed)) {
            result.stopped = true;
            return result;
        }
        const std::uint32_t at = levels.back().next;
        if (at == snapshot::SnapshotEntry::kNone) {
            levels.pop_back();
            if (!path.empty())
                path.pop_back();
            continue;
        }
        const snapshot::SnapshotEntry& e = entries[at];
        levels.back().next = e.nextSibling;
        if (e.Is(snapshot::SnapshotEntry::Excluded))
            continue;
        // Hidden entries are left out as the comparison leaves them out.
        if (options.Hiddenfile && e.nameLength > 0 && recorded.Name(e)[0] == '.')
            continue;
        if (e.Is(snapshot::SnapshotEntry::Folder)) {
            path.emplace_back(recorded.Name(e));
            levels.push_back({e.firstChild});
            continue;
        }
        const std::string_view digest = recorded.Digest(e);
        if (digest.empty())
            continue;
        std::string full = folder;
        if (full.empty() || full.back() != '/')
            full += '/';
        for (const std::string& name : path)
            full += name + '/';
        full += recorded.Name(e);
        // Only a file still there with the recorded size is read: a size change or a missing
        // file is the comparison's, and an entry the run's options leave out is not looked at.
        struct stat st {};
        if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            (e.Is(snapshot::SnapshotEntry::HasSize) && st.st_size != e.size))
            continue;
        std::vector<std::string> names = path;
        names.emplace_back(recorded.Name(e));
        const hash::FileHash got = hasher.Hash(full);
        ++result.checked;
        if (!got.ok) {
            ++result.unreadable;
            if (!quiet)
                Complain("Cannot read file \"" + platform::ListingSafeName(full) +
                         "\": " + got.error);
            continue;
        }
        if (got.hex == digest)
            continue;
        compare::ChangeNode* node = NodeFor(root, names);
        if (!node)
            continue;  // already a change of its own
        ++result.differ;
        node->change = compare::Change::Changed;
        node->changedIn = compare::kContent;
        node->oldFolder = node->newFolder = false;
        node->hasOldSize = node->hasNewSize = true;
        node->oldSize = node->newSize = st.st_size;
    }
    return result;
}

// Writes the report into the results file (made whole at the end) or to standard output.
// False, with the reason said, when it cannot be saved.
bool SaveReport(const compare::Comparison& comparison, ListingFormat format,
                const std::string& oldName, const std::string& newName, const CliRequest& request,
                StreamingResultsFile* file, const std::string& lineEnd) {
    compare::ReportFacts facts;
    facts.oldName = oldName;
    facts.newName = newName;
    facts.madeSeconds = static_cast<std::int64_t>(std::time(nullptr));
    facts.foldermark = request.options.Foldermark;
    facts.csvRaw = request.csvRaw;
    if (file) {
        StopSignals::SetAbortCleanup(file->TempPath());
        compare::WriteReport(comparison, format, *file, facts);
        const SaveOutcome outcome = file->Commit();
        StopSignals::SetAbortCleanup({});
        if (!outcome.ok) {
            Complain("Fail to save the results! " + outcome.error);
            return false;
        }
        return true;
    }
    StdoutLines out(lineEnd);
    compare::WriteReport(comparison, format, out, facts);
    out.Flush();
    if (out.Error() != 0) {
        Complain(std::string("Fail to save the results! ") + std::strerror(out.Error()));
        return false;
    }
    return true;
}

}  // namespace

int RunCompare(const CliRequest& request) {
    // A comparison is a report, not a tree: ncdu's export and an mtree manifest have no place for
    // it.
    const ListingFormat format = ListingFormatOf(request.options.Format);
    if (format == ListingFormat::Ncdu || format == ListingFormat::Mtree) {
        Complain(std::string("--compare writes text, json, html, markdown or csv, not ") +
                 (format == ListingFormat::Ncdu ? "an ncdu snapshot" : "an mtree manifest"));
        return 1;
    }
    OpenedSide oldSide, newSide;
    // Without NEW, the snapshot OLD names it, so OLD is read first.
    const bool oldFirst = request.compareNew.empty();
    if (!PrepareSide(request.compare, request, oldSide, oldFirst))
        return 1;
    std::string newName = request.compareNew;
    if (newName.empty()) {
        if (!oldSide.snapshot) {
            Complain("--compare " + request.compare + ": a folder is compared with a NEW one");
            return 1;
        }
        newName = oldSide.side.path;
    }
    if (!PrepareSide(newName, request, newSide, false))
        return 1;
    for (const InputCheck& check : {CheckExcludeInput(request.options.Exclude),
                                    CheckGitignoreInput(request.options.Gitignore)}) {
        if (!check.ok()) {
            Complain(check.message);
            return 1;
        }
    }
    const std::string lineEnd = LineEndOf(request);
    std::unique_ptr<StreamingResultsFile> file;
    if (!request.ToStandardOutput()) {
        file = std::make_unique<StreamingResultsFile>(request.output, lineEnd);
        if (!file->Ok()) {
            Complain("Fail to save the results! " + file->Error());
            return 2;
        }
    }

    RunState state;
    StopSignals stopSignals(&state.StopRequested);
    CompareHost host(request.quiet);
    compare::CompareRun run;
    run.options = request.options;
    run.stop = &state.StopRequested;
    run.host = &host;
    const compare::Comparison comparison = compare::Compare(oldSide.side, newSide.side, run);
    if (!comparison.error.empty()) {
        Complain(comparison.error);
        return 1;
    }
    // The reading threads end before the report is saved.
    oldSide.source.reset();
    newSide.source.reset();

    if (!SaveReport(comparison, ListingFormatOf(request.options.Format), request.compare, newName,
                    request, file.get(), lineEnd))
        return 2;
    if (comparison.stopped && StopSignals::Requested())
        return 128 + StopSignals::Signal();
    if (comparison.foldersNotRead > 0)
        return 3;
    return comparison.Same() ? 0 : kSomethingChanged;
}

}  // namespace vellicor::cli

namespace vellicor::cli {

int RunVerify(const CliRequest& request) {
    const ListingFormat format = ListingFormatOf(request.options.Format);
    if (format == ListingFormat::Ncdu || format == ListingFormat::Mtree) {
        Complain(std::string("--verify writes text, json, html, markdown or csv, not ") +
                 (format == ListingFormat::Ncdu ? "an ncdu snapshot" : "an mtree manifest"));
        return kVerifyTrouble;
    }
    if (IsFolder(request.verify)) {
        Complain("--verify " + request.verify +
                 ": a folder is verified against a snapshot or an mtree manifest, not a folder");
        return kVerifyTrouble;
    }
    CliRequest asked = request;
    // The content is checked against the digests the file holds, of their own kind, and only
    // for the files the comparison leaves unchanged: the comparison itself reads no content.
    asked.options.Hash = 0;
    OpenedSide recorded;
    {
        std::string error;
        recorded.snapshot = snapshot::Snapshot::Read(request.verify, error);
        if (!recorded.snapshot) {
            Complain(error);
            return kVerifyTrouble;
        }
        // The files' write times are held to the recorded ones when the file keeps them, as
        // mtree holds them.
        if (!asked.options.Filedate &&
            recorded.snapshot->facts().fileTime == platform::TimeKind::LastWrite) {
            asked.options.Filedate = true;
            asked.options.Filedatetype = 2;
        }
        recorded.snapshot.reset();
        if (!ReadSnapshot(request.verify, asked, recorded, error)) {
            Complain(error);
            return kVerifyTrouble;
        }
    }
    const std::string folder =
        request.verifyFolder.empty() ? recorded.side.path : request.verifyFolder;
    if (!IsFolder(folder)) {
        struct stat st {};
        Complain("Cannot read folder \"" + platform::ListingSafeName(folder) + "\": " +
                 (::stat(folder.c_str(), &st) != 0 ? std::strerror(errno) : "It is no folder."));
        return kVerifyTrouble;
    }
    OpenedSide live;
    if (!PrepareSide(folder, asked, live, true))
        return kVerifyTrouble;
    for (const InputCheck& check :
         {CheckExcludeInput(asked.options.Exclude), CheckGitignoreInput(asked.options.Gitignore)}) {
        if (!check.ok()) {
            Complain(check.message);
            return kVerifyTrouble;
        }
    }
    const std::string lineEnd = LineEndOf(request);
    std::unique_ptr<StreamingResultsFile> file;
    if (!request.ToStandardOutput()) {
        file = std::make_unique<StreamingResultsFile>(request.output, lineEnd);
        if (!file->Ok()) {
            Complain("Fail to save the results! " + file->Error());
            return kVerifyTrouble;
        }
    }

    RunState state;
    StopSignals stopSignals(&state.StopRequested);
    CompareHost host(request.quiet);
    compare::CompareRun run;
    run.options = asked.options;
    run.stop = &state.StopRequested;
    run.host = &host;
    compare::Comparison comparison = compare::Compare(recorded.side, live.side, run);
    if (!comparison.error.empty()) {
        Complain(comparison.error);
        return kVerifyTrouble;
    }
    live.source.reset();
    recorded.source.reset();

    ContentCheck content;
    const bool digests = !recorded.snapshot->facts().hash.empty();
    if (!comparison.stopped) {
        content = CheckContent(*recorded.snapshot, folder, *comparison.root, asked.options,
                               state.StopRequested, request.quiet);
        comparison.stopped = content.stopped;
    }
    if (!request.quiet) {
        if (!digests)
            Complain(request.verify +
                     " records no content digests: sizes, times and types were checked, "
                     "the files' content was not");
    }

    if (!SaveReport(comparison, format, request.verify, folder, request, file.get(), lineEnd))
        return kVerifyTrouble;
    if (comparison.stopped && StopSignals::Requested())
        return 128 + StopSignals::Signal();
    if (comparison.foldersNotRead > 0 || content.unreadable > 0)
        return kVerifyTrouble;
    return comparison.Same() ? kVerifyMatch : kVerifyDiffers;
}

}  // namespace vellicor::cli
