// SPDX-License-Identifier: GPL-3.0-or-later
// The entry stream and the structured formats' writers: the stream lists exactly the entries of
// the classic listing, the writers make valid documents from it (also after a stop), and the
// escaping and time texts they are made of.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <ctime>
#include <random>
#include <sstream>
#include <string_view>

#include "listing/entry_stream.h"
#include "listing/folder_walker.h"
#include "listing/format_writers.h"
#include "walker_fixture.h"

namespace vellicor::testing {
namespace {

using Lines = std::vector<std::string>;

// An entry as a comparable text: "D name" for a folder, "F name" for a file.
struct Recorder : EntryStream {
    // The calls as text, in the order they came. Neither string carries a depth, so nesting
    // mistakes go into nestingBroken instead of showing in this list.
    Lines entries;
    // How many folders have begun and not yet ended. Entries are checked against it, so
    // BeginFolder must compare first and count the new folder afterwards.
    int open = 0;
    bool nestingBroken = false;
    void BeginFolder(const ListedEntry& folder) override {
        // The top folder has to arrive with depth 0 while nothing is open, and its direct entries
        // with depth 1. A mismatch is only remembered here; the test that owns the recorder
        // decides how to report it.
        if (folder.depth != open)
            nestingBroken = true;
        ++open;
        entries.push_back("D " + std::string(folder.name));
    }
    void File(const ListedEntry& file) override {
        // A file lies in the innermost open folder, so its depth is the number of open folders: 1
        // directly in the top folder, 2 one folder further down.
        if (file.depth != open)
            nestingBroken = true;
        entries.push_back("F " + std::string(file.name));
    }
    // The folder info is ignored. One call too many drives the counter below zero, which the
    // checks at the next entry or after the walk then notice.
    void EndFolder(const FolderInfo*) override { --open; }
};

// The entries of a classic listing's body, for trees whose names hold no "[", "]" or two blanks
// in a row and start with none of the drawing's characters.
Lines EntriesOfText(const Lines& body) {
    Lines entries;
    for (const std::string& line : body) {
        // Skips the drawing in front of the name: "  |    *- g  10Bytes" becomes "g  10Bytes" and
        // gives "F g". A line of drawing characters alone leaves an empty rest and so the entry "F
        // ", which still shows up as a difference.
        const std::size_t start = line.find_first_not_of(" |-*");
        const std::string rest = start == std::string::npos ? std::string() : line.substr(start);
        if (!rest.empty() && rest[0] == '[') {
            // The name lies between the brackets: in "[a](0 Subfolders" the closing one is at 2,
            // so one character is taken from position 1. What follows, such as the totals, is
            // dropped.
            entries.push_back("D " + rest.substr(1, rest.find(']') - 1));
        } else {
            // Two blanks divide a file's name from its details. With no details shown the search
            // finds nothing, and substr then takes the whole rest.
            entries.push_back("F " + rest.substr(0, rest.find("  ")));
        }
    }
    return entries;
}

// Runs the walk with a Recorder and returns what it heard. The values come by copy because Folder
// is overwritten with rootPath, which also names the tree in the memory source and the state, so
// the three agree.
Lines StreamEntries(const std::string& rootPath, MemNode& root, RunOptionValues values,
                    bool* nestingBroken = nullptr) {
    values.Folder = rootPath;
    PlainRunOptions options(values);
    RunState state;
    MemoryFolderSource source(rootPath, root);
    TestHost host;
    Recorder recorder;
    // The state is prepared from the options and given its root before the walk starts, since
    // WalkFolder takes both from its caller here rather than from FrameRun.
    PrepareRunState(options, state);
    state.RootFolder = rootPath;
    WalkFolder(rootPath, options, state, source, host, &recorder);
    EXPECT_EQ(state.Results.Count(), 0u) << "the stream makes no lines";
    // Besides a wrong depth at some entry, a folder left open at the end, or ended twice, counts
    // as broken nesting. Callers that do not care pass no pointer.
    if (nestingBroken)
        *nestingBroken = recorder.nestingBroken || recorder.open != 0;
    return recorder.entries;
}

// Sets each line between ">" and "<", so blanks at the end of a name and empty entries can be seen
// in a failure message.
std::string Describe(const Lines& lines) {
    std::ostringstream out;
    for (const auto& l : lines)
        out << "  >" << l << "<\n";
    return out.str();
}

// The stream holds exactly the classic listing's entries, in its order, for every combination of
// the options, web-files folders and empty folders left out included.
TEST(EntryStream, SameEntriesAsTheClassicListing) {
    // The entries are read back from the classic listing by their brackets.
    const test::RandomChoices choices{.folderMarks = false, .laterChoices = true};
    // A fixed seed gives the same sequence of random numbers in each run, so the round named in a
    // failure can be reached again. Tree and options draw from this one generator in turn; an
    // added draw changes all later rounds.
    std::mt19937 rng(20261216);
    for (int round = 0; round < 1500; ++round) {
        MemNode root;
        MemTreeBuilder builder(root);
        test::GrowRandomTree(builder, rng);
        const RunOptionValues values = test::RandomRunOptions(rng, choices);
        // The classic listing and the stream walk the same tree with the same values, one after
        // the other, so a difference comes from the way the entries are given out and not from the
        // input.
        const Lines expected = EntriesOfText(ListTree("/r", root, values).body);
        bool nestingBroken = false;
        const Lines got = StreamEntries("/r", root, values, &nestingBroken);
        // ASSERT rather than EXPECT: the first round that differs ends the test, instead of up to
        // 1500 rounds printing both lists.
        ASSERT_EQ(got, expected) << "round " << round << "\nexpected:\n"
                                 << Describe(expected) << "got:\n"
                                 << Describe(got);
        // Checked apart from the entries, because two lists can be equal while the folders around
        // them begin or end in the wrong places.
        ASSERT_FALSE(nestingBroken) << "round " << round;
    }
}

// The entries the exclusion patterns left out follow their folder's beginning, in the order
// the folder was read ("L name", "/" after a folder's name), where their level is listed; a
// folder that could not be read says why ("!" and the error number).
TEST(EntryStream, LeftOutEntriesAndUnreadFoldersAsTheWalkMeetsThem) {
    // Adds to the plain recorder what a reader of the stream may also want to know: the names left
    // out by patterns and the error of an unread folder.
    struct LeftOutRecorder : Recorder {
        void BeginFolder(const ListedEntry& folder) override {
            // The base call has to come first: it adds the folder's entry, and the error number is
            // then appended to that last entry.
            Recorder::BeginFolder(folder);
            if (folder.readError != 0)
                entries.back() += " !" + std::to_string(folder.readError);
        }
        void LeftOut(const LeftOutEntry& entry) override {
            // A left-out entry comes after its folder has begun, so it obeys the same depth rule
            // as a file: a.o directly in /r has depth 1 while one folder is open. A left-out
            // folder opens nothing and has no end.
            if (entry.depth != open)
                nestingBroken = true;
            EXPECT_EQ(entry.rule, LeftOutRule::Pattern);
            entries.push_back("L " + std::string(entry.name) + (entry.folder ? "/" : ""));
        }
    };
    // The order of these calls matters for the expected "L" entries alone: a.o is added before
    // build and is reported first. Folders and files are listed in sorted order, folders first, so
    // locked, added last, still comes before objs.
    auto grow = [](MemNode& root) {
        root.AddFile("keep.txt");
        root.AddFile("a.o");
        MemNode& build = root.AddFolder("build");
        build.AddFile("deep.o");
        MemNode& src = root.AddFolder("src");
        src.AddFile("c.o");
        src.AddFile("c.txt");
        root.AddFolder("objs").AddFile("only.o");
        root.AddFolder("locked").unreadable = true;
    };
    struct Case {
        const char* what;
        std::string exclude;
        int depth;
        bool emptyfolder;
        Lines expected;
    };
    // The cases share one tree. With depth 1 the folders objs and src are listed but what was left
    // out inside them is not. With empty folders left out, objs loses its only file to the pattern
    // and disappears together with its "L only.o", and the unreadable folder goes too, while src
    // stays because of c.txt.
    const Case cases[] = {
        {"no patterns",
         "",
         0,
         false,
         {"D /r", "D build", "F deep.o", "D locked !13", "D objs", "F only.o", "D src", "F c.o",
          "F c.txt", "F a.o", "F keep.txt"}},
        {"patterns, in the order read",
         "*.o;build",
         0,
         false,
         {"D /r", "L a.o", "L build/", "D locked !13", "D objs", "L only.o", "D src", "L c.o",
          "F c.txt", "F keep.txt"}},
        {"not below the depth limit",
         "*.o;build",
         1,
         false,
         {"D /r", "L a.o", "L build/", "D locked !13", "D objs", "D src", "F keep.txt"}},
        {"not in a folder exclude-empty leaves out",
         "*.o;build",
         0,
         true,
         {"D /r", "L a.o", "L build/", "D src", "L c.o", "F c.txt", "F keep.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so no case depends on what an earlier walk did to the nodes.
        MemNode root;
        grow(root);
        RunOptionValues values;
        values.Folder = "/r";
        values.Exclude = c.exclude;
        values.Depth = c.depth;
        values.Emptyfolder = c.emptyfolder;
        PlainRunOptions options(values);
        RunState state;
        MemoryFolderSource source("/r", root);
        TestHost host;
        LeftOutRecorder recorder;
        PrepareRunState(options, state);
        state.RootFolder = "/r";
        WalkFolder("/r", options, state, source, host, &recorder);
        EXPECT_EQ(recorder.entries, c.expected) << Describe(recorder.entries);
        EXPECT_FALSE(recorder.nestingBroken);
        EXPECT_EQ(recorder.open, 0);
    }
}

// ---- Documents --------------------------------------------------------------------------------

struct Document {
    // The sink's lines without their line ends, which lets tests compare single lines. Joined puts
    // the ends back where a parser or a text search needs the whole document.
    Lines lines;
    std::string Joined() const {
        std::string text;
        for (const std::string& line : lines) {
            text += line;
            // Each line gets an end, the last one too. Between JSON tokens CR and LF are plain
            // white space, so the joined text parses like the single lines.
            text += "\r\n";
        }
        return text;
    }
};

// A whole run in `format` over the in-memory tree; `stopAfter` entries stops it (0: never).
Document Write(ListingFormat format, MemNode& root, RunOptionValues values, int stopAfter = 0,
               const WriterChoices& choices = {}) {
    // Replaces whatever folder the caller set, so the expected documents can name /w throughout.
    values.Folder = "/w";
    PlainRunOptions options(values);
    RunState state;
    MemoryFolderSource source("/w", root);
    TestHost host;
    // The stop is asked for when the host's entry counter equals stopAfter, so a run with fewer
    // entries ends normally. The lambda holds host and state by reference, and both live until
    // this function returns, after the run.
    host.beforeEntry = [&] {
        if (stopAfter > 0 && host.entries == stopAfter)
            state.StopRequested.store(true);
    };
    VectorSink sink;
    std::unique_ptr<ListingWriter> writer = MakeListingWriter(format, sink, choices);
    EXPECT_TRUE(writer);
    // The fixed start time lets tests compare the written time and timestamp exactly. Being built
    // as a local time, it holds in whatever zone the tests run.
    FrameRun(options, state, source, host, *writer, LocalTime(2026, 1, 2, 3, 4, 5));
    // With a writer the run leaves the classic result lines empty; the document goes to the sink
    // alone.
    EXPECT_EQ(state.Results.Count(), 0u);
    return Document{sink.lines};
}

// A text that does not parse is reported here together with the text, and an empty object is
// returned. The caller then goes on and its own expectations fail as well, which is why they
// should not index into arrays before checking their size.
QJsonObject ParseJson(const Document& document) {
    QJsonParseError error{};
    const std::string text = document.Joined();
    // The length is passed along, so the bytes handed to the parser do not depend on a terminating
    // zero.
    QJsonDocument json = QJsonDocument::fromJson(
        QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                     << text;
    return json.object();
}

// Example 2's tree of the classic listing's worked examples.
void WorkedTree(MemNode& root) {
    // Files carry the write time and folders the creation time, so a mixed-up time shows. The
    // sizes add up to 5,617,134 bytes, a number that later tests expect as such or as 5.36MB.
    const std::int64_t written = LocalTime(2008, 8, 1, 9, 5, 7);
    const std::int64_t created = LocalTime(2008, 7, 30, 18, 22, 41);
    root.creation = created;
    root.AddFile("notes.txt", 1234, written);
    root.AddFile("tasks.txt", 100, written);
    MemNode& photos = root.AddFolder("Photos", created);
    photos.AddFile("a.jpg", 2500000, written);
    photos.AddFile("b.jpg", 3100000, written);
    MemNode& projects = root.AddFolder("Projects", created);
    projects.AddFile("readme.md", 800, written);
    // AddFolder returns the new folder, so main.cpp lands in Projects/Alpha and gives the tree a
    // third level.
    projects.AddFolder("Alpha", created).AddFile("main.cpp", 15000, written);
}

TEST(JsonWriter, FieldsOnlyWhereTheOptionsAskForThem) {
    MemNode root;
    WorkedTree(root);
    struct Case {
        bool size, date, info;
    };
    // None, each option alone, and all three together: an option that brings in another one's
    // field fails in one of the single cases.
    for (const Case& c :
         {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
          Case{false, false, true}, Case{true, true, true}}) {
        RunOptionValues v;
        v.Filesize = c.size;
        v.Filedate = c.date;
        v.Folderinfo = c.info;
        const Document written = Write(ListingFormat::Json, root, v);
        const QJsonObject doc = ParseJson(written);
        SCOPED_TRACE(::testing::Message() << c.size << c.date << c.info);
        // The format and its version come first, so a reader can tell before reading on.
        ASSERT_GE(written.lines.size(), 3u);
        // Compared in the raw lines, because a parsed QJsonObject sorts its keys and would hide
        // the order in which they were written.
        EXPECT_EQ(written.lines[1], "  \"format\": \"vellicor-listing\",");
        EXPECT_EQ(written.lines[2], "  \"version\": 1,");
        EXPECT_EQ(doc["generator"].toString(), QStringLiteral("Vellicor " VELLICOR_VERSION_TEXT));
        EXPECT_EQ(doc["folder"].toString(), QStringLiteral("/w"));
        // The default of toBool is the wrong answer on purpose: a missing key reads as true and
        // fails, instead of passing for "not stopped".
        EXPECT_FALSE(doc["stopped"].toBool(true));
        EXPECT_EQ(doc["options"].toObject()["size"].toBool(), c.size);
        // Only the start is compared, since the zone offset behind it depends on the machine.
        EXPECT_TRUE(doc["made"].toString().startsWith(QStringLiteral("2026-01-02T03:04:05")));
        const QJsonObject tree = doc["tree"].toObject();
        EXPECT_EQ(tree["name"].toString(), QStringLiteral("/w"));
        EXPECT_EQ(tree["type"].toString(), QStringLiteral("folder"));
        const QJsonArray children = tree["children"].toArray();
        // ASSERT, as the lines below index into the array. Folders come before files, so Photos is
        // child 0 and notes.txt child 2.
        ASSERT_EQ(children.size(), 4);  // Photos, Projects, notes.txt, tasks.txt
        const QJsonObject photos = children[0].toObject();
        const QJsonObject notes = children[2].toObject();
        EXPECT_EQ(photos["name"].toString(), QStringLiteral("Photos"));
        EXPECT_EQ(notes["name"].toString(), QStringLiteral("notes.txt"));
        EXPECT_EQ(notes["type"].toString(), QStringLiteral("file"));
        // Compared for equality with the option, so the test catches both a missing field and one
        // that nobody asked for.
        EXPECT_EQ(notes.contains("size"), c.size);
        EXPECT_EQ(notes.contains("time"), c.date);
        // A folder has no "size" under any of the combinations; its sum appears as "bytes", and
        // only with folder info.
        EXPECT_FALSE(photos.contains("size"));
        EXPECT_EQ(photos.contains("time"), c.date);
        EXPECT_EQ(tree.contains("bytes"), c.info);
        EXPECT_FALSE(notes.contains("bytes"));
        if (c.size) {
            EXPECT_EQ(notes["size"].toInteger(), 1234);
        }
        if (c.date) {
            // The time as the local time of its zone, with the zone's offset.
            const QDateTime time = QDateTime::fromString(notes["time"].toString(), Qt::ISODate);
            // The text must lead back to the same instant, which proves the offset right; the next
            // line then proves the local clock time in front of it.
            EXPECT_EQ(time.toSecsSinceEpoch(), LocalTime(2008, 8, 1, 9, 5, 7));
            EXPECT_TRUE(notes["time"].toString().startsWith(QStringLiteral("2008-08-01T09:05:07")));
        }
        if (c.info) {
            // The counts take in only the direct entries, Photos and Projects beside the two text
            // files, while bytes sums up the whole tree below, main.cpp in Alpha included.
            EXPECT_EQ(tree["folders"].toInt(), 2);
            EXPECT_EQ(tree["files"].toInt(), 2);
            EXPECT_EQ(tree["bytes"].toInteger(), 1234 + 100 + 2500000 + 3100000 + 800 + 15000);
            EXPECT_EQ(photos["bytes"].toInteger(), 5600000);
        }
    }
}

// The options object names every option the table gives a document key, in the help's order,
// and records each as the command line says it: at the window's defaults nothing is asked for;
// with every option changed the way its command-line word changes it, every flag is true
// (--include-hidden is the Hidden box unticked) and every value is the one set.
TEST(JsonWriter, OptionsRecordedUnderTheirKeysAsTheCommandLineSaysThem) {
    MemNode root;
    WorkedTree(root);
    RunOptionValues changed;
    // Each flag is set to the value its command-line word gives it, which can be false. Rows
    // without a flag are skipped here and their values are set by hand below.
    for (const OptionRow& row : kOptionTable) {
        if (row.flag != nullptr)
            changed.*row.flag = row.sense;
    }
    // These two come after the loop because it has just set them the way their words would. Left
    // like that, they would change which entries are walked.
    changed.Allsubfolders = true;  // kept, so the tree is walked as usual
    changed.Onlyfolders = false;
    changed.Inputtype = "txt";
    changed.Inputname = "n*";
    changed.Exclude = "x*";
    changed.Depth = 3;
    changed.Filedatetype = 1;
    // Sort order and hash both take index 2, since the last branch below expects words[2] for a
    // changed choice. A new choice option needs the same index here.
    changed.Sortorder = 2;
    changed.Hash = 2;

    for (bool change : {false, true}) {
        SCOPED_TRACE(change ? "changed" : "defaults");
        const RunOptionValues values = change ? changed : RunOptionValues();
        const Document written = Write(ListingFormat::Json, root, values);
        const QJsonObject options = ParseJson(written)["options"].toObject();
        // The order of keys can only be seen in the text. The options object is expected on a
        // single line that starts with its key.
        std::string optionsLine;
        for (const std::string& line : written.lines) {
            if (line.rfind("  \"options\": ", 0) == 0)
                optionsLine = line;
        }
        // Zero works as a start because the line begins with the "options" key, so no option's key
        // can be found at position 0.
        std::size_t lastAt = 0;
        for (Option option : kListedOrder) {
            const OptionRow& row = RowOf(option);
            // An empty document key marks an option that is not recorded in the document, so there
            // is nothing to look for.
            if (*row.document == '\0')
                continue;
            SCOPED_TRACE(row.document);
            const QString key = QString::fromLatin1(row.document);
            ASSERT_TRUE(options.contains(key));
            // The quotes and the colon are part of the search, so a key is not found inside a
            // longer key or inside a value.
            const std::size_t at = optionsLine.find("\"" + std::string(row.document) + "\": ");
            EXPECT_GT(at, lastAt) << "in the help's order: " << optionsLine;
            lastAt = at;
            const QJsonValue value = options[key];
            // One key stands for two settings: null when no date is asked for, otherwise the kind
            // of date. Filedatetype 1 together with the flag set by the loop gives "access".
            if (option == Option::Filedate) {
                if (change) {
                    EXPECT_EQ(value.toString(), QStringLiteral("access"));
                } else {
                    EXPECT_TRUE(value.isNull());
                }
            } else if (option == Option::Allsubfolders || option == Option::Onlyfolders) {
                // Neither word is asked for in either pass. That holds even though Allsubfolders
                // is true in the changed values, because the document records the command-line
                // word and not the state of the box.
                EXPECT_FALSE(value.toBool(true));
            } else if (row.kind == OptionKind::CheckBox) {
                // The default is the opposite of what is expected, so a missing key or a value of
                // another type fails in both passes.
                EXPECT_EQ(value.toBool(!change), change);
            } else if (row.kind == OptionKind::Text) {
                EXPECT_EQ(value.toString().toStdString(), values.*row.text);
            } else if (row.kind == OptionKind::Number) {
                // The default -1 is a number that neither pass sets by hand, so a value that is
                // not a number does not slip through as 0.
                EXPECT_EQ(value.toInt(-1), values.*row.index);
            } else {
                EXPECT_EQ(value.toString().toStdString(), change ? row.words[2] : row.words[0]);
            }
        }
    }
}

// JSON text has to be UTF-8, so a name with other bytes is shown with replacement characters and
// its true bytes are added in Base64. Without them two different names could look the same to a
// reader.
TEST(JsonWriter, NamesThatAreNotUtf8KeepTheirBytes) {
    MemNode root;
    root.AddFile("caf\xE9.txt");
    root.AddFile("quote\" back\\slash\ttab.txt");
    root.AddFile("\xC3\xA9t\xC3\xA9.txt");
    const QJsonObject doc = ParseJson(Write(ListingFormat::Json, root, {}));
    const QJsonArray children = doc["tree"].toObject()["children"].toArray();
    ASSERT_EQ(children.size(), 3);
    // Looked up by name, so the test does not depend on how names with such bytes are sorted. An
    // unknown name yields an empty object, whose missing fields fail the checks.
    std::map<QString, QJsonObject> byName;
    for (const auto& child : children)
        byName[child.toObject()["name"].toString()] = child.toObject();
    // The single byte E9 turns into the three bytes EF BF BD, the UTF-8 form of U+FFFD.
    const QJsonObject bad = byName[QString::fromUtf8("caf\xEF\xBF\xBD.txt")];
    EXPECT_EQ(QByteArray::fromBase64(bad["name_bytes"].toString().toLatin1()),
              QByteArray("caf\xE9.txt"));
    // Quote, backslash and tab are valid text: after parsing the name is back unchanged.
    EXPECT_TRUE(byName.count(QStringLiteral("quote\" back\\slash\ttab.txt")));
    const QJsonObject good = byName[QString::fromUtf8("\xC3\xA9t\xC3\xA9.txt")];
    EXPECT_FALSE(good.contains("name_bytes"));
}

// A stop ends every format as a whole document, listing what was read.
TEST(ListingWriters, StoppedRunEndsAsAValidDocument) {
    MemNode root;
    GrowStopTree(root);
    RunOptionValues v;
    v.Folderinfo = true;
    const QJsonObject doc = ParseJson(Write(ListingFormat::Json, root, v, 2));
    EXPECT_TRUE(doc["stopped"].toBool());
    const QJsonArray children = doc["tree"].toObject()["children"].toArray();
    ASSERT_EQ(children.size(), 2);  // a and b were collected, without content
    EXPECT_EQ(children[1].toObject()["name"].toString(), QStringLiteral("b"));
    EXPECT_TRUE(children[1].toObject()["children"].toArray().isEmpty());

    // Each Write makes its own state and host, so the stop of one run does not carry over to the
    // next and each format is stopped at the same entry.
    const Lines html = Write(ListingFormat::Html, root, v, 2).lines;
    EXPECT_EQ(html.back(), "</html>");
    EXPECT_NE(std::find(html.begin(), html.end(),
                        "<footer class=\"stopped\">______  STOPPED by User  ______</footer>"),
              html.end());
    const std::string page = Document{html}.Joined();
    // The opening tags are searched without their closing bracket, as the top folder's tag carries
    // more attributes than the others.
    std::size_t opened = 0, closed = 0;
    for (std::size_t at = page.find("<details"); at != std::string::npos;
         at = page.find("<details", at + 1))
        ++opened;
    for (std::size_t at = page.find("</details>"); at != std::string::npos;
         at = page.find("</details>", at + 1))
        ++closed;
    // The top folder, a and b. Counting both tags shows that a stop leaves no element open.
    EXPECT_EQ(opened, 3u);
    EXPECT_EQ(closed, 3u);

    const Lines markdown = Write(ListingFormat::Markdown, root, v, 2).lines;
    EXPECT_EQ(markdown.back(), "**STOPPED by User**");
    const Lines csv = Write(ListingFormat::Csv, root, v, 2).lines;
    // With folder info a folder's row follows its content, because its totals are known only then;
    // so "." comes after a and b. It counts both of them although they were not read.
    EXPECT_EQ(csv, (Lines{"path,kind,folders,files,bytes", "a,folder,0,0,0", "b,folder,0,0,0",
                          ".,folder,2,0,0", ",stopped,,,"}));
    // Every column set ends a stopped run with a row of the header's width.
    struct Columns {
        bool size, date, info;
        const char* header;
        const char* stopped;
    };
    // The stop row has as many commas as its header: "path,kind,size,time" has three, and so has
    // ",stopped,,". A new column must widen both.
    for (const Columns& c :
         {Columns{false, false, false, "path,kind", ",stopped"},
          Columns{true, true, false, "path,kind,size,time", ",stopped,,"},
          Columns{true, false, true, "path,kind,size,folders,files,bytes", ",stopped,,,,"}}) {
        RunOptionValues columns;
        columns.Filesize = c.size;
        columns.Filedate = c.date;
        columns.Folderinfo = c.info;
        const Lines rows = Write(ListingFormat::Csv, root, columns, 2).lines;
        EXPECT_EQ(rows.front(), c.header);
        EXPECT_EQ(rows.back(), c.stopped);
        // The same columns without a stop must not end in the stop row, otherwise the check above
        // would prove nothing.
        EXPECT_NE(Write(ListingFormat::Csv, root, columns).lines.back(), c.stopped);
    }
}

// The only folder is empty and left out, which makes the top folder empty as well. The tree is
// then null in JSON, and CSV keeps just its header.
TEST(ListingWriters, NothingListedStillMakesADocument) {
    MemNode root;
    root.AddFolder("empty");
    RunOptionValues v;
    v.Emptyfolder = true;
    const QJsonObject doc = ParseJson(Write(ListingFormat::Json, root, v));
    EXPECT_TRUE(doc["tree"].isNull());
    EXPECT_EQ(Write(ListingFormat::Csv, root, v).lines, Lines{"path,kind"});
    EXPECT_EQ(Write(ListingFormat::Html, root, v).lines.back(), "</html>");
}

// Builds the facts of one file system object. Modes are passed in octal with their type bits and
// appear in ncdu's export in decimal: 0100644 is 33188 and 040755 is 16877.
platform::InodeFacts Inode(std::uint64_t dev, std::uint64_t ino, std::uint64_t nlink,
                           std::uint32_t mode, std::int64_t bytes, std::int64_t diskBytes) {
    platform::InodeFacts facts;
    // Sets the low eight bits of the mask that says which facts are filled in. A fact whose bit is
    // missing counts as unknown, whatever its field holds.
    facts.known = 0xFF;
    facts.dev = dev;
    facts.ino = ino;
    facts.nlink = nlink;
    facts.uid = 1000;
    facts.gid = 100;
    facts.mode = mode;
    facts.bytes = bytes;
    facts.diskBytes = diskBytes;
    return facts;
}

// ncdu's export, line by line: fields in ncdu's order, zero sizes left out, a device only where
// it changes, hard-link fields only for more than one link, read_error for a folder that could
// not be read and a file whose facts could not be, left-out entries as excluded, names raw but
// for the escapes, and the times ncdu has no field for in fields of their own.
TEST(NcduWriter, WritesEntriesAsNcduExportsThem) {
    MemNode root;
    root.inode = Inode(5, 2, 3, 040755, 4096, 4096);
    // Three different times, so a swap shows in the expected line: write goes to mtime, creation
    // to vellicor_btime and access to vellicor_atime.
    root.creation = 50, root.access = 70, root.write = 100;
    MemNode& mount = root.AddFolder("m", 60);
    mount.inode = Inode(9, 2, 2, 040700, 4096, 8192);
    // The file shares device 9 with its folder m, so it gets no "dev". Both its sizes are zero and
    // are left out too.
    mount.AddFile("f", 0, 10).inode = Inode(9, 12, 1, 0100644, 0, 0);
    MemNode& locked = root.AddFolder("u", 61);
    locked.unreadable = true;
    // Device 5 again, after the lines of m with device 9. No "dev" is expected, so a device is
    // compared with the enclosing folder's and not with the one written last.
    locked.inode = Inode(5, 13, 2, 040000, 4096, 4096);
    root.AddFile("h", 5, 11).inode = Inode(5, 77, 2, 0100644, 5, 4096);
    MemNode& unknown = root.AddFile("n", 0, 12);
    // Without details there are no facts to write, so the line holds the name and the read error
    // alone, although a time was given.
    unknown.noDetails = true;
    MemNode& fifo = root.AddFile("p", 0, 13);
    fifo.system = true;
    // The type bits of 010644 say fifo, and that is where "notreg" comes from. The entry is also
    // marked as system.
    fifo.inode = Inode(5, 14, 1, 010644, 0, 0);
    root.AddFile("q\x7f\xff\"\n", 1, 14).inode = Inode(5, 15, 1, 0100444, 1, 4096);
    // Added last but expected directly after the top folder's own line, because left-out entries
    // are given out when their folder begins.
    root.AddFile("x.o", 1, 15).inode = Inode(5, 16, 1, 0100644, 1, 4096);
    RunOptionValues v;
    v.Exclude = "*.o";
    // With this value the fifo, which is marked as a system file, stays in the listing.
    v.Systemfile = false;

    const std::string head = "[1,2,{\"progname\":\"vellicor\",\"progver\":\"" VELLICOR_VERSION_TEXT
                             "\",\"timestamp\":" +
                             std::to_string(LocalTime(2026, 1, 2, 3, 4, 5)) + "},";
    // How a line ends depends on what comes after it: a comma before a further entry, "]" where a
    // folder closes. So f, the last entry of m, ends in "}],", and the last line of all closes the
    // top folder and the outer array with "]]".
    const Lines expected = {
        head,
        "[{\"name\":\"/w\",\"asize\":4096,\"dsize\":4096,\"dev\":5,\"uid\":1000,\"gid\":100,"
        "\"mode\":16877,\"mtime\":100,\"vellicor_btime\":50,\"vellicor_atime\":70},",
        "{\"name\":\"x.o\",\"excluded\":\"pattern\"},",
        "[{\"name\":\"m\",\"asize\":4096,\"dsize\":8192,\"dev\":9,\"uid\":1000,\"gid\":100,"
        "\"mode\":16832,\"mtime\":60,\"vellicor_btime\":60,\"vellicor_atime\":60},",
        "{\"name\":\"f\",\"uid\":1000,\"gid\":100,\"mode\":33188,\"mtime\":10,"
        "\"vellicor_btime\":10,\"vellicor_atime\":10}],",
        "[{\"name\":\"u\",\"asize\":4096,\"dsize\":4096,\"uid\":1000,\"gid\":100,\"mode\":16384,"
        "\"mtime\":61,\"read_error\":true,\"vellicor_btime\":61,\"vellicor_atime\":61}],",
        "{\"name\":\"h\",\"asize\":5,\"dsize\":4096,\"uid\":1000,\"gid\":100,\"mode\":33188,"
        "\"mtime\":11,\"ino\":77,\"hlnkc\":true,\"nlink\":2,\"vellicor_btime\":11,"
        "\"vellicor_atime\":11},",
        "{\"name\":\"n\",\"read_error\":true},",
        "{\"name\":\"p\",\"uid\":1000,\"gid\":100,\"mode\":4516,\"mtime\":13,\"notreg\":true,"
        "\"vellicor_btime\":13,\"vellicor_atime\":13},",
        "{\"name\":\"q\\u007f\xff\\\"\\n\",\"asize\":1,\"dsize\":4096,\"uid\":1000,\"gid\":100,"
        "\"mode\":33060,\"mtime\":14,\"vellicor_btime\":14,\"vellicor_atime\":14}]]",
    };
    const Lines got = Write(ListingFormat::Ncdu, root, v).lines;
    // Compared as text, since the raw byte FF in one name is not valid UTF-8, and since the order
    // of the fields and the place of the commas matter.
    EXPECT_EQ(got, expected) << Describe(got);
}

// A stopped run still ends as one JSON document; the folders it passed by unread are marked as
// ncdu marks a folder it could not read, and nothing is left open.
TEST(NcduWriter, StoppedRunIsAValidExportWithTheUnreadFoldersMarked) {
    MemNode root;
    GrowStopTree(root);
    const Document written = Write(ListingFormat::Ncdu, root, {}, 2);
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromStdString(written.Joined()), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << written.Joined();
    const QJsonArray top = doc.array();
    // The export is one array of four: two version numbers, the object about the program, and the
    // tree.
    ASSERT_EQ(top.size(), 4);
    EXPECT_EQ(top[0].toInt(), 1);
    const QJsonArray tree = top[3].toArray();
    // A folder is an array whose first element describes the folder itself; its entries follow
    // from index 1. The top folder was read before the stop, so it carries no read error.
    EXPECT_EQ(tree[0].toObject()["name"].toString(), QStringLiteral("/w"));
    EXPECT_FALSE(tree[0].toObject().contains("read_error"));
    ASSERT_EQ(tree.size(), 3);  // a and b, collected and never read
    for (int i = 1; i < 3; ++i) {
        const QJsonArray folder = tree[i].toArray();
        // Nothing but the folder's own object: no entries of it were met.
        ASSERT_EQ(folder.size(), 1);
        EXPECT_TRUE(folder[0].toObject()["read_error"].toBool());
    }
}

// The mtree manifest, line by line: the top folder as ".", each folder's entries nested under its
// line and closed by "..", a file's size, write time and mode, a special file's type, no size or
// time for a folder; names escaped in octal where mtree would read them otherwise.
TEST(MtreeWriter, WritesNestedEntriesWithEscapedNames) {
    MemNode root;
    root.inode = Inode(5, 2, 3, 040755, 4096, 4096);
    MemNode& sub = root.AddFolder("sub dir#", 60);
    sub.inode = Inode(5, 3, 2, 040700, 4096, 4096);
    sub.AddFile("f", 0, 10).inode = Inode(5, 12, 1, 0100644, 0, 0);
    MemNode& fifo = root.AddFile("p", 0, 13);
    fifo.system = true;
    fifo.inode = Inode(5, 14, 1, 010600, 0, 0);
    // The name gathers bytes that need escaping for different reasons: a control byte, a byte
    // above ASCII, the backslash, wildcard characters and the line feed. Each becomes a backslash
    // and three octal digits, so "*" (hex 2A) is written as \052.
    root.AddFile("q\x7f\xff\\*?[\n", 1, 14).inode = Inode(5, 15, 1, 0100444, 1, 4096);
    RunOptionValues v;
    v.Systemfile = false;
    const Lines got = Write(ListingFormat::Mtree, root, v).lines;
    // Guards the step over the first four lines below. Two of those are compared one by one and
    // the other two are not compared.
    ASSERT_GE(got.size(), 4u) << Describe(got);
    EXPECT_EQ(got[0], "#mtree v2.0");
    EXPECT_EQ(got[1], "#\t   tree: /w");
    const Lines body(got.begin() + 4, got.end());
    // "/set type=file" makes file the default, so only the folders and the fifo name a type. Each
    // level is indented by four blanks, and ".." stands at the indentation of the line that opened
    // the folder.
    EXPECT_EQ(body,
              (Lines{"", "/set type=file", ". type=dir mode=0755", "",
                     "    sub\\040dir\\043 type=dir mode=0700",
                     "        f size=0 time=10.000000000 mode=0644", "    ..",
                     "    p type=fifo time=13.000000000 mode=0600",
                     "    q\\177\\377\\134\\052\\077\\133\\012 size=1 time=14.000000000 mode=0444",
                     ".."}))
        << Describe(got);
}

// A stopped run's manifest says so in a comment and still closes every folder it opened.
TEST(MtreeWriter, StoppedRunIsMarkedAndClosesItsFolders) {
    MemNode root;
    GrowStopTree(root);
    const Lines got = Write(ListingFormat::Mtree, root, {}, 2).lines;
    int open = 0;
    for (const std::string& line : got) {
        // The blank in front belongs to the search, so it is the field of an entry's line that
        // counts here.
        if (line.find(" type=dir") != std::string::npos)
            ++open;
        // The test for npos has to come first: an empty line has no such character, and substr
        // would throw for that position.
        if (line.find_first_not_of(' ') != std::string::npos &&
            line.substr(line.find_first_not_of(' ')) == "..")
            --open;
        // Checked after each line, since a ".." that comes too early could be evened out again by
        // the end.
        EXPECT_GE(open, 0) << Describe(got);
    }
    EXPECT_EQ(open, 0) << Describe(got);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().rfind("# stopped", 0), 0u) << Describe(got);
    // The same tree without a stop ends in the line that closes the top folder, so the comment is
    // due to the stop.
    EXPECT_EQ(Write(ListingFormat::Mtree, root, {}).lines.back(), "..");
}

TEST(CsvWriter, PathsFromTheTopFolderAndColumnsByOption) {
    MemNode root;
    MemNode& sub = root.AddFolder("a,b", LocalTime(2008, 7, 30, 18, 22, 41));
    sub.AddFile("say \"hi\".txt", 5, LocalTime(2008, 8, 1, 9, 5, 7));
    sub.AddFolder("deep").AddFile("x", 7);
    root.AddFile("top.txt", 3);
    RunOptionValues v;
    v.Filesize = true;
    const Lines rows = Write(ListingFormat::Csv, root, v).lines;
    // Without folder info a folder's row stands before its content and its size stays empty. The
    // whole path is one field: a comma or a quote in it puts it in quotes, and quotes inside are
    // doubled. The top folder itself is ".".
    EXPECT_EQ(rows, (Lines{"path,kind,size", ".,folder,", "\"a,b\",folder,", "\"a,b/deep\",folder,",
                           "\"a,b/deep/x\",file,7", "\"a,b/say \"\"hi\"\".txt\",file,5",
                           "top.txt,file,3"}));
}

TEST(CsvWriter, PathsASpreadsheetWouldTakeForFormulasGetALeadingQuoteUnlessRaw) {
    MemNode root;
    root.AddFile("=1+1", 1);
    root.AddFile("+41", 1);
    root.AddFile("-2", 1);
    root.AddFile("@SUM(A1)", 1);
    root.AddFile("\tTab", 1);
    root.AddFile("\rCR", 1);
    root.AddFile("=HYPERLINK(\"http://x\",\"y\")", 1);
    root.AddFile("a=1", 1);
    root.AddFile("'quoted", 1);
    // What counts is how the path begins and not the name: "=f/in" gets the quote because of its
    // folder, while "ok/=x" below does not.
    root.AddFolder("=f").AddFile("in", 1);
    root.AddFolder("ok").AddFile("=x", 1);
    RunOptionValues v;
    v.Folderinfo = true;
    const Lines safe = Write(ListingFormat::Csv, root, v).lines;
    // The leading quote and the CSV quoting work apart from each other: the name with a CR gets
    // both, the one with a tab only the leading quote. A name that already starts with an
    // apostrophe stays as it is. The last row counts 9 direct files, and 11 bytes with the two in
    // the folders.
    EXPECT_EQ(safe, (Lines{
                        "path,kind,folders,files,bytes",
                        "'=f/in,file,,,",
                        "'=f,folder,0,1,1",
                        "ok/=x,file,,,",
                        "ok,folder,0,1,1",
                        "'\tTab,file,,,",
                        "\"'\rCR\",file,,,",
                        "'quoted,file,,,",
                        "'+41,file,,,",
                        "'-2,file,,,",
                        "'=1+1,file,,,",
                        "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",file,,,",
                        "'@SUM(A1),file,,,",
                        "a=1,file,,,",
                        ".,folder,2,9,11",
                    }));
    // In raw form the rows and their order are the same without the added quote. The fields with a
    // CR or with quotes stay quoted, as the table could not be read back otherwise.
    const Lines raw = Write(ListingFormat::Csv, root, v, 0, {.csvRaw = true}).lines;
    EXPECT_EQ(raw, (Lines{
                       "path,kind,folders,files,bytes",
                       "=f/in,file,,,",
                       "=f,folder,0,1,1",
                       "ok/=x,file,,,",
                       "ok,folder,0,1,1",
                       "\tTab,file,,,",
                       "\"\rCR\",file,,,",
                       "'quoted,file,,,",
                       "+41,file,,,",
                       "-2,file,,,",
                       "=1+1,file,,,",
                       "\"=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",file,,,",
                       "@SUM(A1),file,,,",
                       "a=1,file,,,",
                       ".,folder,2,9,11",
                   }));
}

TEST(HtmlWriter, OnlyTheTopFolderStartsOpen) {
    MemNode root;
    WorkedTree(root);
    const std::string page = Write(ListingFormat::Html, root, RunOptionValues{}).Joined();
    // Counts the places where the text occurs, moving on by one character after each find.
    auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = page.find(text); at != std::string::npos;
             at = page.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("<details class=\"folder\" open><summary><span class=\"name\">/w</span>"), 1u);
    // Together with the line above, this one place is the top folder's, so no other element starts
    // open.
    EXPECT_EQ(count(" open>"), 1u);
    EXPECT_EQ(count("<details class=\"folder\"><summary>"), 3u);  // Photos, Projects, Alpha
    EXPECT_EQ(count("<script"), 0u);
}

TEST(MarkdownWriter, NestedBulletsWithNamesInCodeSpans) {
    MemNode root;
    WorkedTree(root);
    RunOptionValues v;
    v.Filesize = true;
    v.Folderinfo = true;
    const Lines lines = Write(ListingFormat::Markdown, root, v).lines;
    // Leaves out four lines of heading in front, and behind the list the blank line and the end
    // line.
    const Lines list(lines.begin() + 4, lines.end() - 2);
    // The totals are the last bullet inside their folder, one level below its name. Projects
    // counts 800 + 15000 = 15800 bytes, and divided by 1024 that is 15.43, shown as 15.4KB.
    EXPECT_EQ(list, (Lines{
                        "- **`/w`**",
                        "  - **`Photos`**",
                        "    - `a.jpg` 2.38MB",
                        "    - `b.jpg` 2.96MB",
                        "    - (0 Subfolders, 2 Files, Total 5.34MB)",
                        "  - **`Projects`**",
                        "    - **`Alpha`**",
                        "      - `main.cpp` 14.6KB",
                        "      - (0 Subfolders, 1 Files, Total 14.6KB)",
                        "    - `readme.md` 800Bytes",
                        "    - (1 Subfolders, 1 Files, Total 15.4KB)",
                        "  - `notes.txt` 1.2KB",
                        "  - `tasks.txt` 100Bytes",
                        "  - (2 Subfolders, 2 Files, Total 5.36MB)",
                    }));
    EXPECT_EQ(lines.back(), "**END**");
}

// ---- The pieces -------------------------------------------------------------------------------

// Whether every byte of `text` belongs to a valid UTF-8 sequence.
bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = format_text::Utf8SequenceLength(text.substr(i));
        // Length 0 means that no valid sequence starts here. Returning at once is also needed for
        // the loop to end, as i would not move on.
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

TEST(FormatText, Escapes) {
    struct Case {
        const char* text;
        const char* json;
        const char* html;
        const char* csv;
    };
    // The same text in three forms. HTML shows control characters as "?", JSON escapes those below
    // 20 hex and leaves 7F, and CSV keeps the bytes. ED A0 80 has the shape of a sequence but
    // encodes a surrogate, which UTF-8 forbids, so each of its three bytes is replaced on its own.
    const Case cases[] = {
        {"plain.txt", "\"plain.txt\"", "plain.txt", "plain.txt"},
        {"<img src=x onerror=alert(1)>.txt", "\"<img src=x onerror=alert(1)>.txt\"",
         "&lt;img src=x onerror=alert(1)&gt;.txt", "<img src=x onerror=alert(1)>.txt"},
        {"a&b 'c' \"d\"", "\"a&b 'c' \\\"d\\\"\"", "a&amp;b &#39;c&#39; &quot;d&quot;",
         "\"a&b 'c' \"\"d\"\"\""},
        {"x,y", "\"x,y\"", "x,y", "\"x,y\""},
        {"line\nbreak\r", "\"line\\nbreak\\r\"", "line?break?", "\"line\nbreak\r\""},
        {"\x01\x1f\x7f\\", "\"\\u0001\\u001f\x7f\\\\\"", "???\\", "\x01\x1f\x7f\\"},
        {"caf\xE9", "\"caf\xEF\xBF\xBD\"", "caf\xEF\xBF\xBD", "caf\xE9"},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\xED\xA0\x80"},
        {"\xF0\x9F\x93\x81 ok", "\"\xF0\x9F\x93\x81 ok\"", "\xF0\x9F\x93\x81 ok",
         "\xF0\x9F\x93\x81 ok"},
    };
    for (const Case& c : cases) {
        std::string json, html, csv;
        // The return value says whether the text was valid UTF-8 as it stood. It is compared below
        // with a walk over the sequences, so both ways of checking must agree.
        const bool valid = format_text::AppendJsonString(json, c.text);
        format_text::AppendHtmlText(html, c.text);
        format_text::AppendCsvField(csv, c.text);
        EXPECT_EQ(json, c.json) << c.text;
        EXPECT_EQ(html, c.html) << c.text;
        EXPECT_EQ(csv, c.csv) << c.text;
        EXPECT_EQ(valid, IsValidUtf8(c.text)) << c.text;
    }
}

// ncdu's names: its escapes, every other byte as it is.
TEST(FormatText, NcduNames) {
    // Two things differ from the JSON strings above: 7F is escaped, and bytes that are not UTF-8
    // stay raw instead of being replaced.
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "\"plain\""},
        {"q\"b\\s", "\"q\\\"b\\\\s\""},
        {"t\tr\rb\bf\fn\n", "\"t\\tr\\rb\\bf\\fn\\n\""},
        {"\x01\x1b\x1f\x7f", "\"\\u0001\\u001b\\u001f\\u007f\""},
        {"raw\xff\xfe\xc3", "\"raw\xff\xfe\xc3\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
    };
    for (const auto& [text, ncdu] : cases) {
        std::string out;
        format_text::AppendNcduString(out, text);
        EXPECT_EQ(out, ncdu) << text;
    }
}

TEST(FormatText, Base64) {
    // Three bytes make four characters. One byte left over is filled up with two "=", two bytes
    // with one. In the last case the byte E9 lies above 7F and would give wrong digits if it were
    // taken as a negative char.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"caf\xE9", "Y2Fm6Q=="},
    };
    for (const auto& [bytes, text] : cases) {
        std::string out;
        format_text::AppendBase64(out, bytes);
        EXPECT_EQ(out, text) << bytes;
    }
}

TEST(FormatText, MarkdownCodeSpans) {
    // The fence is one backtick longer than the longest run inside: three in "x```y" give a fence
    // of four. A backtick at either end needs blanks beside the fence. Markdown strips one blank
    // from each end when both have one, so " both " gets an extra pair; " lead" and a name of
    // blanks alone lose nothing and get none.
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "`a.txt`"},
        {"a`b", "``a`b``"},
        {"``x```y", "```` ``x```y ````"},
        {"x```y", "````x```y````"},
        {"`start", "`` `start ``"},
        {"end`", "`` end` ``"},
        {" both ", "`  both  `"},
        {" lead", "` lead`"},
        {"   ", "`   `"},
        {"tab\there", "`tab?here`"},
        {"bad\xFF", "`bad\xEF\xBF\xBD`"},
    };
    for (const auto& [text, span] : cases) {
        std::string out;
        format_text::AppendMarkdownCode(out, text);
        EXPECT_EQ(out, span) << text;
    }
}

