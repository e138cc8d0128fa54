// SPDX-License-Identifier: GPL-3.0-or-later
// Whole listings of real folder trees: reading ahead on several threads must give the lines of
// the walk's own thread reading alone, for any choice of options, with links, loops, odd entry
// kinds and a stop in the middle.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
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
    std::vector<std::string> folders = builder.folders();
    // Names a plain ASCII lowering orders otherwise than the collation key, with times unlike
    // any name order, beside the drawn ones in every fifth folder.
    const char* const accented[] = {"\xc3\x89tude", "eta", "Ebb", "\xc3\xa4rger", "zed"};
    const std::size_t drawn = folders.size();
    for (std::size_t i = 0; i < drawn; i += 5) {
        for (const char* name : accented) {
            const std::string path = folders[i] + "/" + name;
            if (::mkdir(path.c_str(), 0755) != 0)
                continue;
            const struct timespec times[2] = {{static_cast<time_t>(rng() % 100000), 0},
                                              {static_cast<time_t>(rng() % 100000), 0}};
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
            folders.push_back(path);
        }
    }
    return folders;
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
            const std::vector<std::string> got = List(dir.path(), values, ahead, streaming);
            ASSERT_EQ(got, expected) << "tree " << tree << " round " << round << " threads "
                                     << ahead.threads << "\nexpected:\n"
                                     << Joined(expected) << "got:\n"
                                     << Joined(got);
        }
        EXPECT_GT(longest, 300u) << "the tree is listed, not only a header and a footer";
    }
}

// A small digest of the test's own (FNV-1a, 64 bits), so the engine's tests need no hash library.
class FnvDigester final : public platform::Digester {
  public:
    void Reset() override { state_ = 14695981039346656037ULL; }
    void Update(const void* data, std::size_t size) override {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            state_ = (state_ ^ bytes[i]) * 1099511628211ULL;
    }
    std::string HexDigest() override {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(state_));
        return hex;
    }

  private:
    std::uint64_t state_ = 14695981039346656037ULL;
};

