// SPDX-License-Identifier: GPL-3.0-or-later
// vellicor-cli end to end: the built program on real folder trees.
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_options.h"
#include "listing/run_frame.h"
#include "platform/folder_source.h"
#include "run/run_options.h"
#include "run/run_state.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using vellicor::test::FolderNames;
using vellicor::test::Outcome;
using vellicor::test::ReadFile;
using vellicor::test::RunProgram;
using vellicor::test::StartProgram;
using vellicor::test::WaitStatus;
using Args = std::vector<std::string>;

// The command line of vellicor-cli with the given arguments.
Args Cli(const Args& args) {
    Args argv{VELLICOR_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

Outcome RunCli(const Args& args, const std::string& cwd = {}) {
    return RunProgram(Cli(args), {.cwd = cwd});
}

// A results file's lines end with CR LF; the text on standard output with LF.
constexpr const char* kFileEnd = "\r\n";
constexpr const char* kOutputEnd = "\n";

// The lines of a results text, each without its line end; false when a line lacks it, or holds
// a CR of a CR LF where LF alone is the end.
bool SplitLines(const std::string& text, std::vector<std::string>& lines,
                const std::string& lineEnd = kFileEnd) {
    lines.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(lineEnd, start);
        if (end == std::string::npos)
            return false;
        lines.push_back(text.substr(start, end - start));
        if (lineEnd == kOutputEnd && lines.back().find('\r') != std::string::npos)
            return false;
        start = end + lineEnd.size();
    }
    return true;
}

// Everything after line 1 (its date and time change from run to run).
std::vector<std::string> AfterLine1(const std::string& text,
                                    const std::string& lineEnd = kFileEnd) {
    std::vector<std::string> lines;
    EXPECT_TRUE(SplitLines(text, lines, lineEnd)) << "every line ends with its line end";
    EXPECT_FALSE(lines.empty());
    if (lines.empty())
        return lines;
    EXPECT_EQ(lines[0].rfind("The file was made by Vellicor ", 0), 0u) << lines[0];
    lines.erase(lines.begin());
    return lines;
}

void MakeFile(const fs::path& path, std::int64_t size, std::int64_t writeTime) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, size), 0);
    timespec times[2] = {{static_cast<time_t>(writeTime), 0}, {static_cast<time_t>(writeTime), 0}};
    ASSERT_EQ(futimens(fd, times), 0);
    close(fd);
}

// The shared temporary folder, seen as a file-system path.
class TempFolder {
  public:
    fs::path path() const { return dir_.path(); }

  private:
    vellicor::test::TempDir dir_;
};

// 2008-08-01 09:05:07 UTC; the tests run with TZ=UTC.
constexpr std::int64_t kWriteTime = 1217581507;

// A small tree: two files at the top, Photos with two pictures, Projects with a file and
// Alpha below it.
class CliRun : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        work_ = temp_.path() / "Work";
        fs::create_directories(work_ / "Photos");
        fs::create_directories(work_ / "Projects" / "Alpha");
        MakeFile(work_ / "notes.txt", 1234, kWriteTime);
        MakeFile(work_ / "tasks.txt", 100, kWriteTime);
        MakeFile(work_ / "Photos" / "a.jpg", 2500000, kWriteTime);
        MakeFile(work_ / "Photos" / "b.jpg", 3100000, kWriteTime);
        MakeFile(work_ / "Projects" / "readme.md", 800, kWriteTime);
        MakeFile(work_ / "Projects" / "Alpha" / "main.cpp", 15000, kWriteTime);
    }
    TempFolder temp_;
    fs::path work_;
};

