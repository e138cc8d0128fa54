// SPDX-License-Identifier: GPL-3.0-or-later
// vellicor-cli on a terminal: the built program with its output on a pseudo-terminal, read back
// byte for byte.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/terminal.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace {

using Args = std::vector<std::string>;

// The status is the exit code, or 128 plus the signal number when a signal ended the program. It
// stays -1 when no child could be started or waited for, so a check for 0 fails in that case too.
struct TerminalRun {
    int status = -1;
    std::string bytes;  // everything the terminal received
};

// A false member sends that stream of the child to /dev/null, so its bytes never appear in
// TerminalRun::bytes.
struct Where {
    bool stdoutOnTerminal = true;
    bool stderrOnTerminal = true;
};

// Runs vellicor-cli with the given arguments on a new pseudo-terminal in raw mode (so "\n"
// stays "\n"), TERM set to `term` (unset when null).
TerminalRun RunOnTerminal(const Args& args, const char* term, Where where = {}) {
    TerminalRun run;
    int master = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 100;
    // The child gets the terminal side as its standard input, output and error, and the parent
    // reads both output streams mixed together from master. The fixed size of 24 by 100 keeps the
    // width the program sees independent of the window the tests run in.
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        return run;
    if (pid == 0) {
        // Raw mode is set in the child before execv, so it already holds when the program writes
        // its first byte.
        termios modes{};
        tcgetattr(STDIN_FILENO, &modes);
        cfmakeraw(&modes);
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
        if (term)
            setenv("TERM", term, 1);
        else
            unsetenv("TERM");
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("TZ", "UTC0", 1);
        const int devnull = open("/dev/null", O_WRONLY);
        if (!where.stdoutOnTerminal)
            dup2(devnull, STDOUT_FILENO);
        if (!where.stderrOnTerminal)
            dup2(devnull, STDERR_FILENO);
        // The pointers refer to the strings in args and are not copies. That is enough because
        // args lives on in the child until execv replaces the process. The list must end with a
        // null pointer.
        std::vector<char*> argv{const_cast<char*>(VELLICOR_CLI_PATH)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers and stream
        // flushes that the child inherited from the test process.
        _exit(127);
    }
    char buffer[8192];
    // The output is drained before waitpid. A terminal buffers only a limited amount, so with a
    // long listing the program would block in its write and never exit if the parent waited first.
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            run.bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the program has closed its side
        }
    }
    close(master);
    int status = 0;
    // For example, a program killed by signal 11 gives 139, which cannot be mistaken for a
    // success.
    if (waitpid(pid, &status, 0) == pid)
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// What reached the terminal, taken apart: the progress lines ("\r" TEXT ESC[K), their erasures
// ("\r" ESC[K) and the listing text between them. A listing with "\r" in it cannot be told
// apart, so the runs here use line feeds.
struct Screen {
    std::string listing;
    // Only the text of each line, without the carriage return and the erase sequence around it.
    std::vector<std::string> progress;
    std::string fault;  // the first misplaced progress line, empty when there is none
};

// Walks the bytes once and splits them at each carriage return. For "\rAB\x1b[K\r\x1b[Kx\n" the
// first return finds its erase sequence at 3 and yields the progress line "AB"; the second, at 6,
// finds one directly behind it at 7 and counts as an erasure; the rest, "x\n", is listing. No
// fault is set.
Screen TakeApart(const std::string& bytes) {
    static const std::string kErase = "\x1b[K";
    Screen screen;
    // True while a progress text stands on the screen without having been erased. It is set only
    // after a push into progress, so progress.back() below always has an element.
    bool visible = false;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] != '\r') {
            if (visible && screen.fault.empty())
                screen.fault =
                    "listing text after the progress line '" + screen.progress.back() + "'";
            screen.listing += bytes[i++];
            continue;
        }
        const std::size_t end = bytes.find(kErase, i);
        if (end == std::string::npos) {
            screen.fault = "a carriage return without an erasure";
            break;
        }
        if (end == i + 1) {
            visible = false;
        } else {
            // A progress line starts by returning to column zero, so it would overwrite a listing
            // line that has not been ended yet. It may come only before any listing text or after
            // a line feed.
            if (!screen.listing.empty() && screen.listing.back() != '\n' && screen.fault.empty())
                screen.fault = "progress in the middle of a listing line";
            screen.progress.push_back(bytes.substr(i + 1, end - i - 1));
            visible = true;
        }
        i = end + kErase.size();
    }
    if (visible && screen.fault.empty())
        screen.fault = "the progress line stays at the end";
    return screen;
}

