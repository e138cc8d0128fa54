// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "walker_fixture.h"

namespace vellicor::testing {
namespace {

using Lines = std::vector<std::string>;

// The tree of the reference listings: D:\Work with two files, Photos (two pictures) and Projects
// (a file and the subfolder Alpha with one file).
struct WorkTree {
    // Filled by the constructor below and owned by the tree object, so a test can list it
    // repeatedly; ExpectListing does so twice.
    MemNode root;
    WorkTree() {
        // Both times are built through local time, so the digits in the expected lines hold in
        // whatever time zone the tests run. Files carry the first and folders the second, which
        // shows which of them a line printed.
        const std::int64_t written = LocalTime(2008, 8, 1, 9, 5, 7);
        const std::int64_t created = LocalTime(2008, 7, 30, 18, 22, 41);
        // The top folder is not made by AddFolder, so its creation time is set by hand; the date
        // on the listing's first line comes from here.
        root.creation = created;
        // Entries are added out of name order (Projects before Photos, b.jpg before a.jpg), so
        // that keeping the order of adding would not give the expected listings.
        root.AddFile("notes.txt", 1234, written);
        MemNode& projects = root.AddFolder("Projects", created);
        projects.AddFile("readme.md", 800, written);
        projects.AddFolder("Alpha", created).AddFile("main.cpp", 15000, written);
        MemNode& photos = root.AddFolder("Photos", created);
        photos.AddFile("b.jpg", 3100000, written);
        photos.AddFile("a.jpg", 2500000, written);
        root.AddFile("tasks.txt", 100, written);
    }
};

// Every listing is checked twice: kept whole (the window) and streamed (the command-line tool).
void ExpectListing(const std::string& rootPath, MemNode& root, const RunOptionValues& values,
                   const Lines& expected) {
    // The same tree serves both runs. ListTree builds a new state, source and host for each, and
    // takes the options by value, so the first run leaves no counters or lines for the second.
    EXPECT_EQ(ListTree(rootPath, root, values, false).body, expected) << "kept whole";
    EXPECT_EQ(ListTree(rootPath, root, values, true).body, expected) << "streamed";
}

// Fixes the basic drawing: subfolders come before files, both by name, and each level indents by
// five columns. The bar beneath a folder stays while something in its parent still follows it,
// here the top folder's two files.
TEST(WorkedListings, PlainTree) {
    WorkTree t;
    ExpectListing("D:\\Work", t.root, {},
                  {"[D:\\Work]", "  |- [Photos]", "  |    |- a.jpg", "  |    *- b.jpg",
                   "  |- [Projects]", "  |    |- [Alpha]", "  |    |    |- main.cpp",
                   "  |    *- readme.md", "  |- notes.txt", "  *- tasks.txt"});
}

// Sizes are divided by 1024 and rounded, with one decimal for KB and two for MB. Photos holds
// 5600000 bytes, and 5600000 / 1048576 = 5.34MB; Projects holds 800 + 15000 = 15800 bytes, 15.4KB.
// Subfolder and file counts cover the folder itself, while the total takes in all levels below it.
TEST(WorkedListings, SizeDateAndFolderInfo) {
    WorkTree t;
    RunOptionValues v;
    v.Filesize = v.Filedate = v.Folderinfo = true;
    // With this choice files show their written time and folders their creation time, as the two
    // different dates in the expected lines tell.
    v.Filedatetype = 2;
    ExpectListing(
        "D:\\Work", t.root, v,
        {"[D:\\Work](2 Subfolders, 2 Files, Total 5.36MB)  2008/7/30 18:22:41",
         "  |- [Photos](0 Subfolders, 2 Files, Total 5.34MB)  2008/7/30 18:22:41",
         "  |    |- a.jpg  2.38MB 2008/8/1 9:05:07", "  |    *- b.jpg  2.96MB 2008/8/1 9:05:07",
         "  |- [Projects](1 Subfolders, 1 Files, Total 15.4KB)  2008/7/30 18:22:41",
         "  |    |- [Alpha](0 Subfolders, 1 Files, Total 14.6KB)  2008/7/30 18:22:41",
         "  |    |    |- main.cpp  14.6KB 2008/8/1 9:05:07",
         "  |    *- readme.md  800Bytes 2008/8/1 9:05:07", "  |- notes.txt  1.2KB 2008/8/1 9:05:07",
         "  *- tasks.txt  100Bytes 2008/8/1 9:05:07"});
}

// Projects holds no jpg at any level and is dropped. The top folder's own files are filtered out
// too, so nothing follows Photos and its files hang under blanks instead of a bar.
TEST(WorkedListings, TypeFilterWithEmptyFoldersLeftOut) {
    WorkTree t;
    RunOptionValues v;
    v.Inputtype = "jpg";
    v.Emptyfolder = true;
    ExpectListing("D:\\Work", t.root, v,
                  {"[D:\\Work]", "  |- [Photos]", "       |- a.jpg", "       *- b.jpg"});
}

// Photos stays although none of its files is shown, because leaving out empty folders is a
// separate option. Projects is the last line at its level, hence the blanks before Alpha.
TEST(WorkedListings, FoldersOnly) {
    WorkTree t;
    RunOptionValues v;
    v.Onlyfolders = true;
    ExpectListing("D:\\Work", t.root, v,
                  {"[D:\\Work]", "  |- [Photos]", "  |- [Projects]", "       |- [Alpha]"});
}

// A folder's last file is drawn with "*-" unless it is the sole entry listed there. song.mp3 has
// the subfolder Live beside it and gets the star; x.mp3 and clip.avi are alone in their folders
// and keep "|-".
TEST(WorkedListings, SingleFileRule) {
    MemNode root;
    MemNode& music = root.AddFolder("Music");
    music.AddFile("song.mp3");
    music.AddFolder("Live").AddFile("x.mp3");
    root.AddFolder("Video").AddFile("clip.avi");
    ExpectListing("E:\\Media", root, {},
                  {"[E:\\Media]", "  |- [Music]", "  |    |- [Live]", "  |    |    |- x.mp3",
                   "  |    *- song.mp3", "  |- [Video]", "       |- clip.avi"});
}

TEST(WorkedListings, NoMarkWithDate) {
    WorkTree t;
    RunOptionValues v;
    // Mark 3 writes the folder's name bare, on the top line as well; the date still follows after
    // two spaces.
    v.Foldermark = 3;
    v.Filedate = true;
    Lines body = ListTree("D:\\Work", t.root, v).body;
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(body[0], "D:\\Work  2008/7/30 18:22:41");
    EXPECT_EQ(body[1], "  |- Photos  2008/7/30 18:22:41");
}

// The folder info follows the mark, or the bare name, with no space between. The value -1 gives
// the same line as 3, so a choice outside the listed marks must not fail or fall back to brackets.
TEST(WorkedListings, MarksAndFolderInfoRunTogether) {
    WorkTree t;
    const struct {
        int mark;
        const char* line;
    } cases[] = {{0, "  |- [Photos](0 Subfolders, 2 Files, Total 5.34MB)"},
                 {1, "  |- <Photos>(0 Subfolders, 2 Files, Total 5.34MB)"},
                 {2, "  |- {Photos}(0 Subfolders, 2 Files, Total 5.34MB)"},
                 {3, "  |- Photos(0 Subfolders, 2 Files, Total 5.34MB)"},
                 {-1, "  |- Photos(0 Subfolders, 2 Files, Total 5.34MB)"}};
    for (const auto& c : cases) {
        RunOptionValues v;
        v.Folderinfo = true;
        v.Foldermark = c.mark;
        EXPECT_EQ(ListTree("D:\\Work", t.root, v).body.at(1), c.line);
    }
}

// Checks the frame that ListingBody cuts away: three header lines before the walk's lines, then an
// empty line and the footer after them. A change to this layout must be carried into ListingBody
// too.
TEST(Frame, HeaderAndFooter) {
    MemNode root;
    RunOptionValues v;
    // The chosen file types are named on the second header line, which is why two of them are
    // switched on for an empty folder.
    v.Mediafile = v.Programfile = true;
    RunOutput out = ListTree("/empty", root, v);
    ASSERT_EQ(out.all.size(), 6u);
    // Finding the text at position 0 makes this a "starts with" check; the rest of the line is
    // left open.
    EXPECT_EQ(out.all[0].rfind("The file was made by Vellicor ", 0), 0u);
    EXPECT_EQ(out.all[1], "File type: Media files Program files");
    EXPECT_EQ(out.all[2], "");
    EXPECT_EQ(out.all[3], "[/empty]");
    EXPECT_EQ(out.all[4], "");
    EXPECT_EQ(out.all[5], "______  END  ______");
}

// The trailing slash stays on the top line. The second call checks the bare root, where the path
// is nothing but the slash.
TEST(Walker, RootTextShownAsTyped) {
    MemNode root;
    root.AddFile("a.txt");
    EXPECT_EQ(ListTree("/data/", root, {}).body, (Lines{"[/data/]", "  |- a.txt"}));
    EXPECT_EQ(ListTree("/", root, {}).body, (Lines{"[/]", "  |- a.txt"}));
}

// The option applies to the top folder as well. With its line gone, five lines remain (three of
// header, the empty line, the footer), the fewest from which ListingBody still cuts a body, here
// an empty one.
TEST(Walker, EmptyFolderAloneOrLeftOut) {
    MemNode root;
    EXPECT_EQ(ListTree("/e", root, {}).body, (Lines{"[/e]"}));
    RunOptionValues v;
    v.Emptyfolder = true;
    RunOutput out = ListTree("/e", root, v);
    EXPECT_TRUE(out.body.empty());
    ASSERT_EQ(out.all.size(), 5u);
    EXPECT_EQ(out.all[4], "______  END  ______");
}

TEST(Walker, AttributeExclusionsAndCounts) {
    MemNode root;
    // The leading dot alone makes this folder hidden, and .profile below likewise; no attribute is
    // set for it.
    MemNode& hidden = root.AddFolder(".cache");
    hidden.AddFile("x.bin", 1000);
    MemNode& ro = root.AddFile("locked.txt", 50);
    ro.readOnly = true;
    MemNode& dev = root.AddFile("fifo", 0);
    dev.system = true;
    root.AddFile(".profile", 7);
    root.AddFile("plain.txt", 3);
    RunOptionValues v;
    v.Folderinfo = true;
    v.Readonlyfile = true;
    // The hidden folder counts but is not listed or walked; read-only and system files are
    // neither listed nor counted; the hidden file is excluded too.
    EXPECT_EQ(ListTree("/r", root, v).body,
              (Lines{"[/r](1 Subfolders, 1 Files, Total 3Bytes)", "  |- plain.txt"}));
    // With the exclusions off, the top total is 1000 + 50 + 0 + 7 + 3 = 1060 bytes. That is 1.04
    // in units of 1024, and it prints as 1KB, without a trailing zero. The folder's 1000 bytes are
    // below 1024 and stay in Bytes.
    v.Hiddenfile = false;
    v.Systemfile = false;
    v.Readonlyfile = false;
    EXPECT_EQ(ListTree("/r", root, v).body,
              (Lines{"[/r](1 Subfolders, 4 Files, Total 1KB)",
                     "  |- [.cache](0 Subfolders, 1 Files, Total 1000Bytes)", "  |    |- x.bin",
                     "  |- .profile", "  |- fifo", "  |- locked.txt", "  *- plain.txt"}));
}

// The sizes are chosen so that a total tells which levels it covers: A1 gives 400, A gives 20 +
// 400 = 420, and the top gives 10 + 420 = 430. B is empty, and sorts last among the folders.
struct DeepTree {
    MemNode root;
    DeepTree() {
        root.AddFile("top.txt", 10);
        MemNode& a = root.AddFolder("A");
        a.AddFile("a.txt", 20);
        a.AddFolder("A1").AddFile("deep.txt", 400);
        root.AddFolder("B");
    }
};

TEST(Walker, TopLevelOnly) {
    DeepTree t;
    RunOptionValues v;
    v.Allsubfolders = false;
    EXPECT_EQ(ListTree("/t", t.root, v).body,
              (Lines{"[/t]", "  |- [A]", "  |- [B]", "  *- top.txt"}));
    v.Folderinfo = true;
    // The whole tree is walked, so the totals cover it, but only the same lines are shown.
    EXPECT_EQ(ListTree("/t", t.root, v).body,
              (Lines{"[/t](2 Subfolders, 1 Files, Total 430Bytes)",
                     "  |- [A](1 Subfolders, 1 Files, Total 420Bytes)",
                     "  |- [B](0 Subfolders, 0 Files, Total 0Bytes)", "  *- top.txt"}));
}

// Hiding the file lines must not change the numbers: these are the totals of the full tree. A1
// keeps the bar before it because B still follows A.
TEST(Walker, FoldersOnlyStillCountsFiles) {
    DeepTree t;
    RunOptionValues v;
    v.Onlyfolders = true;
    v.Folderinfo = true;
    EXPECT_EQ(ListTree("/t", t.root, v).body,
              (Lines{"[/t](2 Subfolders, 1 Files, Total 430Bytes)",
                     "  |- [A](1 Subfolders, 1 Files, Total 420Bytes)",
                     "  |    |- [A1](0 Subfolders, 1 Files, Total 400Bytes)",
                     "  |- [B](0 Subfolders, 0 Files, Total 0Bytes)"}));
    // Files that are not listed do not keep a folder, so with both options on every folder counts
    // as empty and the whole body goes, the top line included.
    v.Emptyfolder = true;
    EXPECT_TRUE(ListTree("/t", t.root, v).body.empty());
}

// The folder keeps its line, but the file in it adds nothing to any count or total, because its
// content could not be read.
TEST(Walker, UnreadableFolderIsListedWithoutContent) {
    MemNode root;
    MemNode& locked = root.AddFolder("locked");
    locked.unreadable = true;
    locked.AddFile("secret.txt");
    RunOptionValues v;
    v.Folderinfo = true;
    EXPECT_EQ(ListTree("/u", root, v).body,
              (Lines{"[/u](1 Subfolders, 0 Files, Total 0Bytes)",
                     "  |- [locked](0 Subfolders, 0 Files, Total 0Bytes)"}));
}

// The host hears of each folder that cannot be read once, as the listing walk meets it: not
// from the measuring pass of the size order, not for levels that are not walked, not after a
// stop, and not for a folder a link leads back to.
TEST(Walker, HostIsToldOfEachFolderThatCannotBeRead) {
    // The folder a lists a readable file beside a locked subfolder, b is locked itself, and c
    // holds links alone. This gives a failure at two depths and one reached through a link.
    MemNode root;
    MemNode& a = root.AddFolder("a");
    a.AddFile("a.txt", 10);
    MemNode& locked = a.AddFolder("locked");
    locked.unreadable = true;
    locked.AddFile("secret.txt");
    root.AddFolder("b").unreadable = true;
    MemNode& c = root.AddFolder("c");
    // This link leads back to a folder the walk is already inside, so it is not entered and must
    // not turn up among the failures.
    c.AddLink("up", root);
    // Child 1 is b, the second folder added. Reached through the link it is reported a second
    // time, under the link's own path, so "once" is counted by path and not by folder.
    c.AddLink("to-b", *root.children[1]);
    using Told = std::vector<std::pair<std::string, int>>;
    // In walk order: a's content comes before b, and b before c. The list is compared in order, so
    // a report made at the wrong moment fails as well.
    const Told both{{"/u/a/locked", EACCES}, {"/u/b", EACCES}, {"/u/c/to-b", EACCES}};

    struct Case {
        const char* what;
        std::function<void(RunOptionValues&)> choose;
        bool streaming;
        Told expected;
    };
    const Case cases[] = {
        {"the window's defaults", [](RunOptionValues&) {}, false, both},
        {"streamed", [](RunOptionValues&) {}, true, both},
        {"sorted by size with folder info, measured first",
         [](RunOptionValues& v) {
             v.Folderinfo = true;
             v.Sortorder = static_cast<int>(SortOrder::Size);
         },
         true,
         // The smaller folders first: b and c hold nothing readable, a ten bytes.
         {{"/u/b", EACCES}, {"/u/c/to-b", EACCES}, {"/u/a/locked", EACCES}}},
        // The levels below the top's subfolders are not walked.
        {"top level only",
         [](RunOptionValues& v) { v.Allsubfolders = false; },
         false,
         {{"/u/b", EACCES}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptionValues v;
        c.choose(v);
        // A new host for each case starts with an empty list; reports left from an earlier case
        // would otherwise be compared too.
        TestHost host;
        ListTree("/u", root, v, c.streaming, &host);
        EXPECT_EQ(host.notRead, c.expected);
    }

    // Stopped at the first entry: the folders collected are not opened, so none is named.
    MemoryFolderSource src("/u", root);
    // The run is set up by hand here, not through ListTree, because the callback needs the
    // RunState to raise the stop, and ListTree keeps its state to itself.
    RunOptionValues v;
    v.Folder = "/u";
    PlainRunOptions o(v);
    RunState st;
    TestHost host;
    host.beforeEntry = [&] { st.StopRequested.store(true); };
    FrameRun(o, st, src, host);
    EXPECT_EQ(st.Results.Lines().back(), "______  STOPPED by User  ______");
    EXPECT_EQ(host.notRead, Told{});
}

// A file whose details cannot be read is still counted (2 Files), but its line has neither size
// nor date, and its 700 bytes are missing from both totals, which stay at the 5 bytes of
// known.txt.
TEST(Walker, FilesWithoutReadableDetailsShowNamesOnlyAndAddNoBytes) {
    MemNode root;
    root.creation = LocalTime(2019, 1, 1, 0, 0, 0);
    MemNode& namesOnly = root.AddFolder("names-only", LocalTime(2019, 1, 1, 0, 0, 0));
    namesOnly.AddFile("hidden-size.txt", 700, LocalTime(2020, 5, 6, 7, 8, 9)).noDetails = true;
    namesOnly.AddFile("known.txt", 5, LocalTime(2021, 1, 2, 3, 4, 5));
    RunOptionValues v;
    v.Filesize = true;
    v.Filedate = true;
    v.Folderinfo = true;
    EXPECT_EQ(ListTree("/n", root, v).body,
              (Lines{"[/n](1 Subfolders, 0 Files, Total 5Bytes)  2019/1/1 0:00:00",
                     "  |- [names-only](0 Subfolders, 2 Files, Total 5Bytes)  2019/1/1 0:00:00",
                     "       |- hidden-size.txt", "       *- known.txt  5Bytes 2021/1/2 3:04:05"}));
}

TEST(Walker, StopListsCollectedFoldersWithoutContent) {
    MemNode root;
    GrowStopTree(root);
    struct Case {
        bool streaming;
        bool sizeSortedTotals;  // the totals pass before the walk is the one stopped
        Lines body;
    };
    const Case cases[] = {
        // The entries come in the order a, b, c, z.txt: a and b were collected, the scan ended
        // before c.
        {false, false, {"[/s]", "  |- [a]", "  |- [b]"}},
        {true, false, {"[/s]", "  |- [a]", "  |- [b]"}},
        // Stopped while measuring: the walk itself reads nothing.
        {false, true, {"[/s](0 Subfolders, 0 Files, Total 0Bytes)"}},
    };
    // Each case makes its own source, state and host, because the checks at the end count opens,
    // entries and stop calls for one run.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "streaming " << c.streaming << ", size-sorted totals "
                                          << c.sizeSortedTotals);
        TestHost host;
        // Stop while the top folder is being read, during its second entry.
        std::atomic<bool>* stop = nullptr;
        MemoryFolderSource src("/s", root);
        RunOptionValues v;
        v.Folder = "/s";
        if (c.sizeSortedTotals) {
            v.Folderinfo = true;
            v.Sortorder = static_cast<int>(SortOrder::Size);
        }
        PlainRunOptions o(v);
        RunState st;
        stop = &st.StopRequested;
        host.fixed = c.streaming;
        // The host counts the entry before calling this, so the stop is raised while b is being
        // handled. That entry is still finished, which is why b is listed and c is not.
        host.beforeEntry = [&] {
            if (host.entries == 2)
                stop->store(true);
        };
        VectorSink sink;
        if (c.streaming)
            st.Results.SetSink(&sink);
        FrameRun(o, st, src, host);
        Lines all;
        if (c.streaming) {
            st.Results.FlushAll();
            all = sink.lines;
        } else {
            all = st.Results.Lines();
        }
        // Drops the three header lines and, at the end, the empty line and the footer. This relies
        // on the footer being the last line, which the check on all.back() confirms.
        Lines body(all.begin() + 3, all.end() - 2);
        EXPECT_EQ(body, c.body);
        EXPECT_EQ(all.back(), "______  STOPPED by User  ______");
        // Nothing is read after the stop: the collected folders are listed without being opened
        // (on a cold disk each open is a wait for the device).
        EXPECT_EQ(src.opened, (std::vector<std::string>{"/s"}));
        // Had the scan gone on to c, the count would be 3. In the size-sorted case both entries
        // belong to the measuring pass, so the count also shows that the walk after it met none.
        EXPECT_EQ(host.entries, 2);
        // The source is told once, so it can drop what it was reading ahead.
        EXPECT_EQ(src.stopReadingCalls, 1);
    }
}

// outer has no file of its own and is kept for the picture two levels down, while its other
// subfolder and zzz hold text files alone and go. Every kept line is the last at its level, so
// blanks grow by five columns and no bar is drawn.
TEST(Walker, EmptyFolderOptionKeepsFoldersThatLeadToWantedFiles) {
    MemNode root;
    MemNode& outer = root.AddFolder("outer");
    outer.AddFolder("inner").AddFile("pic.jpg");
    outer.AddFolder("nothing").AddFile("x.txt");
    root.AddFolder("zzz").AddFile("y.txt");
    RunOptionValues v;
    v.Imagefile = true;
    v.Emptyfolder = true;
    ExpectListing("/m", root, v,
                  {"[/m]", "  |- [outer]", "       |- [inner]", "            |- pic.jpg"});
}

// A line break inside a name would split one entry over two lines of the listing, so it is
// replaced. The bytes ff and fe are not control characters and pass through unchanged.
TEST(Walker, ControlBytesInNamesBecomeQuestionMarks) {
    MemNode root;
    root.AddFile(std::string("line\nbreak.txt"));
    root.AddFolder(std::string("tab\tdir")).AddFile("f");
    root.AddFile(std::string("bad\xff\xfe.txt"));  // invalid UTF-8 is kept as it is
    Lines body = ListTree("/c", root, {}).body;
    EXPECT_EQ(body, (Lines{"[/c]", "  |- [tab?dir]", "  |    |- f",
                           std::string("  |- bad\xff\xfe.txt"), "  *- line?break.txt"}));
}

// When a folder drawn as last turns out to be so after lines below its sibling were written, their
// bars are turned into blanks. The names here contain a bar followed by a space, just like the
// drawing, so a replacement reaching past the indent would damage them.
TEST(Walker, BarsInNamesAreNeverRepaired) {
    MemNode root;
    MemNode& a = root.AddFolder("a");
    a.AddFolder("x| y").AddFile("k| m.jpg");
    root.AddFolder("b").AddFile("n.txt");  // left out, last, top has no files: repair runs
    RunOptionValues v;
    v.Imagefile = true;
    v.Emptyfolder = true;
    ExpectListing("/p", root, v,
                  {"[/p]", "  |- [a]", "       |- [x| y]", "            |- k| m.jpg"});
    // The repair before a folder's files changes the drawing, not the name on the last line.
    MemNode other;
    // Here the top folder has a file, so the bar before a's content has to remain, and the bar in
    // the name k| m.txt with it.
    other.AddFile("r.txt");
    other.AddFolder("a").AddFile("k| m.txt");
    ExpectListing("/o", other, {}, {"[/o]", "  |- [a]", "  |    |- k| m.txt", "  *- r.txt"});
}

TEST(Walker, LeftOutLastFolderKeepsTheDrawingOfEarlierSiblings) {
    // 'b' holds nothing wanted; its own last child is left out while 'b' has no files. The
    // drawing of 'a', which still leads to the top folder's file, stays.
    MemNode root;
    root.AddFile("t.jpg");
    // Within a, a1 is the last entry, so its content stands under blanks; within a1, the file
    // q.jpg follows a11, so a bar leads down past p.jpg. Both must survive the removal of b and b1
    // later in the walk.
    MemNode& a = root.AddFolder("a");
    MemNode& a1 = a.AddFolder("a1");
    a1.AddFolder("a11").AddFile("p.jpg");
    a1.AddFile("q.jpg");
    MemNode& b = root.AddFolder("b");
    b.AddFolder("b1").AddFile("n.txt");
    RunOptionValues v;
    v.Imagefile = true;
    v.Emptyfolder = true;
    ExpectListing("/q", root, v,
                  {"[/q]", "  |- [a]", "  |    |- [a1]", "  |         |- [a11]",
                   "  |         |    |- p.jpg", "  |         *- q.jpg", "  *- t.jpg"});
}

// Names ending in _files or .files are drawn ahead of the ordinary subfolders, although docs sorts
// before both, and two columns deeper in their content. They count among the parent's 3 subfolders
// but carry no folder info of their own.
TEST(Walker, WebFilesFoldersAppearOnceInsideTheirParent) {
    MemNode root;
    root.AddFile("page.htm");
    MemNode& web = root.AddFolder("page_files");
    web.AddFile("img.gif");
    web.AddFile("style.css");
    root.AddFolder("docs").AddFile("d.txt");
    root.AddFolder("x.files").AddFile("one.js");
    RunOptionValues v;
    v.Iefolder = true;
    v.Folderinfo = true;
    Lines expected{"[/w](3 Subfolders, 1 Files, Total 0Bytes)",
                   "  |- [page_files]",
                   "  |      |- img.gif",
                   "  |      *- style.css",
                   "  |- [x.files]",
                   "  |      |- one.js",
                   "  |- [docs](0 Subfolders, 1 Files, Total 0Bytes)",
                   "  |    |- d.txt",
                   "  *- page.htm"};
    ExpectListing("/w", root, v, expected);
    // Off, they are ordinary folders.
    v.Iefolder = false;
    v.Folderinfo = false;
    EXPECT_EQ(
        ListTree("/w", root, v).body,
        (Lines{"[/w]", "  |- [docs]", "  |    |- d.txt", "  |- [page_files]", "  |    |- img.gif",
               "  |    *- style.css", "  |- [x.files]", "  |    |- one.js", "  *- page.htm"}));
}

// The picture inside Drop_Files does not keep drop in the listing. As an ordinary subfolder it
// would, as inner does for outer in the test above, so the result also shows that the ending is
// recognised in mixed case.
TEST(Walker, WebFilesFolderGoesWithALeftOutParent) {
    MemNode root;
    MemNode& keep = root.AddFolder("keep");
    keep.AddFile("k.jpg");
    MemNode& drop = root.AddFolder("drop");
    drop.AddFolder("Drop_Files").AddFile("w.jpg");
    RunOptionValues v;
    v.Iefolder = true;
    v.Imagefile = true;
    v.Emptyfolder = true;
    ExpectListing("/d", root, v, {"[/d]", "  |- [keep]", "       |- k.jpg"});
}

// A walk that called itself for each level would use stack in proportion to the depth; 3000 nested
// folders guard the iterative one.
TEST(Walker, DeepChainDoesNotExhaustTheStack) {
    MemNode root;
    MemNode* node = &root;
    for (int i = 0; i < 3000; ++i)
        node = &node->AddFolder("d");
    node->AddFile("bottom.txt");
    for (bool streaming : {false, true}) {
        Lines body = ListTree("/deep", root, {}, streaming).body;
        ASSERT_EQ(body.size(), 3002u);
        EXPECT_EQ(body[3000].size(), 5u * 3000 + 3);
        EXPECT_EQ(body.back(), std::string(5u * 3000, ' ') + "  |- bottom.txt");
    }
}

TEST(Walker, LargeFolderSortedCaseInsensitively) {
    MemNode root;
    const int n = 200000;
    // Counts down from 199999 to 0, so the files are added in the reverse of the wanted order. Odd
    // numbers get a capital F: in plain byte order all of those would come first, while ignoring
    // case makes the two letters alternate, as the first two lines check.
    for (int i = n; i-- > 0;) {
        char name[32];
        std::snprintf(name, sizeof name, "%c%06d.dat", i % 2 ? 'F' : 'f', i);
        root.AddFile(name);
    }
    for (bool streaming : {false, true}) {
        Lines body = ListTree("/big", root, {}, streaming).body;
        ASSERT_EQ(body.size(), static_cast<std::size_t>(n) + 1);
        EXPECT_EQ(body[1], "  |- f000000.dat");
        EXPECT_EQ(body[2], "  |- F000001.dat");
        EXPECT_EQ(body.back(), "  *- F199999.dat");
    }
}

}  // namespace
}  // namespace vellicor::testing