TEST_F(CliRun, ListingsOfTheSmallTree) {
    const std::string w = work_.string();
    struct Case {
        Args args;
        std::vector<std::string> lines;  // after line 1
    };
    const Case cases[] = {
        {{w},
         {"File type: No special types", "", "[" + w + "]", "  |- [Photos]", "  |    |- a.jpg",
          "  |    *- b.jpg", "  |- [Projects]", "  |    |- [Alpha]", "  |    |    |- main.cpp",
          "  |    *- readme.md", "  |- notes.txt", "  *- tasks.txt", "", "______  END  ______"}},
        {{"--size", "--folder-info", w},
         {"File type: No special types", "", "[" + w + "](2 Subfolders, 2 Files, Total 5.36MB)",
          "  |- [Photos](0 Subfolders, 2 Files, Total 5.34MB)", "  |    |- a.jpg  2.38MB",
          "  |    *- b.jpg  2.96MB", "  |- [Projects](1 Subfolders, 1 Files, Total 15.4KB)",
          "  |    |- [Alpha](0 Subfolders, 1 Files, Total 14.6KB)",
          "  |    |    |- main.cpp  14.6KB", "  |    *- readme.md  800Bytes",
          "  |- notes.txt  1.2KB", "  *- tasks.txt  100Bytes", "", "______  END  ______"}},
        {{"--other-types=jpg", "--exclude-empty", w},
         {"File type: jpg", "", "[" + w + "]", "  |- [Photos]", "       |- a.jpg",
          "       *- b.jpg", "", "______  END  ______"}},
        {{"--folders-only", "--mark=angle", w},
         {"File type: No special types", "", "<" + w + ">", "  |- <Photos>", "  |- <Projects>",
          "       |- <Alpha>", "", "______  END  ______"}},
        {{"--mark=none", "--name", " main ", "--document", "-o", "-", w},
         {"File type: Document files;  File name: main", "", w, "  |- Photos", "  |- Projects",
          "  |    |- Alpha", "  |         |- main.cpp", "  |- notes.txt", "  *- tasks.txt", "",
          "______  END  ______"}},
        {{"--top-level", "--media", "--program", w + "/"},
         {"File type: Media files Program files", "", "[" + w + "/]", "  |- [Photos]",
          "  |- [Projects]", "", "______  END  ______"}},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        Outcome run = RunCli(c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(AfterLine1(run.out, kOutputEnd), c.lines);
    }
}

// The same run in this process, as the window frames it.
std::vector<std::string> InProcess(const Args& args) {
    vellicor::cli::CliRequest request = vellicor::cli::ParseCommandLine(args);
    vellicor::PlainRunOptions options(request.options);
    vellicor::RunState state;
    auto source = vellicor::platform::MakePosixFolderSource();
    vellicor::RunHost host;
    vellicor::FrameRun(options, state, *source, host);
    std::vector<std::string> lines = state.Results.Lines();
    lines.erase(lines.begin());
    return lines;
}

TEST_F(CliRun, FileAndStandardOutputMatchTheWindowsRun) {
    // Extra entries that the options treat differently.
    MakeFile(work_ / ".hidden.txt", 10, kWriteTime);
    MakeFile(work_ / "locked.doc", 20, kWriteTime);
    fs::permissions(work_ / "locked.doc", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directories(work_ / "page.files");
    MakeFile(work_ / "page.files" / "x.gif", 30, kWriteTime);
    ASSERT_EQ(mkfifo((work_ / "pipe").c_str(), 0644), 0);
    const std::string w = work_.string();
    const Args optionSets[] = {
        {},
        {"--include-hidden", "--include-system", "--size"},
        {"--exclude-readonly", "--folder-info", "--date=creation"},
        {"--web-folders", "--date=access", "--mark=braces"},
        {"--image", "--whole-word", "--case-sensitive", "--name=A;main"},
        {"--top-level", "--folder-info", "--other-types", "MD , DOC"},
        {"--folders-only", "--folder-info", "--exclude-empty"},
    };
    const fs::path results = temp_.path() / "results.txt";
    for (const Args& options : optionSets) {
        std::string joined;
        for (const std::string& a : options)
            joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        Args args = options;
        args.push_back(w);
        std::vector<std::string> expected = InProcess(args);

        Outcome toStdout = RunCli(args);
        EXPECT_EQ(toStdout.status, 0) << toStdout.err;
        EXPECT_EQ(AfterLine1(toStdout.out, kOutputEnd), expected);
        Args crlf = args;
        crlf.insert(crlf.begin(), "--line-ends=crlf");
        Outcome crlfStdout = RunCli(crlf);
        EXPECT_EQ(AfterLine1(crlfStdout.out, kFileEnd), expected);

        args.insert(args.begin(), {"-o", results.string()});
        Outcome toFile = RunCli(args);
        EXPECT_EQ(toFile.status, 0) << toFile.err;
        EXPECT_EQ(toFile.out, "");
        EXPECT_EQ(AfterLine1(ReadFile(results)), expected);
    }
}

// Whether every line of `text` ends with `lineEnd` ("\n" alone or "\r\n"), the last included.
bool EveryLineEndsWith(const std::string& text, const std::string& lineEnd) {
    if (text.empty() || text.back() != '\n')
        return false;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        const bool crlf = at > 0 && text[at - 1] == '\r';
        if (crlf != (lineEnd == "\r\n"))
            return false;
    }
    return true;
}

TEST_F(CliRun, LineEndsOfEachFormatAndPlace) {
    const fs::path results = temp_.path() / "results.out";
    struct Case {
        std::string format;
        Args lineEnds;
        bool toFile;
        std::string end;
    };
    const Case cases[] = {
        {"text", {}, true, "\r\n"},
        {"text", {}, false, "\n"},
        {"csv", {}, true, "\r\n"},
        {"csv", {}, false, "\r\n"},
        {"json", {}, true, "\n"},
        {"json", {}, false, "\n"},
        {"html", {}, true, "\n"},
        {"html", {}, false, "\n"},
        {"markdown", {}, true, "\n"},
        {"markdown", {}, false, "\n"},
        {"text", {"--line-ends=lf"}, true, "\n"},
        {"text", {"--line-ends", "crlf"}, false, "\r\n"},
        {"csv", {"--line-ends=lf"}, false, "\n"},
        {"json", {"--line-ends=crlf"}, true, "\r\n"},
        {"markdown", {"--line-ends=crlf"}, false, "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format + (c.toFile ? " to a file " : " to standard output ") +
                     (c.lineEnds.empty() ? "" : c.lineEnds.back()));
        Args args = c.lineEnds;
        args.insert(args.end(), {"--format=" + c.format, "--size", work_.string()});
        if (c.toFile)
            args.insert(args.begin(), {"-o", results.string()});
        Outcome run = RunCli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string text = c.toFile ? ReadFile(results) : run.out;
        EXPECT_TRUE(EveryLineEndsWith(text, c.end)) << text.substr(0, 200);
    }
    Outcome wrong = RunCli({"--line-ends=cr", work_.string()});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.err.rfind("vellicor-cli: option '--line-ends' takes lf or crlf, not 'cr'\n", 0),
              0u)
        << wrong.err;
}

TEST_F(CliRun, InputChecks) {
    MakeFile(temp_.path() / "plain", 1, kWriteTime);
    fs::create_symlink("loop", temp_.path() / "loop");
    const std::string w = work_.string();
    struct Case {
        Args args;
        std::string message;
    };
    const Case cases[] = {
        {{""}, "vellicor-cli: The target folder is void!\n"},
        {{"   "}, "vellicor-cli: The target folder is void!\n"},
        {{" \t\x01\x1f "}, "vellicor-cli: The target folder is void!\n"},
        {{"-o", "out.txt", "  "}, "vellicor-cli: The target folder is void!\n"},
        {{(temp_.path() / "missing").string()},
         "vellicor-cli: " + (temp_.path() / "missing").string() +
             ": The target folder does not exist!\n"},
        {{(temp_.path() / "plain").string()},
         "vellicor-cli: " + (temp_.path() / "plain").string() + ": The target is not a folder!\n"},
        {{(temp_.path() / "plain" / "sub").string()},
         "vellicor-cli: " + (temp_.path() / "plain" / "sub").string() + ": Not a directory\n"},
        {{(temp_.path() / "loop").string()},
         "vellicor-cli: " + (temp_.path() / "loop").string() +
             ": Too many levels of symbolic links\n"},
        // Checked as typed: blanks around an existing folder make another name.
        {{" " + w}, "vellicor-cli:  " + w + ": The target folder does not exist!\n"},
        {{w + " "}, "vellicor-cli: " + w + " : The target folder does not exist!\n"},
        {{"-o", "  ", w}, "vellicor-cli: You do not specify the file for save results!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        Outcome run = RunCli(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists("out.txt"));
}

TEST_F(CliRun, LaterOptionsAndTheirErrors) {
    const std::string w = work_.string();
    Outcome run = RunCli({"--depth", "1", "--exclude", "photos", "--sort=size", "--reverse",
                          "--size", "--gitignore", w});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = AfterLine1(run.out, kOutputEnd);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"File type: No special types", "", "[" + w + "]",
                                        "  |- [Projects]", "  |- notes.txt  1.2KB",
                                        "  *- tasks.txt  100Bytes", "", "______  END  ______"}));
    // Outside a git working tree --gitignore changes nothing and says so.
    EXPECT_NE(run.err.find("not in a git working tree"), std::string::npos) << run.err;

    // A pattern that does not parse: a clear message, exit 1, no results file.
    const fs::path out = temp_.path() / "never.txt";
    Outcome bad = RunCli({"--exclude", "ok;[abc", w, "-o", out.string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err,
              "vellicor-cli: The exclusion pattern \"[abc\" is not valid: \"[\" is not closed by "
              "\"]\".\n");
    EXPECT_EQ(bad.out, "");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(FolderNames(temp_.path().string()), (std::vector<std::string>{"Work"}));
}

