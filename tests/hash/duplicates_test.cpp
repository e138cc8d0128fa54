// SPDX-License-Identifier: GPL-3.0-or-later
// The duplicate search against jdupes and rmlint on generated trees, and what it reads.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hash/duplicates.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace vellicor {
namespace {

using hash::DuplicateCandidate;
using hash::FindDuplicates;
using test::TempDir;
using InodeGroups = std::set<std::set<std::uint64_t>>;

bool Have(const char* program) {
    return test::RunProgram({"sh", "-c", std::string("command -v ") + program}).status == 0;
}

std::uint64_t InodeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

// Every regular file under `top`, links not followed, in path order.
std::vector<DuplicateCandidate> Candidates(const std::string& top) {
    std::vector<DuplicateCandidate> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(top)) {
        if (!e.is_regular_file() || e.is_symlink())
            continue;
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0)
            continue;
        out.push_back({e.path().string(), static_cast<std::uint64_t>(st.st_size),
                       static_cast<std::uint64_t>(st.st_dev),
                       static_cast<std::uint64_t>(st.st_ino)});
    }
    std::sort(out.begin(), out.end(), [](const DuplicateCandidate& a, const DuplicateCandidate& b) {
        return a.path < b.path;
    });
    return out;
}

// Groups of paths separated by blank lines, as jdupes and rmlint's fdupes output print them,
// as sets of inodes (links to one file are one file).
InodeGroups GroupsOfLines(const std::string& text) {
    InodeGroups groups;
    std::set<std::uint64_t> group;
    std::istringstream in(text);
    std::string line;
    auto close = [&] {
        if (group.size() > 1)
            groups.insert(group);
        group.clear();
    };
    while (std::getline(in, line)) {
        if (line.empty())
            close();
        else
            group.insert(InodeOf(line));
    }
    close();
    return groups;
}

// A tree of files drawn from a small pool of contents: copies in many folders, hard links, empty
// files, files of one size with other contents, files whose first block is the same and whose
// tail differs, odd names.
void MakeTree(const std::string& top, unsigned origin) {
    std::mt19937 random(origin);
    std::vector<std::string> pool;
    for (std::size_t size : {1u, 100u, 4095u, 4096u, 4097u, 10000u, 100000u})
        for (unsigned k = 0; k < 3; ++k)
            pool.push_back(test::RandomBytes(size, static_cast<unsigned>(size * 7 + k)));
    // The same first block, other tails.
    const std::string head = test::RandomBytes(4096, 99);
    for (unsigned k = 0; k < 3; ++k)
        pool.push_back(head + test::RandomBytes(5000, 200 + k));
    const std::vector<std::string> folders = {"", "a", "a/b", "c", "c/d e", "c/\"q\"", "f\xff"};
    for (const std::string& f : folders)
        if (!f.empty())
            std::filesystem::create_directories(top + "/" + f);
    std::vector<std::string> made;
    for (int i = 0; i < 120; ++i) {
        const std::string& folder = folders[random() % folders.size()];
        const std::string path =
            top + "/" + (folder.empty() ? "" : folder + "/") + "file " + std::to_string(i);
        const unsigned pick = random() % 10;
        if (pick == 0) {
            test::WriteFile(path, "");
        } else if (pick == 1 && !made.empty()) {
            ASSERT_EQ(::link(made[random() % made.size()].c_str(), path.c_str()), 0);
        } else {
            test::WriteFile(path, pool[random() % pool.size()]);
        }
        made.push_back(path);
    }
}

InodeGroups Ours(const std::vector<DuplicateCandidate>& candidates, hash::HashKind kind) {
    hash::DuplicateOptions options;
    options.kind = kind;
    const hash::DuplicateReport report = FindDuplicates(candidates, options);
    EXPECT_TRUE(report.unread.empty());
    EXPECT_FALSE(report.stopped);
    InodeGroups groups;
    std::uint64_t lastWasted = UINT64_MAX;
    for (const hash::DuplicateGroup& g : report.groups) {
        EXPECT_LE(g.Wasted(), lastWasted) << "groups are sorted by wasted space";
        lastWasted = g.Wasted();
        std::set<std::uint64_t> inodes;
        for (std::size_t f : g.files) {
            EXPECT_EQ(candidates[f].size, g.size);
            inodes.insert(candidates[f].inode);
        }
        EXPECT_EQ(inodes.size(), g.files.size()) << "one path per file";
        groups.insert(inodes);
    }
    return groups;
}