// Text without a line feed gives an empty string. The callers compare listings from the second
// line on and check only the beginning of the first.
std::string AfterFirstLine(const std::string& text) {
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(end + 1);
}

// About 3,000 entries in 60 folders: more than one progress step and more listing text than one
// write of standard output.
class TerminalTree : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int folder = 0; folder < 60; ++folder) {
            const std::string sub = dir_ / ("folder-" + std::to_string(folder));
            // A fatal failure in SetUp keeps the test body from running, so no test works on a
            // half-built tree.
            ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
            for (int file = 0; file < 50; ++file) {
                vellicor::test::WriteFile(
                    sub + "/a-file-with-a-rather-long-name-" + std::to_string(file) + ".txt", "x");
            }
        }
    }
    vellicor::test::TempDir dir_;
};

TEST(ProgressWanted, OnlyOnATerminalThatCanEraseAndWhenNotQuiet) {
    struct Case {
        bool quiet;
        bool terminal;
        const char* term;
        bool wanted;
    };
    // An unset TERM counts as able to erase; of the values here only "dumb" is refused. Quiet mode
    // or an output that is no terminal is enough by itself to turn progress off.
    const Case cases[] = {
        {false, true, "xterm", true}, {false, true, "linux", true},   {false, true, nullptr, true},
        {false, true, "dumb", false}, {false, false, "xterm", false}, {true, true, "xterm", false},
        {true, false, "dumb", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term ? c.term : "(unset)") + (c.quiet ? " quiet" : "") +
                     (c.terminal ? " terminal" : ""));
        EXPECT_EQ(vellicor::cli::ProgressWanted(c.quiet, c.terminal, c.term), c.wanted);
    }
}

