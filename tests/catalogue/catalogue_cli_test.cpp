// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue through vellicor-cli, against the peers that answer the same questions: plocate
// for the names found in several volumes, find(1) for the size and date bounds, and ncdu's
// snapshot of a folder for the same search as the live folder. A killed addition leaves whole
// volumes only, and a catalogue file that cannot be used gets a clear message.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/as_unprivileged.h"
#include "tests/support/files.h"
#include "tests/support/random_tree.h"
#include "tests/support/run_program.h"

namespace vellicor {
namespace {

using test::Outcome;
using test::RunProgram;
using test::TempDir;

// Asks the shell, whose "command -v" exits with 0 when the name resolves to something it can run.
// The name is pasted into the script unquoted, so callers pass plain program names only.
bool Installed(const std::string& program) {
    return RunProgram({"sh", "-c", "command -v " + program}).status == 0;
}

// Puts the fixed arguments before those of the test and waits for the run to end. The catalogue is
// named in each call, so a test works on the file in its own temporary folder and not on the
// default one in the user's data folder. Status, output and error text come back together,
// unchecked: a refusal is as valid a result here as a success.
Outcome Cli(const std::string& catalogue, std::vector<std::string> args) {
    std::vector<std::string> argv{VELLICOR_CLI_PATH, "-q",     "--threads", "1",
                                  "--catalogue",     catalogue};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv);
}

// Cuts through the first newline. A text with no newline gives an empty string, not the text
// itself, so the callers compare the exit statuses as well as what is left of the output.
std::string AfterLine1(const std::string& text) {
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(end + 1);
}

// Splits at newlines. A newline at the very end adds no empty last line, while an empty line in
// the middle is kept: "a\r\n\r\nb" gives "a", "" and "b". Empty text gives no lines at all, which
// lets the tests count results by the size of the vector.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // One carriage return before the newline belongs to the line ending, so output with CRLF
        // endings compares equal to output with plain newlines.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The full paths --find gives (CSV, names byte for byte), each volume's path put before its
// entries' paths.
std::set<std::string> FoundPaths(const std::string& catalogue,
                                 const std::map<std::string, std::string>& tops,
                                 std::vector<std::string> args) {
    // The raw CSV form keeps the bytes of a name as they are, which the comparison with the paths
    // of plocate and find needs.
    args.insert(args.end(), {"--format=csv", "--csv-raw"});
    const Outcome found = Cli(catalogue, args);
    EXPECT_EQ(found.status, 0) << found.err;
    std::set<std::string> paths;
    const std::vector<std::string> lines = Lines(found.out);
    EXPECT_FALSE(lines.empty());
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Splitting at bare commas works only because the labels used here and the names from
        // GrowPlainTree hold no comma or quote. With "A" mapped to "/t/treeA", the row "A,b1/c,12"
        // has its commas at 1 and 6 and gives "/t/treeA/b1/c".
        const std::size_t comma = line.find(',');
        const std::size_t pathEnd = line.find(',', comma + 1);
        // A volume that is not in the map makes at() throw, so a result from an unexpected volume
        // fails the test instead of passing under a wrong path.
        paths.insert(tops.at(line.substr(0, comma)) + "/" +
                     line.substr(comma + 1, pathEnd - comma - 1));
    }
    return paths;
}

// Collects the distinct lines, so order and repeats are lost. With the default for leaveOut, empty
// lines are what is dropped. A failed run is reported but does not stop the caller, which then
// goes on with whatever was printed.
std::set<std::string> OutputLines(const Outcome& outcome, const std::string& leaveOut = {}) {
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::set<std::string> lines;
    for (const std::string& line : Lines(outcome.out)) {
        if (line != leaveOut)
            lines.insert(line);
    }
    return lines;
}

