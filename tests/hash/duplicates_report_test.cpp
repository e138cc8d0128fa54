// SPDX-License-Identifier: GPL-3.0-or-later
// vellicor-cli --duplicates: the report in every format, the folders duplicated whole, and the
// run's options choosing the files.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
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

}  // namespace
}  // namespace vellicor
