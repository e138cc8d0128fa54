// SPDX-License-Identifier: GPL-3.0-or-later
// vellicor-cli --duplicates: the report in every format, the folders duplicated whole, the
// run's options choosing the files, and several folders searched together (against jdupes and
// rmlint).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace vellicor {
namespace {

using test::RandomBytes;
using test::TempDir;

test::Outcome Cli(std::vector<std::string> args) {
    args.insert(args.begin(), VELLICOR_CLI_PATH);
    return test::RunProgram(args);
}

// The text report's lines between its header and its end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return lines;
}

std::vector<std::string> TwinLines(const std::string& report) {
    std::vector<std::string> twins;
    for (const std::string& line : Lines(report))
        if (line.find(" is duplicated by ") != std::string::npos)
            twins.push_back(line);
    return twins;
}

// Which folders are named as duplicated whole: only the outermost of twin trees, only when
// every file below matches by name and content.
TEST(DuplicatesReport, NamesFoldersDuplicatedWhole) {
    const std::string a = RandomBytes(9000, 1), b = RandomBytes(5000, 2), c = RandomBytes(700, 3);
    struct Case {
        std::string label;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> twins;
    };
    const std::vector<Case> cases = {
        {"a copied tree",
         {{"Photos 2019/a.jpg", a},
          {"Photos 2019/sub/b.jpg", b},
          {"Backup/Photos 2019/a.jpg", a},
          {"Backup/Photos 2019/sub/b.jpg", b}},
         {"  Backup/Photos 2019 is duplicated by Photos 2019"}},
        {"one file differs: only the subfolders match",
         {{"x/a", a}, {"x/sub/b", b}, {"y/a", c}, {"y/sub/b", b}},
         {"  x/sub is duplicated by y/sub"}},
        {"an extra file",
         {{"x/a", a}, {"x/b", b}, {"y/a", a}, {"y/b", b}, {"y/extra", RandomBytes(33, 9)}},
         {}},
        {"same content under other names", {{"x/a", a}, {"y/renamed", a}}, {}},
        {"three copies",
         {{"p/a", a}, {"q/a", a}, {"r/a", a}},
         {"  p is duplicated by q", "  p is duplicated by r"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        TempDir dir;
        for (const auto& [path, content] : k.files)
            test::WriteFile(dir / ("top/" + path), content);
        const test::Outcome out = Cli({"--duplicates", dir / "top"});
        ASSERT_EQ(out.status, 0) << out.err;
        EXPECT_EQ(TwinLines(out.out), k.twins) << out.out;
    }
}

// Every format carries the same groups, and the run's options choose the files.
TEST(DuplicatesReport, EveryFormatAndTheRunsChoices) {
    TempDir dir;
    const std::string top = dir / "top";
    const std::string big = RandomBytes(20000, 4), small = RandomBytes(100, 5);
    test::WriteFile(top + "/one/big", big);
    test::WriteFile(top + "/two/big copy", big);
    test::WriteFile(top + "/two/\"quoted\" small", small);
    test::WriteFile(top + "/small", small);
    test::WriteFile(top + "/.hidden/big", big);
    test::WriteFile(top + "/skip/big", big);
    test::WriteFile(top + "/empty1", "");
    test::WriteFile(top + "/empty2", "");
    ASSERT_EQ(::link((top + "/one/big").c_str(), (top + "/one/big link").c_str()), 0);

    const test::Outcome text = Cli({"--duplicates", "--exclude=skip", top});
    ASSERT_EQ(text.status, 0) << text.err;
    // Hidden entries are left out as the listing leaves them out; the excluded folder too; the
    // second link to one/big is one/big itself; empty files are no duplicates.
    EXPECT_NE(text.out.find("2 groups, 20100 bytes wasted"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("2 files of 20000 bytes"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find(".hidden"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("skip/"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("empty"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("______  END  ______"), std::string::npos);

    const test::Outcome hidden = Cli({"--duplicates", "--include-hidden", "--exclude=skip", top});
    EXPECT_NE(hidden.out.find("3 files of 20000 bytes"), std::string::npos) << hidden.out;

    const test::Outcome json =
        Cli({"--duplicates", "--exclude=skip", "--format=json", "--hash=sha256", top});
    ASSERT_EQ(json.status, 0) << json.err;
    // The JSON is well formed, and its digests are sha256sum's.
    const std::string file = dir / "report.json";
    test::WriteFile(file, json.out);
    EXPECT_EQ(test::RunProgram({"python3", "-c",
                                "import json,sys; r=json.load(open(sys.argv[1])); "
                                "assert r['format']=='vellicor-duplicates'; "
                                "assert [len(g['files']) for g in r['groups']]==[2,2]; "
                                "assert r['wasted']==20100 and r['stopped'] is False",
                                file})
                  .status,
              0)
        << json.out;
    const test::Outcome sum = test::RunProgram({"sha256sum", top + "/small"});
    EXPECT_NE(json.out.find("\"hash\": \"" + sum.out.substr(0, 64) + "\""), std::string::npos)
        << json.out;

    const test::Outcome csv = Cli({"--duplicates", "--exclude=skip", "--format=csv", top});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_NE(csv.out.find("group,size,hash,kind,path,duplicate_of"), std::string::npos);
    EXPECT_NE(csv.out.find(",file,\"two/\"\"quoted\"\" small\","), std::string::npos) << csv.out;

    for (const char* format : {"markdown", "html"}) {
        SCOPED_TRACE(format);
        const test::Outcome out =
            Cli({"--duplicates", "--exclude=skip", std::string("--format=") + format, top});
        ASSERT_EQ(out.status, 0) << out.err;
        EXPECT_NE(out.out.find("2 files of 20000 bytes"), std::string::npos) << out.out;
        EXPECT_NE(out.out.find("one/big"), std::string::npos) << out.out;
    }
}

TEST(DuplicatesReport, RefusesWhatItCannotServe) {
    TempDir dir;
    test::WriteFile(dir / "s.json", "[1,2,{},[{\"name\":\"/t\"}]]");
    const test::Outcome fromSnapshot = Cli({"--duplicates", "--from", dir / "s.json"});
    EXPECT_EQ(fromSnapshot.status, 1);
    EXPECT_NE(fromSnapshot.err.find("a snapshot does not hold"), std::string::npos)
        << fromSnapshot.err;
    const test::Outcome ncdu = Cli({"--duplicates", "--format=ncdu", dir.path()});
    EXPECT_EQ(ncdu.status, 1);
    EXPECT_NE(ncdu.err.find("not an ncdu snapshot"), std::string::npos) << ncdu.err;
    const test::Outcome badHash = Cli({"--duplicates", "--hash=crc", dir.path()});
    EXPECT_EQ(badHash.status, 1);
    EXPECT_NE(badHash.err.find("sha256, md5 or xxh128"), std::string::npos) << badHash.err;
}

bool Have(const char* program) {
    return test::RunProgram({"sh", "-c", std::string("command -v ") + program}).status == 0;
}

// A file's identity; links to one file are one file.
std::pair<std::uint64_t, std::uint64_t> IdOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {st.st_dev, st.st_ino};
}

using IdGroups = std::set<std::set<std::pair<std::uint64_t, std::uint64_t>>>;

// Groups of paths separated by blank lines (jdupes, rmlint's fdupes output), as sets of files.
IdGroups GroupsOfLines(const std::string& text) {
    IdGroups groups;
    std::set<std::pair<std::uint64_t, std::uint64_t>> group;
    auto close = [&] {
        if (group.size() > 1)
            groups.insert(group);
        group.clear();
    };
    for (const std::string& line : Lines(text)) {
        if (line.empty())
            close();
        else
            group.insert(IdOf(line));
    }
    close();
    return groups;
}

// The text report's groups: each file line's path (its folder given first, so it is a path
// from where the tool ran), as sets of files. A group naming one file twice fails.
IdGroups GroupsOfReport(const std::string& report) {
    IdGroups groups;
    std::set<std::pair<std::uint64_t, std::uint64_t>> group;
    std::size_t paths = 0;
    auto close = [&] {
        EXPECT_EQ(group.size(), paths) << "one file named twice in a group";
        if (!group.empty())
            groups.insert(group);
        group.clear();
        paths = 0;
    };
    for (const std::string& line : Lines(report)) {
        if (line.rfind("|-- ", 0) == 0 || line.rfind("`-- ", 0) == 0) {
            group.insert(IdOf(line.substr(4)));
            ++paths;
        } else {
            close();
        }
    }
    close();
    return groups;
}

// Two folders drawn from one pool of contents: copies inside each and across both, hard links
// inside one and from one to the other, empty files, files of one size with other contents and
// with one first block and other tails.
void MakeTwoTrees(const std::string& one, const std::string& two, unsigned origin) {
    std::mt19937 random(origin);
    std::vector<std::string> pool;
    for (std::size_t size : {1u, 100u, 4096u, 4097u, 70000u})
        for (unsigned k = 0; k < 3; ++k)
            pool.push_back(RandomBytes(size, static_cast<unsigned>(size * 11 + k + origin)));
    const std::string head = RandomBytes(4096, 77 + origin);
    for (unsigned k = 0; k < 3; ++k)
        pool.push_back(head + RandomBytes(3000, 300 + k));
    const std::vector<std::string> folders = {"", "a", "a/b", "c d"};
    std::vector<std::string> made;
    for (int i = 0; i < 80; ++i) {
        const std::string& top = random() % 2 ? one : two;
        const std::string& folder = folders[random() % folders.size()];
        const std::string path =
            top + "/" + (folder.empty() ? "" : folder + "/") + "file " + std::to_string(i);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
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

// Files compared across several folders: the same groups as jdupes -r and rmlint over the same
// folders.
TEST(DuplicatesReport, SeveralFoldersSameGroupsAsJdupesAndRmlint) {
    if (!Have("jdupes") || !Have("rmlint"))
        GTEST_SKIP() << "jdupes or rmlint is missing (scripts/install-deps.sh installs them)";
    for (unsigned origin : {1u, 2u, 3u}) {
        SCOPED_TRACE("trees " + std::to_string(origin));
        TempDir dir;
        const std::string one = dir / "one", two = dir / "two";
        MakeTwoTrees(one, two, origin);

        const test::Outcome jdupes = test::RunProgram({"jdupes", "-r", "-q", one, two});
        ASSERT_EQ(jdupes.status, 0) << jdupes.err;
        const IdGroups expected = GroupsOfLines(jdupes.out);
        ASSERT_FALSE(expected.empty()) << "the trees have duplicates";
        // rmlint writes its report files into the folder it runs in.
        const test::Outcome rmlint = test::RunProgram(
            {"rmlint", "-T", "df", "-L", "-o", "fdupes:stdout", one, two}, {dir.path()});
        ASSERT_EQ(rmlint.status, 0) << rmlint.err;
        EXPECT_EQ(GroupsOfLines(rmlint.out), expected);

        const test::Outcome ours = Cli({"--duplicates", "--include-hidden", one, two});
        ASSERT_EQ(ours.status, 0) << ours.err;
        EXPECT_EQ(GroupsOfReport(ours.out), expected) << ours.out;
        // The order of the folders changes the paths named first, not the groups.
        const test::Outcome swapped = Cli({"--duplicates", "--include-hidden", two, one});
        EXPECT_EQ(GroupsOfReport(swapped.out), expected) << swapped.out;
    }
}

// Each path is named with its folder: the text's first path part, a root per file in JSON, a
// root column in CSV; folders duplicated across the folders are named with theirs.
TEST(DuplicatesReport, SeveralFoldersNameEachPathsFolder) {
    TempDir dir;
    const std::string a = dir / "A", b = dir / "B";
    const std::string photo = RandomBytes(9000, 21), note = RandomBytes(300, 22);
    test::WriteFile(a + "/Photos 2019/p.jpg", photo);
    test::WriteFile(a + "/Photos 2019/sub/n.txt", note);
    test::WriteFile(b + "/Photos 2019/p.jpg", photo);
    test::WriteFile(b + "/Photos 2019/sub/n.txt", note);
    test::WriteFile(b + "/own.txt", RandomBytes(50, 23));

    // Run from the temporary folder, so the folders are given as typed: "A" and "B".
    const test::StartOptions here{.cwd = dir.path()};
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), VELLICOR_CLI_PATH);
        return test::RunProgram(args, here);
    };
    const test::Outcome text = cli({"--duplicates", "A", "B"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Duplicate files in A, B (xxh128): 2 groups, 9300 bytes wasted"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("|-- A/Photos 2019/p.jpg\n`-- B/Photos 2019/p.jpg\n"),
              std::string::npos)
        << text.out;
    EXPECT_EQ(TwinLines(text.out),
              std::vector<std::string>{"  A/Photos 2019 is duplicated by B/Photos 2019"});

    const test::Outcome csv = cli({"--duplicates", "--format=csv", "A", "B"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::vector<std::string> rows = Lines(csv.out);
    for (std::string& row : rows)
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "group,size,hash,kind,path,duplicate_of,root,duplicate_root");
    EXPECT_NE(csv.out.find(",file,Photos 2019/p.jpg,,A,\r\n"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find(",file,Photos 2019/p.jpg,,B,\r\n"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find(",,,folder,Photos 2019,Photos 2019,B,A\r\n"), std::string::npos)
        << csv.out;

    const test::Outcome json = cli({"--duplicates", "--format=json", "A", "B"});
    ASSERT_EQ(json.status, 0) << json.err;
    const std::string file = dir / "report.json";
    test::WriteFile(file, json.out);
    EXPECT_EQ(test::RunProgram(
                  {"python3", "-c",
                   "import json,sys; r=json.load(open(sys.argv[1])); "
                   "assert r['roots']==['A','B'], r['roots']; "
                   "assert [[(f['root'],f['path']) for f in g['files']] for g in r['groups']]=="
                   "[[('A','Photos 2019/p.jpg'),('B','Photos 2019/p.jpg')],"
                   "[('A','Photos 2019/sub/n.txt'),('B','Photos 2019/sub/n.txt')]], r; "
                   "assert r['folders']==[{'folder_root':'A','folder':'Photos 2019',"
                   "'duplicate_root':'B','duplicate':'Photos 2019'}], r['folders']",
                   file})
                  .status,
              0)
        << json.out;

    for (const char* format : {"markdown", "html"}) {
        SCOPED_TRACE(format);
        const test::Outcome out =
            cli({"--duplicates", std::string("--format=") + format, "A", "B"});
        ASSERT_EQ(out.status, 0) << out.err;
        EXPECT_NE(out.out.find("B/Photos 2019/sub/n.txt"), std::string::npos) << out.out;
        EXPECT_NE(out.out.find("A/Photos 2019"), std::string::npos) << out.out;
    }

    // A folder that is not there is refused, naming it, before anything is written.
    const test::Outcome missing = cli({"--duplicates", "A", "C"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("C: "), std::string::npos) << missing.err;
    EXPECT_EQ(missing.out, "");
    // A listing still takes one folder.
    const test::Outcome listing = cli({"A", "B"});
    EXPECT_EQ(listing.status, 1);
    EXPECT_NE(listing.err.find("more than one FOLDER given"), std::string::npos);
}

// A file or folder reached from two of the folders given (one inside the other, or one given
// twice) is one file or folder: never its own duplicate.
TEST(DuplicatesReport, AFileReachedTwiceIsOneFile) {
    TempDir dir;
    const std::string top = dir / "top";
    const std::string one = RandomBytes(6000, 31), two = RandomBytes(7000, 32);
    test::WriteFile(top + "/sub/x", one);
    test::WriteFile(top + "/sub/deeper/y", two);
    test::WriteFile(top + "/copy/x", one);
    test::WriteFile(top + "/alone", RandomBytes(8000, 33));
    struct Case {
        std::string label;
        std::vector<std::string> folders;
        std::string summary;
        std::vector<std::string> twins;
    };
    const std::vector<Case> cases = {
        {"one folder given twice", {top, top}, "1 group, 6000 bytes wasted", {}},
        {"a folder and one inside it", {top, top + "/sub"}, "1 group, 6000 bytes wasted", {}},
        {"the inner one first", {top + "/sub", top}, "1 group, 6000 bytes wasted", {}},
        {"only the inner one, twice",
         {top + "/sub/deeper", top + "/sub/deeper"},
         "0 groups, 0 bytes wasted",
         {}},
        {"two copies, the second inside the first",
         {top + "/sub", top + "/copy", top + "/sub"},
         "1 group, 6000 bytes wasted",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = {"--duplicates"};
        args.insert(args.end(), c.folders.begin(), c.folders.end());
        const test::Outcome out = Cli(args);
        ASSERT_EQ(out.status, 0) << out.err;
        EXPECT_NE(out.out.find(c.summary), std::string::npos) << out.out;
        EXPECT_EQ(TwinLines(out.out), c.twins) << out.out;
        // Every group names files that differ.
        GroupsOfReport(out.out);
    }
    // A folder's copy is still found beside the folder reached twice.
    test::WriteFile(top + "/copy/deeper/y", two);
    const test::Outcome twins = Cli({"--duplicates", top, top + "/sub"});
    ASSERT_EQ(twins.status, 0) << twins.err;
    EXPECT_EQ(TwinLines(twins.out),
              std::vector<std::string>{"  " + top + "/copy is duplicated by " + top + "/sub"})
        << twins.out;
}

}  // namespace
}  // namespace vellicor
