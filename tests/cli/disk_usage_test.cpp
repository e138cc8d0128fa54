// SPDX-License-Identifier: GPL-3.0-or-later
// vellicor-cli --disk-usage against du: every folder's total in the listing is what du -sB1
// counts for it, on real trees with hard links, sparse files, empty files, deep folders,
// symbolic links and a folder that cannot be read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using vellicor::test::Outcome;
using vellicor::test::RunProgram;
using vellicor::test::TempDir;
using vellicor::test::WriteFile;
using Args = std::vector<std::string>;

constexpr const char* kNobody = "65534";

void Sparse(const fs::path& path, std::int64_t length, std::int64_t written) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::ftruncate(fd, length), 0);
    const std::string data(static_cast<std::size_t>(written), 'x');
    ASSERT_EQ(::pwrite(fd, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
    ::close(fd);
}

void Link(const fs::path& existing, const fs::path& name) {
    fs::create_directories(name.parent_path());
    fs::create_hard_link(existing, name);
}

// Runs the program, as the ordinary user "nobody" when `unprivileged` (so that permission bits
// bind although the suite runs as root).
Outcome RunAs(Args argv, bool unprivileged) {
    if (unprivileged)
        argv.insert(argv.begin(), {"setpriv", std::string("--reuid=") + kNobody,
                                   std::string("--regid=") + kNobody, "--clear-groups"});
    return RunProgram(argv);
}

// Each folder's total in the CSV listing, by its path from the top ("." for the top).
std::map<std::string, std::int64_t> FolderTotals(const std::string& csv) {
    std::map<std::string, std::int64_t> totals;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "path,kind,folders,files,bytes\r");
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ',');)
            fields.push_back(field);
        if (fields.size() == 5 && fields[1] == "folder")
            totals[fields[0]] = std::stoll(fields[4]);
    }
    return totals;
}

// The entries of a folder the walk meets before it enters `child`: its files (read before any
// subfolder is entered) and the subfolders listed before `child` (in name order), with
// everything under them. Symbolic links to folders are walked as folders.
std::vector<fs::path> MetBefore(const fs::path& folder, const std::string& child) {
    std::vector<fs::path> met;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        std::error_code error;
        const bool isFolder = fs::is_directory(entry.path(), error);
        if (!isFolder || name < child)
            met.push_back(entry.path());
    }
    return met;
}

struct Tree {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool unprivileged = false;  // a folder that cannot be read: run as an ordinary user
};