// The hand-made ISO times agree with the C library's local time, across daylight saving
// changes and in zones with offsets that are not whole hours.
TEST(FormatText, IsoTimesMatchTheCLibrary) {
    const char* saved = std::getenv("TZ");
    // Copied at once, because the text behind the pointer may change with the setenv calls below.
    // Later the pointer serves only to tell whether the variable was set.
    const std::string before = saved ? saved : "";
    int utcTimes = 0;
    for (const char* zone :
         {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "<+0530>-5:30", "<-0330>3:30<-0230>,M3.2.0,M11.1.0",
          "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45",
          // Offsets that are not whole minutes: a POSIX zone, and old local mean times.
          "<+001932>-0:19:32", "Europe/Amsterdam", "Africa/Monrovia", "Asia/Kolkata"}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        // Made anew after tzset, so nothing it may keep from one zone reaches the next.
        format_text::LocalTimes times;
        // Seeded inside the loop, so all the zones are tried with the same moments.
        std::mt19937 rng(7);
        std::vector<std::int64_t> moments = {0, -1, 951782400 /* 2000-02-29 */, 4102444800,
                                             -2208988800};
        // The numbers run from -100,000,000 to 1,899,999,999, so times before 1970 are among them.
        // The cast comes before the subtraction, as an unsigned result could not become negative.
        for (int i = 0; i < 4000; ++i)
            moments.push_back(static_cast<std::int64_t>(rng() % 2000000000u) - 100000000);
        // Every minute around a spring and an autumn change.
        for (std::int64_t t = 1711846800 - 7200; t < 1711846800 + 7200; t += 60)
            moments.push_back(t);
        // Both centres are 01:00 UTC, the instants at which the CET rule above changes its clocks
        // in 2024. Two hours on each side take in the hour that is skipped and the one that occurs
        // twice.
        for (std::int64_t t = 1729990800 - 7200; t < 1729990800 + 7200; t += 60)
            moments.push_back(t);
        for (std::int64_t t : moments) {
            std::time_t seconds = static_cast<std::time_t>(t);
            std::tm tm{};
            ASSERT_TRUE(localtime_r(&seconds, &tm));
            // Taken out before the branch below, where gmtime_r overwrites tm.
            const long offset = tm.tm_gmtoff;
            char expected[64];
            // The zone of 19 minutes and 32 seconds has an offset of 1172 seconds, which leaves 32
            // after whole minutes, so the expected text is in UTC and ends in "Z".
            if (offset % 60 != 0) {
                // An offset of whole minutes cannot say it: the time in UTC.
                ASSERT_TRUE(gmtime_r(&seconds, &tm));
                std::snprintf(expected, sizeof expected, "%04d-%02d-%02dT%02d:%02d:%02dZ",
                              tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                              tm.tm_sec);
                ++utcTimes;
            } else {
                // For -12600 seconds the sign comes from the offset itself, and its absolute value
                // gives 3 hours and 30 minutes: "-03:30". Divided with its sign, the offset would
                // put a second minus in front of the minutes.
                std::snprintf(
                    expected, sizeof expected, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                    tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                    offset < 0 ? '-' : '+', std::labs(offset) / 3600, std::labs(offset) / 60 % 60);
            }
            std::string got;
            times.AppendIso(got, t);
            ASSERT_EQ(got, expected) << zone << " " << t;
        }
    }
    // The old local mean times were met (1900 and the random times before 1937 and 1972).
    EXPECT_GT(utcTimes, 0);
    // An unset TZ and an empty one mean different things to the C library, so the variable is
    // removed again if it was not there before.
    if (saved) {
        ::setenv("TZ", before.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

}  // namespace
}  // namespace vellicor::testing