// Where libgit2 cannot be loaded, --gitignore stops the run before anything is written, with
// exit status 1 and the reason: never a listing that pretends to leave out what git ignores.
// The library is hidden in a mount namespace of the run's own (/dev/null bound over it).
TEST_F(CliRun, GitignoreWithoutTheGitLibraryIsAnError) {
    if (RunProgram({"unshare", "-m", "true"}).status != 0)
        GTEST_SKIP() << "unshare -m fails here: the git library cannot be hidden from one run";
    const std::string w = work_.string();
    const std::string hide =
        "lib=$(ldconfig -p | awk '$1 ~ /^libgit2[.]so[.]/ {print $NF; exit}') && "
        "test -n \"$lib\" && mount --bind /dev/null \"$(readlink -f \"$lib\")\" && "
        "exec \"$@\"";
    auto hidden = [&](const Args& args) {
        Args argv{"unshare", "-m", "sh", "-c", hide, "sh"};
        const Args cli = Cli(args);
        argv.insert(argv.end(), cli.begin(), cli.end());
        return RunProgram(argv);
    };
    const fs::path out = temp_.path() / "never.txt";
    struct Case {
        const char* name;
        Args args;
    };
    const Case cases[] = {
        {"to a file", {"--gitignore", w, "-o", out.string()}},
        {"JSON to a file", {"--gitignore", "--format=json", w, "-o", out.string()}},
        {"to standard output", {"--gitignore", w}},
    };
    for (const Case& c : cases) {
        Outcome run = hidden(c.args);
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.err;
        EXPECT_EQ(run.err.rfind("vellicor-cli: The .gitignore rules cannot be applied: the git "
                                "library libgit2.so.",
                                0),
                  0u)
            << c.name << ": " << run.err;
        EXPECT_NE(run.err.find("Install it, or make the listing without them."), std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
    // Without --gitignore the missing library changes nothing.
    Outcome plain = hidden({w});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out.find("notes.txt"), std::string::npos);
}

TEST_F(CliRun, UsageHelpAndVersion) {
    const std::string w = work_.string();
    // A usage error names the fault, then one line of usage and where to read more: never the
    // whole help, and nothing on standard output.
    struct Case {
        Args args;
        std::string fault;
    };
    const Case wrong[] = {
        {{}, "no FOLDER given"},
        {{"--bogus", w}, "unknown option '--bogus'"},
        {{"-x", w}, "unknown option '-x'"},
        {{w, "-o"}, "option '-o' needs a FILE"},
        {{"--mark=round", w}, "option '--mark' takes brackets, angle, braces or none, not 'round'"},
        {{w, w}, "more than one FOLDER given"},
        {{"--size"}, "no FOLDER given"},
    };
    for (const Case& c : wrong) {
        SCOPED_TRACE(c.fault);
        Outcome run = RunCli(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "vellicor-cli: " + c.fault +
                               "\n"
                               "Usage: vellicor-cli [OPTIONS] FOLDER\n"
                               "Try 'vellicor-cli --help' for more information.\n");
    }
    Outcome help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, vellicor::cli::UsageText());
    EXPECT_EQ(help.out.rfind("Usage: vellicor-cli [OPTIONS] FOLDER\n", 0), 0u);
    EXPECT_NE(help.out.find("\n  --folder-info "), std::string::npos);
    EXPECT_EQ(help.err, "");

    for (const Args& args : {Args{"--version"}, Args{"--version", w}, Args{w, "--version"}}) {
        Outcome version = RunCli(args);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.err, "");
        std::vector<std::string> lines;
        std::istringstream in(version.out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        ASSERT_EQ(lines.size(), 3u) << version.out;
        EXPECT_EQ(lines[0], "vellicor-cli (Vellicor) 1.2");
        EXPECT_EQ(lines[1].rfind("Copyright (C) ", 0), 0u) << lines[1];
        EXPECT_EQ(lines[2].rfind("License GPL-3.0-or-later ", 0), 0u) << lines[2];
    }
}

// "--" ends the options: a folder whose name looks like an option is listed.
TEST_F(CliRun, DoubleDashEndsTheOptions) {
    fs::create_directories(temp_.path() / "--size");
    MakeFile(temp_.path() / "--size" / "f.txt", 5, kWriteTime);
    const std::string plain[] = {"File type: No special types", "", "[--size]", "  |- f.txt", "",
                                 "______  END  ______"};
    const std::string sized[] = {"File type: No special types", "", "[--size]",
                                 "  |- f.txt  5Bytes",          "", "______  END  ______"};
    struct Case {
        Args args;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{"--", "--size"}, {std::begin(plain), std::end(plain)}},
        {{"--size", "--", "--size"}, {std::begin(sized), std::end(sized)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        Outcome run = RunCli(c.args, temp_.path().string());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(AfterLine1(run.out, kOutputEnd), c.lines);
    }
    // Without "--" the name is the option, and no FOLDER is left.
    Outcome run = RunCli({"--size"}, temp_.path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("vellicor-cli: no FOLDER given\n", 0), 0u) << run.err;
}

TEST_F(CliRun, ResultsFileThatCannotBeWritten) {
    const std::string w = work_.string();
    const fs::path out = temp_.path() / "out";
    fs::create_directories(out);
    MakeFile(out / "plain", 3, kWriteTime);
    // A target that is a folder with content: the file is written beside it, but it cannot
    // take the folder's place, which must stay as it was.
    fs::create_directories(out / "taken");
    MakeFile(out / "taken" / "keep", 4, kWriteTime);
    const std::vector<std::string> before = FolderNames(out);

    const fs::path targets[] = {out / "plain" / "results.txt", out / "missing" / "results.txt",
                                out / "taken"};
    for (const fs::path& target : targets) {
        SCOPED_TRACE(target);
        Outcome run = RunCli({"-o", target.string(), w});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("vellicor-cli: Fail to save the results! ", 0), 0u) << run.err;
        EXPECT_GT(run.err.size(), std::string("vellicor-cli: Fail to save the results! \n").size());
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(FolderNames(out), before) << "nothing left behind";
        EXPECT_EQ(FolderNames(out / "taken"), std::vector<std::string>{"keep"});
    }
}