// du counts a file of several hard links once per invocation, where it meets it first; the walk
// counts it once per run, where it meets it first. So a folder's expected total is du's last line
// for the entries the walk met before the folder (the files of each folder above it, the folders
// listed before the way down) followed by the folder itself: a link met before is then left out
// by both. The top folder's total is plain du -sB1 of it. A folder reached through a symbolic
// link (the link, or a folder below it) takes no space there: its total is 0, and its content is
// counted where it lies; the link itself counts in the folder that holds it, as du counts it (a
// short link takes no block, a long one does).
TEST(DiskUsage, FolderTotalsEqualDu) {
    if (::geteuid() == 0 && RunProgram({"setpriv", "--version"}).status != 0)
        GTEST_SKIP() << "setpriv (util-linux) is missing";
    const Tree trees[] = {
        {"hard links in one folder",
         [](const fs::path& top) {
             WriteFile(top / "a" / "f", std::string(10000, 'f'));
             Link(top / "a" / "f", top / "a" / "g");
             Link(top / "a" / "f", top / "a" / "h");
             WriteFile(top / "b" / "x", std::string(5000, 'x'));
         }},
        {"hard links across folders and levels",
         [](const fs::path& top) {
             WriteFile(top / "a" / "f", std::string(30000, 'f'));
             Link(top / "a" / "f", top / "b" / "sub" / "g");
             WriteFile(top / "b" / "sub" / "own", std::string(100, 'o'));
             WriteFile(top / "c" / "d" / "h", std::string(7000, 'h'));
             Link(top / "c" / "d" / "h", top / "z");  // met in the top folder first
             Link(top / "c" / "d" / "h", top / "c" / "e");
         }},
        {"sparse files",
         [](const fs::path& top) {
             fs::create_directories(top / "big");
             Sparse(top / "big" / "sparse", 10 << 20, 4096);
             Sparse(top / "big" / "tail", 10 << 20, 1);
             Link(top / "big" / "sparse", top / "second");
             WriteFile(top / "dense", std::string(100000, 'd'));
         }},
        {"empty files and nested folders",
         [](const fs::path& top) {
             WriteFile(top / "n" / "empty", "");
             WriteFile(top / "n" / "o" / "p" / "q" / "empty", "");
             fs::create_directories(top / "n" / "o" / "p" / "q" / "r");
             fs::create_directories(top / "void");
             WriteFile(top / "n" / "o" / "small", "1");
         }},
        {"symbolic links",
         [](const fs::path& top) {
             WriteFile(top / "f", std::string(20000, 'f'));
             fs::create_symlink("f", top / "l");
             WriteFile(top / "d" / "inside", std::string(9000, 'i'));
             Link(top / "d" / "inside", top / "d" / "again");
             fs::create_symlink("d", top / "dl");
             fs::create_directories(top / "e");
             fs::create_symlink("../d", top / "e" / "back");
             fs::create_symlink("/etc/hostname", top / "outside");
             fs::create_symlink("nowhere", top / "dangling");
             // A target too long for the inode: the link takes a block of its own.
             std::string far;
             for (int i = 0; i < 40; ++i)
                 far += "./";
             fs::create_symlink(far + "f", top / "long");
             fs::create_symlink("../" + far + "d", top / "e" / "long-back");
         }},
        {"a folder that cannot be read",
         [](const fs::path& top) {
             WriteFile(top / "locked" / "hidden-from-all", std::string(50000, 'h'));
             WriteFile(top / "locked" / "sub" / "deeper", std::string(50000, 'h'));
             WriteFile(top / "open" / "seen", std::string(12000, 's'));
             Link(top / "open" / "seen", top / "locked" / "seen-too");
             fs::permissions(top / "locked", fs::perms::none);
         },
         true},
    };
    for (const Tree& tree : trees) {
        SCOPED_TRACE(tree.name);
        TempDir temp;
        ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
        const fs::path top = fs::path(temp.path()) / "top";
        fs::create_directories(top);
        tree.make(top);
        const bool unprivileged = tree.unprivileged && ::geteuid() == 0;
        if (tree.unprivileged && ::geteuid() != 0 && ::access((top / "locked").c_str(), R_OK) == 0)
            continue;

        // Both readings: one thread, and the pool reading ahead.
        std::map<std::string, std::int64_t> totals;
        for (const char* threads : {"--threads=1", "--threads=4"}) {
            const Outcome listed = RunAs({VELLICOR_CLI_PATH, "--disk-usage", "--folder-info",
                                          "--format=csv", threads, top.string()},
                                         unprivileged);
            ASSERT_EQ(listed.status, tree.unprivileged ? 3 : 0) << threads << listed.err;
            // The folder not read is counted at the end (its folders column).
            EXPECT_EQ(listed.out.find(",unreadable,1,0,\r\n") != std::string::npos,
                      tree.unprivileged)
                << listed.out;
            const std::map<std::string, std::int64_t> read = FolderTotals(listed.out);
            ASSERT_FALSE(read.empty()) << listed.out;
            if (!totals.empty()) {
                EXPECT_EQ(read, totals) << threads;
            }
            totals = read;
        }

        for (const auto& [path, total] : totals) {
            SCOPED_TRACE(path);
            Args du{"du", "-sB1"};
            fs::path folder = top;
            bool throughLink = false;
            if (path != ".") {
                for (const fs::path& step : fs::path(path)) {
                    for (const fs::path& met : MetBefore(folder, step.string()))
                        du.push_back(met.string());
                    folder /= step;
                    throughLink = throughLink || fs::is_symlink(folder);
                }
            }
            if (throughLink) {
                EXPECT_EQ(total, 0);
                continue;
            }
            du.push_back(folder.string());
            const Outcome counted = RunAs(du, unprivileged);
            // du also names the folder it cannot read, and ends with status 1.
            EXPECT_TRUE(counted.status == 0 || tree.unprivileged) << counted.err;
            std::istringstream lines(counted.out);
            std::string line, last;
            while (std::getline(lines, line))
                last = line;
            ASSERT_NE(last.find('\t'), std::string::npos) << counted.out;
            EXPECT_EQ(total, std::stoll(last.substr(0, last.find('\t')))) << "du " << counted.out;
        }
    }
}

}  // namespace