// Digests made on the readers, by the walk, or both, give the lines of the walk hashing alone;
// every listed file of the tree shows one, also when the run stops midway.
TEST(ReadAheadWalk, DigestsOnTheReadersGiveTheOneThreadLines) {
    std::mt19937 rng(20261218);
    const platform::DigesterFactory fnv = [] { return std::make_unique<FnvDigester>(); };
    for (int tree = 0; tree < 3; ++tree) {
        TempTree dir;
        ASSERT_FALSE(dir.path().empty());
        GrowTree(dir.path(), rng);
        // A file whose digest is known, to hold the column to.
        test::WriteFile(dir / "known", "abc");
        for (int round = 0; round <= 8; ++round) {
            RunOptionValues values;
            values.Openwhendone = false;
            if (round > 0)
                values = test::RandomRunOptions(rng);
            values.Hash = 1 + static_cast<int>(rng() % 3);
            const bool streaming = rng() % 2 == 0;
            const int stopAfter = round % 3 == 2 ? 1 + static_cast<int>(rng() % 300) : 0;
            platform::FolderSourceOptions alone;
            alone.threads = 1;
            alone.digests = fnv;
            const std::vector<std::string> expected =
                List(dir.path(), values, alone, streaming, stopAfter);
            platform::FolderSourceOptions ahead;
            ahead.threads = 2 + static_cast<int>(rng() % 7);
            ahead.entryFacts = rng() % 2 == 0;
            ahead.digests = fnv;
            const std::vector<std::string> got =
                List(dir.path(), values, ahead, streaming, stopAfter);
            ASSERT_EQ(got, expected) << "tree " << tree << " round " << round << " threads "
                                     << ahead.threads << "\nexpected:\n"
                                     << Joined(expected) << "got:\n"
                                     << Joined(got);
            if (round == 0) {
                FnvDigester digest;
                digest.Reset();
                digest.Update("abc", 3);
                const std::string known = "known  " + digest.HexDigest();
                EXPECT_TRUE(std::any_of(expected.begin(), expected.end(),
                                        [&](const std::string& line) {
                                            return line.size() >= known.size() &&
                                                   line.compare(line.size() - known.size(),
                                                                known.size(), known) == 0;
                                        }))
                    << Joined(expected);
            }
        }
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

// Readers that cannot start (std::thread throws std::system_error, as when the process limit
// is reached) leave their work to those that did and to the walk: the same lines, no abort.
TEST(ReadAheadWalk, ReadersThatCannotStartLeaveTheWorkToTheWalk) {
    std::mt19937 rng(31);
    TempTree dir;
    GrowTree(dir.path(), rng);
    RunOptionValues values;
    values.Openwhendone = false;
    values.Filesize = true;
    values.Folderinfo = true;
    platform::FolderSourceOptions alone;
    alone.threads = 1;
    const std::vector<std::string> expected = List(dir.path(), values, alone, true);
    ASSERT_GT(expected.size(), 300u);
    for (int startable : {0, 1, 3}) {
        SCOPED_TRACE(startable);
        int started = 0;
        int refused = 0;
        platform::FolderSourceOptions ahead;
        ahead.threads = 8;
        ahead.entryFacts = true;
        ahead.startThread = [&](std::function<void()> work) {
            if (started == startable) {
                ++refused;
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            ++started;
            return std::thread(std::move(work));
        };
        EXPECT_EQ(List(dir.path(), values, ahead, true), expected);
        EXPECT_EQ(started, startable);
        EXPECT_EQ(refused, 1) << "a refused start is not tried again";
    }
}

// A folder layout, made below a temporary folder: "d PATH" a folder, "f PATH" a file, "l PATH
// TARGET" a symbolic link holding TARGET, "b PATH FOLDER" the folder FOLDER mounted again at
// the folder PATH (a bind mount).
struct LinkLayout {
    const char* what;
    std::vector<std::string> make;
    // The listing's body with the window's defaults, the top folder's line shown as "[TOP]".
    std::vector<std::string> expected;
};

// Makes the layout; false with a reason when a bind mount cannot be made here.
bool MakeLayout(const std::string& top, const LinkLayout& layout, std::string& why) {
    for (const std::string& step : layout.make) {
        std::istringstream in(step);
        std::string kind, path, target;
        in >> kind >> path >> target;
        const std::string at = top + "/" + path;
        int rc = 0;
        if (kind == "d")
            rc = ::mkdir(at.c_str(), 0755);
        else if (kind == "f")
            test::WriteFile(at, "x");
        else if (kind == "l")
            rc = ::symlink(target.c_str(), at.c_str());
        else if (kind == "b")
            rc = ::mount((top + "/" + target).c_str(), at.c_str(), nullptr, MS_BIND, nullptr);
        if (rc != 0) {
            why = step + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// The differences of both readings from the layout's expected listing; empty when both match.
std::string CompareLayout(const std::string& top, const LinkLayout& layout) {
    RunOptionValues values;
    values.Openwhendone = false;
    std::string differences;
    for (int threads : {1, 4}) {
        platform::FolderSourceOptions reading;
        reading.threads = threads;
        std::vector<std::string> lines = List(top, values, reading, threads > 1);
        std::vector<std::string> body;
        if (lines.size() >= 5)
            body.assign(lines.begin() + 3, lines.end() - 2);
        if (!body.empty() && body[0] == "[" + top + "]")
            body[0] = "[TOP]";
        if (body != layout.expected) {
            differences += std::string(layout.what) + ", threads " + std::to_string(threads) +
                           "\nexpected:\n" + Joined(layout.expected) + "got:\n" + Joined(body);
        }
    }
    return differences;
}

// A folder reached without a link always shows its content; one reached through a link (the
// link, or anything below a linked folder) shows it the first time a link reaches it, and not
// when it is above itself on the path (a loop) or a link has reached it before.
TEST(ReadAheadWalk, LinksToFoldersInBothReadings) {
    const std::vector<LinkLayout> layouts = {
        {"a link sorts before the real folder",
         {"d Photos", "f Photos/p.jpg", "d Photos/sub", "f Photos/sub/q.jpg", "l A Photos"},
         {"[TOP]", "  |- [A]", "  |    |- [sub]", "  |    |    |- q.jpg", "  |    *- p.jpg",
          "  |- [Photos]", "       |- [sub]", "       |    |- q.jpg", "       *- p.jpg"}},
        {"a link sorts after the real folder",
         {"d a", "f a/f.txt", "l z a"},
         {"[TOP]", "  |- [a]", "  |    |- f.txt", "  |- [z]", "       |- f.txt"}},
        {"two links to one folder",
         {"d x", "f x/f.txt", "l a1 x", "l a2 x"},
         {"[TOP]", "  |- [a1]", "  |    |- f.txt", "  |- [a2]", "  |- [x]", "       |- f.txt"}},
        {"links back up: a loop",
         {"d a", "f a/f.txt", "l a/self .", "l a/top .."},
         {"[TOP]", "  |- [a]", "       |- [self]", "       |- [top]", "       *- f.txt"}},
        {"a link inside a linked folder to a folder a link reached before",
         {"d x", "d y", "f y/f.txt", "l a y", "l b x", "l x/c ../y"},
         {"[TOP]", "  |- [a]", "  |    |- f.txt", "  |- [b]", "  |    |- [c]", "  |- [x]",
          "  |    |- [c]", "  |- [y]", "       |- f.txt"}},
        {"a real folder below a linked folder counts as reached through a link",
         {"d x", "d x/in", "f x/in/f.txt", "l a x", "l b x/in"},
         {"[TOP]", "  |- [a]", "  |    |- [in]", "  |         |- f.txt", "  |- [b]", "  |- [x]",
          "       |- [in]", "            |- f.txt"}},
        {"a lattice: every level has two links to the next",
         {"d r", "d r/n1", "d r/n1/n2", "f r/n1/n2/f.txt", "l p r/n1", "l q r/n1", "l r/n1/p n2",
          "l r/n1/q n2"},
         {"[TOP]", "  |- [p]", "  |    |- [n2]", "  |    |    |- f.txt", "  |    |- [p]",
          "  |    |- [q]", "  |- [q]", "  |- [r]", "       |- [n1]", "            |- [n2]",
          "            |    |- f.txt", "            |- [p]", "            |- [q]"}},
    };
    for (const LinkLayout& layout : layouts) {
        TempTree dir;
        ASSERT_FALSE(dir.path().empty());
        std::string why;
        ASSERT_TRUE(MakeLayout(dir.path(), layout, why)) << why;
        EXPECT_EQ(CompareLayout(dir.path(), layout), "");
    }
}

// A folder mounted a second time is one folder met twice without a link: listed with its
// content once per run, and never inside itself. The mounts are made in a mount namespace of
// a child process, so they end with it.
TEST(ReadAheadWalk, BindMountsInBothReadings) {
    const std::vector<LinkLayout> layouts = {
        {"a folder mounted beside itself",
         {"d a", "f a/f.txt", "d b", "b b a"},
         {"[TOP]", "  |- [a]", "  |    |- f.txt", "  |- [b]"}},
        {"the top folder mounted inside itself",
         {"d a", "f a/f.txt", "d a/again", "b a/again ."},
         {"[TOP]", "  |- [a]", "       |- [again]", "       *- f.txt"}},
        {"a link to a folder mounted again",
         {"d a", "f a/f.txt", "d b", "b b a", "l c a"},
         {"[TOP]", "  |- [a]", "  |    |- f.txt", "  |- [b]", "  |- [c]", "       |- f.txt"}},
    };
    for (const LinkLayout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        TempTree dir;
        ASSERT_FALSE(dir.path().empty());
        const std::string report = dir.path() + "-report";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string text;
            int rc = 0;
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                text = std::string("no mount namespace: ") + std::strerror(errno);
                rc = 2;
            } else if (!MakeLayout(dir.path(), layout, text)) {
                rc = 2;
            } else {
                text = CompareLayout(dir.path(), layout);
                rc = text.empty() ? 0 : 1;
            }
            test::WriteFile(report, text);
            ::_exit(rc);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const std::string text = test::ReadFile(report);
        ::unlink(report.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2)
            GTEST_SKIP() << "bind mounts cannot be made here: " << text;
        EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    }
}

}  // namespace
}  // namespace vellicor
