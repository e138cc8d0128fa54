// SPDX-License-Identifier: GPL-3.0-or-later
// Whole listings of real folder trees: reading ahead on several threads must give the lines of
// the walk's own thread reading alone, for any choice of options, with links, loops, odd entry
// kinds and a stop in the middle.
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
#include "tests/support/random_tree.h"

namespace vellicor {
namespace {

using TempTree = vellicor::test::TempDir;

// A random tree (tests/support/random_tree.h) with one folder large enough to be shared among
// the readers; every folder's path, the top first.
std::vector<std::string> GrowTree(const std::string& top, std::mt19937& rng) {
    test::RandomTreeOptions shape;
    shape.files = 8;
    shape.folders = 3;
    shape.fewerFrom = 3;
    shape.topFolders = 4;
    shape.bigFolderFiles = 300;
    test::DiskTreeBuilder builder(top);
    test::GrowRandomTree(builder, rng, shape);
    return builder.folders();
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
        GrowTree(dir.path(), rng);
        std::size_t longest = 0;
        // Round 0 takes the window's defaults, which list the whole tree; the others draw.
        for (int round = 0; round <= 25; ++round) {
            RunOptionValues values;
            values.Openwhendone = false;
            if (round > 0)
                values = test::RandomRunOptions(rng);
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
    const std::vector<std::string> folders = GrowTree(dir.path(), rng);
    const mode_t modes[] = {0, 0444, 0111, 0555};
    for (std::size_t i = 1; i < folders.size(); i += 3)
        ::chmod(folders[i].c_str(), modes[(i / 3) % 4]);

    std::vector<RunOptionValues> optionSets;
    for (int i = 0; i < 12; ++i)
        optionSets.push_back(test::RandomRunOptions(rng));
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
    GrowTree(dir.path(), rng);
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