// A results file its user may not write (mode 0444, as cp and the shell's ">" see it) is refused
// with the system's reason before the walk, and stays as it was.
TEST_F(CliRun, ResultsFileTheUserMayNotWriteIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "the program must run as another user: the test must start as root";
    if (RunProgram({"setpriv", "--version"}).status != 0)
        GTEST_SKIP() << "setpriv (util-linux) is missing";
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(chmod(temp_.path().c_str(), 0755), 0);
    const fs::path out = temp_.path() / "out";
    fs::create_directories(out);
    const fs::path results = out / "list.txt";
    std::ofstream(results, std::ios::binary) << "old\r\n";
    for (const fs::path& owned : {out, results})
        ASSERT_EQ(chown(owned.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(results.c_str(), 0444), 0);
    const Outcome run = RunProgram({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                    VELLICOR_CLI_PATH, "-o", results.string(), work_.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "vellicor-cli: Fail to save the results! Cannot create file \"" +
                           results.string() + "\": " + std::strerror(EACCES) + "\n");
    EXPECT_EQ(ReadFile(results.string()), "old\r\n");
    EXPECT_EQ(FolderNames(out), std::vector<std::string>{"list.txt"});
}

TEST_F(CliRun, ResultsFileTargetStaysWhatTheUserNamed) {
    const std::string w = work_.string();
    const fs::path out = temp_.path() / "out";
    fs::create_directories(out / "real");
    auto isListing = [](const std::string& text) {
        return text.find("______  END  ______\r\n") != std::string::npos;
    };

    // A symlink: the file it leads to gets the listing, the link stays a link.
    MakeFile(out / "real" / "list.txt", 3, kWriteTime);
    fs::create_symlink("real/list.txt", out / "link.txt");
    ASSERT_EQ(RunCli({"-o", (out / "link.txt").string(), w}).status, 0);
    EXPECT_TRUE(fs::is_symlink(out / "link.txt"));
    EXPECT_TRUE(isListing(ReadFile((out / "real" / "list.txt").string())));

    // A private listing stays private; a hard link stays one file.
    MakeFile(out / "private.txt", 3, kWriteTime);
    fs::permissions(out / "private.txt", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_hard_link(out / "private.txt", out / "second-name.txt");
    ASSERT_EQ(RunCli({"-o", (out / "private.txt").string(), w}).status, 0);
    EXPECT_EQ(fs::status(out / "private.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(isListing(ReadFile((out / "second-name.txt").string())));
    EXPECT_EQ(fs::hard_link_count(out / "private.txt"), 2u);

    // A FIFO is written to, not replaced.
    ASSERT_EQ(mkfifo((out / "pipe").c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = ReadFile((out / "pipe").string()); });
    EXPECT_EQ(RunCli({"-o", (out / "pipe").string(), w}).status, 0);
    reader.join();
    EXPECT_TRUE(isListing(received));
    EXPECT_TRUE(fs::is_fifo(out / "pipe"));

    // A device node (one of its own, so a fault cannot harm the system's).
    if (geteuid() == 0) {
        ASSERT_EQ(mknod((out / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        EXPECT_EQ(RunCli({"-o", (out / "null").string(), w}).status, 0);
        EXPECT_TRUE(fs::is_character_file(out / "null"));
    }
    EXPECT_EQ(FolderNames(out / "real"), std::vector<std::string>{"list.txt"}) << "nothing left";
}

TEST_F(CliRun, OwnResultsFileIsNeverListed) {
    const fs::path results = work_ / "listing.txt";
    Outcome run = RunCli({"--include-hidden", "-o", results.string(), work_.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = ReadFile(results.string());
    EXPECT_EQ(text.find(".vellicor"), std::string::npos) << text;
    EXPECT_EQ(text.find(".listing.txt"), std::string::npos) << text;
}

TEST_F(CliRun, LinksBackIntoTheTreeAreListedWithoutContent) {
    // A link to a folder listed before shows its content once; a second link to it, and one to
    // the top (a loop), show none.
    fs::create_directory_symlink("../Photos", work_ / "Projects" / "photos-again");
    fs::create_directory_symlink("../Photos", work_ / "Projects" / "photos-twice");
    fs::create_directory_symlink("..", work_ / "Projects" / "up");
    Outcome run = RunCli({work_.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitLines(run.out, lines, kOutputEnd));
    const std::vector<std::string> expected = {"[" + work_.string() + "]",
                                               "  |- [Photos]",
                                               "  |    |- a.jpg",
                                               "  |    *- b.jpg",
                                               "  |- [Projects]",
                                               "  |    |- [Alpha]",
                                               "  |    |    |- main.cpp",
                                               "  |    |- [photos-again]",
                                               "  |    |    |- a.jpg",
                                               "  |    |    *- b.jpg",
                                               "  |    |- [photos-twice]",
                                               "  |    |- [up]",
                                               "  |    *- readme.md",
                                               "  |- notes.txt",
                                               "  *- tasks.txt"};
    ASSERT_GE(lines.size(), 3 + expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 3 + expected.size()),
              expected);
}

// The command line of vellicor-cli run as the user nobody (permission bits apply to it), with
// the resource limits given as prlimit options.
Args CliAsNobody(const Args& limits, const Args& args) {
    Args argv{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "prlimit"};
    argv.insert(argv.end(), limits.begin(), limits.end());
    const Args cli = Cli(args);
    argv.insert(argv.end(), cli.begin(), cli.end());
    return argv;
}

// The prlimit option that leaves vellicor-cli `free` descriptors besides standard input,
// output and error and those it inherits (a test runner may pass some on). The limit bounds
// descriptor numbers: an inherited one at or above it takes no room.
std::string NofileLeaving(int free) {
    std::vector<int> inherited;
    for (const auto& entry : fs::directory_iterator("/proc/self/fdinfo")) {
        const int fd = std::stoi(entry.path().filename().string());
        if (fd <= 2)
            continue;
        std::ifstream info(entry.path());
        std::string key;
        std::string flags;
        while (info >> key >> flags && key != "flags:") {
        }
        // Octal open flags; O_CLOEXEC is 02000000 (the listing's own descriptor has it).
        if (key == "flags:" && (std::stoul(flags, nullptr, 8) & O_CLOEXEC) == 0)
            inherited.push_back(fd);
    }
    int limit = 3;
    auto room = [&] {
        int below = 0;
        for (int fd : inherited)
            below += fd < limit ? 1 : 0;
        return limit - 3 - below;
    };
    while (room() < free)
        ++limit;
    return "--nofile=" + std::to_string(limit);
}

// Folders `depth` levels deep below `top`, `width` in each folder, each with two files.
void GrowWideTree(const fs::path& top, int depth, int width) {
    fs::create_directories(top);
    MakeFile(top / "one.txt", 10, kWriteTime);
    MakeFile(top / "two.txt", 2000, kWriteTime);
    if (depth == 0)
        return;
    for (int i = 0; i < width; ++i)
        GrowWideTree(top / ("sub" + std::to_string(i)), depth - 1, width);
}

// Few descriptors must not cost a folder's content: the walk closes and reopens them as it
// needs, and the readers ahead leave a folder they cannot open to the walk.
TEST_F(CliRun, FewDescriptorsGiveTheWholeListing) {
    ASSERT_EQ(chmod(temp_.path().c_str(), 0755), 0);
    const fs::path deep = temp_.path() / "deep";
    fs::path bottom = deep;
    for (int i = 0; i < 600; ++i)
        bottom /= "d";
    fs::create_directories(bottom);
    MakeFile(bottom / "bottom.txt", 5, kWriteTime);
    const fs::path wide = temp_.path() / "wide";
    GrowWideTree(wide, 4, 4);

    struct Case {
        fs::path tree;
        int free;  // descriptors besides the standard three
        const char* threads;
    };
    const Case cases[] = {
        {deep, 253, "1"}, {deep, 253, "8"}, {deep, 17, "8"},
        {wide, 9, "8"},   {wide, 9, "1"},   {wide, 17, "8"},
    };
    for (const Case& c : cases) {
        const std::string nofile = NofileLeaving(c.free);
        SCOPED_TRACE(c.tree.string() + " " + nofile + " threads " + c.threads);
        const Args args{"--size", "--folder-info", "--threads", c.threads, c.tree.string()};
        const Outcome unlimited = RunCli(args);
        ASSERT_EQ(unlimited.status, 0) << unlimited.err;
        const Outcome limited = RunProgram(CliAsNobody({nofile}, args));
        EXPECT_EQ(limited.status, 0) << limited.err;
        EXPECT_EQ(limited.err, "");
        EXPECT_EQ(AfterLine1(limited.out, kOutputEnd), AfterLine1(unlimited.out, kOutputEnd));
    }
}

// A folder that still cannot be read is named, never dropped in silence: one descriptor is
// room for the top folder only.
TEST_F(CliRun, FolderLeftUnreadForWantOfDescriptorsIsNamed) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime opens a pipe of its own to probe memory (its type checks); with
    // one descriptor left it cannot, and reports the program's own objects as broken.
    GTEST_SKIP() << "the sanitizers need descriptors of their own, which this limit leaves none of";
#endif
    ASSERT_EQ(chmod(temp_.path().c_str(), 0755), 0);
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(threads);
        const Outcome run =
            RunProgram(CliAsNobody({NofileLeaving(1)}, {"--threads", threads, work_.string()}));
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_NE(run.err.find("vellicor-cli: Cannot read folder \"" + (work_ / "Photos").string() +
                               "\": Too many open files\n"),
                  std::string::npos)
            << run.err;
    }
}

// Each folder that cannot be read is named on standard error as it is met, up to twenty; the
// listing is made all the same, and the exit status says it is incomplete.
TEST_F(CliRun, UnreadableFoldersAreNamedAndTheStatusIs3) {
    ASSERT_EQ(chmod(temp_.path().c_str(), 0755), 0);
    const fs::path closed = work_ / "Projects" / "Alpha";
    const fs::path searchOnly = work_ / "Photos";
    ASSERT_EQ(chmod(closed.c_str(), 0), 0);
    ASSERT_EQ(chmod(searchOnly.c_str(), 0111), 0);
    const fs::path many = temp_.path() / "many";
    for (int i = 0; i < 23; ++i) {
        const fs::path folder = many / ("f" + std::to_string(100 + i));
        fs::create_directories(folder);
        ASSERT_EQ(chmod(folder.c_str(), 0), 0);
    }
    std::string manyNamed;
    for (int i = 0; i < 20; ++i)
        manyNamed += "vellicor-cli: Cannot read folder \"" +
                     (many / ("f" + std::to_string(100 + i))).string() + "\": Permission denied\n";
    manyNamed += "vellicor-cli: 23 folders could not be read in all\n";

    struct Case {
        fs::path tree;
        const char* threads;
        std::string err;
    };
    const std::string twoNamed = "vellicor-cli: Cannot read folder \"" + searchOnly.string() +
                                 "\": Permission denied\n" + "vellicor-cli: Cannot read folder \"" +
                                 closed.string() + "\": Permission denied\n";
    const Case cases[] = {
        {work_, "1", twoNamed},
        {work_, "8", twoNamed},
        {many, "1", manyNamed},
        {many, "8", manyNamed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree.string() + " threads " + c.threads);
        const Outcome run = RunProgram(CliAsNobody({}, {"--threads", c.threads, c.tree.string()}));
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, c.err);
        std::vector<std::string> lines = AfterLine1(run.out, kOutputEnd);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[lines.size() - 1], "______  END  ______");
        EXPECT_EQ(lines[2], "[" + c.tree.string() + "]");
    }
    // The same listing written to a file: still named, still status 3.
    const fs::path out = temp_.path() / "out";
    fs::create_directory(out);
    ASSERT_EQ(chmod(out.c_str(), 0777), 0);
    const fs::path results = out / "list.txt";
    const Outcome toFile =
        RunProgram(CliAsNobody({}, {"-o", results.string(), "--threads", "1", work_.string()}));
    EXPECT_EQ(toFile.status, 3);
    EXPECT_EQ(toFile.err, twoNamed);
    EXPECT_EQ(AfterLine1(ReadFile(results.string())),
              AfterLine1(RunProgram(CliAsNobody({}, {"--threads", "1", work_.string()})).out,
                         kOutputEnd));
    // As root every folder is read: no names, status 0.
    const Outcome asRoot = RunCli({work_.string()});
    EXPECT_EQ(asRoot.status, 0);
    EXPECT_EQ(asRoot.err, "");
}

// A reader thread that cannot start (the user's process limit is reached) leaves its work to
// the walk: the same listing, no abort.
TEST_F(CliRun, ReaderThreadsThatCannotStartLeaveTheReadingToTheWalk) {
    ASSERT_EQ(chmod(temp_.path().c_str(), 0755), 0);
    const fs::path wide = temp_.path() / "wide";
    GrowWideTree(wide, 3, 4);
    const Args args{"--size", "--folder-info", "--threads", "8", wide.string()};
    const Outcome free = RunCli(args);
    ASSERT_EQ(free.status, 0) << free.err;
    const Outcome limited = RunProgram(CliAsNobody({"--nproc=1"}, args));
    EXPECT_EQ(limited.status, 0) << limited.err;
    EXPECT_EQ(limited.err, "");
    EXPECT_EQ(AfterLine1(limited.out, kOutputEnd), AfterLine1(free.out, kOutputEnd));
}

TEST_F(CliRun, PictureOfSomethingEndlessIsRefusedAtOnce) {
    const fs::path fifo = temp_.path() / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), fifo.string()}) {
        SCOPED_TRACE(path);
        Outcome run = RunCli({"--picture", path});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(temp_.path() / "pipe.jpg"));
}

TEST_F(CliRun, PictureOfAResultsFile) {
    const fs::path out = temp_.path() / "out";
    fs::create_directory(out);
    ASSERT_EQ(chmod(out.c_str(), 0777), 0);
    const fs::path results = out / "list.txt";
    ASSERT_EQ(RunCli({"-o", results.string(), work_.string()}).status, 0);
    Outcome run = RunCli({"--picture", results.string(), "--dpi=96"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string jpeg = ReadFile(results.string() + ".jpg");
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg.substr(0, 2), "\xff\xd8");
    const std::string missing = (temp_.path() / "none.txt").string();
    Outcome none = RunCli({"--picture", missing});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "vellicor-cli: No such file: " + missing + "\n");
}

// The listing program loads no drawing library; the picture command finds its helper program
// beside it, and says so when the helper is missing.
TEST_F(CliRun, PictureHelperIsSeparate) {
    std::string command = "LD_TRACE_LOADED_OBJECTS=1 '" + std::string(VELLICOR_CLI_PATH) + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string libraries;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        libraries.append(buffer, n);
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libQt6Gui"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libjpeg"), std::string::npos) << libraries;

    const fs::path alone = temp_.path() / "alone";
    fs::create_directory(alone);
    fs::copy_file(VELLICOR_CLI_PATH, alone / "vellicor-cli");
    const fs::path out = temp_.path() / "out";
    fs::create_directory(out);
    ASSERT_EQ(chmod(out.c_str(), 0777), 0);
    const fs::path results = out / "list.txt";
    std::ofstream(results, std::ios::binary) << "x\r\n";
    const Outcome run =
        RunProgram({(alone / "vellicor-cli").string(), "--picture", results.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("vellicor-picture is missing"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(results.string() + ".jpg"));
}

// ---- Interrupts -------------------------------------------------------------------------------

// A tree of 200,000 entries, made once for the whole program when a test first asks for it.
class BigTree : public ::testing::Environment {
  public:
    static const fs::path& Path() {
        if (path_.empty())
            Make();
        return path_;
    }
    void TearDown() override {
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }

  private:
    static void Make() {
        std::string pattern = (fs::temp_directory_path() / "vcli-big.XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        path_ = pattern;
        for (int folder = 0; folder < 200; ++folder) {
            fs::path sub = path_ / ("folder" + std::to_string(folder));
            fs::create_directory(sub);
            int fd = open(sub.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            for (int file = 0; file < 1000; ++file) {
                std::string name = "file" + std::to_string(file) + ".txt";
                mknodat(fd, name.c_str(), S_IFREG | 0644, 0);
            }
            close(fd);
        }
    }
    static inline fs::path path_;
};

// Bit mask of one signal in a /proc/PID/status mask line ("SigCgt:", "SigPnd:", "ShdPnd:").
bool SignalBit(pid_t pid, const std::string& field, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            unsigned long long mask = std::strtoull(line.c_str() + field.size(), nullptr, 16);
            return (mask >> (signal - 1)) & 1;
        }
    }
    return false;
}

// True while the process sits in a write to its standard error (the held terminal).
bool BlockedWritingToStandardError(pid_t pid) {
    std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string fd;
    syscall >> number >> fd;
    return number == SYS_write && fd == "0x2";
}

template <typename Condition>
bool WaitFor(Condition condition) {
    for (int i = 0; i < 20000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A terminal whose output is held (as by Ctrl+S): the program's first progress line blocks it
// in the middle of the walk until the output is released, so a signal sent meanwhile always
// arrives while the walk is still going.
class HeldTerminal {
  public:
    HeldTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        std::string name = ptsname(master_);
        slave_ = open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        probe_ = open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios t{};
        tcgetattr(slave_, &t);
        t.c_iflag |= IXON;
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
        tcsetattr(slave_, TCSANOW, &t);
        fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~HeldTerminal() {
        for (int fd : {master_, slave_, probe_}) {
            if (fd >= 0)
                close(fd);
        }
    }
    int slave() const { return slave_; }
    bool ok() const { return master_ >= 0 && slave_ >= 0 && probe_ >= 0; }

    // Holds the output and waits until a write to the terminal would block.
    bool Hold() {
        char stop = '\x13';
        if (write(master_, &stop, 1) != 1)
            return false;
        return WaitFor([&] {
            Drain();
            return write(probe_, "x", 1) < 0 && errno == EAGAIN;
        });
    }
    void Release() {
        char start = '\x11';
        [[maybe_unused]] ssize_t n = write(master_, &start, 1);
    }
    void Drain() {
        char buffer[4096];
        while (read(master_, buffer, sizeof buffer) > 0) {
        }
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    int probe_ = -1;
};

// Waits for the program to end while the held terminal is drained.
int WaitDraining(pid_t pid, HeldTerminal& terminal) {
    int status = -1;
    std::thread waiter([&] { status = WaitStatus(pid); });
    while (!WaitFor([&] {
        terminal.Drain();
        return status != -1;
    })) {
    }
    waiter.join();
    return status;
}

// Starts `argv` with its standard error on the held terminal and its standard output on
// /dev/null.
pid_t StartOnTerminal(const Args& argv, HeldTerminal& terminal,
                      const vellicor::test::StartOptions& how = {}) {
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = StartProgram(argv, devnull, terminal.slave(), how);
    close(devnull);
    return pid;
}

TEST(CliInterrupt, StopsTheWalkAndSavesThePartialListing) {
    ASSERT_FALSE(BigTree::Path().empty());
    struct Case {
        int signal;
        int status;
    };
    for (Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
        SCOPED_TRACE(c.signal);
        TempFolder out;
        const fs::path results = out.path() / "results.txt";
        HeldTerminal terminal;
        ASSERT_TRUE(terminal.ok());
        ASSERT_TRUE(terminal.Hold());
        pid_t pid =
            StartOnTerminal(Cli({"-o", results.string(), BigTree::Path().string()}), terminal);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitFor([&] { return SignalBit(pid, "SigCgt:", c.signal); }));
        kill(pid, c.signal);
        terminal.Release();
        EXPECT_EQ(WaitDraining(pid, terminal), c.status);

        std::vector<std::string> lines;
        ASSERT_TRUE(SplitLines(ReadFile(results), lines));
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[lines.size() - 2], "");
        EXPECT_EQ(lines.back(), "______  STOPPED by User  ______");
        EXPECT_LT(lines.size(), 100000u) << "the walk must have stopped early";
        EXPECT_EQ(FolderNames(out.path()), std::vector<std::string>{"results.txt"});
    }
}

void ExpectPartialListing(const fs::path& results) {
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitLines(ReadFile(results), lines)) << "the partial listing was lost";
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines.back(), "______  STOPPED by User  ______");
    EXPECT_EQ(FolderNames(results.parent_path()), std::vector<std::string>{"results.txt"});
}

// `timeout`, a terminal's Ctrl+C and a kill of the process group all deliver the same stop to
// the program more than once, within moments: that is one stop, and the listing is kept.
TEST(CliInterrupt, SignalsArrivingTogetherAreOneStop) {
    ASSERT_FALSE(BigTree::Path().empty());
    struct Case {
        const char* name;
        int first;
        int second;
        bool group;  // sent to the process group, as `timeout` and a terminal do
        int status;
    };
    const Case cases[] = {
        {"INT twice", SIGINT, SIGINT, false, 130},
        {"TERM then INT", SIGTERM, SIGINT, false, 143},
        {"INT to the group twice", SIGINT, SIGINT, true, 130},
        {"TERM to the group twice", SIGTERM, SIGTERM, true, 143},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder out;
        const fs::path results = out.path() / "results.txt";
        HeldTerminal terminal;
        ASSERT_TRUE(terminal.ok());
        ASSERT_TRUE(terminal.Hold());
        pid_t pid = StartOnTerminal(Cli({"-o", results.string(), BigTree::Path().string()}),
                                    terminal, {.cwd = {}, .ownGroup = c.group});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitFor([&] { return BlockedWritingToStandardError(pid); }));
        const pid_t target = c.group ? -pid : pid;
        kill(target, c.first);
        // The second one once the first has been taken, so it meets the handler again.
        ASSERT_TRUE(WaitFor([&] {
            return !SignalBit(pid, "SigPnd:", c.first) && !SignalBit(pid, "ShdPnd:", c.first);
        }));
        kill(target, c.second);
        terminal.Release();
        EXPECT_EQ(WaitDraining(pid, terminal), c.status);
        ExpectPartialListing(results);
    }
}

TEST(CliInterrupt, TimeoutKeepsThePartialListing) {
    ASSERT_FALSE(BigTree::Path().empty());
    for (const char* signal : {"INT", "TERM"}) {
        SCOPED_TRACE(signal);
        TempFolder out;
        const fs::path results = out.path() / "results.txt";
        HeldTerminal terminal;
        ASSERT_TRUE(terminal.ok());
        ASSERT_TRUE(terminal.Hold());
        // The program stays blocked on the held terminal until `timeout` has signalled it and
        // its process group; the time limit leaves it ample time to get there first.
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = StartOnTerminal({"timeout", "-s", signal, "5", VELLICOR_CLI_PATH, "-o",
                                     results.string(), BigTree::Path().string()},
                                    terminal);
        ASSERT_GT(pid, 0);
        pid_t cli = -1;
        ASSERT_TRUE(WaitFor([&] {
            std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                                   "/children");
            return static_cast<bool>(children >> cli);
        }));
        ASSERT_TRUE(WaitFor([&] { return BlockedWritingToStandardError(cli); }));
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500))
            << "the program must be waiting on the terminal before the time runs out";
        std::this_thread::sleep_until(start + std::chrono::milliseconds(6500));
        terminal.Release();
        EXPECT_EQ(WaitDraining(pid, terminal), 124) << "timeout reports that time ran out";
        ExpectPartialListing(results);
    }
}