TEST(Duplicates, SameGroupsAsJdupesAndRmlint) {
    if (!Have("jdupes") || !Have("rmlint"))
        GTEST_SKIP() << "jdupes or rmlint is missing (scripts/install-deps.sh installs them)";
    for (unsigned origin : {1u, 2u, 3u}) {
        SCOPED_TRACE("tree " + std::to_string(origin));
        TempDir dir;
        const std::string top = dir / "tree";
        MakeTree(top, origin);
        const auto candidates = Candidates(top);

        const test::Outcome jdupes = test::RunProgram({"jdupes", "-r", "-q", top});
        ASSERT_EQ(jdupes.status, 0) << jdupes.err;
        const InodeGroups expected = GroupsOfLines(jdupes.out);
        ASSERT_FALSE(expected.empty()) << "the tree has duplicates";

        // rmlint writes its report files into the folder it runs in.
        const test::Outcome rmlint = test::RunProgram(
            {"rmlint", "-T", "df", "-L", "-o", "fdupes:stdout", top}, {dir.path()});
        ASSERT_EQ(rmlint.status, 0) << rmlint.err;
        EXPECT_EQ(GroupsOfLines(rmlint.out), expected);

        for (const hash::HashKindInfo& kind : hash::kHashKinds) {
            SCOPED_TRACE(kind.word);
            EXPECT_EQ(Ours(candidates, kind.kind), expected);
        }
    }
}

// Only files whose sizes collide are opened, and only those whose first block also collides are
// read whole.
TEST(Duplicates, ReadsOnlyWhatSizesAndHeadsLeaveOpen) {
    TempDir dir;
    const std::string head(4096, 'h');
    test::WriteFile(dir / "same1", head + "tail");
    test::WriteFile(dir / "same2", head + "tail");
    test::WriteFile(dir / "othertail", head + "TAIL");
    test::WriteFile(dir / "otherhead1", std::string(4096, 'x') + "tail");
    test::WriteFile(dir / "small1", "abc");
    test::WriteFile(dir / "small2", "abc");
    test::WriteFile(dir / "small3", "abd");
    auto at = [&](const std::string& name, std::uint64_t size, std::uint64_t inode) {
        return DuplicateCandidate{dir / name, size, 1, inode};
    };
    const std::vector<DuplicateCandidate> candidates = {
        at("same1", 4100, 1),
        at("same2", 4100, 2),
        at("othertail", 4100, 3),
        at("otherhead1", 4100, 4),
        at("small1", 3, 5),
        at("small2", 3, 6),
        at("small3", 3, 7),
        // A unique size is never opened: were it, its missing file would be reported unread.
        at("missing-unique", 12345, 8),
        // A missing file whose size collides is opened and reported.
        at("missing-shared", 3, 9),
        // A second link to same1 is the same file, not a duplicate.
        at("same1", 4100, 1),
        // Empty files are never duplicates.
        at("small1", 0, 10),
        at("small2", 0, 11),
    };
    hash::DuplicateOptions options;
    options.threads = 2;
    options.wholeBytes = 0;  // every file past the head is read in two rounds
    const hash::DuplicateReport report = FindDuplicates(candidates, options);
    ASSERT_EQ(report.groups.size(), 2u);
    EXPECT_EQ(report.groups[0].files, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(report.groups[0].Wasted(), 4100u);
    EXPECT_EQ(report.groups[1].files, (std::vector<std::size_t>{4, 5}));
    ASSERT_EQ(report.unread.size(), 1u);
    EXPECT_EQ(report.unread[0].file, 8u);
    EXPECT_EQ(report.unread[0].reason, std::strerror(ENOENT));
    // Heads of the four 4100-byte files and the four 3-byte ones (one missing), then the three
    // whose heads collide, whole.
    EXPECT_EQ(report.filesRead, 8u + 3u);
    EXPECT_EQ(report.bytesRead, 4u * 4096 + 3u * 3 + 3u * 4100);

    // Small files are read whole at once: the same groups from one round.
    options.wholeBytes = 8192;
    const hash::DuplicateReport once = FindDuplicates(candidates, options);
    ASSERT_EQ(once.groups.size(), 2u);
    EXPECT_EQ(once.groups[0].files, report.groups[0].files);
    EXPECT_EQ(once.groups[0].hex, report.groups[0].hex);
    EXPECT_EQ(once.groups[1].files, report.groups[1].files);
    EXPECT_EQ(once.unread.size(), 1u);
    EXPECT_EQ(once.filesRead, 8u);
    EXPECT_EQ(once.bytesRead, 4u * 4100 + 3u * 3);
}

TEST(Duplicates, AStopEndsTheSearchAndSaysSo) {
    TempDir dir;
    test::WriteFile(dir / "a", "same");
    test::WriteFile(dir / "b", "same");
    const std::vector<DuplicateCandidate> candidates = {{dir / "a", 4, 1, 1}, {dir / "b", 4, 1, 2}};
    hash::DuplicateOptions options;
    options.stop = [] { return true; };
    const hash::DuplicateReport report = FindDuplicates(candidates, options);
    EXPECT_TRUE(report.stopped);
    EXPECT_TRUE(report.groups.empty());
    options.stop = [] { return false; };
    EXPECT_EQ(FindDuplicates(candidates, options).groups.size(), 1u);
}

}  // namespace
}  // namespace vellicor