// A tree of names without dots, so that a name pattern without a dot is matched against the
// whole name, as plocate matches a base name. Files and folders get whole-minute write times
// and sizes of 0 to 1 MB (sparse).
void GrowPlainTree(const std::string& top, std::mt19937& rng, int depth,
                   std::vector<std::string>& names) {
    // Letters in both cases make the case-sensitive and the any-case searches differ. The set
    // holds no wildcard, semicolon, comma or newline, so a piece of a name can serve as a literal
    // pattern and a path fits on one output line.
    static const std::string kLetters = "abcdeABCDE01_-";
    std::set<std::string> here;
    const int files = static_cast<int>(rng() % 6);
    // Calls at depth 0 to 3 may make up to three folders each, and a call at depth 4 makes files
    // alone, which ends the recursion. Both counts can be 0 at the top, so a tree may come out
    // empty; the callers check that they got names or hits.
    const int folders = depth < 4 ? static_cast<int>(rng() % 4) : 0;
    for (int i = 0; i < files + folders; ++i) {
        std::string name;
        for (std::size_t n = 1 + rng() % 8; n > 0; --n)
            name += kLetters[rng() % kLetters.size()];
        // A name drawn twice in one folder is skipped and its turn is lost, so the folder ends up
        // with fewer entries than drawn. Going on would empty and resize an existing file, or fail
        // in mkdir.
        if (!here.insert(name).second)
            continue;
        names.push_back(name);
        const std::string path = top + "/" + name;
        if (i < files) {
            test::WriteFile(path, "");
            // A base of 0 once in four, otherwise a power of two from 1 to 524288, and then 0 to
            // 99 bytes on top. The sizes therefore lie on or just above powers of two, close to
            // the bounds that the size test draws: a base of 4096 gives 4096 to 4195.
            const std::int64_t size = rng() % 4 == 0 ? 0 : std::int64_t{1} << (rng() % 20);
            EXPECT_EQ(::truncate(path.c_str(), size + static_cast<std::int64_t>(rng() % 100)), 0);
        } else {
            EXPECT_EQ(::mkdir(path.c_str(), 0755), 0);
            GrowPlainTree(path, rng, depth + 1, names);
        }
        // From 2024 on, over two years, on whole minutes.
        const std::time_t when = 1704067200 + static_cast<std::time_t>(rng() % (2 * 525600)) * 60;
        // The times are set last, after the recursion, because making an entry inside a folder
        // changes that folder's write time. Set earlier, a folder would carry the time of the test
        // run.
        const timespec times[2] = {{when, 0}, {when, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
}

// Writes the moment as local time, since find reads a date without a zone as local. With the zone
// at UTC, 1704067230 becomes "2024-01-01 00:00:30".
std::string LocalDate(std::time_t seconds) {
    std::tm tm{};
    ::localtime_r(&seconds, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// Builds one tree per volume, indexes each with updatedb and adds each to one catalogue, then puts
// the same patterns to both programs. Whole sets of paths are compared, so a missing hit and a
// surplus one both fail.
TEST(CatalogueFind, NamesAgreeWithPlocateOverTwoVolumes) {
    if (!Installed("plocate") || !Installed("updatedb"))
        GTEST_SKIP() << "plocate is not installed";
    for (unsigned origin : {1u, 2u}) {
        SCOPED_TRACE("origin " + std::to_string(origin));
        TempDir dir;
        // This generator gives the same numbers on every platform, and the draws use the remainder
        // instead of a library distribution, whose results may differ between libraries. The
        // origin in the trace is thus enough to grow a failing tree again.
        std::mt19937 rng(origin);
        std::vector<std::string> names;
        std::map<std::string, std::string> tops;
        std::string databases;
        const std::string catalogue = dir / "catalogue.sqlite";
        for (const std::string label : {"A", "B"}) {
            const std::string top = dir / ("tree" + label);
            ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
            GrowPlainTree(top, rng, 0, names);
            tops[label] = top;
            const std::string db = dir / (label + ".db");
            // With "-l 0" the database does not ask plocate to check that the user can see each
            // file, and -U limits the index to this one tree.
            const Outcome made = RunProgram({"updatedb", "-l", "0", "-U", top, "-o", db});
            ASSERT_EQ(made.status, 0) << made.err;
            // plocate takes several databases as one list separated by colons, so both volumes are
            // searched in one call, as they are in the catalogue.
            databases += (databases.empty() ? "" : ":") + db;
            const Outcome added = Cli(catalogue, {"--catalogue-add", "--label", label, top});
            ASSERT_EQ(added.status, 0) << added.err;
        }
        ASSERT_FALSE(names.empty());
        // plocate's hits of one or more patterns (each alternative on its own), the tops left
        // out: they are the volumes, not entries of them.
        auto located = [&](const std::vector<std::string>& patterns, bool ignoreCase) {
            std::set<std::string> hits;
            // One run per pattern, with the hits joined, because plocate given several patterns at
            // once reports only the entries that match all of them.
            for (const std::string& pattern : patterns) {
                std::vector<std::string> argv{"plocate", "-b", "-d", databases};
                if (ignoreCase)
                    argv.push_back("-i");
                // Generated names may begin with a hyphen, and so may a piece of one; after the
                // double hyphen plocate reads it as a pattern and not as an option.
                argv.push_back("--");
                argv.push_back(pattern);
                const Outcome found = RunProgram(argv);
                // Its status says whether the last database had a hit: only its silence on
                // standard error tells that it searched.
                EXPECT_TRUE(found.err.empty()) << found.err;
                for (const std::string& line : Lines(found.out)) {
                    if (line != tops["A"] && line != tops["B"])
                        hits.insert(line);
                }
            }
            return hits;
        };
        // Takes 1 to 4 bytes from a name that exists, so a plain search for the piece has at least
        // one hit. substr stops at the end of the name: from "ab_1E", starting at 3 with length 4,
        // it gives "1E".
        auto piece = [&] {
            const std::string& name = names[rng() % names.size()];
            const std::size_t from = rng() % name.size();
            return name.substr(from, 1 + rng() % 4);
        };
        struct Case {
            std::string vellicor;
            std::vector<std::string> plocate;
        };
        std::vector<Case> cases;
        for (int i = 0; i < 8; ++i) {
            const std::string p = piece(), q = piece();
            cases.push_back({p, {p}});              // the name holds it
            cases.push_back({p + "*", {p + "*"}});  // begins with it
            cases.push_back({"*" + p, {"*" + p}});  // ends with it
            // The star form with text after it is held against plocate's pattern with one more
            // star at the end: the name begins with the first piece and holds the second somewhere
            // after it. So "a*c" is expected to find "abcd" as well as "abc".
            cases.push_back({p + "*" + q, {p + "*" + q + "*"}});
            // The semicolon separates alternatives, so the expected set is the union of two
            // plocate searches.
            cases.push_back({p + ";" + q, {p, q}});
        }
        std::size_t hits = 0;
        for (const Case& c : cases) {
            for (bool ignoreCase : {false, true}) {
                SCOPED_TRACE(c.vellicor + (ignoreCase ? " (any case)" : ""));
                std::vector<std::string> args{"--find", c.vellicor};
                // The defaults are opposite: vellicor-cli ignores case unless told otherwise, and
                // plocate respects it unless given -i. Each pass therefore adds an option to just
                // one of the two commands.
                if (!ignoreCase)
                    args.push_back("--case-sensitive");
                const std::set<std::string> expected = located(c.plocate, ignoreCase);
                EXPECT_EQ(FoundPaths(catalogue, tops, args), expected);
                hits += expected.size();
            }
        }
        // Eight rounds of five patterns make 40 cases, each run twice. More than 40 expected hits
        // in all shows that the agreement does not rest on empty sets.
        EXPECT_GT(hits, cases.size());
    }
}

TEST(CatalogueFind, SizeAndDateBoundsAgreeWithFind) {
    TempDir dir;
    std::mt19937 rng(99);
    std::vector<std::string> names;
    const std::string top = dir / "tree";
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
    GrowPlainTree(top, rng, 0, names);
    const std::string catalogue = dir / "c.sqlite";
    ASSERT_EQ(Cli(catalogue, {"--catalogue-add", "--label", "t", top}).status, 0);
    const std::map<std::string, std::string> tops{{"t", top}};

    auto found = [&](std::vector<std::string> tests) {
        // The minimum depth leaves out the top folder itself, which is the volume and not an entry
        // of it. As the top is given as a full path, find prints full paths, the form that
        // FoundPaths builds.
        std::vector<std::string> argv{"find", top, "-mindepth", "1"};
        argv.insert(argv.end(), tests.begin(), tests.end());
        const Outcome outcome = RunProgram(argv);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        std::set<std::string> paths;
        for (const std::string& line : Lines(outcome.out))
            paths.insert(line);
        return paths;
    };
    std::size_t hits = 0;
    for (int i = 0; i < 8; ++i) {
        // Bounds run from 1 to 1048576. The largest file has 524387 bytes, so the highest bound is
        // above every file: --larger then finds nothing and --under finds them all.
        const std::string size = std::to_string(std::int64_t{1} << (rng() % 21));
        // Drawn independently of the first bound, so the pair may leave no room between them:
        // larger than 4096 and under 16 matches nothing, and both programs have to agree on that
        // too.
        const std::string other = std::to_string(std::int64_t{1} << (rng() % 21));
        // Half a minute past a whole one: no write time falls on it.
        const std::string date =
            LocalDate(1704067200 + static_cast<std::time_t>(rng() % (2 * 525600)) * 60 + 30);
        struct Case {
            std::vector<std::string> vellicor, find;
        };
        // The suffix c makes find count bytes; without it find would round up to blocks of 512.
        // Plus and minus are strict, so a file of exactly 4096 bytes is neither larger than nor
        // under 4096. The size cases are limited to regular files because a folder is not to match
        // a size bound, while a date bound alone takes folders too.
        const Case cases[] = {
            {{"--larger", size}, {"-type", "f", "-size", "+" + size + "c"}},
            {{"--under", size}, {"-type", "f", "-size", "-" + size + "c"}},
            {{"--larger", size, "--under", other},
             {"-type", "f", "-size", "+" + size + "c", "-size", "-" + other + "c"}},
            {{"--newer", date}, {"-newermt", date}},
            {{"--older", date}, {"!", "-newermt", date}},
            {{"--larger", size, "--older", date},
             {"-type", "f", "-size", "+" + size + "c", "!", "-newermt", date}},
        };
        for (const Case& c : cases) {
            std::vector<std::string> args{"--find", "*"};
            args.insert(args.end(), c.vellicor.begin(), c.vellicor.end());
            std::string said;
            for (const std::string& a : args)
                said += a + " ";
            SCOPED_TRACE(said);
            const std::set<std::string> expected = found(c.find);
            EXPECT_EQ(FoundPaths(catalogue, tops, args), expected);
            hits += expected.size();
        }
    }
    EXPECT_GT(hits, 0u);
    // A size with its unit is the same bound in bytes.
    EXPECT_EQ(FoundPaths(catalogue, tops, {"--find", "*", "--larger", "64K"}),
              found({"-type", "f", "-size", "+65536c"}));
}

// The random tree on disk, without symbolic links: ncdu records a link as the link, while the
// live folder is read through it.
class NoLinkTreeBuilder : public test::DiskTreeBuilder {
  public:
    using DiskTreeBuilder::DiskTreeBuilder;
    // Puts nothing on disk, whether or not the link has a target folder, and returns false to say
    // that no link was made.
    bool AddLink(Folder, const test::RandomEntry&, std::optional<Folder>) override { return false; }
};

// Fills two catalogues from the same tree, one by reading the folder and one from ncdu's export of
// it. Both volumes carry the same label, so the search outputs can be compared as whole texts,
// including their order.
TEST(CatalogueFind, ALiveFolderAndItsNcduSnapshotAgree) {
    if (!Installed("ncdu"))
        GTEST_SKIP() << "ncdu is not installed";
    int found = 0;
    for (unsigned origin : {5u, 6u}) {
        SCOPED_TRACE("origin " + std::to_string(origin));
        TempDir dir;
        const std::string top = dir / "tree";
        ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
        NoLinkTreeBuilder builder(top);
        std::mt19937 rng(origin);
        test::GrowRandomTree(builder, rng);
        const std::string snapshot = dir / "tree.json";
        // The extended export adds write times and modes to the names and sizes; the search with
        // --newer and --older needs those times.
        const Outcome saved = RunProgram({"ncdu", "-e", "-o", snapshot, top});
        ASSERT_EQ(saved.status, 0) << saved.err;
        const std::string live = dir / "live.sqlite", kept = dir / "kept.sqlite";
        Outcome added = Cli(live, {"--catalogue-add", "--label", "v", top});
        ASSERT_TRUE(added.status == 0 || added.status == 3) << added.err;
        added = Cli(kept, {"--catalogue-add", "--label", "v", snapshot});
        ASSERT_TRUE(added.status == 0 || added.status == 3) << added.err;

        const std::vector<std::vector<std::string>> searches = {
            {"--find", "*"},
            {"--find", "a"},
            {"--find", "*.jpg;*.TXT"},
            {"--find", "", "--image", "--other-types", "txt"},
            {"--find", "e", "--whole-word"},
            {"--find", "*", "--larger", "1000"},
            {"--find", "*", "--newer", "2005-01-01", "--older", "2020-06-01 12:00"},
            {"--find", "*", "--format=json"},
        };
        for (const std::vector<std::string>& search : searches) {
            // The trace takes the second word, the pattern, so each search needs at least two
            // arguments.
            SCOPED_TRACE(search[1]);
            const Outcome a = Cli(live, search), b = Cli(kept, search);
            EXPECT_EQ(a.status, 0) << a.err;
            EXPECT_EQ(a.out, b.out);
            // Counts searches that printed something, at most 16 over the two origins. The JSON
            // search prints its frame even without results, so it counts either way.
            found += !a.out.empty();
        }
        // Listed back, the volume added from the snapshot is the snapshot's own listing, and
        // what the snapshot lacks is refused as for the snapshot itself.
        const std::vector<std::string> options{"--size", "--folder-info", "--include-hidden",
                                               "--sort=size"};
        std::vector<std::string> fromSnapshot{VELLICOR_CLI_PATH, "-q", "--from", snapshot};
        fromSnapshot.insert(fromSnapshot.end(), options.begin(), options.end());
        std::vector<std::string> fromCatalogue{"--from", "catalogue:v"};
        fromCatalogue.insert(fromCatalogue.end(), options.begin(), options.end());
        // The listing from the catalogue is held against the one from the snapshot, not against
        // status 0: whatever the snapshot's own listing ends with, the catalogue has to end with
        // the same. Their first lines are left out of the text comparison.
        const Outcome listed = RunProgram(fromSnapshot), back = Cli(kept, fromCatalogue);
        EXPECT_EQ(back.status, listed.status) << back.err;
        EXPECT_EQ(AfterLine1(back.out), AfterLine1(listed.out));
        // The refusal comes from the folder lines: they would show a creation time, and an export
        // written by ncdu has none, although it does have the write times that the files need.
        const Outcome dated = Cli(kept, {"--from", "catalogue:v", "--date"});
        EXPECT_EQ(dated.status, 1);
        EXPECT_NE(dated.err.find("--date=write: a folder line shows the folder's creation time"),
                  std::string::npos)
            << dated.err;
    }
    // The searches reach the trees' names.
    EXPECT_GT(found, 8);
}

// A volume listed from the catalogue is the listing of the live folder, in every format.
TEST(CatalogueListing, FromACatalogueEqualsTheLiveFolder) {
    TempDir dir;
    const std::string top = dir / "tree";
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
    NoLinkTreeBuilder builder(top);
    std::mt19937 rng(17);
    test::RandomTreeOptions shape;
    shape.topFolders = 4;
    test::GrowRandomTree(builder, rng, shape);
    const std::string catalogue = dir / "c.sqlite";
    // No label is given, so the volume takes the name of the folder, "tree", which the commands
    // below use as "catalogue:tree".
    const Outcome added = Cli(catalogue, {"--catalogue-add", top});
    ASSERT_TRUE(added.status == 0 || added.status == 3) << added.err;
    const std::vector<std::vector<std::string>> choices = {
        {},
        {"--size", "--date"},
        {"--size", "--folder-info", "--sort=size", "--include-hidden", "--include-system"},
        // A folder's access time is the reading's own (the addition read it), so folders are
        // ordered by their write time.
        {"--date=access", "--exclude-readonly"},
        {"--date", "--sort=time", "--reverse"},
        {"--image", "--name", "a*;*b", "--exclude-empty", "--depth", "2"},
        {"--format=json", "--size", "--date=creation", "--include-hidden"},
        {"--format=csv", "--size", "--folder-info"},
        {"--format=markdown", "--exclude", "*.jpg"},
    };
    for (const std::vector<std::string>& options : choices) {
        std::string said;
        for (const std::string& o : options)
            said += o + " ";
        SCOPED_TRACE(said);
        // The live run is built by hand, as it needs no catalogue, but with the same single thread
        // as Cli uses, so the two runs differ only in where the entries come from.
        std::vector<std::string> fromLive{VELLICOR_CLI_PATH, "-q", "--threads", "1"};
        fromLive.insert(fromLive.end(), options.begin(), options.end());
        fromLive.push_back(top);
        std::vector<std::string> fromCatalogue = options;
        fromCatalogue.insert(fromCatalogue.end(), {"--from", "catalogue:tree"});
        const Outcome a = RunProgram(fromLive), b = Cli(catalogue, fromCatalogue);
        // Equal statuses are asked for, not success, because a listing may end with another status
        // for reasons that lie in the tree itself.
        EXPECT_EQ(a.status, b.status) << b.err;
        // The first line, and in the documents the time they were made, are the run's.
        EXPECT_EQ(test::WithoutTimes(AfterLine1(b.out)), test::WithoutTimes(AfterLine1(a.out)));
    }
    // What the catalogue does not keep is refused by name.
    const Outcome git = Cli(catalogue, {"--gitignore", "--from", "catalogue:tree"});
    EXPECT_EQ(git.status, 1);
    EXPECT_NE(git.err.find("--gitignore"), std::string::npos) << git.err;
    const Outcome none = Cli(catalogue, {"--from", "catalogue:nothing"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no volume is labelled \"nothing\""), std::string::npos) << none.err;
}

// A tree of many small files, for additions that take a while.
std::uint64_t GrowWideTree(const std::string& top) {
    std::uint64_t entries = 0;
    for (int f = 0; f < 40; ++f) {
        const std::string folder = top + "/folder" + std::to_string(f);
        EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
        ++entries;
        for (int i = 0; i < 500; ++i) {
            const int fd =
                ::open((folder + "/file" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
            EXPECT_GE(fd, 0);
            ::close(fd);
            ++entries;
        }
    }
    // The count includes the folders, since a search for "*" reports them as well: 40 folders with
    // 500 files each make 40 * 501 = 20040 entries.
    return entries;
}

TEST(CatalogueAdd, AKilledAdditionLeavesOnlyWholeVolumes) {
    TempDir dir;
    const std::string top = dir / "tree";
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
    const std::uint64_t entries = GrowWideTree(top);
    const std::string catalogue = dir / "c.sqlite";
    ASSERT_EQ(Cli(catalogue, {"--catalogue-add", "--label", "base", top}).status, 0);
    // Text output has one line per entry and no header, and the generated names hold no newline,
    // so the number of lines is the number of entries found in that volume.
    auto count = [&](const std::string& volume) {
        const Outcome found = Cli(catalogue, {"--find", "*", "--volume", volume});
        EXPECT_EQ(found.status, 0) << found.err;
        return Lines(found.out).size();
    };
    ASSERT_EQ(count("base"), entries);
    // How long a whole addition takes here: the kills fall within it.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Cli(catalogue, {"--catalogue-add", "--label", "whole", top}).status, 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    // Removing the timed volume leaves "base" alone in the catalogue, the state from which the
    // rounds start.
    ASSERT_TRUE(Cli(catalogue, {"--catalogue-remove", "whole"}).status == 0);

    std::mt19937 rng(3);
    int killed = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Half the rounds replace the volume "base" itself.
        const std::string label = round % 2 == 0 ? "victim" : "base";
        const int devNull = ::open("/dev/null", O_WRONLY);
        // Starts the program without waiting for it, unlike Cli, so that it can be killed while it
        // works. Its output goes to the null device, and the parent's own descriptor is closed
        // right after the start.
        const pid_t pid = test::StartProgram({VELLICOR_CLI_PATH, "-q", "--catalogue", catalogue,
                                              "--catalogue-add", "--label", label, top},
                                             devNull, devNull);
        ::close(devNull);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(
            std::uniform_int_distribution<std::int64_t>(0, whole.count())(rng)));
        ::kill(pid, SIGKILL);
        // Waiting also reaps the child. Until then its process number cannot be given to another
        // process, so the kill is harmless even when the addition has already ended.
        const int status = test::WaitStatus(pid);
        // Death by the signal shows as 128 + 9 = 137. An addition that finished before the kill
        // gives its own exit status and is not counted, but the catalogue is checked in either
        // case.
        killed += status == 128 + SIGKILL;

        const Outcome list = Cli(catalogue, {"--catalogue-list"});
        ASSERT_EQ(list.status, 0) << list.err;
        // In the rounds that replace "base", the old volume and the new one come from the same
        // unchanged tree, so the full count is right whichever of them survived. A smaller count
        // would be a volume half replaced.
        EXPECT_EQ(count("base"), entries);
        // The new volume may be absent or complete, nothing between. When it is there it is
        // removed, so that the next round with this label adds it anew instead of replacing it.
        if (list.out.find("victim: ") != std::string::npos) {
            EXPECT_EQ(count("victim"), entries);
            ASSERT_EQ(Cli(catalogue, {"--catalogue-remove", "victim"}).status, 0);
        }
        sqlite3* db = nullptr;
        // Without the create flag a missing catalogue is an error here; otherwise SQLite would
        // make an empty database, which passes the integrity check.
        ASSERT_EQ(sqlite3_open_v2(catalogue.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        // SQLite answers with the single row "ok" when it finds no fault. The text belongs to the
        // statement, so it is compared before the statement is finalized.
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        sqlite3_close(db);
    }
    // The kills fell while it was adding, most of the time.
    EXPECT_GT(killed, 0);
}

// Opens the database, making it when there is none, which is how the case of another program's
// file comes about. It returns nothing because ASSERT_EQ leaves by a plain return; a failure ends
// this helper alone and not the test that called it.
void Sql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST(CatalogueErrors, AFileThatCannotBeUsedIsNamedWithTheReason) {
    TempDir dir;
    const std::string top = dir / "tree";
    test::WriteFile(top + "/a.txt", "a");
    const std::string good = dir / "good.sqlite";
    ASSERT_EQ(Cli(good, {"--catalogue-add", top}).status, 0);
    const std::string whole = test::ReadFile(good);
    // Makes sure that the case cut at 4096 bytes really loses something; a catalogue of that size
    // or less would be copied whole.
    ASSERT_GT(whole.size(), 4096u);

    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* message;
    };
    // Each case makes its file in its own way and names a part of the message expected from all
    // the commands. The cut file keeps its first 4096 bytes, so it still begins like a database
    // and fails further on, while garbage and plain text fail from the first bytes.
    const Case cases[] = {
        {"missing", [](const std::string&) {}, "there is none yet"},
        {"garbage",
         [](const std::string& file) { test::WriteFile(file, std::string(8192, '\x5a')); },
         "not a Vellicor catalogue, or a damaged one"},
        {"text", [](const std::string& file) { test::WriteFile(file, "volume a\n"); },
         "not a Vellicor catalogue, or a damaged one"},
        {"cut short",
         [&](const std::string& file) { test::WriteFile(file, whole.substr(0, 4096)); }, "damaged"},
        {"another program's",
         [](const std::string& file) { Sql(file, "CREATE TABLE notes(text)"); },
         "not a Vellicor catalogue (another program's database)"},
        {"newer",
         [&](const std::string& file) {
             test::WriteFile(file, whole);
             // Only the version number differs from a good catalogue, so the refusal has to come
             // from reading that number and not from damage.
             Sql(file, "PRAGMA user_version=99");
         },
         "made by a newer Vellicor (catalogue version 99; this one reads up to version 2)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir / ("case" + std::to_string(n++) + ".sqlite");
        c.make(file);
        // The five commands run one after another on the same file, so a refused command must
        // leave it as it was. If a search made the missing file, for instance, the next command
        // would no longer report that there is none.
        for (const std::vector<std::string>& command : {std::vector<std::string>{"--find", "a"},
                                                        {"--catalogue-list"},
                                                        {"--from", "catalogue:tree"},
                                                        {"--catalogue-add", top},
                                                        {"--catalogue-remove", "tree"}}) {
            if (std::string(c.what) == "missing" && command[0] == "--catalogue-add")
                continue;  // it is made
            SCOPED_TRACE(command[0]);
            const Outcome outcome = Cli(file, command);
            EXPECT_EQ(outcome.status, 1);
            EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
            EXPECT_NE(outcome.err.find(file), std::string::npos) << outcome.err;
        }
    }

    // In use: another program holds the catalogue for writing.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(good.c_str(), &db), SQLITE_OK);
        // Takes the write lock at once, before anything is written, so both commands meet a held
        // catalogue. In WAL mode SQLite still lets other connections read meanwhile; in its
        // rollback journal modes this transaction would shut readers out too.
        ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"--catalogue-add", "--label", "x", top},
              {"--catalogue-remove", "tree"}}) {
            const Outcome outcome = Cli(good, command);
            EXPECT_EQ(outcome.status, 1);
            EXPECT_NE(outcome.err.find("in use by another program"), std::string::npos)
                << outcome.err;
        }
        // Reading goes on beside the writer.
        EXPECT_EQ(Cli(good, {"--find", "a"}).status, 0);
        // Ends the transaction without a change, so the volume "tree" is still there for the
        // read-only case and the lock is gone.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    // Read-only: searched, but not written.
    if (::geteuid() != 0 && ::access(good.c_str(), W_OK) == 0)
        GTEST_SKIP() << "the read-only case needs to run as root (to become another user)";
    // Lets other users enter the folder and read what is in it, but not create or change files
    // there, which SQLite would need for writing.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    // The checks inside give numbers instead of test assertions: 1 when the removal was not
    // refused as read-only, 2 when the search failed or missed the file, 0 when both went as
    // expected. The comparison after the call turns the number into a test result.
    const int result = test_support::AsUnprivileged([&] {
        const Outcome write = Cli(good, {"--catalogue-remove", "tree"});
        const Outcome read = Cli(good, {"--find", "a"});
        if (write.status != 1 ||
            write.err.find("cannot be written (read-only)") == std::string::npos)
            return 1;
        if (read.status != 0 || read.out.find("tree: a.txt") == std::string::npos)
            return 2;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST(CatalogueCli, AddReplaceRemoveAndUsage) {
    TempDir dir;
    const std::string top = dir / "disk";
    test::WriteFile(top + "/old.txt", "1");
    const std::string catalogue = dir / "c.sqlite";
    ASSERT_EQ(Cli(catalogue, {"--catalogue-add", top}).status, 0);
    ::unlink((top + "/old.txt").c_str());
    test::WriteFile(top + "/sub/new.txt", "22");
    // The same folder again means the same label, so this replaces the volume. The list then shows
    // one file, one folder and 2 bytes, the new file alone, with nothing left of the old one.
    ASSERT_EQ(Cli(catalogue, {"--catalogue-add", top}).status, 0);
    ASSERT_EQ(Cli(catalogue, {"--catalogue-add", "--label", "second", top}).status, 0);
    const Outcome list = Cli(catalogue, {"--catalogue-list"});
    ASSERT_EQ(list.status, 0);
    const std::vector<std::string> lines = Lines(list.out);
    ASSERT_EQ(lines.size(), 2u) << list.out;
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // line begins with the text. What follows "read " is the time of the addition, which differs
    // from run to run.
    EXPECT_EQ(lines[0].rfind("disk: " + top + "  1 files  1 folders  2 bytes  read ", 0), 0u)
        << lines[0];
    EXPECT_EQ(lines[1].rfind("second: ", 0), 0u);
    EXPECT_EQ(OutputLines(Cli(catalogue, {"--find", "*.txt", "--volume", "disk"})).size(), 1u);
    const Outcome text = Cli(catalogue, {"--find", "ne"});
    EXPECT_EQ(Lines(text.out).size(), 2u);
    EXPECT_EQ(Lines(text.out)[0].rfind("disk: sub/new.txt  2  ", 0), 0u) << text.out;
    EXPECT_EQ(Lines(text.out)[1].rfind("second: sub/new.txt  2  ", 0), 0u) << text.out;
    // A folder is shown with a slash after its path and a hyphen in place of a size.
    EXPECT_EQ(Cli(catalogue, {"--find", "sub"}).out.find("disk: sub/  -  "), 0u);
    // Written as they are found, JSON results still have a comma after all but the last.
    const std::vector<std::string> json =
        Lines(Cli(catalogue, {"--find", "ne", "--format=json"}).out);
    // Four lines: the opening, one for each of the two volumes' hits, and the closing. The first
    // hit must end with a comma and the last without one, although results are written before the
    // total is known.
    ASSERT_EQ(json.size(), 4u);
    EXPECT_EQ(json[0], "{\"format\": \"vellicor-find\", \"version\": 1, \"results\": [");
    EXPECT_EQ(json[1].rfind("{\"volume\": \"disk\", \"path\": \"sub/new.txt\", ", 0), 0u);
    EXPECT_EQ(json[1].substr(json[1].size() - 2), "},");
    EXPECT_EQ(json[2].rfind("{\"volume\": \"second\", \"path\": \"sub/new.txt\", ", 0), 0u);
    EXPECT_EQ(json[2].back(), '}');
    EXPECT_EQ(json[3], "]}");
    EXPECT_EQ(Lines(Cli(catalogue, {"--find", "zzz", "--format=json"}).out),
              (std::vector<std::string>{
                  "{\"format\": \"vellicor-find\", \"version\": 1, \"results\": [", "]}"}));

    EXPECT_EQ(Cli(catalogue, {"--catalogue-remove", "disk"}).status, 0);
    // The second removal of the same label must fail by name, and the list after it still has the
    // other volume: a refusal changes nothing.
    const Outcome again = Cli(catalogue, {"--catalogue-remove", "disk"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("no volume is labelled \"disk\""), std::string::npos);
    EXPECT_EQ(Lines(Cli(catalogue, {"--catalogue-list"}).out).size(), 1u);

    struct Refused {
        std::vector<std::string> args;
        const char* message;
    };
    // Each row is a command that must end with status 1 and a message holding the given text. They
    // cover options used without the command they belong to, commands that exclude each other,
    // bounds that cannot be read (a month 13, a unit X), and names of volumes or folders that do
    // not exist.
    const Refused refused[] = {
        {{"--label", "x", top}, "--label goes with --catalogue-add"},
        {{"--find", "a", top}, "take no FOLDER"},
        {{"--find", "a", "--catalogue-list"}, "go one at a time"},
        {{"--catalogue-add"}, "--catalogue-add takes one FOLDER"},
        {{"--volume", "x", "--catalogue-list"}, "--volume goes with --find"},
        {{"--find", "a", "--larger", "ten"}, "option '--larger' needs a byte count"},
        {{"--find", "a", "--under", "5X"}, "option '--under' needs a byte count"},
        {{"--find", "a", "--newer", "2024-13-01"}, "option '--newer' needs a date"},
        {{"--find", "a", "--older", "yesterday"}, "option '--older' needs a date"},
        {{"--find", "a", "--format=html"}, "--find writes text, JSON or CSV"},
        {{"--find", "a", "--volume", "nothing"}, "no volume is labelled \"nothing\""},
        {{"--catalogue-add", dir / "absent"}, "No such file or directory"},
        {{"--catalogue-add", "--exclude", "[", top}, "["},
    };
    for (const Refused& r : refused) {
        std::string said;
        for (const std::string& a : r.args)
            said += a + " ";
        SCOPED_TRACE(said);
        const Outcome outcome = Cli(catalogue, r.args);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.err.find(r.message), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "") << "nothing is written for a refused command";
    }
    // The default catalogue lives in the data folder.
    const Outcome home = RunProgram(
        {"env", "XDG_DATA_HOME=" + dir / "data", VELLICOR_CLI_PATH, "-q", "--catalogue-add", top});
    EXPECT_EQ(home.status, 0) << home.err;
    // No catalogue was named, so the path comes from XDG_DATA_HOME. Nothing in the test made the
    // folders "data" and "vellicor", so the addition has to create them along with the file.
    EXPECT_EQ(::access((dir / "data/vellicor/catalogue.sqlite").c_str(), R_OK), 0);
}

}  // namespace
}  // namespace vellicor