TEST(CliInterrupt, LaterSecondInterruptEndsAtOnceWithoutAResultsFile) {
    ASSERT_FALSE(BigTree::Path().empty());
    TempFolder out;
    const fs::path results = out.path() / "results.txt";
    {
        std::ofstream old(results, std::ios::binary);
        old << "old results\r\n";
    }
    HeldTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    ASSERT_TRUE(terminal.Hold());
    pid_t pid = StartOnTerminal(Cli({"-o", results.string(), BigTree::Path().string()}), terminal);
    ASSERT_GT(pid, 0);
    // Blocked on the held terminal in the middle of the walk, so it cannot finish meanwhile.
    ASSERT_TRUE(WaitFor([&] { return BlockedWritingToStandardError(pid); }));
    kill(pid, SIGINT);
    ASSERT_TRUE(WaitFor(
        [&] { return !SignalBit(pid, "SigPnd:", SIGINT) && !SignalBit(pid, "ShdPnd:", SIGINT); }));
    // Well after the first: a separate request to end now.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(pid, SIGINT);
    EXPECT_EQ(WaitStatus(pid), 130);
    EXPECT_EQ(ReadFile(results), "old results\r\n");
    EXPECT_EQ(FolderNames(out.path()), std::vector<std::string>{"results.txt"})
        << "the unfinished file is removed";
}