TEST_F(TerminalTree, ProgressIsErasedBeforeTheListingAndOnlyWhereWanted) {
    // The reference listing, taken from the same folder through a pipe, where no progress can be
    // mixed into it.
    const vellicor::test::Outcome piped =
        vellicor::test::RunProgram({VELLICOR_CLI_PATH, dir_.path()});
    ASSERT_EQ(piped.status, 0) << piped.err;
    // At least 128 KiB of listing, so that the runs below really cover output that is written in
    // several pieces.
    ASSERT_GT(piped.out.size(), 1u << 17);

    struct Case {
        const char* label;
        Args options;
        const char* term;
        Where where;
        bool progress;
    };
    // The last two cases show that progress depends on standard error alone: it vanishes when that
    // stream goes elsewhere and stays when only standard output does.
    const Case cases[] = {
        {"both on the terminal", {}, "xterm", {}, true},
        {"TERM unset", {}, nullptr, {}, true},
        {"dumb terminal", {}, "dumb", {}, false},
        {"--quiet", {"--quiet"}, "xterm", {}, false},
        {"-q", {"-q"}, "xterm", {}, false},
        {"standard error elsewhere", {}, "xterm", {true, false}, false},
        {"standard output elsewhere", {}, "xterm", {false, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Args args = c.options;
        args.push_back(dir_.path());
        const TerminalRun run = RunOnTerminal(args, c.term, c.where);
        ASSERT_EQ(run.status, 0) << run.bytes.substr(0, 400);
        const Screen screen = TakeApart(run.bytes);
        EXPECT_EQ(screen.fault, "");
        EXPECT_EQ(!screen.progress.empty(), c.progress) << screen.progress.size();
        for (const std::string& line : screen.progress)
            EXPECT_NE(line.find(" entries  "), std::string::npos) << line;
        if (c.where.stdoutOnTerminal) {
            EXPECT_EQ(screen.listing.rfind("The file was made by Vellicor ", 0), 0u);
            // Compared inside EXPECT_TRUE so that a failure prints the short message and not two
            // listings of this size.
            EXPECT_TRUE(AfterFirstLine(screen.listing) == AfterFirstLine(piped.out))
                << "the listing differs from the one written to a pipe";
        } else {
            // With standard output discarded, whatever is left outside the progress lines would
            // have come from standard error.
            EXPECT_EQ(screen.listing, "");
        }
    }
}

TEST(TerminalSafe, CommandBytesAreShownEscapedAndTextIsKept) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x81", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x81"},
        {"\x1b[31mred\x07", "\\x1B[31mred\\x07"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"tab\tcr\rlf\n", "tab\\x09cr\\x0Dlf\\x0A"},
        {"del\x7f", "del\\x7F"},
        {"csi\x9b"
         "31m",
         "csi\\x9B31m"},
        {"\x80\x9f", "\\x80\\x9F"},
        {"u+009b \xC2\x9B"
         "1m",
         "u+009b \\u009B1m"},
        {"u+0085 \xC2\x85 u+00a0 \xC2\xA0", "u+0085 \\u0085 u+00a0 \xC2\xA0"},
        {"latin-1 caf\xE9 \xA0\xFF", "latin-1 caf\xE9 \xA0\xFF"},
        {"cut \xC2", "cut \xC2"},
        {"back\\slash", "back\\slash"},
    };
    for (const Case& c : cases) {
        // Starts with text already in the string, to show that the function appends and leaves
        // what was there alone.
        std::string out = "> ";
        vellicor::cli::AppendTerminalSafe(out, c.text);
        EXPECT_EQ(out, "> " + c.shown) << c.text;
    }
}

// Whether `bytes` holds something a terminal would take as a command, apart from the line ends
// and the progress line's own "\r" and erase sequence.
std::string FirstCommandByte(const std::string& bytes) {
    std::string rest;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes.compare(i, 4, "\r\x1b[K") == 0) {
            // The loop's own increment adds the fourth step.
            i += 3;
            continue;
        }
        if (bytes.compare(i, 3, "\x1b[K") == 0) {
            i += 2;
            continue;
        }
        if (bytes.compare(i, 2, "\r\n") == 0 || bytes[i] == '\r') {
            continue;
        }
        const auto c = static_cast<unsigned char>(bytes[i]);
        // U+0080 to U+009F are encoded as C2 followed by 80 to 9F, so the second byte decides: C2
        // 9B is reported, C2 A0 is not.
        const bool c1Character = c == 0xC2 && i + 1 < bytes.size() &&
                                 static_cast<unsigned char>(bytes[i + 1]) >= 0x80 &&
                                 static_cast<unsigned char>(bytes[i + 1]) <= 0x9F;
        // The byte before tells a lone control byte from the second byte of a character. In C3 89
        // the 89 follows a lead byte and passes; in "csi\x9b" the 9B follows a plain letter and is
        // reported.
        const bool c1Byte =
            c >= 0x80 && c <= 0x9F && (i == 0 || static_cast<unsigned char>(bytes[i - 1]) < 0xC2);
        if ((c < 0x20 && c != '\n') || c == 0x7F || c1Character || c1Byte)
            return "byte " + std::to_string(c) + " at " + std::to_string(i) + ": " +
                   bytes.substr(i >= 20 ? i - 20 : 0, 40);
    }
    return "";
}

