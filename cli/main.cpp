// SPDX-License-Identifier: GPL-3.0-or-later
// vellicor-cli: the window's run without the window. The same run framing writes the same
// results file; an interrupt is the stop command (cli/stop_signals.h).
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/catalogue_command.h"
#include "cli/cli_options.h"
#include "cli/compare_command.h"
#include "cli/stop_signals.h"
#include "cli/terminal.h"
#include "duplicates/duplicates_writer.h"
#include "listing/format_writers.h"
#include "listing/git_ignore.h"
#include "listing/run_frame.h"
#include "platform/folder_source.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "run/input_checks.h"
#include "run/results_file.h"
#include "run/run_state.h"
#include "snapshot/snapshot.h"

namespace {

using vellicor::cli::CliAction;
using vellicor::cli::CliRequest;

// ---- Output -----------------------------------------------------------------------------------

// Every message on standard error starts with the program's name, as other tools' do. On a
// terminal its control bytes are shown escaped, so a name in it cannot drive the terminal.
void Complain(const std::string& message) {
    static const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::string text = "vellicor-cli: ";
    if (terminal)
        vellicor::cli::AppendTerminalSafe(text, message);
    else
        text += message;
    text += '\n';
    std::fputs(text.c_str(), stderr);
}

// Standard output, written in whole lines: before each write the progress line is cleared, so
// listing text never lands after it on the same terminal.
class StdoutSink : public vellicor::LineSink {
  public:
    // `terminal`: standard output is a terminal, where control bytes are shown escaped.
    StdoutSink(std::string lineEnd, bool terminal, std::function<void()> beforeWrite)
        : lineEnd_(std::move(lineEnd)), terminal_(terminal), beforeWrite_(std::move(beforeWrite)) {}

    void WriteLine(std::string_view line) override {
        if (terminal_)
            vellicor::cli::AppendTerminalSafe(buffer_, line);
        else
            buffer_.append(line);
        buffer_.append(lineEnd_);
        if (buffer_.size() >= (1u << 16))
            Drain();
    }
    // Writes what is left.
    void Flush() { Drain(); }
    // The reason the first write failed; 0 while none has.
    int Error() const { return error_; }

  private:
    void Drain() {
        if (buffer_.empty() || error_ != 0) {
            buffer_.clear();
            return;
        }
        beforeWrite_();
        error_ = vellicor::cli::WriteWhole(STDOUT_FILENO, buffer_);
        buffer_.clear();
    }

    std::string lineEnd_;
    bool terminal_;
    std::function<void()> beforeWrite_;
    std::string buffer_;
    int error_ = 0;
};

// ---- Progress ---------------------------------------------------------------------------------

// Passes everything to the real source and remembers the folder opened last.
class TrackingFolderSource : public vellicor::platform::FolderSource {
  public:
    explicit TrackingFolderSource(vellicor::platform::FolderSource& inner) : inner_(inner) {}
    std::unique_ptr<vellicor::platform::FolderScan> OpenFolder(const std::string& path,
                                                               std::string_view name,
                                                               int depth) override {
        current_ = path;
        return inner_.OpenFolder(path, name, depth);
    }
    bool FolderTime(const std::string& path, int depth, vellicor::platform::TimeKind kind,
                    vellicor::platform::FileTime& out) override {
        return inner_.FolderTime(path, depth, kind, out);
    }
    bool FolderInode(const std::string& path, int depth,
                     vellicor::platform::InodeFacts& out) override {
        return inner_.FolderInode(path, depth, out);
    }
    void WillEnter(int depth, const std::vector<std::string_view>& names) override {
        inner_.WillEnter(depth, names);
    }
    void StopReading() override { inner_.StopReading(); }
    const std::string& Current() const { return current_; }

  private:
    vellicor::platform::FolderSource& inner_;
    std::string current_;
};

// Shows the entries read so far and the current folder on standard error, at most ten times a
// second, when the progress line is wanted (cli/terminal.h).
class CliHost : public vellicor::RunHost {
  public:
    CliHost(vellicor::RunState& state, const TrackingFolderSource& source, bool progress,
            bool quiet)
        : state_(state), source_(source), terminal_(progress), quiet_(quiet) {}