// A stop that comes while a whole listing is being saved does not make it a stopped run: the file
// is written to its end and the program ends as after any finished run.
TEST(CliInterrupt, StopDuringTheSaveOfAWholeListingEndsAsAFinishedRun) {
    TempFolder temp;
    const fs::path tree = temp.path() / "tree";
    fs::create_directory(tree);
    // About 20 KB of listing: all of it waits in the program until the save, so nothing reaches
    // the FIFO before the walk has ended.
    for (int i = 0; i < 300; ++i)
        MakeFile(tree / ("a file with a fairly long name, number " + std::to_string(i)), 10,
                 kWriteTime);
    const fs::path fifo = temp.path() / "results.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        // One page of room: the save blocks on the full FIFO with most of the listing unwritten.
        const int room = fcntl(reader, F_SETPIPE_SZ, 4096);
        ASSERT_GT(room, 0);
        const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t pid = StartProgram(Cli({"-o", fifo.string(), tree.string()}), devnull, devnull);
        close(devnull);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitFor([&] {
            int waiting = 0;
            std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
            long number = -1;
            syscall >> number;
            return ioctl(reader, FIONREAD, &waiting) == 0 && waiting >= room && number == SYS_write;
        }));
        kill(pid, signal);
        ASSERT_TRUE(WaitFor([&] {
            return !SignalBit(pid, "SigPnd:", signal) && !SignalBit(pid, "ShdPnd:", signal);
        }));
        std::string received;
        const int blocking = fcntl(reader, F_GETFL);
        fcntl(reader, F_SETFL, blocking & ~O_NONBLOCK);
        char buffer[4096];
        ssize_t n;
        while ((n = read(reader, buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<std::size_t>(n));
        close(reader);
        EXPECT_EQ(WaitStatus(pid), 0);
        const std::vector<std::string> lines = AfterLine1(received);
        ASSERT_GE(lines.size(), 303u);
        EXPECT_EQ(lines.back(), "______  END  ______");
    }
}

