// SPDX-License-Identifier: GPL-3.0-or-later
// What folder info counts: disk usage (blocks, a file of several links once, each folder's own
// blocks) and the last footer line of what was left out, in every format.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

#include "listing/format_writers.h"
#include "listing/git_ignore.h"
#include "tests/support/files.h"
#include "walker_fixture.h"

namespace vellicor::testing {
namespace {

using Lines = std::vector<std::string>;

platform::InodeFacts Facts(std::uint64_t ino, std::uint64_t nlink, std::int64_t diskBytes) {
    platform::InodeFacts facts;
    facts.known = platform::InodeFacts::Dev | platform::InodeFacts::Ino |
                  platform::InodeFacts::Nlink | platform::InodeFacts::DiskBytes;
    facts.dev = 7;
    facts.ino = ino;
    facts.nlink = nlink;
    facts.diskBytes = diskBytes;
    return facts;
}

MemNode& File(MemNode& folder, const std::string& name, std::int64_t bytes,
              platform::InodeFacts facts) {
    MemNode& file = folder.AddFile(name, bytes);
    file.inode = facts;
    return file;
}

MemNode& Folder(MemNode& parent, const std::string& name, std::uint64_t ino) {
    MemNode& folder = parent.AddFolder(name);
    folder.inode = Facts(ino, 2, 4096);
    return folder;
}

// /t holds a file of three links (f and g in a, h in b), a sparse file (10 MiB of bytes, one
// block), files whose bytes and blocks order them differently (p and q in c), a one-byte file
// of a whole block and a link to the folder a. Every folder takes one block of its own.
struct LinkedTree {
    MemNode root;
    LinkedTree() {
        root.inode = Facts(1, 5, 4096);
        const platform::InodeFacts shared = Facts(10, 3, 4096);
        MemNode& a = Folder(root, "a", 2);
        File(a, "f", 10, shared);
        File(a, "g", 10, shared);
        MemNode& b = Folder(root, "b", 3);
        File(b, "h", 10, shared);
        File(b, "s", 10 << 20, Facts(11, 1, 4096));
        MemNode& c = Folder(root, "c", 4);
        File(c, "p", 100, Facts(12, 1, 8192));
        File(c, "q", 1 << 20, Facts(13, 1, 4096));
        File(root, "z", 1, Facts(14, 1, 4096));
        root.AddLink("l", a);
    }
};

// Each folder's total counts its own block, a file of several links in the first folder the
// walk meets it (a before b), nothing through the link l; a file's line shows the blocks it
// takes, a second link's too. Without the option the same tree lists its bytes, as before.
TEST(DiskUsage, TotalsCountBlocksOnceAndEachFolderItself) {
    LinkedTree t;
    RunOptionValues v;
    v.Filesize = v.Folderinfo = true;
    const Lines bytes = ListTree("/t", t.root, v).body;
    EXPECT_EQ(bytes,
              (Lines{"[/t](4 Subfolders, 1 Files, Total 11MB)",
                     "  |- [a](0 Subfolders, 2 Files, Total 20Bytes)", "  |    |- f  10Bytes",
                     "  |    *- g  10Bytes", "  |- [b](0 Subfolders, 2 Files, Total 10MB)",
                     "  |    |- h  10Bytes", "  |    *- s  10MB",
                     "  |- [c](0 Subfolders, 2 Files, Total 1MB)", "  |    |- p  100Bytes",
                     "  |    *- q  1MB", "  |- [l](0 Subfolders, 2 Files, Total 20Bytes)",
                     "  |    |- f  10Bytes", "  |    *- g  10Bytes", "  *- z  1Bytes"}));
    v.Diskusage = true;
    // a: 4 + 4 (f) + 0 (g, the same file); b: 4 + 0 (h, met in a) + 4 (s); c: 4 + 8 + 4;
    // l: nothing; /t: 4 + 8 + 8 + 16 + 0 + 4 (z) = 40 KB.
    const Lines used{"[/t](4 Subfolders, 1 Files, Total 40KB)",
                     "  |- [a](0 Subfolders, 2 Files, Total 8KB)",
                     "  |    |- f  4KB",
                     "  |    *- g  4KB",
                     "  |- [b](0 Subfolders, 2 Files, Total 8KB)",
                     "  |    |- h  4KB",
                     "  |    *- s  4KB",
                     "  |- [c](0 Subfolders, 2 Files, Total 16KB)",
                     "  |    |- p  8KB",
                     "  |    *- q  4KB",
                     "  |- [l](0 Subfolders, 2 Files, Total 0Bytes)",
                     "  |    |- f  4KB",
                     "  |    *- g  4KB",
                     "  *- z  4KB"};
    EXPECT_EQ(ListTree("/t", t.root, v, false).body, used) << "kept whole";
    EXPECT_EQ(ListTree("/t", t.root, v, true).body, used) << "streamed";

    // Shown to one level, the totals still count the whole tree.
    v.Depth = 1;
    EXPECT_EQ(ListTree("/t", t.root, v).body,
              (Lines{used[0], used[1], used[4], used[7], used[10], used[13]}));
}

// The size order sorts by the measure shown: blocks with disk usage (q before p; folders by
// their totals, l's nothing first), bytes without.
TEST(DiskUsage, SizeOrderSortsByBlocks) {
    LinkedTree t;
    RunOptionValues v;
    v.Folderinfo = true;
    v.Sortorder = static_cast<int>(SortOrder::Size);
    v.Allsubfolders = true;
    auto names = [&t](RunOptionValues values) {
        Lines shown;
        for (const std::string& line : ListTree("/t", t.root, values).body)
            shown.push_back(line.substr(0, line.find('(')));
        return shown;
    };
    EXPECT_EQ(names(v), (Lines{"[/t]", "  |- [a]", "  |    |- f", "  |    *- g", "  |- [l]",
                               "  |    |- f", "  |    *- g", "  |- [c]", "  |    |- p",
                               "  |    *- q", "  |- [b]", "  |    |- h", "  |    *- s", "  *- z"}));
    v.Diskusage = true;
    EXPECT_EQ(names(v), (Lines{"[/t]", "  |- [l]", "  |    |- f", "  |    *- g", "  |- [a]",
                               "  |    |- f", "  |    *- g", "  |- [b]", "  |    |- h",
                               "  |    *- s", "  |- [c]", "  |    |- q", "  |    *- p", "  *- z"}));
}

// ---- What was left out --------------------------------------------------------------------

struct Written {
    Lines text;  // the classic listing, whole
    QJsonObject json;
    Lines csv, markdown, html;
};

Lines Run(MemNode& root, const RunOptionValues& values, ListingFormat format) {
    RunOptionValues v = values;
    v.Folder = "/r";
    PlainRunOptions options(v);
    RunState state;
    MemoryFolderSource source("/r", root);
    TestHost host;
    host.fixed = true;
    VectorSink sink;
    std::unique_ptr<ListingWriter> writer = MakeListingWriter(format, sink);
    FrameRun(options, state, source, host, *writer, 0);
    return sink.lines;
}

Written WriteAll(MemNode& root, const RunOptionValues& values) {
    Written w;
    w.text = Run(root, values, ListingFormat::Text);
    std::string json;
    for (const std::string& line : Run(root, values, ListingFormat::Json))
        json += line + "\n";
    QJsonParseError error{};
    w.json = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    w.csv = Run(root, values, ListingFormat::Csv);
    w.markdown = Run(root, values, ListingFormat::Markdown);
    w.html = Run(root, values, ListingFormat::Html);
    return w;
}

// Under folder info, in a run with exclusion patterns, .gitignore or disk usage, the end says
// what the patterns and .gitignore left out (each entry once, a folder without what is under
// it, also below the levels shown, as the totals count them) and how many folders could not be
// read, only when any were; the listing is otherwise as it was, and a listing of the classic
// choices alone always is. .gitignore is a real git working tree's: see GitIgnoreCounts below.
TEST(LeftOut, EveryFormatEndsWithTheCounts) {
    auto grow = [](MemNode& root) {
        root.AddFile("keep.txt", 3);
        root.AddFile("a.o", 5);
        MemNode& build = root.AddFolder("build");
        build.AddFile("deep.o");
        build.AddFolder("inner").AddFile("x.o");
        MemNode& src = root.AddFolder("src");
        src.AddFile("c.o");
        src.AddFile("c.txt");
        src.AddFolder("below").AddFile("d.o");
    };
    struct Case {
        const char* what;
        std::string exclude;
        int locked;  // unreadable folders added to the top folder
        bool folderinfo;
        bool diskUsage;
        int depth;
        const char* line;  // the last line; nullptr: none after END
        std::int64_t excludedFolders, excludedFiles, unread;
    };
    const Case cases[] = {
        {"nothing left out", "", 0, true, true, 0, nullptr, 0, 0, 0},
        {"patterns left nothing out", "*.zip", 0, true, false, 0, nullptr, 0, 0, 0},
        {"patterns", "*.o;build", 0, true, false, 0, "Left out: 4 by exclusion patterns", 1, 3, 0},
        {"patterns below the levels shown", "*.o;build", 0, true, false, 1,
         "Left out: 4 by exclusion patterns", 1, 3, 0},
        {"a folder not read", "", 1, true, true, 0, "1 folder could not be read", 0, 0, 1},
        {"folders not read", "", 2, true, true, 0, "2 folders could not be read", 0, 0, 2},
        {"a folder not read in a classic listing", "", 1, true, false, 0, nullptr, 0, 0, 0},
        {"both", "c.*", 1, true, false, 0,
         "Left out: 2 by exclusion patterns; 1 folder could not be read", 0, 2, 1},
        {"without folder info", "*.o", 1, false, true, 0, nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemNode root;
        grow(root);
        for (int i = 0; i < c.locked; ++i)
            root.AddFolder("locked" + std::to_string(i)).unreadable = true;
        RunOptionValues v;
        v.Folderinfo = c.folderinfo;
        v.Diskusage = c.diskUsage;
        v.Exclude = c.exclude;
        v.Depth = c.depth;
        const Written w = WriteAll(root, v);

        ASSERT_GE(w.text.size(), 2u);
        const bool counted = c.line != nullptr;
        const Lines end(w.text.end() - (counted ? 3 : 2), w.text.end());
        const Lines expectedEnd = counted ? Lines{"", kEndFooter, c.line} : Lines{"", kEndFooter};
        EXPECT_EQ(end, expectedEnd);
        if (!counted) {
            // The whole listing is the one made before the counts existed: its body and end.
            EXPECT_EQ(Lines(w.text.begin() + 3, w.text.end() - 2), ListTree("/r", root, v).body);
            EXPECT_FALSE(w.json.contains("left_out"));
            EXPECT_EQ(w.csv.back().find(",excluded,"), std::string::npos);
            EXPECT_EQ(w.markdown.back(), "**END**");
            EXPECT_EQ(w.html[w.html.size() - 3],
                      "<footer class=\"end\">______  END  ______</footer>");
            continue;
        }
        const QJsonObject left = w.json["left_out"].toObject();
        EXPECT_EQ(left["excluded_folders"].toInteger(), c.excludedFolders);
        EXPECT_EQ(left["excluded_files"].toInteger(), c.excludedFiles);
        EXPECT_EQ(left["gitignored_folders"].toInteger(), 0);
        EXPECT_EQ(left["gitignored_files"].toInteger(), 0);
        EXPECT_EQ(left["unreadable_folders"].toInteger(), c.unread);
        EXPECT_EQ(w.json["stopped"].toBool(true), false);
        Lines rows;
        for (const std::string& row : w.csv) {
            if (row.rfind(",excluded,", 0) == 0 || row.rfind(",gitignored,", 0) == 0 ||
                row.rfind(",unreadable,", 0) == 0)
                rows.push_back(row);
        }
        Lines expectedRows;
        if (c.excludedFolders + c.excludedFiles != 0)
            expectedRows.push_back(",excluded," + std::to_string(c.excludedFolders) + "," +
                                   std::to_string(c.excludedFiles) + ",");
        if (c.unread != 0)
            expectedRows.push_back(",unreadable," + std::to_string(c.unread) + ",0,");
        EXPECT_EQ(rows, expectedRows);
        EXPECT_EQ(w.csv.end()[-1], expectedRows.back()) << "the counts end the table";
        EXPECT_EQ(Lines(w.markdown.end() - 3, w.markdown.end()), (Lines{"**END**", "", c.line}));
        EXPECT_NE(std::find(w.html.begin(), w.html.end(),
                            "<footer class=\"left-out\">" + std::string(c.line) + "</footer>"),
                  w.html.end());
    }
}

// .gitignore's count, in a real git working tree: what its rules ignore and the .git folder,
// beside the exclusion patterns' count.
TEST(LeftOut, GitIgnoreCounts) {
    if (std::system("git --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "git is missing";
    if (!GitIgnore::Available())
        GTEST_SKIP() << "libgit2 cannot be loaded";
    test::TempDir temp;
    const std::string top = temp.path() + "/repo";
    ASSERT_EQ(std::system(("git init -q '" + top + "'").c_str()), 0);
    test::WriteFile(top + "/.gitignore", "*.log\nout/\n");
    for (const char* file : {"a.log", "keep.txt", "out/b.bin", "src/c.log", "src/d.o"})
        test::WriteFile(top + "/" + file, "x");
    RunOptionValues v;
    v.Folder = top;
    v.Folderinfo = true;
    v.Gitignore = true;
    v.Exclude = "*.o";
    for (bool withPatterns : {true, false}) {
        SCOPED_TRACE(withPatterns ? "with patterns" : "gitignore only");
        if (!withPatterns)
            v.Exclude.clear();
        PlainRunOptions options(v);
        RunState state;
        std::unique_ptr<platform::FolderSource> source = platform::MakePosixFolderSource();
        TestHost host;
        FrameRun(options, state, *source, host, platform::LocalTime{2026, 1, 2, 3, 4, 5});
        const Lines all = state.Results.Lines();
        // a.log, out, src/c.log and .git.
        EXPECT_EQ(all.back(), withPatterns ? "Left out: 1 by exclusion patterns, 4 by .gitignore"
                                           : "Left out: 4 by .gitignore");
        VectorSink sink;
        std::unique_ptr<ListingWriter> writer = MakeListingWriter(ListingFormat::Csv, sink);
        RunState csvState;
        FrameRun(options, csvState, *source, host, *writer, 0);
        EXPECT_EQ(sink.lines.back(), ",gitignored,2,2,");
    }
}

// A stopped run says what it left out so far, after the stop line.
TEST(LeftOut, StoppedRunCountsWhatItMet) {
    MemNode root;
    GrowStopTree(root);
    root.AddFile("a.o");
    RunOptionValues v;
    v.Folder = "/r";
    v.Folderinfo = true;
    v.Exclude = "*.o";
    PlainRunOptions options(v);
    RunState state;
    MemoryFolderSource source("/r", root);
    TestHost host;
    host.beforeEntry = [&state, &host] {
        if (host.entries == 6)
            state.StopRequested = true;
    };
    FrameRun(options, state, source, host, platform::LocalTime{2026, 1, 2, 3, 4, 5});
    const Lines all = state.Results.Lines();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(Lines(all.end() - 3, all.end()),
              (Lines{"", kStopFooter, "Left out: 1 by exclusion patterns"}));
}

}  // namespace
}  // namespace vellicor::testing