    // Whether the output has failed: the walk stops at the first failed write instead of going
    // on for nothing (a closed pipe with SIGPIPE ignored, a full disk).
    void StopWhenOutputFails(std::function<bool()> failed) { outputFailed_ = std::move(failed); }

    void RunStarting() override {
        // The run has just cleared the stop flag: an interrupt that came earlier still counts.
        if (vellicor::cli::StopSignals::Requested())
            state_.StopRequested = true;
    }
    void BeforeEntry() override {
        if (outputFailed_ && outputFailed_())
            state_.StopRequested = true;
        ++entries_;
        if (!terminal_ || (entries_ & 1023) != 0)
            return;
        auto now = std::chrono::steady_clock::now();
        if (shown_ && now - lastShown_ < std::chrono::milliseconds(100))
            return;
        lastShown_ = now;
        shown_ = true;
        Show();
    }
    bool OptionsFixed() const override { return true; }
    void Notice(const std::string& text) override {
        if (quiet_)
            return;
        Clear();
        Complain(text);
    }
    // Each folder that cannot be read is named as it is met, up to a number; the rest are
    // counted in one line at the end.
    void FolderNotRead(const std::string& path, int error) override {
        if (++unread_ <= kUnreadNamed) {
            Notice("Cannot read folder \"" + vellicor::platform::ListingSafeName(path) +
                   "\": " + std::strerror(error));
        }
    }
    std::uint64_t FoldersNotRead() const { return unread_; }
    // Files listed without their digest are named as unreadable folders are.
    void FileNotHashed(const std::string& path, const std::string& reason) override {
        if (++unhashed_ <= kUnreadNamed) {
            Notice("Cannot hash file \"" + vellicor::platform::ListingSafeName(path) +
                   "\": " + reason);
        }
    }

    // Erases the progress line while it is on the screen; it comes back with the next step.
    void Clear() {
        if (visible_)
            Write("\r\x1b[K");
        visible_ = false;
    }
    // Clears the progress line at the end of the walk, and closes the unreadable folders' lines
    // with their count when not all were named.
    void Finish() {
        Clear();
        if (unread_ > kUnreadNamed && !quiet_)
            Complain(std::to_string(unread_) + " folders could not be read in all");
        if (unhashed_ > kUnreadNamed && !quiet_)
            Complain(std::to_string(unhashed_) + " files could not be hashed in all");
    }