// The walk ends at the first write that fails (a reader gone with SIGPIPE ignored), not after
// the whole tree: the folders after that point are never opened.
TEST(CliOutput, WalkEndsAtTheFirstFailedWrite) {
    TempFolder temp;
    const fs::path tree = temp.path() / "tree";
    // About 200 KB of listing in the folders "a00" to "a39", then the folder "z".
    for (int folder = 0; folder < 40; ++folder) {
        const fs::path sub = tree / ((folder < 10 ? "a0" : "a") + std::to_string(folder));
        fs::create_directories(sub);
        for (int i = 0; i < 80; ++i)
            MakeFile(sub / ("a file with a fairly long name, number " + std::to_string(i)), 10,
                     kWriteTime);
    }
    fs::create_directory(tree / "z");
    MakeFile(tree / "z" / "last.txt", 10, kWriteTime);
    struct Case {
        const char* name;
        bool toFifo;  // else standard output
    };
    for (const Case& c : {Case{"standard output", false}, Case{"a FIFO", true}}) {
        SCOPED_TRACE(c.name);
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        const int first = inotify_add_watch(watch, (tree / "a00").c_str(), IN_OPEN);
        const int last = inotify_add_watch(watch, (tree / "z").c_str(), IN_OPEN);
        ASSERT_GE(first, 0);
        ASSERT_GE(last, 0);

        const fs::path fifo = temp.path() / "results.fifo";
        int pipeEnds[2] = {-1, -1};
        int reader = -1;
        int out = -1;
        if (c.toFifo) {
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
            out = open("/dev/null", O_WRONLY | O_CLOEXEC);
        } else {
            ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
            close(pipeEnds[0]);  // nobody reads
            out = pipeEnds[1];
        }
        const fs::path errFile = temp.path() / "err.txt";
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(err, 0);
        Args args{"--threads", "1"};
        if (c.toFifo) {
            args.push_back("-o");
            args.push_back(fifo.string());
        }
        args.push_back(tree.string());
        // An ignored SIGPIPE is passed on to the program.
        struct sigaction ignore {};
        struct sigaction old {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &old);
        const pid_t pid = StartProgram(Cli(args), out, err);
        sigaction(SIGPIPE, &old, nullptr);
        close(out);
        close(err);
        ASSERT_GT(pid, 0);
        if (c.toFifo) {
            // The reader goes once the first of the listing has come.
            ASSERT_TRUE(WaitFor([&] {
                int waiting = 0;
                return ioctl(reader, FIONREAD, &waiting) == 0 && waiting > 0;
            }));
            close(reader);
        }
        EXPECT_EQ(WaitStatus(pid), 2);
        const std::string message = ReadFile(errFile);
        EXPECT_NE(message.find(std::strerror(EPIPE)), std::string::npos) << message;

        bool firstOpened = false;
        bool lastOpened = false;
        alignas(inotify_event) char events[4096];
        ssize_t n;
        while ((n = read(watch, events, sizeof events)) > 0) {
            for (char* at = events; at < events + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                firstOpened = firstOpened || event->wd == first;
                lastOpened = lastOpened || event->wd == last;
                at += sizeof(inotify_event) + event->len;
            }
        }
        close(watch);
        EXPECT_TRUE(firstOpened) << "the walk must have begun";
        EXPECT_FALSE(lastOpened) << "the walk went on after the write failed";
        fs::remove(fifo);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new BigTree);
    return RUN_ALL_TESTS();
}