// Names that would drive a terminal: colours, a title, a bell, CSI as one byte and as U+009B.
const char* const kHostileNames[] = {"\x1b[31mred\x1b[0m.txt", "\x1b]0;title\x07.txt",
                                     "csi\x9b"
                                     "2J.txt",
                                     "u\xC2\x9B"
                                     "2J.txt",
                                     "bell\x07.csv"};

TEST(TerminalOutput, ControlBytesOfNamesNeverReachTheTerminalButFilesKeepThem) {
    vellicor::test::TempDir dir;
    for (const char* name : kHostileNames)
        vellicor::test::WriteFile(dir / name, "x");
    // The path gets a suffix, so the file lies beside the folder and not in it. Inside, it would
    // turn up as an entry in the later listings.
    const std::string results = dir.path() + ".results";
    const char* const formats[] = {"text", "csv", "json", "html", "markdown"};
    for (const char* format : formats) {
        SCOPED_TRACE(format);
        const Args args = {"--format=" + std::string(format), "--size", dir.path()};
        const TerminalRun run = RunOnTerminal(args, "xterm");
        ASSERT_EQ(run.status, 0) << run.bytes;
        EXPECT_EQ(FirstCommandByte(run.bytes), "");
        // Part of the first hostile name must be there, otherwise an empty output would pass the
        // check above.
        EXPECT_NE(run.bytes.find("red"), std::string::npos);

        // The same run into a file, and through a pipe, keeps what the format keeps.
        Args toFile = args;
        // The options go in front, so the folder remains the last argument.
        toFile.insert(toFile.begin(), {"-o", results, "--line-ends=lf"});
        const TerminalRun filed = RunOnTerminal(toFile, "xterm");
        ASSERT_EQ(filed.status, 0) << filed.bytes;
        const vellicor::test::Outcome piped =
            vellicor::test::RunProgram({VELLICOR_CLI_PATH, "--line-ends=lf",
                                        "--format=" + std::string(format), "--size", dir.path()});
        const std::string file = vellicor::test::ReadFile(results);
        EXPECT_EQ(vellicor::test::WithoutTimes(file.substr(file.find('\n'))),
                  vellicor::test::WithoutTimes(piped.out.substr(piped.out.find('\n'))));
        // In CSV the raw escape and bell bytes of the name must arrive in the file unchanged, even
        // though the program ran on a terminal.
        if (std::string(format) == "csv") {
            EXPECT_NE(file.find("\x1b]0;title\x07"), std::string::npos);
        }
    }
    unlink(results.c_str());

    // Messages name what the user typed, escaped the same way.
    const TerminalRun missing = RunOnTerminal({dir / "\x1b[2Jgone\x9b"}, "xterm");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(FirstCommandByte(missing.bytes), "");
    EXPECT_NE(missing.bytes.find("\\x1B[2Jgone\\x9B: The target folder does not exist!"),
              std::string::npos)
        << missing.bytes;
}

TEST(TerminalOutput, ProgressLineShowsTheFolderEscaped) {
    vellicor::test::TempDir dir;
    const std::string hostile = dir /
                                "\x1b]0;owned\x07\x9b"
                                "2J";
    ASSERT_EQ(mkdir(hostile.c_str(), 0755), 0);
    // All the entries lie in the hostile folder, so the progress line has that folder to name
    // while they are being read.
    for (int file = 0; file < 2000; ++file)
        vellicor::test::WriteFile(hostile + "/f" + std::to_string(file), "");
    const TerminalRun run = RunOnTerminal({"-o", dir / "out.txt", dir.path()}, "xterm");
    ASSERT_EQ(run.status, 0) << run.bytes;
    const Screen screen = TakeApart(run.bytes);
    // Fatal, because front() below needs at least one progress line.
    ASSERT_FALSE(screen.progress.empty());
    EXPECT_NE(screen.progress.front().find("\\x1B]0;owned\\x07\\x9B2J"), std::string::npos)
        << screen.progress.front();
    EXPECT_EQ(FirstCommandByte(run.bytes), "");
}

}  // namespace