  private:
    void Show() {
        std::string text = std::to_string(entries_) + " entries  ";
        std::string folder;
        vellicor::cli::AppendTerminalSafe(folder, source_.Current());
        winsize size{};
        std::size_t columns = 80;
        if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
            columns = size.ws_col;
        }
        // One line only: keep the end of a long path, cut at a character boundary.
        std::size_t room = columns > text.size() + 4 ? columns - text.size() - 1 : 0;
        if (folder.size() > room) {
            std::size_t cut = folder.size() - (room > 3 ? room - 3 : 0);
            while (cut < folder.size() &&
                   (static_cast<unsigned char>(folder[cut]) & 0xC0) == 0x80) {
                ++cut;
            }
            folder = (room > 3 ? "..." : "") + folder.substr(cut);
        }
        Write("\r" + text + folder + "\x1b[K");
        visible_ = true;
    }
    static void Write(const std::string& text) {
        // Progress is best effort: a failed write is not an error of the run.
        [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    }

    static constexpr std::uint64_t kUnreadNamed = 20;

    vellicor::RunState& state_;
    const TrackingFolderSource& source_;
    std::function<bool()> outputFailed_;
    bool terminal_;
    bool quiet_;
    std::uint64_t unread_ = 0;
    std::uint64_t unhashed_ = 0;
    std::uint64_t entries_ = 0;
    bool shown_ = false;    // shown at least once: later steps wait for lastShown_
    bool visible_ = false;  // on the screen now
    std::chrono::steady_clock::time_point lastShown_;
};

// ---- The picture command ----------------------------------------------------------------------

// The picture helper: beside this program in a build folder, in the libexec folder once
// installed. Empty when there is none.
std::string PictureHelperPath() {
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    std::string dir(self, static_cast<std::size_t>(n));
    dir.erase(dir.rfind('/') + 1);
    for (const std::string& candidate :
         {dir + "vellicor-picture", dir + VELLICOR_PICTURE_HELPER_FROM_BINDIR}) {
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Runs the picture helper in this process's place with the same arguments, so its exit status,
// messages and signals are the command's own.
int RunPictureHelper(char** argv) {
    const std::string helper = PictureHelperPath();
    if (helper.empty()) {
        std::fputs("vellicor-cli: Cannot draw pictures: the program vellicor-picture is missing\n",
                   stderr);
        return 2;
    }
    argv[0] = const_cast<char*>("vellicor-picture");
    ::execv(helper.c_str(), argv);
    std::fprintf(stderr, "vellicor-cli: Cannot run \"%s\": %s\n", helper.c_str(),
                 std::strerror(errno));
    return 2;
}

// ---- The run ----------------------------------------------------------------------------------

// Why FOLDER cannot be listed, naming it: it does not exist, it is something else than a
// folder, or the system's reason (a folder on the way that cannot be searched, a link loop).
std::string FolderProblem(const std::string& folder, const std::string& missing) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return folder + ": " + (S_ISDIR(st.st_mode) ? missing : "The target is not a folder!");
    return folder + ": " + (errno == ENOENT ? missing : std::string(std::strerror(errno)));
}

// The exit status of a listing that was made and saved, but without some folders' content.
constexpr int kSomeFoldersNotRead = 3;

void SaveFailed(const std::string& reason) {
    Complain("Fail to save the results! " + reason);
}

int RunListing(CliRequest request) {
    // A snapshot is read whole before the run: its faults and the options it cannot serve end
    // the run before anything is written.
    std::unique_ptr<vellicor::snapshot::Snapshot> snapshot;
    std::unique_ptr<vellicor::cli::CatalogueListing> catalogued;
    if (vellicor::cli::IsCatalogueSource(request.from)) {
        std::string error;
        catalogued = vellicor::cli::CatalogueListing::Open(request, error);
        if (!catalogued) {
            Complain(error);
            return 1;
        }
        request.options.Folder = catalogued->Top();
    } else if (!request.from.empty()) {
        std::string error;
        snapshot = vellicor::snapshot::ReadSnapshotFor(request.from, request.options, error);
        if (!snapshot) {
            Complain(error);
            return 1;
        }
        request.options.Folder = snapshot->RootName();
    }
    if (request.duplicates) {
        // A report, not a tree: ncdu's export and an mtree manifest have no place for it.
        const vellicor::ListingFormat format = vellicor::ListingFormatOf(request.options.Format);
        if (format == vellicor::ListingFormat::Ncdu || format == vellicor::ListingFormat::Mtree) {
            Complain(std::string("--duplicates writes text, json, html, markdown or csv, not ") +
                     (format == vellicor::ListingFormat::Ncdu ? "an ncdu snapshot"
                                                              : "an mtree manifest"));
            return 1;
        }
        const std::string unavailable = vellicor::hash::Unavailable(request.hash);
        if (!unavailable.empty()) {
            Complain(unavailable);
            return 1;
        }
    }
    // The digest column: hashed on the reading threads (a snapshot gives the digests it holds).
    const bool listingDigests = request.options.Hash > 0 && !request.duplicates && !snapshot;
    if (listingDigests && !catalogued) {  // a catalogued volume refused --hash when it was read
        const std::string unavailable = vellicor::hash::Unavailable(request.hash);
        if (!unavailable.empty()) {
            Complain(unavailable);
            return 1;
        }
    }
    if (snapshot && request.duplicates) {
        Complain(request.from +
                 ": --duplicates reads the files' content, which a snapshot does not hold");
        return 1;
    }
    // A snapshot's folder need not exist any more (a drive unplugged): the snapshot file stands
    // for it.
    const vellicor::InputCheck check =
        snapshot
            ? vellicor::CheckRunInput(request.from, request.output, !request.ToStandardOutput(),
                                      vellicor::FolderInput::FolderOrFile)
        : catalogued ? vellicor::CheckRunInput("/", request.output, !request.ToStandardOutput())
                     : vellicor::CheckRunInput(request.options.Folder, request.output,
                                               !request.ToStandardOutput());
    if (!check.ok()) {
        Complain(check.problem == vellicor::InputProblem::FolderMissing
                     ? FolderProblem(request.options.Folder, check.message)
                     : check.message);
        return 1;
    }
    // The duplicates report's other folders pass the same checks.
    for (std::size_t i = 1; i < request.folders.size(); ++i) {
        const vellicor::InputCheck other = vellicor::CheckRunInput(
            request.folders[i], request.output, !request.ToStandardOutput());
        if (!other.ok()) {
            Complain(other.problem == vellicor::InputProblem::FolderMissing
                         ? FolderProblem(request.folders[i], other.message)
                         : other.message);
            return 1;
        }
    }
    const vellicor::InputCheck patterns = vellicor::CheckExcludeInput(request.options.Exclude);
    if (!patterns.ok()) {
        Complain(patterns.message);
        return 1;
    }
    const vellicor::InputCheck git = vellicor::CheckGitignoreInput(request.options.Gitignore);
    if (!git.ok()) {
        Complain(git.message);
        return 1;
    }
    const vellicor::InputCheck digests =
        vellicor::CheckFormatInput(request.options.Format, request.options.Hash);
    if (!digests.ok()) {
        Complain(digests.message);
        return 1;
    }

    vellicor::RunState state;
    vellicor::cli::StopSignals stopSignals(&state.StopRequested);
    vellicor::PlainRunOptions options(request.options);
    vellicor::platform::FolderSourceOptions reading;
    reading.threads = request.threads;
    // The reading threads never take a stop signal: the walk's own thread takes them all, one
    // after the other in the order they came, so the first one sent is the one the run reports.
    reading.startThread = [](std::function<void()> body) {
        sigset_t stops, before;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &stops, &before);
        std::thread thread;
        try {
            thread = std::thread(std::move(body));
        } catch (...) {
            ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
            throw;  // the pool reads on with the threads it has
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return thread;
    };
    reading.entryFacts =
        request.options.Filesize || request.options.Folderinfo || request.options.Diskusage ||
        request.options.Filedate || request.options.Readonlyfile ||
        vellicor::ListingFormatOf(request.options.Format) == vellicor::ListingFormat::Ncdu ||
        vellicor::ListingFormatOf(request.options.Format) == vellicor::ListingFormat::Mtree;
    if (listingDigests)
        reading.digests = vellicor::hash::ListingDigests(request.hash);
    std::unique_ptr<vellicor::platform::FolderSource> posix =
        snapshot     ? snapshot->MakeSource()
        : catalogued ? catalogued->MakeSource()
                     : vellicor::platform::MakePosixFolderSource(reading);
    TrackingFolderSource source(*posix);
    CliHost host(state, source,
                 vellicor::cli::ProgressWanted(request.quiet, ::isatty(STDERR_FILENO) == 1,
                                               std::getenv("TERM")),
                 request.quiet);

    std::unique_ptr<vellicor::StreamingResultsFile> writer;
    // Listing text may reach the progress line's terminal through a terminal or a pipe (a pager,
    // tee); a regular file or a device such as /dev/null shows nothing.
    struct stat out {};
    const bool outputMayShow = ::isatty(STDOUT_FILENO) == 1 ||
                               (::fstat(STDOUT_FILENO, &out) == 0 && !S_ISREG(out.st_mode) &&
                                !S_ISCHR(out.st_mode) && !S_ISBLK(out.st_mode));
    const std::string lineEnd = vellicor::cli::LineEndOf(request);
    StdoutSink stdoutSink(lineEnd, ::isatty(STDOUT_FILENO) == 1, [&host, outputMayShow] {
        if (outputMayShow)
            host.Clear();
    });
    vellicor::LineSink* sink = &stdoutSink;
    if (!request.ToStandardOutput()) {
        writer = std::make_unique<vellicor::StreamingResultsFile>(request.output, lineEnd);
        if (!writer->Ok()) {
            SaveFailed(writer->Error());
            return 2;
        }
        vellicor::cli::StopSignals::SetAbortCleanup(writer->TempPath());
        sink = writer.get();
    }
    if (writer)
        host.StopWhenOutputFails([&writer] { return !writer->Ok(); });
    else
        host.StopWhenOutputFails([&stdoutSink] { return stdoutSink.Error() != 0; });

    // Every format's writer hands its lines to the sink as they are settled. The duplicates
    // report takes the walks of its folders as a listing would and writes its report at the end.
    bool stopped = false;
    if (request.duplicates) {
        stopped = vellicor::RunDuplicates(options, state, source, host, options.Format(), *sink,
                                          {.kind = request.hash,
                                           .threads = request.threads,
                                           .csvRaw = request.csvRaw,
                                           .runSearch = {}},
                                          request.folders.empty()
                                              ? std::vector<std::string>{request.options.Folder}
                                              : request.folders);
    } else {
        std::unique_ptr<vellicor::ListingWriter> format =
            vellicor::MakeListingWriter(options.Format(), *sink, {.csvRaw = request.csvRaw});
        stopped = vellicor::FrameRun(options, state, source, host, *format);
    }
    host.Finish();
    // The reading threads end here, so a stop signal that comes while the file is saved meets
    // this thread, which holds it back while the file is half-made.
    posix.reset();
    stdoutSink.Flush();

    int status = 0;
    if (writer) {
        vellicor::SaveOutcome outcome = writer->Commit();
        vellicor::cli::StopSignals::SetAbortCleanup({});
        if (!outcome.ok) {
            SaveFailed(outcome.error);
            status = 2;
        }
    } else if (stdoutSink.Error() != 0) {
        SaveFailed(std::strerror(stdoutSink.Error()));
        status = 2;
    }
    // A listing that was whole when the stop came is a finished run.
    if (status == 0 && stopped && vellicor::cli::StopSignals::Requested())
        status = 128 + vellicor::cli::StopSignals::Signal();
    else if (status == 0 && host.FoldersNotRead() > 0)
        status = kSomeFoldersNotRead;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // The read-ahead threads allocate folders that the walk frees; with an allocation arena per
    // thread each arena would keep its own peak, so two are shared.
    ::mallopt(M_ARENA_MAX, 2);
    vellicor::platform::InitLocale();
    std::vector<std::string> args(argv + 1, argv + argc);
    CliRequest request = vellicor::cli::ParseCommandLine(args);
    switch (request.action) {
        case CliAction::Help:
            std::fputs(vellicor::cli::UsageText().c_str(), stdout);
            return 0;
        case CliAction::Version:
            std::fputs(vellicor::cli::VersionText().c_str(), stdout);
            return 0;
        case CliAction::UsageError:
            // The fault, one line of usage and where to read more; the whole help would bury
            // the fault.
            Complain(request.error);
            std::fprintf(stderr, "%s\nTry 'vellicor-cli --help' for more information.\n",
                         vellicor::cli::UsageLine().c_str());
            // A verification's script tells a wrong command line from a difference.
            for (const std::string& arg : args) {
                if (arg == "--")
                    break;
                if (arg == "--verify" || arg.rfind("--verify=", 0) == 0)
                    return vellicor::cli::kVerifyTrouble;
            }
            return 1;
        case CliAction::Picture:
            return RunPictureHelper(argv);
        case CliAction::Catalogue:
            return vellicor::cli::RunCatalogueCommand(request);
        case CliAction::Run:
            break;
    }
    if (!request.verify.empty())
        return vellicor::cli::RunVerify(request);
    if (!request.compare.empty())
        return vellicor::cli::RunCompare(request);
    return RunListing(request);
}
