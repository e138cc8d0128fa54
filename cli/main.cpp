// SPDX-License-Identifier: GPL-3.0-or-later
// vellicor-cli: the window's run without the window. The same run framing writes the same
// results file; an interrupt is the stop command (cli/stop_signals.h).
#include <malloc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/stop_signals.h"
#include "listing/format_writers.h"
#include "listing/git_ignore.h"
#include "listing/run_frame.h"
#include "platform/folder_source.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "run/input_checks.h"
#include "run/results_file.h"
#include "run/run_state.h"

namespace {

using vellicor::cli::CliAction;
using vellicor::cli::CliRequest;

// ---- Output -----------------------------------------------------------------------------------

class StdoutSink : public vellicor::LineSink {
  public:
    void WriteLine(std::string_view line) override {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fwrite("\r\n", 1, 2, stdout);
    }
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
    void StopReading() override { inner_.StopReading(); }
    const std::string& Current() const { return current_; }

  private:
    vellicor::platform::FolderSource& inner_;
    std::string current_;
};

// Shows the entries read so far and the current folder on a terminal, at most ten times a
// second; nothing when standard error is not a terminal.
class CliHost : public vellicor::RunHost {
  public:
    CliHost(vellicor::RunState& state, const TrackingFolderSource& source)
        : state_(state), source_(source), terminal_(::isatty(STDERR_FILENO) == 1) {}

    void RunStarting() override {
        // The run has just cleared the stop flag: an interrupt that came earlier still counts.
        if (vellicor::cli::StopSignals::Requested())
            state_.StopRequested = true;
    }
    void BeforeEntry() override {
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
        if (shown_)
            Write("\r\x1b[K");
        std::fprintf(stderr, "vellicor-cli: %s\n", text.c_str());
    }

    // Clears the progress line.
    void Finish() {
        if (shown_)
            Write("\r\x1b[K");
    }

  private:
    void Show() {
        std::string text = std::to_string(entries_) + " entries  ";
        std::string folder = vellicor::platform::ListingSafeName(source_.Current());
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
    }
    static void Write(const std::string& text) {
        // Progress is best effort: a failed write is not an error of the run.
        [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    }

    vellicor::RunState& state_;
    const TrackingFolderSource& source_;
    bool terminal_;
    std::uint64_t entries_ = 0;
    bool shown_ = false;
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
        std::fputs("vellicor-cli: cannot draw pictures: the program vellicor-picture is missing\n",
                   stderr);
        return 2;
    }
    argv[0] = const_cast<char*>("vellicor-picture");
    ::execv(helper.c_str(), argv);
    std::fprintf(stderr, "vellicor-cli: cannot run %s: %s\n", helper.c_str(), std::strerror(errno));
    return 2;
}

// ---- The run ----------------------------------------------------------------------------------

// Every message on standard error starts with the program's name, as other tools' do.
void Complain(const std::string& message) {
    std::fprintf(stderr, "vellicor-cli: %s\n", message.c_str());
}

void SaveFailed(const std::string& reason) {
    Complain("Fail to save the results! " + reason);
}

int RunListing(const CliRequest& request) {
    const vellicor::InputCheck check = vellicor::CheckRunInput(
        request.options.Folder, request.output, !request.ToStandardOutput());
    if (!check.ok()) {
        Complain(check.message);
        return 1;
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

    vellicor::RunState state;
    vellicor::cli::StopSignals stopSignals(&state.StopRequested);
    vellicor::PlainRunOptions options(request.options);
    vellicor::platform::FolderSourceOptions reading;
    reading.threads = request.threads;
    reading.entryFacts = request.options.Filesize || request.options.Folderinfo ||
                         request.options.Filedate || request.options.Readonlyfile;
    reading.skipHidden = request.options.Hiddenfile;
    std::unique_ptr<vellicor::platform::FolderSource> posix =
        vellicor::platform::MakePosixFolderSource(reading);
    TrackingFolderSource source(*posix);
    CliHost host(state, source);

    std::unique_ptr<vellicor::StreamingResultsFile> writer;
    StdoutSink stdoutSink;
    vellicor::LineSink* sink = &stdoutSink;
    if (request.ToStandardOutput()) {
        static char buffer[1 << 16];
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    } else {
        writer = std::make_unique<vellicor::StreamingResultsFile>(request.output);
        if (!writer->Ok()) {
            SaveFailed(writer->Error());
            return 2;
        }
        vellicor::cli::StopSignals::SetAbortCleanup(writer->TempPath());
        sink = writer.get();
    }

    // The classic listing's lines stream out of the result list; a structured format's writer
    // writes to the sink itself.
    std::unique_ptr<vellicor::ListingWriter> format =
        vellicor::MakeListingWriter(options.Format(), *sink);
    if (format) {
        vellicor::FrameRun(options, state, source, host, *format);
    } else {
        state.Results.SetSink(sink);
        vellicor::FrameRun(options, state, source, host);
    }
    host.Finish();
    state.Results.FlushAll();

    int status = 0;
    if (writer) {
        vellicor::SaveOutcome outcome = writer->Commit();
        vellicor::cli::StopSignals::SetAbortCleanup({});
        if (!outcome.ok) {
            SaveFailed(outcome.error);
            status = 2;
        }
    } else if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        SaveFailed(std::strerror(errno));
        status = 2;
    }
    if (status == 0 && vellicor::cli::StopSignals::Requested())
        status = 128 + vellicor::cli::StopSignals::Signal();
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
            return 1;
        case CliAction::Picture:
            return RunPictureHelper(argv);
        case CliAction::Run:
            break;
    }
    return RunListing(request);
}
