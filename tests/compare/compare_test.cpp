// SPDX-License-Identifier: GPL-3.0-or-later
// Two listings compared: the engine on real trees changed at random, held to find and comm for
// what was added and removed and to mtree for what changed; moves against a table of cases;
// snapshots against the live folders; and the command's report, formats and exit status.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compare/compare.h"
#include "compare/compare_report.h"
#include "platform/folder_source.h"
#include "run/run_options.h"
#include "tests/support/files.h"
#include "tests/support/random_tree.h"
#include "tests/support/run_program.h"

namespace vellicor {
namespace {

using compare::Change;
using compare::ChangeNode;
using test::RunProgram;

// The name is pasted into the shell text unquoted, so it must be one plain word, as "mtree" or
// "ncdu" is. The shell's `command -v` ends with a non-zero status when it finds no such command,
// and the tests then skip the part that needs it.
bool Installed(const std::string& program) {
    return RunProgram({"sh", "-c", "command -v " + program}).status == 0;
}

// The options of a comparison that sees every entry find sees.
RunOptionValues Everything(bool dates) {
    RunOptionValues options;
    options.Openwhendone = false;
    options.Hiddenfile = false;
    options.Systemfile = false;
    // Decides whether a different write time alone makes an entry changed. It does not touch the
    // finding of moves: the table of move cases runs with false here and still expects a touched
    // file not to pair.
    options.Filedate = dates;
    options.Filedatetype = 2;
    return options;
}

// Reads each side through a folder source of its own and hands both to the engine as raw pointers.
// The sources end with this function, so callers may use the returned comparison only for what it
// holds itself, as Collect and the report writer do. A null `stop` means that nothing interrupts
// the run. Otherwise the flag must outlive the call.
compare::Comparison CompareFolders(const std::string& oldTop, const std::string& newTop,
                                   const RunOptionValues& options,
                                   std::atomic<bool>* stop = nullptr) {
    platform::FolderSourceOptions reading;
    reading.threads = 2;
    auto oldSource = platform::MakePosixFolderSource(reading);
    auto newSource = platform::MakePosixFolderSource(reading);
    compare::CompareRun run;
    run.options = options;
    run.stop = stop;
    compare::Side oldSide, newSide;
    oldSide.path = oldTop;
    oldSide.source = oldSource.get();
    newSide.path = newTop;
    newSide.source = newSource.get();
    return compare::Compare(oldSide, newSide, run);
}

// The report's entries by path, as "change" words; a move names both ends.
struct Sets {
    // A move is in three places: its new path in `added`, its old path in `removed`, and the pair
    // in `movedTo`. The first two can therefore be held against plain path lists, which know
    // nothing of moves.
    std::set<std::string> added, removed, changed;
    std::map<std::string, std::string> movedTo;  // old path -> new path
};

// Walks the tree with a stack instead of recursion. The order of the visit does not matter because
// the results are sets and a map. The stack points into nodes the comparison owns, but the paths
// are copied out, so the returned sets may outlive a temporary comparison.
Sets Collect(const compare::Comparison& comparison) {
    Sets sets;
    std::vector<const ChangeNode*> stack{comparison.root.get()};
    while (!stack.empty()) {
        const ChangeNode* node = stack.back();
        stack.pop_back();
        const std::string path = node->Path();
        switch (node->change) {
            case Change::Added:
                sets.added.insert(path);
                break;
            case Change::Removed:
                sets.removed.insert(path);
                break;
            case Change::Changed:
                sets.changed.insert(path);
                break;
            // A moved file has two nodes, one at each end, and `movedHere` marks the one at the
            // new place. For a/f moved to b/f, the node b/f goes to `added` and the node a/f to
            // `removed`.
            case Change::Moved:
                (node->movedHere ? sets.added : sets.removed).insert(path);
                // Only the old end writes the pair, for its `moved` field names the new path.
                // Taking the new end as well would add the same move a second time, the wrong way
                // round.
                if (!node->movedHere)
                    sets.movedTo[path] = node->moved;
                break;
            case Change::None:
                break;
        }
        for (const auto& child : node->children)
            stack.push_back(child.get());
    }
    return sets;
}

// The random tree without links (find does not follow them, the listing does) and with every
// folder readable, so find and the listing see the same entries.
class PlainTreeBuilder : public test::DiskTreeBuilder {
  public:
    using DiskTreeBuilder::DiskTreeBuilder;
    // Works on a copy because the entry comes in as const. Read permission lets find, mtree and
    // the engine list the folder, and write permission lets ChangeAtRandom add and remove entries
    // in it, also when the tests run as an ordinary user.
    Folder AddFolder(Folder parent, const test::RandomEntry& entry) override {
        test::RandomEntry readable = entry;
        readable.unreadable = false;
        readable.readOnly = false;
        return DiskTreeBuilder::AddFolder(parent, readable);
    }
    bool AddLink(Folder, const test::RandomEntry&, std::optional<Folder>) override { return false; }
};

// The same `origin` draws the same random numbers, so two calls with different tops grow equal
// trees. The tests rest on this: they grow the old and the new side from one origin and then
// change only the new one. Equal must include write times, since one test expects no change with
// dates on.
void Grow(const std::string& top, unsigned origin) {
    std::mt19937 rng(origin);
    test::RandomTreeOptions shape;
    shape.depth = 4;
    shape.topFolders = 4;
    shape.noDetails = false;
    PlainTreeBuilder builder(top);
    test::GrowRandomTree(builder, rng, shape);
}

namespace fs = std::filesystem;

// Sets the access time and the write time to the same whole second, with no nanoseconds, so files
// given the same number compare as equal in time. A symbolic link would be changed itself, not its
// target.
void SetWriteTime(const std::string& path, std::int64_t seconds) {
    const timespec times[2] = {{static_cast<time_t>(seconds), 0},
                               {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Changes the tree at random: files added (hostile names among them), removed, grown, touched
// and moved; folders added, removed, replaced by a file; a file replaced by a folder.
void ChangeAtRandom(const std::string& top, std::mt19937& rng) {
    // A digit from 0 to 2 is added to each of these, so the long one comes to 254 + 1 = 255 bytes,
    // the most a name may have on the usual Linux file systems. The "raw" name is not valid UTF-8.
    // None begins with a tab, which CommSets relies on.
    static const std::vector<std::string> kNames = {"new\nline",
                                                    "quote\"d'",
                                                    "back\\slash",
                                                    "tab\tx",
                                                    "=formula",
                                                    "-dash",
                                                    "a b",
                                                    std::string(254, 'N'),
                                                    "\xc3\xa9t\xc3\xa9",
                                                    "raw\xff\xfe",
                                                    "UPPER",
                                                    "upper2",
                                                    "x.files"};
    // The tree is listed again in each round, since the round before may have removed or replaced
    // what an older list names. Later rounds can also undo or build on earlier ones, for instance
    // move a file that was just added.
    for (int round = 0; round < 24; ++round) {
        std::vector<fs::path> files, folders;
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            if (entry.is_directory() && !entry.is_symlink())
                folders.push_back(entry.path());
            else if (entry.is_regular_file())
                files.push_back(entry.path());
        }
        // The top is not among the entries the iterator gives. Adding it puts new entries directly
        // in it too, and keeps `folders` from being empty, where `pick` would divide by zero.
        // `files` can become empty, so the cases that pick a file test for that first.
        folders.push_back(fs::path(top));
        auto pick = [&](const std::vector<fs::path>& from) { return from[rng() % from.size()]; };
        const fs::path folder = pick(folders);
        // There are 13 names with 3 endings, 39 in all, so the same name comes up again in a
        // folder now and then. The cases that make something new under this name look first
        // whether it is taken, and then leave the round without a change.
        const std::string name = kNames[rng() % kNames.size()] + std::to_string(rng() % 3);
        switch (rng() % 9) {
            case 0:  // a new file
                if (!fs::exists(folder / name))
                    test::WriteFile(folder / name, std::string(rng() % 5000, 'n'));
                break;
            case 1:  // a file removed
                if (!files.empty())
                    fs::remove(pick(files));
                break;
            case 2:  // a file grown
                if (!files.empty()) {
                    const fs::path file = pick(files);
                    // Resizing sets a new write time, so the old one is kept and put back. The
                    // file then differs by its size alone, and the comparison has to notice that
                    // without help from the time. The size grows by 1 to 3000 bytes, never by 0.
                    const auto time = fs::last_write_time(file);
                    fs::resize_file(file, fs::file_size(file) + 1 + rng() % 3000);
                    fs::last_write_time(file, time);
                }
                break;
            case 3:  // a file touched
                // rng() gives up to 4,294,967,295, so the sum can reach 5,794,967,295 seconds.
                // That is more than 32 bits hold, which is why the sum is made in 64 bits.
                if (!files.empty())
                    SetWriteTime(pick(files), 1'500'000'000 + static_cast<std::int64_t>(rng()));
                break;
            case 4:  // a file moved to another folder, keeping its size and time
                if (!files.empty()) {
                    const fs::path file = pick(files);
                    // A rename would silently replace a file of that name in the target folder,
                    // which would be two changes in one. The test also covers the case where the
                    // picked folder is the one the file is in already: the file finds itself there
                    // and stays.
                    if (!fs::exists(folder / file.filename()))
                        fs::rename(file, folder / file.filename());
                }
                break;
            case 5:  // a new folder with a file in it
                if (!fs::exists(folder / name)) {
                    fs::create_directory(folder / name);
                    test::WriteFile(folder / name / "inside", "i");
                }
                break;
            case 6:  // a folder removed
                // The top folder must stay, because the next round lists it and the comparison
                // needs it as its new side.
                if (folder != fs::path(top))
                    fs::remove_all(folder);
                break;
            case 7:  // a folder replaced by a file of its name
                if (folder != fs::path(top)) {
                    // The file can take the path only once the folder is gone. Seen from the old
                    // tree, a folder that was there from the start is now changed in type, and
                    // everything that lay under it is removed.
                    fs::remove_all(folder);
                    test::WriteFile(folder, "was a folder");
                }
                break;
            case 8:  // a file replaced by a folder of its name
                if (!files.empty()) {
                    // The path is copied before the file goes, and the folder then takes the same
                    // path. The file put inside has no partner on the old side, so it counts as
                    // added beneath the changed entry.
                    const fs::path file = pick(files);
                    fs::remove(file);
                    fs::create_directory(file);
                    test::WriteFile(file / "was a file", "f");
                }
                break;
        }
    }
}

// Every path below `top` as find gives it, NUL-separated, sorted as comm wants it.
std::string FindList(const std::string& top, const std::string& into) {
    // The two paths are passed as $1 and $2, so the shell does not read them as code; the "sh"
    // before them fills $0. `%P` gives each path without the top, so the lists of both trees can
    // be compared. Entries end with NUL instead of a newline, since some names hold a newline.
    const test::Outcome found = RunProgram(
        {"sh", "-c", "find \"$1\" -mindepth 1 -printf '%P\\0' | LC_ALL=C sort -z > \"$2\"", "sh",
         top, into});
    EXPECT_EQ(found.status, 0) << found.err;
    return into;
}

// Takes only parts that are ended by a NUL: "a", NUL, "b", NUL gives two parts and no empty third
// one. An empty text gives none, which is the right answer when comm finds no difference.
std::vector<std::string> SplitNul(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    return parts;
}

// The paths of each side alone, from comm -3 of the two find lists.
void CommSets(const test::TempDir& temp, const std::string& oldTop, const std::string& newTop,
              std::set<std::string>& onlyOld, std::set<std::string>& onlyNew) {
    const std::string a = FindList(oldTop, temp / "old.list");
    const std::string b = FindList(newTop, temp / "new.list");
    // comm expects both lists in the order of its own locale, so it runs under the same LC_ALL=C
    // that sorted them. With -3 it leaves out the paths common to both sides.
    const test::Outcome comm = RunProgram({"env", "LC_ALL=C", "comm", "-3", "-z", a, b});
    ASSERT_EQ(comm.status, 0) << comm.err;
    for (const std::string& line : SplitNul(comm.out)) {
        // comm puts a tab before what only the second list has, and nothing before what only the
        // first has. A tab followed by b/new is thus the path b/new of the new tree. This needs
        // paths that do not begin with a tab themselves; a tab further inside does no harm.
        if (!line.empty() && line[0] == '\t')
            onlyNew.insert(line.substr(1));
        else
            onlyOld.insert(line);
    }
}

// The entries on both sides that mtree finds changed in type, size or write time; folders whose
// time alone moved (every change inside one moves it) are left out.
std::set<std::string> MtreeChanged(const test::TempDir& temp, const std::string& oldTop,
                                   const std::string& newTop) {
    // mtree first writes down type, size and time of every entry of the old tree, and then checks
    // the new tree against that record. The record lies beside the two trees, not in one of them,
    // so it does not become a difference itself.
    const std::string manifest = temp / "old.mtree";
    const test::Outcome made = RunProgram(
        {"sh", "-c", "mtree -c -K type,size,time -p \"$1\" > \"$2\"", "sh", oldTop, manifest});
    EXPECT_EQ(made.status, 0) << made.err;
    // The status is not tested here, because mtree ends with a non-zero one when the tree does not
    // match its record, which is what these trees are made for.
    const test::Outcome report = RunProgram({"mtree", "-f", manifest, "-p", newTop});
    // The newline in front lets the first line of the report be found by the same search as the
    // others, which looks for a path right after a line's start.
    const std::string text = "\n" + report.out;
    std::set<std::string> changed;
    for (const auto& entry : fs::recursive_directory_iterator(newTop)) {
        const std::string path = fs::relative(entry.path(), newTop).string();
        const fs::path old = fs::path(oldTop) / path;
        std::error_code error;
        // Entries found only in the new tree belong to the added ones and are passed over. The
        // error code keeps a missing path from throwing. That includes a path below an old file:
        // where the file f became a folder, old/f/x cannot be there, and the status says "not
        // found".
        const fs::file_status oldStatus = fs::symlink_status(old, error);
        if (!fs::exists(oldStatus))
            continue;
        // Only a folder on both sides is passed over. A folder that became a file, or a file that
        // became a folder, goes on to the search below as a change of type.
        if (fs::is_directory(oldStatus) && entry.is_directory())
            continue;
        // The newline before and the colon after bind the whole path. A report line for a/b is
        // therefore not taken for the entry b, nor one for ab for the entry a.
        if (text.find("\n" + path + ":") != std::string::npos)
            changed.insert(path);
    }
    return changed;
}

TEST(CompareRandomTrees, AddedAndRemovedAsCommAndChangedAsMtree) {
    if (!Installed("mtree"))
        GTEST_SKIP() << "mtree is not installed (Debian package mtree-netbsd)";
    for (unsigned origin = 1; origin <= 6; ++origin) {
        SCOPED_TRACE("tree " + std::to_string(origin));
        test::TempDir temp;
        const std::string oldTop = temp / "old", newTop = temp / "new";
        ASSERT_EQ(::mkdir(oldTop.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(newTop.c_str(), 0755), 0);
        Grow(oldTop, origin);
        Grow(newTop, origin);
        // The changes come from a generator of their own with a fixed start, so a tree that fails
        // fails in the same way on the next run, and the number in the trace is enough to get it
        // back.
        std::mt19937 rng(origin * 7919);
        ChangeAtRandom(newTop, rng);

        // Dates are on because mtree was told to compare times too. Without them the engine would
        // pass over files that were only touched, and the last of the three sets would differ.
        const compare::Comparison comparison = CompareFolders(oldTop, newTop, Everything(true));
        ASSERT_FALSE(comparison.stopped);
        const Sets sets = Collect(comparison);
        std::set<std::string> onlyOld, onlyNew;
        CommSets(temp, oldTop, newTop, onlyOld, onlyNew);
        EXPECT_EQ(sets.removed, onlyOld);
        EXPECT_EQ(sets.added, onlyNew);
        EXPECT_EQ(sets.changed, MtreeChanged(temp, oldTop, newTop));
        // Guards the test itself: if the random changes came to nothing, all the sets would be
        // empty and the three comparisons above would hold without showing anything.
        EXPECT_FALSE(sets.added.empty() && sets.removed.empty() && sets.changed.empty());
    }
}

TEST(CompareRandomTrees, SameTreeHasNoChangesAndSizeOrderKeepsTheEntries) {
    test::TempDir temp;
    const std::string oldTop = temp / "old", newTop = temp / "new";
    ASSERT_EQ(::mkdir(oldTop.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(newTop.c_str(), 0755), 0);
    Grow(oldTop, 11);
    Grow(newTop, 11);
    // Run before any change is made, and with dates on, so that one stray difference in time
    // between the two grown trees would show here.
    EXPECT_TRUE(CompareFolders(oldTop, newTop, Everything(true)).Same());

    std::mt19937 rng(5);
    ChangeAtRandom(newTop, rng);
    // The same two trees are compared by name and by size. The order may only move entries within
    // their folder, so the three sets must come out equal in both runs.
    RunOptionValues bySize = Everything(true);
    bySize.Sortorder = static_cast<int>(SortOrder::Size);
    bySize.Reverse = true;
    const compare::Comparison byName = CompareFolders(oldTop, newTop, Everything(true));
    const compare::Comparison sized = CompareFolders(oldTop, newTop, bySize);
    const Sets a = Collect(byName), b = Collect(sized);
    EXPECT_EQ(a.added, b.added);
    EXPECT_EQ(a.removed, b.removed);
    EXPECT_EQ(a.changed, b.changed);
    // Each folder's files by the bytes they changed, the largest first.
    std::vector<const ChangeNode*> stack{sized.root.get()};
    while (!stack.empty()) {
        const ChangeNode* node = stack.back();
        stack.pop_back();
        // Starts anew for each folder, at the largest value, so that the first file passes
        // whatever its size. Changes of 300, 20 and 20 bytes are in order; 20 before 300 is not.
        // Subfolders are walked but take no part in the order.
        std::int64_t previous = INT64_MAX;
        for (const auto& child : node->children) {
            stack.push_back(child.get());
            if (child->IsFolder())
                continue;
            EXPECT_LE(child->ChangeBytes(), previous) << child->Path();
            previous = child->ChangeBytes();
        }
    }
}

// ---- Moves ------------------------------------------------------------------------------------

struct MoveCase {
    const char* label;
    // Files of the old tree and of the new one: "path=size@time".
    std::vector<const char*> before, after;
    // Empty where no move may be found. The files then count as plainly removed and added, which
    // this table does not look at.
    std::map<std::string, std::string> moved;  // old path -> new path
};

// The top must not exist yet, or mkdir fails and no file is made. The folders in between, such as
// "a" in "a/f", are left to WriteFile.
void MakeFiles(const std::string& top, const std::vector<const char*>& files) {
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
    for (const std::string entry : files) {
        // For "a/f=10@1000" the signs stand at 3 and 6: the path is the first 3 characters, the
        // size the 2 after the equals sign, the time the rest. The first sign of each kind counts,
        // so a path may hold neither of them.
        const std::size_t equals = entry.find('='), at = entry.find('@');
        const std::string path = top + "/" + entry.substr(0, equals);
        test::WriteFile(path,
                        std::string(std::stoul(entry.substr(equals + 1, at - equals - 1)), 'm'));
        // Comes after the writing, which would otherwise set the time to now.
        SetWriteTime(path, std::stoll(entry.substr(at + 1)));
    }
}

TEST(CompareMoves, TableOfCases) {
    // A pair counts as a move when name, size and write time agree, the folders differ, and no
    // second file on either side fits as well. The cases break these conditions one at a time.
    // With 10@1000 and 10@3000 on both sides the times still single out one partner for each file,
    // so both moves are found.
    const MoveCase cases[] = {
        {"moved to another folder",
         {"a/f=10@1000", "b/keep=1@1"},
         {"b/f=10@1000", "b/keep=1@1"},
         {{"a/f", "b/f"}}},
        {"moved and grown is not a move", {"a/f=10@1000"}, {"b/f=11@1000"}, {}},
        {"moved and touched is not a move", {"a/f=10@1000"}, {"b/f=10@2000"}, {}},
        {"renamed in its folder is not a move", {"a/f=10@1000"}, {"a/g=10@1000"}, {}},
        {"two alike removed, one added: which moved is not known",
         {"a/f=10@1000", "b/f=10@1000"},
         {"c/f=10@1000"},
         {}},
        {"one removed, two alike added: not known either",
         {"a/f=10@1000"},
         {"b/f=10@1000", "c/f=10@1000"},
         {}},
        {"alike names told apart by their times",
         {"a/f=10@1000", "b/f=10@3000"},
         {"c/f=10@1000", "d/f=10@3000"},
         {{"a/f", "c/f"}, {"b/f", "d/f"}}},
        {"out of a removed folder, deep",
         {"gone/deep/f=7@5", "x=1@1"},
         {"here/f=7@5", "x=1@1"},
         {{"gone/deep/f", "here/f"}}},
        {"into the top folder", {"a/f=3@9"}, {"f=3@9", "a/other=1@1"}, {{"a/f", "f"}}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir temp;
        MakeFiles(temp / "old", c.before);
        MakeFiles(temp / "new", c.after);
        const Sets sets = Collect(CompareFolders(temp / "old", temp / "new", Everything(false)));
        EXPECT_EQ(sets.movedTo, c.moved);
    }
}

// ---- Changes of one entry ---------------------------------------------------------------------

TEST(CompareEntries, SizeTimeAndTypeChanges) {
    test::TempDir temp;
    MakeFiles(temp / "old", {"grown=1@100", "touched=5@100", "same=5@100", "becomes/x=1@1"});
    MakeFiles(temp / "new",
              {"grown=9@100", "touched=5@200", "same=5@100", "becomes=4@1", "was/y=1@1"});
    test::WriteFile(temp / "old/was", "file");
    const compare::Comparison withTimes =
        CompareFolders(temp / "old", temp / "new", Everything(true));
    std::map<std::string, std::uint8_t> changed;
    // "same" is not in the expected map, so an unchanged entry must be missing from the tree
    // altogether. If it were kept it would show up here with 0 and fail the test, as would an
    // entry that was added or removed in the top folder.
    for (const auto& child : withTimes.root->children)
        changed[child->name] = child->change == Change::Changed ? child->changedIn : 0;
    // The values must match exactly. "becomes" and "was" differ in more than their type, yet only
    // the type is reported. "grown" has the same time on both sides, and "touched" the same size,
    // so each shows a single reason.
    const std::map<std::string, std::uint8_t> expected = {{"becomes", compare::kType},
                                                          {"grown", compare::kSize},
                                                          {"touched", compare::kTime},
                                                          {"was", compare::kType}};
    EXPECT_EQ(changed, expected);
    // Without --date only the size and the type count.
    const Sets noTimes = Collect(CompareFolders(temp / "old", temp / "new", Everything(false)));
    EXPECT_EQ(noTimes.changed, (std::set<std::string>{"becomes", "grown", "was"}));
    // What was under the folder that became a file is removed, and the new folder's content
    // added, beneath the changed entry.
    const Sets sets = Collect(withTimes);
    EXPECT_EQ(sets.removed, (std::set<std::string>{"becomes/x"}));
    EXPECT_EQ(sets.added, (std::set<std::string>{"was/y"}));
    // Gained: "grown" went from 1 to 9 bytes, which is 8, the file "becomes" brings 4 and was/y
    // brings 1. Lost: the old file "was" held 4 bytes and becomes/x held 1. "touched" adds to
    // neither.
    EXPECT_EQ(withTimes.root->deltas.bytesGained, 8 + 4 + 1);
    EXPECT_EQ(withTimes.root->deltas.bytesLost, 4 + 1);
}

TEST(CompareEntries, TheRunOptionsApplyToBothSides) {
    test::TempDir temp;
    MakeFiles(temp / "old", {"keep/a=1@1", "skip/b=1@1", "c.log=1@1"});
    MakeFiles(temp / "new", {"keep/a=2@1", "skip/b=2@1", "c.log=2@1", "skip/new=1@1"});
    RunOptionValues options = Everything(false);
    // Two patterns in one text, parted by a semicolon. "skip" takes the folder out with everything
    // under it, and "*.log" takes out c.log, so of the three files that grew only keep/a is left.
    options.Exclude = "skip;*.log";
    EXPECT_EQ(Collect(CompareFolders(temp / "old", temp / "new", options)).changed,
              (std::set<std::string>{"keep/a"}));
    // The patterns are cleared first, as c.log would otherwise stay hidden and the depth limit
    // would have nothing to show. The file skip/new lies one level too deep, so nothing counts as
    // added.
    options.Exclude.clear();
    options.Depth = 1;  // the top folder's own entries only
    const Sets top = Collect(CompareFolders(temp / "old", temp / "new", options));
    EXPECT_EQ(top.changed, (std::set<std::string>{"c.log"}));
    EXPECT_TRUE(top.added.empty());
}

// The lines of a report, each ended by a newline.
class Keep : public LineSink {
  public:
    // Keeps a reference, so the string must live longer than the sink.
    explicit Keep(std::string& text) : text_(text) {}
    void WriteLine(std::string_view line) override {
        text_.append(line);
        text_ += '\n';
    }

  private:
    std::string& text_;
};

TEST(CompareEntries, AStopKeepsAWholeReportMarkedStopped) {
    test::TempDir temp;
    MakeFiles(temp / "old", {"a/f=1@1"});
    MakeFiles(temp / "new", {"a/f=2@1"});
    // Set before the run begins, so the stop is met at once and does not depend on how fast the
    // reading is. The comparison must still come back with a tree the writers can use.
    std::atomic<bool> stop{true};
    const compare::Comparison stopped =
        CompareFolders(temp / "old", temp / "new", Everything(false), &stop);
    EXPECT_TRUE(stopped.stopped);
    for (ListingFormat format : {ListingFormat::Text, ListingFormat::Json, ListingFormat::Html,
                                 ListingFormat::Markdown, ListingFormat::Csv}) {
        std::string text;
        Keep sink(text);
        compare::WriteReport(stopped, format, sink, {"old", "new", 0, 0, false});
        // The formats do not mark a stopped report with the same words, so any one of these three
        // is enough. The text is printed when none is found.
        EXPECT_TRUE(text.find("STOPPED") != std::string::npos ||
                    text.find("\"stopped\": true") != std::string::npos ||
                    text.find("stopped,") != std::string::npos)
            << text;
    }
}

// ---- Snapshots --------------------------------------------------------------------------------

std::string Cli() {
    // Set when the tests are built. It is empty where only the engine was built, and the tests
    // that run the command then skip themselves.
    return VELLICOR_CLI_PATH;
}

// Compares with the command, giving its CSV report (which names no time it was made).
test::Outcome CompareCsv(const std::string& oldSide, const std::string& newSide,
                         const std::vector<std::string>& options) {
    // The old side has to follow --compare directly, as its value, while the new side is a plain
    // argument and comes last. Either side may be a folder or a snapshot file.
    std::vector<std::string> argv = {Cli(), "--quiet", "--format=csv", "--compare", oldSide};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(newSide);
    return RunProgram(argv);
}

TEST(CompareSnapshots, SnapshotsGiveTheReportOfTheLiveFolders) {
    if (Cli().empty())
        GTEST_SKIP() << "the engine-only build has no vellicor-cli";
    struct Producer {
        const char* label;
        // Empty stands for vellicor-cli itself, which needs no test for being installed. Otherwise
        // it is the command to look for.
        const char* program;
        std::vector<std::string> options;  // the comparison's (what the snapshot keeps)
    };
    const Producer producers[] = {
        {"vellicor json", "", {"--include-hidden", "--include-system", "--date"}},
        {"ncdu", "ncdu", {"--include-hidden", "--include-system"}},
        {"ncdu, with its write times", "ncdu", {"--include-hidden", "--include-system", "--date"}},
    };
    test::TempDir temp;
    const std::string oldTop = temp / "old", newTop = temp / "new";
    ASSERT_EQ(::mkdir(oldTop.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(newTop.c_str(), 0755), 0);
    Grow(oldTop, 21);
    Grow(newTop, 21);
    std::mt19937 rng(21);
    ChangeAtRandom(newTop, rng);
    for (const Producer& producer : producers) {
        SCOPED_TRACE(producer.label);
        if (*producer.program != '\0' && !Installed(producer.program)) {
            // Passes over this producer only. GTEST_SKIP would leave the whole test and with it
            // the producers still to come.
            std::printf("skipped: %s is not installed\n", producer.program);
            continue;
        }
        // Both snapshots lie beside the trees, not in them, so writing them changes neither side.
        // Each producer writes over the files of the one before.
        const std::string oldFile = temp / "old.json", newFile = temp / "new.json";
        for (const auto& [top, file] : {std::pair{oldTop, oldFile}, {newTop, newFile}}) {
            // ncdu needs -e to write the times into its export; the comparison with --date depends
            // on them.
            const test::Outcome made =
                *producer.program != '\0'
                    ? RunProgram({"ncdu", "-e", "-o", file, top})
                    : RunProgram({Cli(), "--quiet", "--format=json", "--size", "--date",
                                  "--include-hidden", "--include-system", "-o", file, top});
            ASSERT_EQ(made.status, 0) << made.err;
        }
        const test::Outcome live = CompareCsv(oldTop, newTop, producer.options);
        // Status 4 says that the comparison worked and found differences; 0 stands for no
        // differences and 1 for a failure. A plain test for "not zero" would let an error pass as
        // a result.
        ASSERT_EQ(live.status, 4) << live.err;
        const test::Outcome fromOld = CompareCsv(oldFile, newTop, producer.options);
        const test::Outcome fromBoth = CompareCsv(oldFile, newFile, producer.options);
        EXPECT_EQ(fromOld.status, 4) << fromOld.err;
        EXPECT_EQ(fromBoth.status, 4) << fromBoth.err;
        // The reports must agree byte for byte, whether a side was read live or from its snapshot.
        // First only the old side is a snapshot, then both, so a fault can be traced to one side.
        EXPECT_EQ(fromOld.out, live.out);
        EXPECT_EQ(fromBoth.out, live.out);
    }
}

// ---- The command ------------------------------------------------------------------------------

TEST(CompareCommand, TextReportStatusAndDefaultNewSide) {
    if (Cli().empty())
        GTEST_SKIP() << "the engine-only build has no vellicor-cli";
    test::TempDir temp;
    const std::string oldTop = temp / "old", newTop = temp / "new";
    MakeFiles(oldTop, {"a/moved=4@100", "a/grown=1@100", "gone=2@100", "b/keep=1@1"});
    MakeFiles(newTop, {"b/moved=4@100", "a/grown=3@100", "new/n=5@100", "b/keep=1@1"});
    const test::Outcome report = RunProgram({Cli(), "--quiet", "--compare", oldTop, newTop});
    EXPECT_EQ(report.status, 4) << report.err;
    // The first line is cut off, and everything after it must match exactly.
    const std::string body = report.out.substr(report.out.find('\n') + 1);
    // The totals of the top: b/moved and new/n are the 2 files added, a/moved and gone the 2
    // removed. The bytes gained are 2 from grown, 4 from the moved file and 5 from n, together 11;
    // those lost are 4 for the moved file and 2 for gone, together 6. A move thus counts on both
    // sides. b/keep did not change and has no line.
    EXPECT_EQ(body, "Changes from " + oldTop + " to " + newTop +
                        "\n"
                        "\n"
                        "[" +
                        newTop +
                        "]  (+2 files, -2 files, +1 folder, +11Bytes, -6Bytes)\n"
                        "  |-   [a]  (-1 file, +2Bytes, -4Bytes)\n"
                        "  |    |- ~ grown  1Bytes -> 3Bytes\n"
                        "  |    *- > moved  moved to b/moved\n"
                        "  |-   [b]  (+1 file, +4Bytes)\n"
                        "  |    *- > moved  moved from a/moved\n"
                        "  |- + [new]  (+1 file, +1 folder, +5Bytes)\n"
                        "  |    *- + n  5Bytes\n"
                        "  *- - gone  2Bytes\n"
                        "\n"
                        "______  END  ______\n");

    EXPECT_EQ(RunProgram({Cli(), "--quiet", "--compare", oldTop, oldTop}).status, 0);
    // A snapshot's own folder is the new side when none is given.
    const std::string snapshot = temp / "old.json";
    // Taken without --date, which a case further down needs: asking for dates against this
    // snapshot has to fail.
    ASSERT_EQ(
        RunProgram({Cli(), "--quiet", "--format=json", "--size", "-o", snapshot, oldTop}).status,
        0);
    const test::Outcome fromSnapshot = RunProgram({Cli(), "--quiet", "--compare", snapshot});
    EXPECT_EQ(fromSnapshot.status, 0) << fromSnapshot.err;
    EXPECT_NE(fromSnapshot.out.find("No changes."), std::string::npos);

    const std::string broken = temp / "broken.json";
    // The text breaks off after the first key, so the reader fails partway through and has to name
    // the byte where it stopped.
    test::WriteFile(broken, "{\"format\": ");
    struct Bad {
        std::vector<std::string> args;
        const char* says;
    };
    // Each case is wrong in one way. A folder given alone has no recorded folder to fall back on,
    // unlike a snapshot. "old/gone" exists but is a file with 2 bytes of content that is no
    // snapshot.
    const Bad bad[] = {
        {{"--compare", oldTop}, "compared with a NEW one"},
        {{"--compare", temp / "missing", newTop}, "No such file"},
        {{"--compare", temp / "old/gone", newTop}, "gone"},
        {{"--compare", snapshot, "--date"}, "date"},
        {{"--compare", oldTop, newTop, "extra"}, "one NEW at most"},
        {{"--compare", oldTop, "--from", snapshot}, "takes no --from"},
        {{"--compare", broken, newTop}, "at byte"},
        {{"--compare", oldTop, newTop, "--format=ncdu"}, "not an ncdu snapshot"},
    };
    for (const Bad& b : bad) {
        std::vector<std::string> argv = {Cli()};
        argv.insert(argv.end(), b.args.begin(), b.args.end());
        const test::Outcome outcome = RunProgram(argv);
        EXPECT_EQ(outcome.status, 1) << b.says << ": " << outcome.err;
        EXPECT_NE(outcome.err.find(b.says), std::string::npos) << outcome.err;
        // A failed run must leave standard output empty, so that nobody who pipes the report on
        // gets half of one.
        EXPECT_TRUE(outcome.out.empty());
    }
}

// What the JSON and CSV readers find in the report of EveryFormatReadsBack.
constexpr const char* kPaths =
    "False ['added b', 'added new\\nline', 'changed q\"uote', 'changed x', 'moved a/m',"
    " 'moved b/m', 'removed a', 'removed x/y', 'removed x/y/z']\n";

TEST(CompareCommand, EveryFormatReadsBack) {
    if (Cli().empty())
        GTEST_SKIP() << "the engine-only build has no vellicor-cli";
    if (!Installed("python3"))
        GTEST_SKIP() << "python3 is not installed";
    test::TempDir temp;
    const std::string oldTop = temp / "old", newTop = temp / "new";
    // The trees bring together what is hard to write and read back: a quote and a newline in
    // names, a move that empties one folder and makes another, and a folder x that becomes a file,
    // with x/y and x/y/z removed beneath it.
    MakeFiles(oldTop, {"a/m=4@100", "q\"uote=1@1", "x/y/z=3@3"});
    MakeFiles(newTop, {"b/m=4@100", "q\"uote=2@1", "new\nline=1@1", "x=9@9"});
    struct Reader {
        const char* format;
        const char* script;  // reads the report on standard input, prints what it found
        const char* expected;
    };
    // Each script prints a flag and then a sorted list, so the order in the report does not
    // matter. For JSON the flag is the report's own "stopped"; the CSV script prints a fixed False
    // so that both can share one expected text. For HTML it tells whether every opened details
    // element was closed, and the names stand without their folders, hence "> m" twice.
    const Reader readers[] = {
        {"json",
         "import json,sys\nd=json.load(sys.stdin)\nn=[]\ndef w(e,p):\n"
         " for c in e.get('children',[]):\n  q=p+'/'+c['name'] if p else c['name']\n"
         "  if 'change' in c: n.append(c['change']+' '+q)\n  w(c,q)\n"
         "w(d['tree'],'')\nprint(d['stopped'],sorted(n))",
         kPaths},
        {"csv",
         "import csv,sys\nr=list(csv.reader(sys.stdin))\n"
         "print(False,sorted(x[0]+' '+x[1] for x in r[1:]))",
         kPaths},
        // The page's entries by their marks and names (a control byte shows as "?").
        {"html",
         "import html.parser,sys\nclass P(html.parser.HTMLParser):\n"
         " def __init__(s):\n  super().__init__();s.c=None;s.m='';s.n=[];s.open=0\n"
         " def handle_starttag(s,t,a):\n  s.c=dict(a).get('class')\n"
         "  if t=='details': s.open+=1\n"
         " def handle_endtag(s,t):\n  s.c=None\n  if t=='details': s.open-=1\n"
         " def handle_data(s,d):\n  if s.c=='mark': s.m=d\n"
         "  elif s.c=='name' and s.m: s.n.append(s.m+' '+d);s.m=''\n"
         "p=P();p.feed(sys.stdin.read());print(p.open==0,sorted(p.n))",
         "True ['+ b', '+ new?line', '- a', '- y', '- z', '> m', '> m', '~ q\"uote', '~ x']\n"},
    };

    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.format);
        const std::string out = temp / (std::string("report.") + reader.format);
        const test::Outcome made =
            RunProgram({Cli(), "--quiet", "--compare", oldTop,
                        std::string("--format=") + reader.format, "-o", out, newTop});
        EXPECT_EQ(made.status, 4) << made.err;
        // The script travels as $1 in double quotes, so its line breaks and quotes reach python3
        // unchanged, while the report comes in on standard input.
        const test::Outcome read =
            RunProgram({"sh", "-c", "python3 -c \"$1\" < \"$2\"", "sh", reader.script, out});
        EXPECT_EQ(read.status, 0) << read.err;
        EXPECT_EQ(read.out, reader.expected);
    }
}

}  // namespace
}  // namespace vellicor
