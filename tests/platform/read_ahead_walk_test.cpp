// SPDX-License-Identifier: GPL-3.0-or-later
// Whole listings of real folder trees: reading ahead on several threads must give the lines of
// the walk's own thread reading alone, for any choice of options, with links, loops, odd entry
// kinds and a stop in the middle.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "listing/run_frame.h"
#include "platform/folder_source.h"
#include "tests/support/files.h"

namespace vellicor {
namespace {

using TempTree = vellicor::test::TempDir;

void SetTimes(const std::string& path, std::int64_t access, std::int64_t write) {
    struct timespec times[2] = {{static_cast<time_t>(access), 0}, {static_cast<time_t>(write), 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A random tree: mixed-case and hidden names, listed and unlisted extensions, web-files folders,
// sparse sizes across the units, spread times, read-only files, FIFOs, links to files and to
// folders, dangling links, links back up (loops) and one folder large enough to be shared
// among the readers.
void Grow(const std::string& folder, std::mt19937& rng, int depth,
          std::vector<std::string>& folders) {
    static const char* stems[] = {"a",  "B",   "ab",          "Ab",  "c d", "x_y",
                                  ".h", "Zed", "caf\xc3\xa9", "rep", "Rep"};
    static const char* exts[] = {"", ".jpg", ".JPG", ".txt", ".mp3", ".doc", ".x", ".tar.gz"};
    constexpr int kStems = sizeof stems / sizeof *stems;
    folders.push_back(folder);
    int files = static_cast<int>(rng() % (depth > 2 ? 4 : 9));
    if (depth == 1 && (folders.size() == 2 || rng() % 4 == 0))
        files = 300;
    for (int i = 0; i < files; ++i) {
        std::string path =
            folder + "/" + stems[rng() % kStems] + std::to_string(i) + exts[rng() % 8];
        int kind = static_cast<int>(rng() % 20);
        if (kind == 0) {
            ::mkfifo(path.c_str(), 0644);
        } else if (kind == 1 && folders.size() > 1) {
            ::symlink(folders[rng() % folders.size()].c_str(), path.c_str());
        } else if (kind == 2) {
            ::symlink("missing-target", path.c_str());
        } else {
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0) {
                [[maybe_unused]] int rc = ::ftruncate(
                    fd, static_cast<off_t>(rng() % 3 == 0 ? rng() % 5000000000ULL : rng() % 5000));
                ::close(fd);
            }
            if (kind == 3)
                ::chmod(path.c_str(), 0444);
        }
        SetTimes(path, 1300000000 + rng() % 300000000, 1200000000 + rng() % 300000000);
    }
    int subfolders = depth == 0 ? 4 : static_cast<int>(rng() % (depth > 3 ? 1 : 4));
    for (int i = 0; i < subfolders; ++i) {
        const char* tail = rng() % 8 == 0 ? "_files" : (rng() % 8 == 0 ? ".files" : "");
        std::string path = folder + "/" + stems[rng() % kStems] + std::to_string(i) + tail;
        if (::mkdir(path.c_str(), 0755) != 0)
            continue;
        if (depth < 5)
            Grow(path, rng, depth + 1, folders);
        if (rng() % 10 == 0)
            ::chmod(path.c_str(), 0555);
        SetTimes(path, 1300000000 + rng() % 300000000, 1000000000 + rng() % 300000000);
    }
    if (depth > 0 && rng() % 6 == 0)
        ::symlink("..", (folder + "/up").c_str());
}

RunOptionValues RandomOptions(std::mt19937& rng) {
    auto coin = [&](int in) { return static_cast<int>(rng() % static_cast<unsigned>(in)) == 0; };
    static const char* types[] = {"", "", "txt", "JPG;mp3", "gz"};
    static const char* names[] = {"", "", "a*", "*b", "a;B", "x.*", "rep;", "*.*"};
    RunOptionValues v;
    v.Openwhendone = false;
    v.Mediafile = coin(4);
    v.Imagefile = coin(3);
    v.Inputtype = types[rng() % 5];
    v.Inputname = names[rng() % 8];
    v.Case = coin(4);
    v.Filesize = coin(2);
    v.Filedate = coin(2);
    v.Filedatetype = static_cast<int>(rng() % 3);
    v.Foldermark = static_cast<int>(rng() % 4);
    v.Folderinfo = coin(3);
    v.Iefolder = coin(3);
    v.Emptyfolder = coin(3);
    v.Readonlyfile = coin(4);
    v.Systemfile = !coin(3);
    v.Hiddenfile = !coin(3);
    v.Allsubfolders = !coin(4);
    v.Onlyfolders = coin(6);
    return v;
}

struct Host : RunHost {
    bool fixed = false;
    std::function<void()> beforeEntry;
    bool OptionsFixed() const override { return fixed; }
    void BeforeEntry() override {
        if (beforeEntry)
            beforeEntry();
    }
};

struct Sink : LineSink {
    std::vector<std::string> lines;
    void WriteLine(std::string_view line) override { lines.emplace_back(line); }
};

// The whole results of one run. `stopAfter` > 0 asks to stop before that many entries.
std::vector<std::string> List(const std::string& folder, RunOptionValues values,
                              platform::FolderSourceOptions reading, bool streaming,
                              int stopAfter = 0) {
    values.Folder = folder;
    PlainRunOptions options(values);
    RunState state;
    auto source = platform::MakePosixFolderSource(reading);
    Host host;
    host.fixed = streaming;
    int entries = 0;
    host.beforeEntry = [&] {
        if (stopAfter > 0 && ++entries >= stopAfter)
            state.StopRequested = true;
    };
    Sink sink;
    if (streaming)
        state.Results.SetSink(&sink);
    FrameRun(options, state, *source, host, platform::LocalTime{2026, 1, 2, 3, 4, 5});
    if (!streaming)
        return state.Results.Lines();
    state.Results.FlushAll();
    return sink.lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "  >" + line + "<\n";
    return text;
}

TEST(ReadAheadWalk, SameLinesAsOneThreadOnRandomTrees) {
    std::mt19937 rng(20261216);
    for (int tree = 0; tree < 6; ++tree) {
        TempTree dir;
        ASSERT_FALSE(dir.path().empty());
        std::vector<std::string> folders;
        Grow(dir.path(), rng, 0, folders);
        std::size_t longest = 0;
        for (int round = 0; round < 25; ++round) {
            RunOptionValues values = RandomOptions(rng);
            const bool streaming = rng() % 2 == 0;
            platform::FolderSourceOptions alone;
            alone.threads = 1;
            const std::vector<std::string> expected = List(dir.path(), values, alone, streaming);
            longest = std::max(longest, expected.size());
            // Right and wrong hints alike: hints may only cost time.
            platform::FolderSourceOptions ahead;
            ahead.threads = 2 + static_cast<int>(rng() % 7);
            ahead.entryFacts = rng() % 2 == 0;
            ahead.skipHidden = rng() % 2 == 0;
            const std::vector<std::string> got = List(dir.path(), values, ahead, streaming);
            ASSERT_EQ(got, expected) << "tree " << tree << " round " << round << " threads "
                                     << ahead.threads << "\nexpected:\n"
                                     << Joined(expected) << "got:\n"
                                     << Joined(got);
        }
        EXPECT_GT(longest, 300u) << "the tree is listed, not only a header and a footer";
    }
}

// Folders the walk may not read (no permission at all, read without search, search without read)
// and files it may not stat. Root reads everything, so the listings are made by a child process
// that has dropped root's rights.
TEST(ReadAheadWalk, SameLinesWithFoldersThatCannotBeRead) {
    TempTree dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    std::mt19937 rng(99);
    std::vector<std::string> folders;
    Grow(dir.path(), rng, 0, folders);
    const mode_t modes[] = {0, 0444, 0111, 0555};
    for (std::size_t i = 1; i < folders.size(); i += 3)
        ::chmod(folders[i].c_str(), modes[(i / 3) % 4]);

    std::vector<RunOptionValues> optionSets;
    for (int i = 0; i < 12; ++i)
        optionSets.push_back(RandomOptions(rng));
    const std::string report = dir.path() + "-report";
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // nobody: permission bits apply again.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(3);
        }
        std::string differences;
        for (std::size_t i = 0; i < optionSets.size(); ++i) {
            platform::FolderSourceOptions alone, ahead;
            alone.threads = 1;
            ahead.threads = 4;
            std::vector<std::string> expected = List(dir.path(), optionSets[i], alone, i % 2);
            std::vector<std::string> got = List(dir.path(), optionSets[i], ahead, i % 2);
            if (got != expected) {
                differences += "options " + std::to_string(i) + "\nexpected:\n" + Joined(expected) +
                               "got:\n" + Joined(got);
            }
        }
        FILE* out = std::fopen(report.c_str(), "w");
        if (out) {
            std::fputs(differences.c_str(), out);
            std::fclose(out);
        }
        ::_exit(out && differences.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::string differences;
    if (FILE* in = std::fopen(report.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, in))
            differences.append(buffer, n);
        std::fclose(in);
    }
    ::unlink(report.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << differences;
}

TEST(ReadAheadWalk, StopGivesTheSameLinesAndEndsTheReaders) {
    std::mt19937 rng(7);
    TempTree dir;
    std::vector<std::string> folders;
    Grow(dir.path(), rng, 0, folders);
    RunOptionValues values;
    values.Openwhendone = false;
    values.Filesize = true;
    values.Filedate = true;
    values.Hiddenfile = false;
    values.Systemfile = false;
    for (int stopAfter : {1, 2, 17, 150, 400}) {
        SCOPED_TRACE(stopAfter);
        platform::FolderSourceOptions alone;
        alone.threads = 1;
        const std::vector<std::string> expected = List(dir.path(), values, alone, true, stopAfter);
        ASSERT_EQ(expected.back(), kStopFooter);
        platform::FolderSourceOptions ahead;
        ahead.threads = 8;
        ahead.entryFacts = true;
        EXPECT_EQ(List(dir.path(), values, ahead, true, stopAfter), expected);
    }
}

}  // namespace
}  // namespace vellicor
