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

#include "cli/stop_signals.h"
#include "cli/terminal.h"
#include "compare/compare.h"
#include "compare/compare_report.h"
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
    opened.snapshot = snapshot::Snapshot::Read(given, error);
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

}  // namespace

int RunCompare(const CliRequest& request) {
    // A comparison is a report, not a tree: ncdu's export and an mtree spec have no place for it.
    const ListingFormat format = ListingFormatOf(request.options.Format);
    if (format == ListingFormat::Ncdu || format == ListingFormat::Mtree) {
        Complain(std::string("--compare writes text, json, html, markdown or csv, not ") +
                 (format == ListingFormat::Ncdu ? "an ncdu snapshot" : "an mtree spec"));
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

    compare::ReportFacts facts;
    facts.oldName = request.compare;
    facts.newName = newName;
    facts.madeSeconds = static_cast<std::int64_t>(std::time(nullptr));
    facts.foldermark = request.options.Foldermark;
    facts.csvRaw = request.csvRaw;
    StdoutLines out(lineEnd);
    if (file) {
        StopSignals::SetAbortCleanup(file->TempPath());
        compare::WriteReport(comparison, ListingFormatOf(request.options.Format), *file, facts);
        const SaveOutcome outcome = file->Commit();
        StopSignals::SetAbortCleanup({});
        if (!outcome.ok) {
            Complain("Fail to save the results! " + outcome.error);
            return 2;
        }
    } else {
        compare::WriteReport(comparison, ListingFormatOf(request.options.Format), out, facts);
        out.Flush();
        if (out.Error() != 0) {
            Complain(std::string("Fail to save the results! ") + std::strerror(out.Error()));
            return 2;
        }
    }
    if (comparison.stopped && StopSignals::Requested())
        return 128 + StopSignals::Signal();
    if (comparison.foldersNotRead > 0)
        return 3;
    return comparison.Same() ? 0 : kSomethingChanged;
}

}  // namespace vellicor::cli
