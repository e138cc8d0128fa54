// SPDX-License-Identifier: GPL-3.0-or-later
// The choices beyond the classic listing: a depth limit, exclusion patterns and sort orders.
#include <gtest/gtest.h>

#include "run/exclude_patterns.h"
#include "run/input_checks.h"
#include "walker_fixture.h"

namespace vellicor::testing {
namespace {

using Lines = std::vector<std::string>;

// Three levels below the top, files at every level, a hidden folder, a web-files folder and a
// folder without files, so every rule that decides what a level shows has something to act on.
struct LevelsTree {
    MemNode root;
    LevelsTree() {
        root.AddFile("top.txt", 10, 500);
        root.AddFile("top.jpg", 30, 400);
        MemNode& a = root.AddFolder("A", 100);
        a.AddFile("a.txt", 20, 300);
        MemNode& a1 = a.AddFolder("A1", 200);
        a1.AddFile("deep.jpg", 400, 200);
        MemNode& a2 = a1.AddFolder("A2", 300);
        a2.AddFile("deeper.txt", 5000, 100);
        a2.AddFolder("A3").AddFile("deepest.jpg", 60000);
        MemNode& page = a.AddFolder("page_files");
        page.AddFile("style.css", 7);
        root.AddFolder("B");
        root.AddFolder(".hidden").AddFile("h.txt", 9);
    }
};

void ExpectBoth(MemNode& root, const RunOptionValues& values, const Lines& expected) {
    EXPECT_EQ(ListTree("/t", root, values, false).body, expected) << "kept whole";
    EXPECT_EQ(ListTree("/t", root, values, true).body, expected) << "streamed";
}

TEST(Depth, OneLevelIsTheTopLevelListingWhateverElseIsChosen) {
    // Each case turns on some of the options that change what a level shows or counts.
    struct Case {
        const char* name;
        void (*set)(RunOptionValues&);
    };
    const Case cases[] = {
        {"plain", [](RunOptionValues&) {}},
        {"folder info", [](RunOptionValues& v) { v.Folderinfo = true; }},
        {"size and date", [](RunOptionValues& v) { v.Filesize = v.Filedate = true; }},
        {"folders only", [](RunOptionValues& v) { v.Onlyfolders = true; }},
        {"folders only with info", [](RunOptionValues& v) { v.Onlyfolders = v.Folderinfo = true; }},
        {"empty folders left out with a filter",
         [](RunOptionValues& v) {
             v.Emptyfolder = true;
             v.Inputtype = "jpg";
         }},
        {"empty folders, filter and info",
         [](RunOptionValues& v) {
             v.Emptyfolder = v.Folderinfo = true;
             v.Inputtype = "jpg";
         }},
        {"web folders", [](RunOptionValues& v) { v.Iefolder = true; }},
        {"web folders with info", [](RunOptionValues& v) { v.Iefolder = v.Folderinfo = true; }},
        {"hidden included", [](RunOptionValues& v) { v.Hiddenfile = false; }},
        {"no mark", [](RunOptionValues& v) { v.Foldermark = 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelsTree t;
        RunOptionValues topLevel;
        c.set(topLevel);
        topLevel.Allsubfolders = false;
        RunOptionValues depthOne;
        c.set(depthOne);
        depthOne.Depth = 1;
        for (bool streaming : {false, true}) {
            EXPECT_EQ(ListTree("/t", t.root, depthOne, streaming).all,
                      ListTree("/t", t.root, topLevel, streaming).all);
        }
        // Both together are the same listing again.
        depthOne.Allsubfolders = false;
        EXPECT_EQ(ListTree("/t", t.root, depthOne).all, ListTree("/t", t.root, topLevel).all);
    }
}

TEST(Depth, ListsTheLevelsDownToTheLimit) {
    LevelsTree t;
    RunOptionValues v;
    v.Depth = 2;
    ExpectBoth(t.root, v,
               {"[/t]", "  |- [A]", "  |    |- [A1]", "  |    |- [page_files]", "  |    *- a.txt",
                "  |- [B]", "  |- top.jpg", "  *- top.txt"});
    v.Depth = 3;
    ExpectBoth(t.root, v,
               {"[/t]", "  |- [A]", "  |    |- [A1]", "  |    |    |- [A2]",
                "  |    |    *- deep.jpg", "  |    |- [page_files]", "  |    |    |- style.css",
                "  |    *- a.txt", "  |- [B]", "  |- top.jpg", "  *- top.txt"});
    // A limit below the tree's depth changes nothing.
    RunOptionValues all;
    v.Depth = 9;
    EXPECT_EQ(ListTree("/t", t.root, v).all, ListTree("/t", t.root, all).all);
}

TEST(Depth, FolderTotalsStillCountTheWholeTree) {
    LevelsTree t;
    RunOptionValues v;
    v.Depth = 2;
    v.Folderinfo = true;
    ExpectBoth(t.root, v,
               {"[/t](3 Subfolders, 2 Files, Total 63.9KB)",
                "  |- [A](2 Subfolders, 1 Files, Total 63.9KB)",
                "  |    |- [A1](1 Subfolders, 1 Files, Total 63.9KB)",
                "  |    |- [page_files](0 Subfolders, 1 Files, Total 7Bytes)", "  |    *- a.txt",
                "  |- [B](0 Subfolders, 0 Files, Total 0Bytes)", "  |- top.jpg", "  *- top.txt"});
}

TEST(Exclude, LeavesOutMatchingEntriesWithEverythingUnderThem) {
    struct Case {
        const char* patterns;
        bool caseSensitive;
        Lines expected;
    };
    const Case cases[] = {
        {"A", false, {"[/t]", "  |- [B]", "  |- top.jpg", "  *- top.txt"}},
        // Case follows "Case sensitive".
        {"a", false, {"[/t]", "  |- [B]", "  |- top.jpg", "  *- top.txt"}},
        {"a",
         true,
         {"[/t]", "  |- [A]", "  |    |- [A1]", "  |    |    |- [A2]", "  |    |    |    |- [A3]",
          "  |    |    |    |    |- deepest.jpg", "  |    |    |    *- deeper.txt",
          "  |    |    *- deep.jpg", "  |    |- [page_files]", "  |    |    |- style.css",
          "  |    *- a.txt", "  |- [B]", "  |- top.jpg", "  *- top.txt"}},
        // A1 keeps no file, so A2, its last subfolder, has the blank column.
        {"*.JPG",
         false,
         {"[/t]", "  |- [A]", "  |    |- [A1]", "  |    |    |- [A2]", "  |    |         |- [A3]",
          "  |    |         *- deeper.txt", "  |    |- [page_files]", "  |    |    |- style.css",
          "  |    *- a.txt", "  |- [B]", "  *- top.txt"}},
        // Several patterns, blanks around them and empty pieces; "?" and a bracket expression.
        {" A? ; ;[bp]*;top.tx? ", false, {"[/t]", "  |- [A]", "  |    |- a.txt", "  *- top.jpg"}},
        // A pattern matches whole names only.
        {"top",
         false,
         {"[/t]", "  |- [A]", "  |    |- [A1]", "  |    |    |- [A2]", "  |    |    |    |- [A3]",
          "  |    |    |    |    |- deepest.jpg", "  |    |    |    *- deeper.txt",
          "  |    |    *- deep.jpg", "  |    |- [page_files]", "  |    |    |- style.css",
          "  |    *- a.txt", "  |- [B]", "  |- top.jpg", "  *- top.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patterns);
        LevelsTree t;
        RunOptionValues v;
        v.Exclude = c.patterns;
        v.Case = c.caseSensitive;
        ExpectBoth(t.root, v, c.expected);
    }
}

TEST(Exclude, ExcludedEntriesTakeNoPartInCountsTotalsOrTheWantedTest) {
    LevelsTree t;
    RunOptionValues v;
    v.Folderinfo = true;
    v.Exclude = "A1;top.jpg";
    // A counts only a.txt and page_files; the top only top.txt; the hidden folder still counts
    // as a subfolder (it is left out by its attribute, not excluded).
    ExpectBoth(
        t.root, v,
        {"[/t](3 Subfolders, 1 Files, Total 37Bytes)",
         "  |- [A](1 Subfolders, 1 Files, Total 27Bytes)",
         "  |    |- [page_files](0 Subfolders, 1 Files, Total 7Bytes)", "  |    |    |- style.css",
         "  |    *- a.txt", "  |- [B](0 Subfolders, 0 Files, Total 0Bytes)", "  *- top.txt"});
    // Without its jpg files the tree holds no wanted jpg: every folder goes.
    RunOptionValues w;
    w.Inputtype = "jpg";
    w.Emptyfolder = true;
    w.Exclude = "*.jpg";
    EXPECT_TRUE(ListTree("/t", t.root, w).body.empty());
    // page_files, the last subfolder of A, goes for want of a jpg and takes A1's bar along.
    w.Exclude = "A2";
    ExpectBoth(t.root, w,
               {"[/t]", "  |- [A]", "  |    |- [A1]", "  |         |- deep.jpg", "  *- top.jpg"});
}

TEST(Exclude, PatternSyntaxErrorsAreFound) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"node_modules;build;*.o", true},
        {"[abc]*", true},
        {"[]]x", true},  // "]" first is a member
        {"[!a-z]?", true},
        {"[[:digit:]]*", true},
        {"\\[literal", true},  // an escaped "[" opens nothing
        {"[abc", false},
        {"ok;[abc", false},
        {"[]", false},
        {"[[:digit:]", false},
        {"[[:nosuch:]]", false},
        {"name\\", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InputCheck check = CheckExcludeInput(c.text);
        EXPECT_EQ(check.ok(), c.valid) << check.message;
        if (!c.valid) {
            EXPECT_EQ(check.problem, InputProblem::BadExclude);
            EXPECT_EQ(check.option, Option::Exclude);
            EXPECT_NE(check.message.find("is not valid"), std::string::npos);
        }
    }
    std::string error;
    ExcludePatterns::Parse("a;[b", false, error);
    EXPECT_EQ(error, "The exclusion pattern \"[b\" is not valid: \"[\" is not closed by \"]\".");
}

// Files of different sizes and times, with ties, and folders whose totals differ from the order
// of their names.
struct SortTree {
    MemNode root;
    SortTree() {
        root.AddFile("b.txt", 300, 30);
        root.AddFile("a.txt", 300, 30);  // ties with b.txt in size and time
        root.AddFile("c.doc", 100, 50);
        root.AddFile("D.bin", 200, 10);
        root.AddFile("noext", 50, 40);
        MemNode& big = root.AddFolder("Zbig", 5);
        big.AddFile("x", 9000, 1);
        MemNode& small = root.AddFolder("Msmall", 7);
        small.AddFile("y", 10, 1);
        root.AddFolder("Aempty", 6);
    }
};

TEST(Sort, OrdersFoldersThenFilesWithTiesByName) {
    struct Case {
        SortOrder order;
        bool reverse;
        bool folderinfo;
        Lines top;  // the top folder's direct entries in listing order
    };
    const Case cases[] = {
        {SortOrder::Name,
         true,
         false,
         {"Zbig", "Msmall", "Aempty", "noext", "D.bin", "c.doc", "b.txt", "a.txt"}},
        // Folders by name without folder info, by their totals with it.
        {SortOrder::Size,
         false,
         false,
         {"Aempty", "Msmall", "Zbig", "noext", "c.doc", "D.bin", "a.txt", "b.txt"}},
        {SortOrder::Size,
         false,
         true,
         {"Aempty", "Msmall", "Zbig", "noext", "c.doc", "D.bin", "a.txt", "b.txt"}},
        {SortOrder::Size,
         true,
         true,
         {"Zbig", "Msmall", "Aempty", "b.txt", "a.txt", "D.bin", "c.doc", "noext"}},
        {SortOrder::Time,
         false,
         false,
         {"Zbig", "Aempty", "Msmall", "D.bin", "a.txt", "b.txt", "noext", "c.doc"}},
        {SortOrder::Time,
         true,
         false,
         {"Msmall", "Aempty", "Zbig", "c.doc", "noext", "b.txt", "a.txt", "D.bin"}},
        // Files by extension (none first), folders by name.
        {SortOrder::Extension,
         false,
         false,
         {"Aempty", "Msmall", "Zbig", "noext", "D.bin", "c.doc", "a.txt", "b.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.order) * 10 + c.reverse);
        SortTree t;
        RunOptionValues v;
        v.Sortorder = static_cast<int>(c.order);
        v.Reverse = c.reverse;
        v.Folderinfo = c.folderinfo;
        v.Onlyfolders = false;
        for (bool streaming : {false, true}) {
            Lines body = ListTree("/s", t.root, v, streaming).body;
            Lines names;
            for (const std::string& line : body) {
                // Entries of the top folder: "  |- " or "  *- " then the name (marks removed).
                if (line.size() > 5 && line[5] != ' ' && (line[2] == '|' || line[2] == '*') &&
                    line[3] == '-') {
                    std::string name = line.substr(5);
                    if (name.front() == '[')
                        name = name.substr(1, name.find(']') - 1);
                    names.push_back(name);
                }
            }
            EXPECT_EQ(names, c.top) << (streaming ? "streamed" : "kept whole");
        }
    }
}

TEST(Sort, SizeOrderByTotalsDrawsTheTreeForTheNewOrder) {
    SortTree t;
    RunOptionValues v;
    v.Sortorder = static_cast<int>(SortOrder::Size);
    v.Reverse = true;
    v.Folderinfo = true;
    v.Filesize = true;
    ExpectBoth(t.root, v,
               {"[/t](3 Subfolders, 5 Files, Total 9.7KB)",
                "  |- [Zbig](0 Subfolders, 1 Files, Total 8.8KB)", "  |    |- x  8.8KB",
                "  |- [Msmall](0 Subfolders, 1 Files, Total 10Bytes)", "  |    |- y  10Bytes",
                "  |- [Aempty](0 Subfolders, 0 Files, Total 0Bytes)", "  |- b.txt  300Bytes",
                "  |- a.txt  300Bytes", "  |- D.bin  200Bytes", "  |- c.doc  100Bytes",
                "  *- noext  50Bytes"});
}

TEST(Sort, TimeOrderUsesTheChosenFileTime) {
    MemNode root;
    MemNode& early = root.AddFile("early-write.txt", 1, 10);
    early.creation = 90;
    MemNode& late = root.AddFile("late-write.txt", 1, 80);
    late.creation = 20;
    RunOptionValues v;
    v.Sortorder = static_cast<int>(SortOrder::Time);
    EXPECT_EQ(ListTree("/s", root, v).body,
              (Lines{"[/s]", "  |- early-write.txt", "  *- late-write.txt"}));
    v.Filedate = true;
    v.Filedatetype = 0;  // creation
    Lines body = ListTree("/s", root, v).body;
    ASSERT_EQ(body.size(), 3u);
    EXPECT_EQ(body[1].rfind("  |- late-write.txt", 0), 0u) << body[1];
}

}  // namespace
}  // namespace vellicor::testing
