// SPDX-License-Identifier: GPL-3.0-or-later
// Snapshots read back: the listing from a snapshot equals the listing of the live folder it was
// made from (ncdu's and gdu's exports, Vellicor's own JSON, gzip'ed), the options a snapshot has
// no data for are refused by name, and broken or hostile files are refused with their offset.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "snapshot/snapshot.h"
#include "tests/support/files.h"
#include "tests/support/random_tree.h"
#include "tests/support/run_program.h"

namespace vellicor {
namespace {

using snapshot::Snapshot;
using snapshot::SnapshotLimits;
using test::Outcome;
using test::RunProgram;
using test::TempDir;

// The shell's own lookup decides: `command -v` exits with 0 when it finds the program. The name is
// pasted into the command unquoted, so it has to be a plain word without spaces or shell
// characters.
bool Installed(const std::string& program) {
    return RunProgram({"sh", "-c", "command -v " + program}).status == 0;
}

// What follows the header's first line (which carries the time the listing was made).
std::string AfterLine1(const std::string& text) {
    // Text without a newline gives an empty string, so two outputs that both lack one would
    // compare as equal. A caller that compares with this helper therefore needs a second check
    // that the listing holds something.
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(end + 1);
}

// Cuts an option string at its spaces into separate arguments. There is no quoting, so an option
// written in a test table cannot contain a space itself. An empty string gives no words.
std::vector<std::string> Split(const std::string& words) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < words.size()) {
        std::size_t end = words.find(' ', start);
        if (end == std::string::npos)
            end = words.size();
        // A run of spaces gives no empty word: in "a  b" the second search starts on the second
        // space, finds it at once, and end equals start.
        if (end > start)
            out.push_back(words.substr(start, end - start));
        // After the last word end is the length of the text, so start lands one past it and the
        // loop stops.
        start = end + 1;
    }
    return out;
}

// Both sides of a comparison go through here, so a live run and a snapshot run share the same
// leading arguments and differ just in what the test passes.
Outcome Cli(const std::vector<std::string>& args) {
    std::vector<std::string> argv{VELLICOR_CLI_PATH, "-q", "--threads", "1"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv);
}

// Compresses a file on disk into another file through zlib's gz interface. The ASSERT macros leave
// this function alone, not the test that called it; the calling test goes on with the failure
// recorded.
void Gzip(const std::string& from, const std::string& to) {
    const std::string bytes = test::ReadFile(from);
    gzFile out = gzopen(to.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // gzwrite returns the number of uncompressed bytes it took, so the comparison is with the
    // input's length and not with the size of the file on disk.
    ASSERT_EQ(gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())),
              static_cast<int>(bytes.size()));
    gzclose(out);
}

// The random tree on disk, without symbolic links: ncdu and gdu record a link as the link,
// while the live listing follows it, so a link is listed differently by design.
class NoLinkTreeBuilder : public test::DiskTreeBuilder {
  public:
    using DiskTreeBuilder::DiskTreeBuilder;
    // Turns down every link the tree generator offers and makes nothing on disk, whatever the
    // arguments are.
    bool AddLink(Folder, const test::RandomEntry&, std::optional<Folder>) override { return false; }
};

// A random tree with the names a snapshot format must carry byte for byte, and a hard link.
void GrowHostileTree(const std::string& top, unsigned origin, bool rawBytes) {
    // std::mt19937 gives the same sequence for the same seed on every platform, so a failure that
    // names its origin can be reproduced by running with that number again.
    std::mt19937 rng(origin);
    test::RandomTreeOptions shape;
    shape.depth = 4;
    shape.topFolders = 3;
    shape.noDetails = false;
    NoLinkTreeBuilder builder(top);
    test::GrowRandomTree(builder, rng, shape);
    // The names cover what JSON must escape (newline, quote, backslash, control bytes), DEL, a
    // name of 255 bytes, which is the longest a usual Linux file system takes, and plain UTF-8
    // beyond ASCII. The position in this list also sets the file sizes below, so a name put in the
    // middle shifts the sizes of those after it.
    std::vector<std::string> names = {"new\nline",        "quote\"d", "back\\slash",
                                      "tab\tand\x01",     "del\x7f",  std::string(255, 'L'),
                                      "\xc3\xa9t\xc3\xa9"};
    // These names are not valid UTF-8: 0xff and 0xfe never occur in it, and 0xc3 opens a two-byte
    // character that has no second byte here. They are left out for a producer that does not carry
    // such names.
    if (rawBytes) {
        names.push_back("raw\xff\xfe");
        names.push_back("half\xc3");
    }
    // The folder's own name needs escaping too, so paths and folder headings are put to the test
    // and not just file names.
    const std::string deep = top + "/hostile\nfolder\"";
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The sizes differ from name to name, so a size attached to the wrong entry shows up in a
        // comparison. In the top folder they run 1, 8, 15 and so on; in the subfolder they run 0,
        // 1000, 2000, which makes the first file there an empty one.
        test::WriteFile(top + "/" + names[i], std::string(i * 7 + 1, 'x'));
        test::WriteFile(deep + "/" + names[i], std::string(i * 1000, 'y'));
    }
    // The link must come after the loop, because its target has to exist. It joins the 8-byte file
    // `quote"d` in the top folder to a second name in the subfolder, so one inode is listed in two
    // folders and both entries carry its size.
    ASSERT_EQ(::link((top + "/quote\"d").c_str(), (deep + "/linked").c_str()), 0);
}

// One way of making a snapshot. The label is more than a name for messages: Produce picks the
// command by its beginning, and the listing test takes its first letter as the key looked up in
// Reading::served. A new label has to suit both uses.
struct Producer {
    const char* label;
    // Null when the snapshot comes from the program under test, which needs no check for an
    // installed tool.
    const char* program;  // needed on this machine
    bool rawBytes;        // keeps names that are not UTF-8
    // The producer writes plain JSON in either case; the test compresses the file afterwards when
    // this is set.
    bool gzip;
};

// One set of listing options with the producers that can serve it. The options are one string that
// Split cuts at spaces, and the same words are given to the live run and to the snapshot run.
struct Reading {
    const char* options;
    // The producers whose snapshots have the data (n: ncdu -e, g: gdu, v: Vellicor's JSON);
    // the others must refuse the run naming `refusal`.
    const char* served;
    // Looked at just for producers whose letter is not in `served`. It is empty where all three
    // letters are there; an empty text would be found in any message and prove nothing.
    const char* refusal;
};

// What each producer writes for the tree at `top` into `file`.
Outcome Produce(const Producer& producer, const std::string& top, const std::string& file) {
    const std::string label = producer.label;
    // rfind with position 0 tests the beginning of the label, so "ncdu gzip" takes this branch as
    // well and yields the same plain export as "ncdu".
    if (label.rfind("ncdu", 0) == 0)
        return RunProgram({"ncdu", "-e", "-o", file, top});
    if (label.rfind("gdu", 0) == 0)
        return RunProgram({"gdu", "-n", "-o", file, top});
    // The listing is made with hidden and system entries and with sizes, so readings that ask for
    // those can be served from it. No date is asked for, which is why the readings that need a
    // time expect a refusal from this producer.
    Outcome made =
        Cli({"--format=json", "--size", "--include-hidden", "--include-system", "-o", file, top});
    return made;
}

// For each producer that can run, two random trees are built and exported, and every reading is
// then made twice: once from the snapshot and once from the folder. The tree must stay untouched
// between the export and the live runs, or the two would differ for a reason that has nothing to
// do with the reader.
TEST(SnapshotListing, EqualsTheLiveListingOfTheFolder) {
    const Producer producers[] = {
        {"ncdu", "ncdu", true, false},
        {"ncdu gzip", "ncdu", true, true},
        {"gdu", "gdu", false, false},
        {"vellicor json", nullptr, true, false},
        {"vellicor json gzip", nullptr, true, true},
    };
    // A row's letters are the claim under test: "n" alone means that the gdu and Vellicor
    // snapshots must refuse, and an empty string means that all three must. In the first row gdu's
    // and Vellicor's snapshots refuse for want of --include-system, and the second row adds that
    // option and is served by all.
    const Reading readings[] = {
        {"--size --folder-info", "n", "give --include-system"},
        {"--size --folder-info --include-hidden --include-system", "ngv", ""},
        {"--include-hidden --include-system --sort=size --folder-info --reverse", "ngv", ""},
        {"--include-system --sort=extension --exclude-empty --name *a*;*.txt", "ngv", ""},
        {"--include-system --depth 2 --exclude L*;*.jpg --folders-only --folder-info", "ngv", ""},
        // gdu gives a folder the newest time below it, so it serves no time order.
        {"--include-system --sort=time", "n", "--sort=time"},
        {"--include-system --exclude-readonly --size", "n", "--exclude-readonly"},
        {"--include-hidden --include-system --date", "", "--date=write"},
        {"--size --gitignore", "", "--gitignore"},
    };
    for (const Producer& producer : producers) {
        SCOPED_TRACE(producer.label);
        // An external tool that is not there costs its own rows and no more. The Vellicor rows
        // have a null program and run on any machine.
        if (producer.program && !Installed(producer.program)) {
            std::printf("%s is not installed: its snapshots are not read here\n", producer.program);
            continue;
        }
        // The folder is new for each origin, so nothing is left over from the tree before.
        for (unsigned origin : {3u, 17u}) {
            SCOPED_TRACE(origin);
            TempDir dir;
            const std::string top = dir / "top";
            ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
            GrowHostileTree(top, origin, producer.rawBytes);
            const std::string file = dir / "snapshot.json";
            const Outcome made = Produce(producer, top, file);
            // Without a snapshot the readings below have nothing to read, so a failed export ends
            // the test here with the producer's own message.
            ASSERT_EQ(made.status, 0) << made.err;
            std::string from = file;
            if (producer.gzip) {
                from = dir / "snapshot.json.gz";
                Gzip(file, from);
            }
            // The first letter of the label: "ncdu gzip" gives n, "gdu" gives g and "vellicor
            // json" gives v. The compressed variants share the key of the plain ones, since
            // compression takes no data away.
            const char key = std::string(producer.label).substr(0, 1)[0];
            for (const Reading& reading : readings) {
                SCOPED_TRACE(reading.options);
                std::vector<std::string> args = Split(reading.options);
                std::vector<std::string> fromArgs = args;
                // --from and its file go in front of the options, while the live run gets the
                // folder after them. The copy in args has to be made before this insertion, or the
                // live run would read the snapshot too.
                fromArgs.insert(fromArgs.begin(), {"--from", from});
                const Outcome listed = Cli(fromArgs);
                // A refusal must be complete: status 1, a message that names the reason, and
                // nothing on standard output, so a user cannot take half a listing for the real
                // one. The live run is skipped because there is nothing to compare it with.
                if (std::string(reading.served).find(key) == std::string::npos) {
                    EXPECT_EQ(listed.status, 1);
                    EXPECT_NE(listed.err.find(reading.refusal), std::string::npos) << listed.err;
                    EXPECT_EQ(listed.out, "");
                    continue;
                }
                args.push_back(top);
                const Outcome live = Cli(args);
                ASSERT_EQ(live.status, 0) << live.err;
                EXPECT_EQ(listed.status, 0) << listed.err;
                // The first line is left out on both sides because the two runs may have started
                // in different seconds.
                EXPECT_EQ(AfterLine1(listed.out), AfterLine1(live.out));
                // Equality alone would also hold for two empty texts. The heading of the top
                // folder in the live output shows that a listing was really made.
                EXPECT_NE(live.out.find("[" + top + "]"), std::string::npos);
            }
        }
    }
}

// Every format of the listing comes from a snapshot, the same as from the folder.
TEST(SnapshotListing, EveryFormatFromAnNcduExport) {
    // GTEST_SKIP leaves the test at once, so nothing below runs without the tool, and the test
    // counts as skipped and not as passed.
    if (!Installed("ncdu"))
        GTEST_SKIP() << "ncdu is not installed";
    TempDir dir;
    const std::string top = dir / "top";
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
    GrowHostileTree(top, 5, true);
    const std::string file = dir / "s.json";
    ASSERT_EQ(RunProgram({"ncdu", "-e", "-o", file, top}).status, 0);
    for (const char* format : {"html", "markdown", "csv", "json"}) {
        SCOPED_TRACE(format);
        const std::string option = std::string("--format=") + format;
        // Both runs take the same format and options and differ just in where the tree comes from.
        // The format is the one thing that changes from round to round; the tree and the export
        // are made once, before the loop.
        const Outcome live = Cli({option, "--size", "--folder-info", top});
        const Outcome listed = Cli({option, "--size", "--folder-info", "--from", file});
        ASSERT_EQ(live.status, 0) << live.err;
        ASSERT_EQ(listed.status, 0) << listed.err;
        // Each document names the time it was made (the two runs may fall in different
        // seconds); nothing else may differ.
        EXPECT_EQ(test::WithoutTimes(listed.out), test::WithoutTimes(live.out));
    }
}

// Each row is a command line that must end with status 1, its message on standard error and an
// empty standard output.
TEST(SnapshotCli, FromTakesNoFolderAndNeedsAFile) {
    TempDir dir;
    // The file s.json is not created in this test. The first two rows still expect the message
    // about the arguments, so a complaint about the absent file alone would not do. The third and
    // fourth rows are the two ways to leave the value out: no word after the option, and nothing
    // after its equals sign.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--from", dir / "s.json", dir.path()}, "--from takes no FOLDER"},
        {{"--from", dir / "s.json", "--picture", dir / "p.txt"}, "--picture takes no --from"},
        {{"--from"}, "option '--from' needs a FILE"},
        {{"--from="}, "option '--from' needs a FILE"},
        {{"--from", dir / "missing.json"}, "No such file or directory"},
        {{"--from", dir.path()}, "Is a directory"},
    };
    for (const auto& c : cases) {
        const Outcome run = Cli(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// A snapshot from a drive that is gone: its top folder need not exist.
TEST(SnapshotCli, ListsATopFolderThatIsGone) {
    TempDir dir;
    const std::string file = dir / "s.json";
    // The entries cover four cases: a file with a size, a folder that could not be read, an entry
    // excluded by a pattern and one that is not a regular file. The listing below shows the first
    // two.
    test::WriteFile(file,
                    "[1,2,{\"progname\":\"ncdu\"},\n"
                    "[{\"name\":\"/media/gone\",\"asize\":4096,\"mtime\":1},\n"
                    "{\"name\":\"b\",\"asize\":2048,\"mtime\":2},\n"
                    "[{\"name\":\"a\",\"mtime\":3,\"read_error\":true}],\n"
                    "{\"name\":\"skipped\",\"excluded\":\"pattern\"},\n"
                    "{\"name\":\"dev\",\"notreg\":true,\"mtime\":4}]]\n");
    // This run does not go through Cli, so it has neither -q nor a fixed thread count, and it
    // sends the listing to a file with -o.
    const Outcome run = RunProgram(
        {VELLICOR_CLI_PATH, "--size", "--folder-info", "-o", dir / "out.txt", "--from", file});
    // The folder that could not be read is listed without content, as a live one: status 3.
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("/media/gone/a"), std::string::npos) << run.err;
    // The total is 2KB, from the 2048 bytes of b alone: the 4096 bytes the export gives for the
    // top folder itself are not added. The count says 1 file, so neither "skipped" nor "dev" is
    // counted. Folder a appears with zeros in place of its content. The lines end in CR LF.
    EXPECT_EQ(AfterLine1(test::ReadFile(dir / "out.txt")),
              "File type: No special types\r\n"
              "\r\n"
              "[/media/gone](1 Subfolders, 1 Files, Total 2KB)\r\n"
              "  |- [a](0 Subfolders, 0 Files, Total 0Bytes)\r\n"
              "  *- b  2KB\r\n"
              "\r\n"
              "______  END  ______\r\n");
}

// ---- The reader on its own ----------------------------------------------------------------------

std::unique_ptr<Snapshot> ReadText(const TempDir& dir, const std::string& text, std::string& error,
                                   const SnapshotLimits& limits = {}) {
    // Each call writes the same s.json in the test's folder, so a second text replaces the first
    // on disk. Error messages begin with this path, which the checks on refused files make use of.
    const std::string file = dir / "s.json";
    test::WriteFile(file, text);
    return Snapshot::Read(file, error, limits);
}

// Copies the names out in the order of Entries(), which for the files used here is the order they
// are written in, with the top folder first. The strings are copies, so the result does not depend
// on the snapshot staying alive.
std::vector<std::string> Names(const Snapshot& s) {
    std::vector<std::string> names;
    for (const auto& entry : s.Entries())
        names.emplace_back(s.Name(entry));
    return names;
}

TEST(SnapshotReader, NamesKeepEveryByte) {
    TempDir dir;
    std::string error;
    // ncdu writes control bytes and DEL escaped, other bytes raw (UTF-8 or not).
    auto ncdu = ReadText(dir,
                         "[1,2,{},[{\"name\":\"/t\\\"op\"},"
                         "{\"name\":\"a\\u0001\\u007f\\\\\\n\\t\"},"
                         "{\"name\":\"raw\xff\xfe\xc3\"},"
                         "{\"name\":\"\\u00e9\\ud83d\\ude00\"}]]",
                         error);
    ASSERT_TRUE(ncdu) << error;
    EXPECT_EQ(Names(*ncdu),
              (std::vector<std::string>{"/t\"op", "a\x01\x7f\\\n\t", "raw\xff\xfe\xc3",
                                        "\xc3\xa9\xf0\x9f\x98\x80"}));
    // Vellicor's own JSON gives a name that is not UTF-8 in base64 as well.
    auto own =
        ReadText(dir,
                 "{\"format\": \"vellicor-listing\", \"version\": 1, \"tree\": {\"name\": "
                 "\"top\", \"type\": \"folder\", \"children\": [{\"name\": \"r\xef\xbf\xbd\", "
                 "\"name_bytes\": \"cv8=\", \"type\": \"file\"}]}, \"stopped\": false}",
                 error);
    ASSERT_TRUE(own) << error;
    // The base64 text cv8= stands for the two bytes 0x72 0xff, an r followed by a byte that is not
    // UTF-8. It takes precedence over "name", where that byte had to be written as the replacement
    // character.
    EXPECT_EQ(Names(*own), (std::vector<std::string>{"top", "r\xff"}));
}

// The facts describe the snapshot as a whole and decide which options it can serve; the entries
// form a tree by index, through firstChild and nextSibling.
TEST(SnapshotReader, TellsWhatItHolds) {
    TempDir dir;
    std::string error;
    auto plain = ReadText(dir,
                          "[1,2,{\"progname\":\"ncdu\"},[{\"name\":\"/t\"},{\"name\":\"f\","
                          "\"asize\":5},[{\"name\":\"d\"},{\"name\":\"g\",\"asize\":7}]]]",
                          error);
    ASSERT_TRUE(plain) << error;
    // Two files with "asize" are enough for sizes to be known, although neither folder has one.
    // With no "mtime" and no "mode" in the file, the time and the modes count as absent, not as
    // zero.
    EXPECT_TRUE(plain->facts().sizes);
    EXPECT_FALSE(plain->facts().fileTime.has_value());
    EXPECT_FALSE(plain->facts().modes);
    EXPECT_TRUE(plain->facts().systemMarked);
    // The children chain: the top holds f and d, d holds g.
    const auto& e = plain->Entries();
    // Entries lie in file order: 0 is /t, 1 is f, 2 is d and 3 is g. The chain at the top goes
    // from 1 to 2, and g is reached through d's firstChild and not from the top level.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].firstChild, 1u);
    EXPECT_EQ(e[1].nextSibling, 2u);
    EXPECT_EQ(e[2].firstChild, 3u);
    EXPECT_EQ(e[3].size, 7);
    EXPECT_TRUE(e[2].Is(snapshot::SnapshotEntry::Folder));

    auto gdu =
        ReadText(dir,
                 "[1,2,{\"progname\":\"gdu\"},[{\"name\":\"/t\",\"mtime\":9},{\"name\":\"f\","
                 "\"mtime\":10}]]",
                 error);
    ASSERT_TRUE(gdu) << error;
    // The same layout is judged by the program that wrote it. For gdu the system entries count as
    // not marked, which is what makes a run without --include-system impossible, and "mtime" is
    // taken as the write time of files but not as a time of folders.
    EXPECT_FALSE(gdu->facts().systemMarked);
    EXPECT_EQ(gdu->facts().fileTime, platform::TimeKind::LastWrite);
    EXPECT_FALSE(gdu->facts().folderTime.has_value());
}

// The source over a snapshot gives the inode facts the file holds: a dev given where it changes
// is inherited below, and an entry that holds none of them has none.
TEST(SnapshotReader, SourceGivesTheInodeFactsTheFileHolds) {
    // The flags in `known` tell a value that is present from one that is merely zero: in the file
    // below f has uid 0 and gid 0 and both count as known, while the others below the top have
    // none.
    TempDir dir;
    std::string error;
    auto s = ReadText(dir,
                      "[1,2,{\"progname\":\"ncdu\"},[{\"name\":\"/t\",\"asize\":4096,"
                      "\"dsize\":8192,\"dev\":2049,\"uid\":1000,\"gid\":100,\"mode\":16877},"
                      "{\"name\":\"f\",\"asize\":5,\"dsize\":4096,\"ino\":77,\"nlink\":2,"
                      "\"hlnkc\":true,\"uid\":0,\"gid\":0,\"mode\":33188},"
                      "[{\"name\":\"m\",\"dev\":66},{\"name\":\"g\",\"asize\":1}],"
                      "{\"name\":\"bare\"}]]",
                      error);
    ASSERT_TRUE(s) << error;
    auto source = s->MakeSource();
    using F = platform::InodeFacts;
    // One facts object serves all the calls below. The expected zeros for m, right after f gave 77
    // and 2, therefore also require that each call overwrites what the one before left behind.
    platform::InodeFacts facts;
    auto top = source->OpenFolder("/t", "/t", 0);
    ASSERT_TRUE(source->FolderInode("/t", 0, facts));
    // Ino and Nlink are not in the set because the top folder's object gives neither "ino" nor
    // "nlink".
    EXPECT_EQ(facts.known, F::Dev | F::Uid | F::Gid | F::Mode | F::DiskBytes | F::Bytes);
    EXPECT_EQ(facts.dev, 2049u);
    EXPECT_EQ(facts.diskBytes, 8192);
    EXPECT_EQ(facts.bytes, 4096);
    EXPECT_EQ(facts.uid, 1000u);
    EXPECT_EQ(facts.gid, 100u);
    EXPECT_EQ(facts.mode, 16877u);

    struct Expected {
        const char* name;
        std::uint32_t known;
        std::uint64_t dev, ino, nlink;
        std::int64_t diskBytes;
    };
    // The order of the rows is the order of the file, since the loop takes one entry per Next(). f
    // gets dev 2049 from the top folder. m has its own 66, and "bare", which follows it, is back
    // at 2049: a device change holds inside the folder that names it and not for its later
    // siblings.
    const Expected entries[] = {
        {"f", F::Dev | F::Ino | F::Nlink | F::Uid | F::Gid | F::Mode | F::DiskBytes | F::Bytes,
         2049, 77, 2, 4096},
        {"m", F::Dev, 66, 0, 0, 0},
        {"bare", F::Dev, 2049, 0, 0, 0},
    };
    for (const Expected& e : entries) {
        ASSERT_TRUE(top->Next());
        SCOPED_TRACE(e.name);
        EXPECT_EQ(top->Name(), e.name);
        ASSERT_TRUE(top->Inode(facts));
        EXPECT_EQ(facts.known, e.known);
        EXPECT_EQ(facts.dev, e.dev);
        EXPECT_EQ(facts.ino, e.ino);
        EXPECT_EQ(facts.nlink, e.nlink);
        EXPECT_EQ(facts.diskBytes, e.diskBytes);
    }
    // After three entries the top folder is exhausted. g belongs to m and must not turn up here,
    // although it stands between m and "bare" in the file.
    EXPECT_FALSE(top->Next());
    // Inside m, its own dev is inherited.
    auto m = source->OpenFolder("/t/m", "m", 1);
    ASSERT_TRUE(m->Next());
    ASSERT_TRUE(m->Inode(facts));
    EXPECT_EQ(facts.known, F::Dev | F::Bytes);
    EXPECT_EQ(facts.dev, 66u);
    EXPECT_EQ(facts.bytes, 1);

    // A file without any of them (not even a dev above it) has none.
    auto bare = ReadText(dir, "[1,2,{},[{\"name\":\"/t\"},{\"name\":\"x\"}]]", error);
    ASSERT_TRUE(bare) << error;
    auto bareSource = bare->MakeSource();
    auto bareTop = bareSource->OpenFolder("/t", "/t", 0);
    // With no fact at all the calls return false; they do not return true with an empty set of
    // flags. This holds for the folder as well as for the file inside it.
    EXPECT_FALSE(bareSource->FolderInode("/t", 0, facts));
    ASSERT_TRUE(bareTop->Next());
    EXPECT_FALSE(bareTop->Inode(facts));
}

// An export that keeps every entry's creation and access times beside ncdu's write time (as
// --format=ncdu writes it) serves every kind of date; one entry without them serves none but the
// write time.
TEST(SnapshotReader, ExportWithEveryTimeServesEveryDate) {
    TempDir dir;
    std::string error;
    const std::string all =
        "[1,2,{\"progname\":\"vellicor\"},[{\"name\":\"/t\",\"mtime\":30,"
        "\"vellicor_btime\":10,\"vellicor_atime\":20},"
        "{\"name\":\"f\",\"mtime\":3,\"vellicor_btime\":1,\"vellicor_atime\":2}]]";
    auto s = ReadText(dir, all, error);
    ASSERT_TRUE(s) << error;
    EXPECT_TRUE(s->facts().allTimes);
    // Each date type is combined with the order by time, so one run needs the dates for both the
    // lines and the sorting. An empty answer from MissingFor means that nothing is lacking.
    for (int type : {0, 1, 2}) {
        RunOptionValues options;
        options.Filedate = true;
        options.Filedatetype = type;
        options.Sortorder = static_cast<int>(SortOrder::Time);
        EXPECT_EQ(s->MissingFor(options), "") << type;
    }
    auto source = s->MakeSource();
    auto top = source->OpenFolder("/t", "/t", 0);
    struct Expected {
        platform::TimeKind kind;
        std::int64_t folder, file;
    };
    ASSERT_TRUE(top->Next());
    // Every time in the file has a number of its own: the folder has 10, 20 and 30, the file 1, 2
    // and 3. A mix-up of two kinds, or of the folder with its file, therefore gives a wrong value
    // and cannot pass unnoticed.
    for (const Expected& e : {Expected{platform::TimeKind::Creation, 10, 1},
                              Expected{platform::TimeKind::LastAccess, 20, 2},
                              Expected{platform::TimeKind::LastWrite, 30, 3}}) {
        platform::FileTime time;
        ASSERT_TRUE(source->FolderTime("/t", 0, e.kind, time));
        EXPECT_EQ(time.seconds, e.folder);
        EXPECT_EQ(top->Time(e.kind).seconds, e.file);
    }

    // The folder has all three times and f has the write time alone. One such entry is enough to
    // turn allTimes off for the whole snapshot, and the creation date is then refused.
    auto partial = ReadText(dir,
                            "[1,2,{},[{\"name\":\"/t\",\"mtime\":30,\"vellicor_btime\":10,"
                            "\"vellicor_atime\":20},{\"name\":\"f\",\"mtime\":3}]]",
                            error);
    ASSERT_TRUE(partial) << error;
    EXPECT_FALSE(partial->facts().allTimes);
    RunOptionValues creation;
    creation.Filedate = true;
    creation.Filedatetype = 0;
    EXPECT_NE(partial->MissingFor(creation), "");
}

// Each case pairs a small snapshot with a set of options and asks MissingFor what is lacking.
// Nothing is listed; the answer itself is the message that is checked.
TEST(SnapshotReader, RefusesOptionsWithoutTheirData) {
    TempDir dir;
    const std::string ncduPlain =
        "[1,2,{\"progname\":\"ncdu\"},[{\"name\":\"/t\"},{\"name\":\"f\",\"asize\":5}]]";
    // This export adds "mode" and "mtime" to the plain one, which is what lets it serve the
    // read-only filter and the order by time. It still has no creation time.
    const std::string ncduExtended =
        "[1,2,{\"progname\":\"ncdu\"},[{\"name\":\"/t\",\"mode\":16877,\"mtime\":5},"
        "{\"name\":\"f\",\"asize\":5,\"mode\":33188,\"mtime\":6}]]";
    const std::string gdu =
        "[1,2,{\"progname\":\"gdu\"},[{\"name\":\"/t\",\"mtime\":9},{\"name\":\"f\",\"mtime\":1}]]";
    // Builds a listing of one folder and one file. The same facts are put into both entries, so
    // the text has to begin with a comma, or be empty for entries without any. The options part
    // says how the listing was made, which can matter as much as what its entries hold.
    auto listing = [](const std::string& options, const std::string& facts) {
        return "{\"format\": \"vellicor-listing\", \"version\": 1, \"options\": {" + options +
               "}, \"tree\": {\"name\": \"/t\", \"type\": \"folder\"" + facts +
               ", \"children\": [{\"name\": \"f\", \"type\": \"file\"" + facts +
               "}]}, \"stopped\": false}";
    };
    // Made with the creation date and with hidden entries but without system ones. A run that
    // wants the write time or the system entries therefore has to be refused, while one that asks
    // for the creation date can be made.
    const std::string own = listing(
        "\"include-hidden\": true, \"include-system\": false, "
        "\"date\": \"creation\", \"size\": true",
        ", \"size\": 1, \"time\": \"2026-01-02T03:04:05+01:00\"");
    // The snapshot is a pointer to one of the strings above, so those strings must outlive the
    // table.
    struct Case {
        const std::string* snapshot;
        std::string options;
        const char* refusal;  // empty: the run can be made
    };
    // A listing filtered by name lacks entries, so even a run without any option is refused for
    // it.
    const std::string named = listing("\"name\": \"*.txt\"", "");
    const std::string noHidden =
        listing("\"include-hidden\": false, \"include-system\": false", ", \"size\": 1");
    // The extended export shows a fine distinction: it can sort by write time but cannot show
    // dates, because a folder's line needs the creation time, which it does not have. The gdu
    // export is refused with no option at all and accepted as soon as --include-system is given.
    const Case cases[] = {
        {&ncduPlain, "", ""},
        {&ncduPlain, "size folder-info", ""},
        {&ncduPlain, "date", "--date=write: this ncdu export has no write time"},
        {&ncduPlain, "sort-time", "--sort=time"},
        {&ncduPlain, "exclude-readonly", "--exclude-readonly: this ncdu export does not keep"},
        {&ncduPlain, "gitignore", "--gitignore"},
        {&ncduExtended, "date", "--date=write: a folder line shows the folder's creation time"},
        {&ncduExtended, "date-creation", "--date=creation: this ncdu export has no creation"},
        {&ncduExtended, "sort-time exclude-readonly", ""},
        {&gdu, "", "give --include-system"},
        {&gdu, "include-system sort-time", "--sort=time"},
        {&gdu, "include-system size folder-info", ""},
        {&gdu, "include-system exclude-readonly", "--exclude-readonly"},
        {&own, "date-creation size include-hidden", ""},
        {&own, "date", "--date=write: this Vellicor listing has no write time"},
        {&own, "include-system", "--include-system: this Vellicor listing was made without"},
        {&own, "exclude-readonly", "--exclude-readonly"},
        {&noHidden, "size", ""},
        {&noHidden, "include-hidden", "--include-hidden"},
        {&noHidden, "folder-info", ""},
        {&named, "", "was made with --name"},
        // The disk usage is an ncdu export's (dsize), never a Vellicor listing's.
        {&ncduPlain, "disk-usage size folder-info", ""},
        {&gdu, "include-system disk-usage folder-info", ""},
        {&own, "disk-usage", "--disk-usage: this Vellicor listing does not keep the disk usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.snapshot + " / " + c.options);
        std::string error;
        auto s = ReadText(dir, *c.snapshot, error);
        ASSERT_TRUE(s) << error;
        RunOptionValues options;
        // Starts from default options and applies one word at a time. Systemfile, Hiddenfile and
        // Readonlyfile are flags for leaving entries out: including system or hidden files sets
        // false, while excluding read-only ones sets true. The word "date" leaves the date type at
        // its default, which the messages in the table call write, and "date-creation" sets it to
        // 0. An unknown word fails the test, so a misspelt row cannot run as a default one.
        for (const std::string& word : Split(c.options)) {
            if (word == "size")
                options.Filesize = true;
            else if (word == "folder-info")
                options.Folderinfo = true;
            else if (word == "date")
                options.Filedate = true;
            else if (word == "date-creation")
                options.Filedate = true, options.Filedatetype = 0;
            else if (word == "sort-time")
                options.Sortorder = static_cast<int>(SortOrder::Time);
            else if (word == "exclude-readonly")
                options.Readonlyfile = true;
            else if (word == "include-system")
                options.Systemfile = false;
            else if (word == "include-hidden")
                options.Hiddenfile = false;
            else if (word == "gitignore")
                options.Gitignore = true;
            else if (word == "disk-usage")
                options.Diskusage = true;
            else
                FAIL() << word;
        }
        const std::string missing = s->MissingFor(options);
        // An empty refusal needs its own branch, because searching for an empty text succeeds in
        // any message, even in a refusal.
        if (*c.refusal == '\0')
            EXPECT_EQ(missing, "");
        else
            EXPECT_NE(missing.find(c.refusal), std::string::npos) << missing;
    }
}

// The decision the window and the command-line tool share: what names a snapshot, and the
// message of a snapshot that cannot be listed (the reader's, or the option it cannot serve, each
// naming the file); a stop ends the reading.
TEST(SnapshotReader, TheRunsDecisionNamesTheFileAndHonoursAStop) {
    TempDir dir;
    const std::string good = dir / "good.json";
    test::WriteFile(good,
                    "[1,2,{\"progname\":\"ncdu\"},[{\"name\":\"/t\"},{\"name\":\"f\","
                    "\"asize\":5}]]");
    // This file is cut off in the middle of an entry. Its beginning still looks like a snapshot,
    // so it is recognised as one and it falls to the reader to report the error.
    const std::string broken = dir / "broken.json";
    test::WriteFile(broken, "[1,2,{},[{\"name\":");
    ASSERT_EQ(::symlink(good.c_str(), (dir / "link.json").c_str()), 0);
    // The bracket here is not the first character, which shows that the decision rests on how the
    // content begins and not on a bracket somewhere in it. In blank.json the blanks before the
    // brace are skipped.
    test::WriteFile(dir / "notes.txt", "hello [");
    test::WriteFile(dir / "empty.json", "");
    test::WriteFile(dir / "blank.json", " \n\t {}");
    test::WriteFile(dir / "object.json", "{\"a\": 1}");
    Gzip(good, dir / "good.json.gz");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);

    // A text file named by mistake is no folder; what cannot be told by its start is the
    // reader's to refuse (a FIFO is never opened to wait for a writer).
    struct Named {
        std::string path;
        bool snapshot;
    };
    // The name of a file plays no part: empty.json is not taken for a snapshot in spite of its
    // ending, and the file called fifo is. An empty path, a folder and a path that does not exist
    // all give false.
    for (const Named& c :
         {Named{good, true}, Named{dir / "link.json", true}, Named{dir / "good.json.gz", true},
          Named{broken, true}, Named{dir / "blank.json", true}, Named{dir / "object.json", true},
          Named{dir / "fifo", true}, Named{dir / "notes.txt", false},
          Named{dir / "empty.json", false}, Named{dir.path(), false},
          Named{dir / "missing.json", false}, Named{"", false}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(snapshot::NamesSnapshotFile(c.path), c.snapshot);
    }

    RunOptionValues plain;
    RunOptionValues dated;
    dated.Filedate = true;
    std::string readError, none;
    // The reader's own message for the broken file is kept, so that the table below can require it
    // word for word from ReadSnapshotFor.
    ASSERT_FALSE(Snapshot::Read(broken, readError));
    const auto read = Snapshot::Read(good, none);
    ASSERT_TRUE(read) << none;
    struct Case {
        std::string path;
        const RunOptionValues* options;
        std::string error;  // empty: listed
    };
    // A refused option gets the path and a colon put in front of MissingFor's text, while the
    // reader's message already names the file and must not get the path twice.
    const Case cases[] = {
        {good, &plain, ""},
        {good, &dated, good + ": " + read->MissingFor(dated)},
        {broken, &plain, readError},
        {broken, &dated, readError},  // the file's fault comes first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        const auto s = snapshot::ReadSnapshotFor(c.path, *c.options, error);
        // The result and the message exclude each other: a snapshot comes with an empty error, and
        // no snapshot comes with a text.
        EXPECT_EQ(s != nullptr, c.error.empty());
        EXPECT_EQ(error, c.error);
    }
    EXPECT_NE(readError.find(broken + ": "), std::string::npos) << readError;
    EXPECT_NE(readError.find(" at byte "), std::string::npos) << readError;

    // The flag is handed over by address and is looked at during the reading. While it is false
    // the file reads as usual; set before the call, it ends the reading at byte 0, before any
    // content is taken in.
    std::atomic<bool> stop{false};
    std::string error;
    EXPECT_TRUE(Snapshot::Read(good, error, {}, &stop)) << error;
    stop = true;
    EXPECT_FALSE(Snapshot::Read(good, error, {}, &stop));
    EXPECT_EQ(error, good + ": The reading was stopped at byte 0");
    EXPECT_FALSE(snapshot::ReadSnapshotFor(good, plain, error, &stop));
    EXPECT_EQ(error, good + ": The reading was stopped at byte 0");
}

TEST(SnapshotReader, ReadsTimesOfItsOwnListing) {
    TempDir dir;
    std::string error;
    auto s = ReadText(dir,
                      "{\"format\": \"vellicor-listing\", \"version\": 1, \"options\": {\"date\": "
                      "\"write\"}, \"tree\": {\"name\": \"/t\", \"type\": \"folder\", \"time\": "
                      "\"1970-01-01T00:00:00Z\", \"children\": [{\"name\": \"a\", \"type\": "
                      "\"file\", \"time\": \"2026-12-17T23:30:15+01:30\"}, {\"name\": \"b\", "
                      "\"type\": \"file\", \"time\": \"1969-12-31T23:59:59-00:00\"}, {\"name\": "
                      "\"c\", \"type\": \"file\", \"time\": \"2000-02-29T12:00:00Z\"}]}}",
                      error);
    // The listing has neither a "format" problem nor a "stopped" field; a listing without that
    // field is read as complete.
    ASSERT_TRUE(s) << error;
    const auto& e = s->Entries();
    ASSERT_EQ(e.size(), 4u);
    // Times are seconds since 1970 in UTC, with the written offset subtracted: 23:30:15 at +01:30
    // is 22:00:15 UTC. The epoch gives 0, one second before it gives -1, so times before 1970 are
    // kept as negative numbers, and the last entry falls on a leap day.
    EXPECT_EQ(e[0].time, 0);
    EXPECT_EQ(e[1].time, 1797544815);  // 2026-12-17T22:00:15Z
    EXPECT_EQ(e[2].time, -1);
    EXPECT_EQ(e[3].time, 951825600);
    // The "date" option of the listing says which time its files carry. The folders' time is still
    // the creation time, because that is what a folder line shows whatever date was chosen for the
    // files.
    EXPECT_EQ(s->facts().fileTime, platform::TimeKind::LastWrite);
    EXPECT_EQ(s->facts().folderTime, platform::TimeKind::Creation);
}

// Compresses in memory, unlike Gzip above, so that tests can cut, damage or join the compressed
// bytes before they write them to a file.
std::string Gzipped(const std::string& text) {
    // compressBound allows for zlib's short wrapper, while a gzip header and trailer take 18
    // bytes. The extra 32 cover the difference, so the whole output fits in one go.
    uLongf size = compressBound(static_cast<uLong>(text.size())) + 32;
    std::string out(size, '\0');
    z_stream zs{};
    // Adding 16 to the window bits makes deflate write a gzip header and trailer in place of
    // zlib's.
    deflateInit2(&zs, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    // With all the input present and room for all the output, one call with Z_FINISH completes the
    // stream. Any result but Z_STREAM_END would mean that the output is cut short.
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    // The buffer was sized for the worst case, so it is cut down to the bytes written; zero bytes
    // left at the end would otherwise follow the compressed data.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

TEST(SnapshotReader, RefusesBrokenAndHostileFilesWithTheOffset) {
    TempDir dir;
    // Several rows are built from this text, so their offsets can be counted in it: the top
    // folder's bracket is byte 8, its info object begins at 9, and the second entry begins at 23.
    // The whole is 37 bytes long.
    const std::string good = "[1,2,{},[{\"name\":\"/t\"},{\"name\":\"f\"}]]";
    const std::string gz = Gzipped(good);
    // Small limits let short texts reach them. In the row "deep" the outer array and the object
    // are levels 1 and 2, and the run of brackets begins at byte 10 with level 3. Level 51 is the
    // 49th of them, at byte 10 + 48 = 58.
    SnapshotLimits small;
    small.depth = 50;
    small.input = 1000;
    // The offset is where the reader stood: a bracket's own byte (counted from 0), or the byte
    // after a value.
    struct Case {
        std::string label;
        std::string text;
        // Searched for as a part of the whole message, so a row can leave the offset out where the
        // exact place is not part of the rule.
        std::string message;  // with its offset
        SnapshotLimits limits = {};
    };
    // For a bad value the offset is the byte after it: in "negative size" the -1 stands at bytes
    // 43 and 44, so the message says 45. "size past 2^63" uses the first number above the range,
    // whose 19 digits end at byte 61. "gzip truncated" drops the 8-byte trailer and 4 bytes before
    // it, and "gzip damaged" keeps the 10-byte header and overwrites the rest.
    const std::vector<Case> cases = {
        {"empty", "", "The file is empty"},
        {"not json", "hello", "Invalid value. at byte 0"},
        {"a number", "12", "neither an ncdu export nor a Vellicor listing at byte 2"},
        {"truncated", good.substr(0, 30), "at byte 30"},
        {"trailing", good + " x",
         "Something follows the JSON document at byte " + std::to_string(good.size() + 1)},
        {"two documents", good + good,
         "Something follows the JSON document at byte " + std::to_string(good.size())},
        {"major 2", "[2,0,{},[{\"name\":\"/t\"}]]", "major version is not 1 at byte 2"},
        {"no metadata", "[1,2,[{\"name\":\"/t\"}]]", "no metadata object at byte 5"},
        {"no root", "[1,2,{}]", "ends before its top folder at byte 7"},
        {"root a file", "[1,2,{},{\"name\":\"/t\"}]", "not a folder at byte 8"},
        {"folder without info", "[1,2,{},[[{\"name\":\"x\"}]]]",
         "does not begin with its info object at byte 9"},
        {"empty folder array", "[1,2,{},[{\"name\":\"/t\"},[]]]", "array is empty at byte 24"},
        {"nameless", "[1,2,{},[{\"name\":\"/t\"},{\"asize\":1}]]",
         "An entry without a name at byte 33"},
        {"slash", "[1,2,{},[{\"name\":\"/t\"},{\"name\":\"a/b\"}]]", "holds '/' at byte 36"},
        {"nul", "[1,2,{},[{\"name\":\"/t\"},{\"name\":\"a\\u0000\"}]]", "NUL character at byte"},
        {"negative size", "[1,2,{},[{\"name\":\"/t\"},{\"name\":\"f\",\"asize\":-1}]]",
         "\"asize\" is not a whole number from 0 to 2^63-1 at byte 45"},
        {"size past 2^63",
         "[1,2,{},[{\"name\":\"/t\"},{\"name\":\"f\",\"asize\":9223372036854775808}]]",
         "\"asize\" is not a whole number from 0 to 2^63-1 at byte 62"},
        {"size past a double", "[1,2,{},[{\"name\":\"/t\"},{\"name\":\"f\",\"asize\":1e999}]]",
         "Number too big to be stored in double. at byte 43"},
        {"a bare value in a folder", "[1,2,{},[{\"name\":\"/t\"},7]]", "not an entry at byte 24"},
        {"deep", "[1,2,{\"x\":" + std::string(100, '['),
         "The nesting is deeper than 50 levels at byte 58", small},
        {"long", "[1,2,{},[{\"name\":\"/t\"}" + std::string(2000, ' ') + "]]",
         "The content is longer than 1000 bytes at byte 1000", small},
        {"own format missing",
         "{\"version\": 1, \"tree\": {\"name\": \"t\", \"type\": \"folder\"}}",
         "not a Vellicor listing (no \"format\") at byte"},
        {"own version 2", "{\"format\": \"vellicor-listing\", \"version\": 2}",
         "version is not 1, the one this program reads at byte 43"},
        {"own stopped", "{\"format\": \"vellicor-listing\", \"stopped\": true}",
         "stopped before its end, so it lacks entries at byte 46"},
        {"own bad time",
         "{\"format\": \"vellicor-listing\", \"tree\": {\"name\": \"t\", \"type\": \"folder\", "
         "\"time\": \"yesterday\"}}",
         "\"time\" is not an ISO 8601 time at byte 90"},
        {"own bad base64",
         "{\"format\": \"vellicor-listing\", \"tree\": {\"name\": \"t\", \"name_bytes\": \"@@\"}}",
         "\"name_bytes\" is not base64 at byte 71"},
        {"gzip truncated", gz.substr(0, gz.size() - 12), "The compressed content ends early"},
        {"gzip damaged", gz.substr(0, 10) + std::string(gz.size() - 10, '\x55'),
         "The compressed content is damaged"},
        {"gzip of garbage", Gzipped("\x01\x02"), "of the unpacked content"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        auto s = ReadText(dir, c.text, error, c.limits);
        EXPECT_FALSE(s);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Every message must begin with the path of the file, followed by a colon. Searching
        // backwards from position 0 can match nowhere but at the beginning.
        EXPECT_EQ(error.rfind(dir / "s.json: ", 0), 0u) << error;
    }
    // The good file is read plain, compressed, and compressed in two members (as gzip appends).
    const std::string twoMembers = Gzipped(good.substr(0, 20)) + Gzipped(good.substr(20));
    for (const std::string& text : {good, gz, twoMembers}) {
        std::string error;
        auto s = ReadText(dir, text, error);
        ASSERT_TRUE(s) << error;
        EXPECT_EQ(Names(*s), (std::vector<std::string>{"/t", "f"}));
    }
}

// Files that never end or are huge are refused at once or at the limit, never read whole.
TEST(SnapshotReader, RefusesEndlessAndHugeInputs) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::string error;
    // No writer: an open that waited would hang here.
    EXPECT_FALSE(Snapshot::Read(fifo, error));
    EXPECT_NE(error.find("It is not a regular file."), std::string::npos) << error;
    // /dev/zero would deliver bytes without end. It must be refused for what it is, before the
    // content plays a part.
    EXPECT_FALSE(Snapshot::Read("/dev/zero", error));
    EXPECT_NE(error.find("It is not a regular file."), std::string::npos) << error;

    // A 100 MB name ends at the string limit, not after it was gathered.
    const std::string head = "[1,2,{},[{\"name\":\"";
    const std::string file = dir / "name.json";
    {
        FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs(head.c_str(), out);
        const std::string block(1 << 20, 'n');
        for (int i = 0; i < 100; ++i)
            std::fwrite(block.data(), 1, block.size(), out);
        std::fputs("\"}]]", out);
        std::fclose(out);
    }
    EXPECT_FALSE(Snapshot::Read(file, error));
    // The string is given up at the first byte past the limit: 65537 bytes after the opening
    // quote, which with the 18 bytes in front is byte 65555 of a file of about 100 MB.
    EXPECT_NE(error.find("A string is longer than 65536 bytes at byte " +
                         std::to_string(head.size() + 65537)),
              std::string::npos)
        << error;
    // A name within the string limit but past the name limit.
    SnapshotLimits limits;
    // The limit for names is judged once the string is complete, so the offset lies behind the
    // closing quote: 18 + 256 + 1 = 275. The limit for strings, by contrast, strikes while the
    // string is still being read. Exactly 255 bytes are accepted.
    limits.name = 255;
    EXPECT_FALSE(ReadText(dir, head + std::string(256, 'n') + "\"}]]", error, limits));
    EXPECT_NE(
        error.find("A name is longer than 255 bytes at byte " + std::to_string(head.size() + 257)),
        std::string::npos)
        << error;
    EXPECT_TRUE(ReadText(dir, head + std::string(255, 'n') + "\"}]]", error, limits)) << error;

    // Strings are measured in the file's bytes between the quotes (escapes count as written),
    // whether they end in the buffer or run past it; an escaped quote does not end one.
    struct StringCase {
        std::string label;
        std::string name;  // as written in the file
        bool fits;
    };
    // The third row is 10 bytes as written but 8 once unescaped, so it sits exactly on the limit.
    // In the fourth row the quote after the backslash belongs to the name; taken for the end, the
    // string would be 2 bytes long and would wrongly fit. In the last row the backslash is itself
    // escaped, so the quote that follows does end the string.
    const std::vector<StringCase> strings = {
        {"at the limit", std::string(10, 's'), true},
        {"one past", std::string(11, 's'), false},
        {"escapes at the limit", "a\\\\b\\\"cdef", true},
        {"escaped quote does not end it", "a\\\"" + std::string(9, 'q'), false},
        {"escaped backslash then the end", std::string(8, 'b') + "\\\\", true},
    };
    // Back to the defaults first, so the name limit set above cannot be what refuses these
    // strings.
    limits = {};
    limits.text = 10;
    for (const StringCase& c : strings) {
        SCOPED_TRACE(c.label);
        const bool read = static_cast<bool>(ReadText(dir, head + c.name + "\"}]]", error, limits));
        EXPECT_EQ(read, c.fits) << error;
        // Whatever the length of the string, the offset is that of the eleventh byte: 18 + 11 =
        // 29. The row with 12 bytes is stopped at the same place as the row with 11.
        if (!c.fits) {
            EXPECT_NE(error.find("A string is longer than 10 bytes at byte " +
                                 std::to_string(head.size() + 11)),
                      std::string::npos)
                << error;
        }
    }
    // A key is a string too.
    EXPECT_FALSE(ReadText(dir, "[1,2,{\"" + std::string(11, 'k') + "\":1},[{\"name\":\"/t\"}]]",
                          error, limits));
    // The key begins at byte 7, after the bracket, the two numbers, the brace and the quote, so
    // its eleventh byte ends at 7 + 11 = 18.
    EXPECT_NE(error.find("A string is longer than 10 bytes at byte 18"), std::string::npos)
        << error;

    // A gzip bomb unpacks no further than the input limit.
    limits = {};
    // The text unpacks to a little over 8 MiB, nearly all of it spaces that compress to very
    // little. The limit therefore has to be counted on the unpacked bytes; the size of the file on
    // disk would pass it easily.
    limits.input = 1 << 20;
    EXPECT_FALSE(ReadText(dir,
                          Gzipped("[1,2,{},[{\"name\":\"/t\"}" + std::string(8 << 20, ' ') + "]]"),
                          error, limits));
    EXPECT_NE(error.find("The content is longer than 1048576 bytes at byte 1048576 of the "
                         "unpacked content"),
              std::string::npos)
        << error;
}

// Everything a walk can ask of a source, from the top folder down: each folder's entries in
// byte order with their facts, the folder's own time and inode facts and read error, then its
// subfolders in that order; and a name that no folder holds.
void Describe(platform::FolderSource& source, const std::string& path, std::string_view name,
              int depth, std::string& out) {
    // This scan stays open until the function returns, also while the subfolders are described
    // further down. A source therefore has to serve several open folders at once, one for each
    // level.
    auto scan = source.OpenFolder(path, name, depth);
    std::vector<std::string> lines;
    std::vector<std::string> subfolders;
    // One line of text for each entry, with numbers in place of flags, so that two sources can be
    // compared as plain strings and a difference can be read in the test's output.
    while (scan->Next()) {
        std::string line(scan->Name());
        line += " folder=" + std::to_string(scan->IsFolder()) +
                " hidden=" + std::to_string(scan->IsHidden()) +
                " ro=" + std::to_string(scan->IsReadOnly()) +
                " system=" + std::to_string(scan->IsSystem()) +
                " known=" + std::to_string(scan->DetailsKnown()) +
                " size=" + std::to_string(scan->Size());
        for (auto kind : {platform::TimeKind::Creation, platform::TimeKind::LastAccess,
                          platform::TimeKind::LastWrite})
            line += " t=" + std::to_string(scan->Time(kind).seconds);
        platform::InodeFacts facts;
        // The inode part is added when the entry has such facts and left out otherwise, so "has
        // none" and "has zeros" give different lines.
        if (scan->Inode(facts))
            line += " inode=" + std::to_string(facts.known) + "," + std::to_string(facts.dev) +
                    "," + std::to_string(facts.ino) + "," + std::to_string(facts.nlink) + "," +
                    std::to_string(facts.uid) + "," + std::to_string(facts.gid) + "," +
                    std::to_string(facts.mode) + "," + std::to_string(facts.diskBytes);
        lines.push_back(line);
        // The name is copied into a string here, since the scan moves on with the next call of
        // Next().
        if (scan->IsFolder())
            subfolders.emplace_back(scan->Name());
    }
    // Sorting makes the text independent of the order in which a source hands out its entries. Two
    // entries of one name both stay in the lists, so a folder name that occurs twice is described
    // twice under the same path.
    std::sort(lines.begin(), lines.end());
    std::sort(subfolders.begin(), subfolders.end());
    // The read error is asked for after the last entry, and just whether there is one goes into
    // the text, not its number.
    out += "[" + path + "] error=" + std::to_string(scan->ReadError() != 0);
    platform::FileTime time;
    for (auto kind : {platform::TimeKind::Creation, platform::TimeKind::LastAccess,
                      platform::TimeKind::LastWrite})
        out += source.FolderTime(path, depth, kind, time) ? " t=" + std::to_string(time.seconds)
                                                          : std::string(" t=none");
    platform::InodeFacts facts;
    if (source.FolderInode(path, depth, facts))
        out += " inode=" + std::to_string(facts.known) + "," + std::to_string(facts.dev) + "," +
               std::to_string(facts.diskBytes) + "," + std::to_string(facts.bytes);
    out += "\n";
    for (const std::string& line : lines)
        out += "  " + line + "\n";
    // The subfolders are opened by path, name and depth, the way the top folder was, and their
    // text follows that of the folder that holds them.
    for (const std::string& sub : subfolders)
        Describe(source, path + "/" + sub, sub, depth + 1, out);
    // A name that is not in the folder must open as a folder without entries. If it does give an
    // entry, the text gets a line that the other source's text will not have, unless both make the
    // same mistake.
    auto missing = source.OpenFolder(path + "/\x01none", "\x01none", depth + 1);
    if (missing->Next())
        out += "found a folder that is not there in " + path + "\n";
}

std::string Describe(const Snapshot& s) {
    // Begins at the top folder by the name the snapshot itself gives it, at depth 0.
    auto source = s.MakeSource();
    std::string out;
    Describe(*source, std::string(s.RootName()), s.RootName(), 0, out);
    return out;
}

// A snapshot read folder by folder from its file gives the walk what the whole tree gives:
// hand-made exports with what a folder's array may hold (excluded and unreadable folders, a
// device change, twin names, brackets and quotes in names, blanks anywhere), and the exports of
// random trees on disk (ncdu's and gdu's in the order the file system gave, Vellicor's own).
TEST(SnapshotReader, OpenReadsEachFolderFromTheFileAsTheTreeGivesIt) {
    TempDir dir;
    // Pairs of a label and a text. The loop after the table replaces the label by the path of the
    // file it writes. The positions matter at the end of the test, where the entries 0 and 2 are
    // picked by number, so new rows belong behind the third.
    std::vector<std::pair<std::string, std::string>> files = {
        {"flat", "[1,2,{\"progname\":\"ncdu\"},[{\"name\":\"/t\"},{\"name\":\"f\",\"asize\":5}]]"},
        {"empty top", "[1,0,{},[{\"name\":\"/t\",\"mtime\":4}]]"},
        {"nested",
         " [ 1 , 2 , { \"progname\" : \"ncdu\" } ,\n [ {\"name\":\"/top\",\"dev\":9,"
         "\"mtime\":1,\"mode\":16877} ,\n"
         "{\"name\":\"z\",\"asize\":3,\"mtime\":2,\"mode\":33060},\n"
         "[ {\"name\":\"b\",\"dev\":12,\"mtime\":3,\"mode\":16877}, {\"name\":\"in b\",\"asize\":1,"
         "\"mtime\":4,\"mode\":33188},[{\"name\":\"deep\",\"mtime\":5,\"mode\":16877}, "
         "[{\"name\":\"deeper\",\"mtime\":6,\"mode\":16877},{\"name\":\"x\",\"mtime\":7,"
         "\"mode\":33188}]],{\"name\":\"after deep\",\"mtime\":8,\"mode\":33188} ] ,\n"
         "[{\"name\":\"a]\\\"[{\",\"mtime\":9,\"mode\":16877},{\"name\":\"}]\",\"mtime\":10,"
         "\"mode\":33188}],\n"
         "[{\"name\":\"gone\",\"mtime\":11,\"mode\":16877,\"excluded\":\"pattern\"},"
         "{\"name\":\"hidden inside\",\"mtime\":12,\"mode\":33188}],\n"
         "[{\"name\":\"locked\",\"read_error\":true,\"mtime\":13,\"mode\":16877}],\n"
         "{\"name\":\"skipped\",\"excluded\":\"pattern\",\"mtime\":14,\"mode\":33188},\n"
         "{\"name\":\"fifo\",\"notreg\":true,\"mtime\":15,\"mode\":4516},\n"
         "{\"name\":\"unread\",\"read_error\":true,\"mtime\":16,\"mode\":33188},\n"
         "[{\"name\":\".a\",\"mtime\":17,\"mode\":16877}],\n"
         "{\"name\":\"A\",\"asize\":7,\"mtime\":18,\"mode\":33188,\"ino\":5,\"nlink\":2,"
         "\"uid\":3,\"gid\":4,\"dsize\":4096},\n"
         "{\"name\":\"unknown fields\",\"x\":[[1,[2]],{\"y\":[\"]\"]}],\"mtime\":19,"
         "\"mode\":33188}\n] ]\n"},
        // Two folders of one name: the walk finds the first, from either source.
        {"twins",
         "[1,2,{},[{\"name\":\"/t\"},[{\"name\":\"d\"},{\"name\":\"one\"}],"
         "[{\"name\":\"d\"},{\"name\":\"two\"}],[{\"name\":\"c\"},[{\"name\":\"d\"},"
         "{\"name\":\"three\"}]]]]"},
        {"every time",
         "[1,2,{\"progname\":\"vellicor\"},[{\"name\":\"/t\",\"mtime\":30,"
         "\"vellicor_btime\":10,\"vellicor_atime\":20},[{\"name\":\"d\",\"mtime\":3,"
         "\"vellicor_btime\":1,\"vellicor_atime\":2},{\"name\":\"f\",\"mtime\":6,"
         "\"vellicor_btime\":4,\"vellicor_atime\":5}]]]"},
    };
    for (auto& [label, text] : files) {
        test::WriteFile(dir / (label + ".json"), text);
        label = dir / (label + ".json");
    }
    // The third row has no external program and writes an export in ncdu's format with the program
    // under test. Its label does not begin with "ncdu", and it does not go through Produce, which
    // would write a JSON listing for it.
    const Producer producers[] = {
        {"ncdu", "ncdu", true, false},
        {"gdu", "gdu", false, false},
        {"vellicor ncdu", nullptr, true, false},
    };
    for (const Producer& producer : producers) {
        if (producer.program && !Installed(producer.program)) {
            std::printf("%s is not installed: its exports are not read here\n", producer.program);
            continue;
        }
        const std::string top = dir / (std::string("tree of ") + producer.label);
        ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
        GrowHostileTree(top, 29, producer.rawBytes);
        const std::string file = dir / (std::string(producer.label) + ".json");
        const Outcome made = producer.program
                                 ? Produce(producer, top, file)
                                 : Cli({"--format=ncdu", "--include-hidden", "--include-system",
                                        "--size", "-o", file, top});
        ASSERT_EQ(made.status, 0) << made.err;
        // The file is on disk already, so the text stays empty; the loop below uses the path
        // alone.
        files.emplace_back(file, "");
    }
    for (const auto& [file, text] : files) {
        SCOPED_TRACE(file);
        std::string readError, openError;
        // The same file is read in both ways: Read builds the whole tree, and Open leaves the
        // folders in the file. The rest of the loop requires that nothing but Streamed() and the
        // number of entries tells the two apart.
        const auto read = Snapshot::Read(file, readError);
        ASSERT_TRUE(read) << readError;
        const auto open = Snapshot::Open(file, openError);
        ASSERT_TRUE(open) << openError;
        EXPECT_TRUE(open->Streamed());
        EXPECT_FALSE(read->Streamed());
        EXPECT_EQ(open->RootName(), read->RootName());
        // The top folder is the one entry held in memory after Open; Read gives the whole tree in
        // the same list.
        EXPECT_EQ(open->Entries().size(), 1u);
        EXPECT_EQ(Describe(*open), Describe(*read));
        // The facts decide which options are refused, so they must agree although Open keeps no
        // entries from which they could be worked out later.
        const Snapshot::Facts& a = open->facts();
        const Snapshot::Facts& b = read->facts();
        EXPECT_EQ(a.sizes, b.sizes);
        EXPECT_EQ(a.fileTime, b.fileTime);
        EXPECT_EQ(a.folderTime, b.folderTime);
        EXPECT_EQ(a.allTimes, b.allTimes);
        EXPECT_EQ(a.modes, b.modes);
        EXPECT_EQ(a.systemMarked, b.systemMarked);
        EXPECT_EQ(a.writer, b.writer);
    }
    // The source's own reading is checked as well: the nested export read both ways differs
    // from the flat one.
    std::string error;
    // If Describe gave the same text for any snapshot, all the comparisons above would pass
    // without meaning anything. Two different exports must therefore give different texts.
    EXPECT_NE(Describe(*Snapshot::Open(files[2].first, error)),
              Describe(*Snapshot::Read(files[0].first, error)));
}

// Open refuses what Read refuses, with the same message, and honours a stop; what it cannot
// read folder by folder (gzip'ed content, a Vellicor listing) it reads whole.
TEST(SnapshotReader, OpenRefusesWhatReadRefusesAndReadsTheRestWhole) {
    TempDir dir;
    // One folder below the top, so that cutting and damaging the text can hit a part that a
    // streamed snapshot reads later. Dropping the last three brackets leaves folder d without its
    // end.
    const std::string good = "[1,2,{},[{\"name\":\"/t\"},[{\"name\":\"d\"},{\"name\":\"f\"}]]]";
    SnapshotLimits small;
    small.depth = 50;
    small.input = 1000;
    // With this limit the name of nine bytes in the last row is one too long, while the names in
    // the other rows that use these limits fit.
    small.name = 8;
    struct Case {
        std::string label;
        std::string text;
        SnapshotLimits limits = {};
    };
    // Several of the errors sit inside a subfolder. Open must find them at once and not when the
    // walk gets there, since a run could by then have written part of its listing.
    const std::vector<Case> refused = {
        {"empty", ""},
        {"truncated", good.substr(0, 30)},
        {"truncated in a subfolder", good.substr(0, good.size() - 3)},
        {"trailing", good + " x"},
        {"two documents", good + good},
        {"major 2", "[2,0,{},[{\"name\":\"/t\"}]]"},
        {"no metadata", "[1,2,[{\"name\":\"/t\"}]]"},
        {"no root", "[1,2,{}]"},
        {"root a file", "[1,2,{},{\"name\":\"/t\"}]"},
        {"folder without info", "[1,2,{},[[{\"name\":\"x\"}]]]"},
        {"empty folder array", "[1,2,{},[{\"name\":\"/t\"},[]]]"},
        {"nameless folder", "[1,2,{},[{\"name\":\"/t\"},[{\"asize\":1}]]]"},
        {"slash", "[1,2,{},[{\"name\":\"/t\"},[{\"name\":\"a/b\"}]]]"},
        {"nul", "[1,2,{},[{\"name\":\"/t\"},{\"name\":\"a\\u0000\"}]]"},
        {"negative size", "[1,2,{},[{\"name\":\"/t\"},[{\"name\":\"d\",\"asize\":-1}]]]"},
        {"a bare value in a subfolder", "[1,2,{},[{\"name\":\"/t\"},[{\"name\":\"d\"},7]]]"},
        {"two tops", "[1,2,{},[{\"name\":\"/t\"}],[{\"name\":\"/u\"}]]"},
        {"excluded top", "[1,2,{},[{\"name\":\"/t\",\"excluded\":\"x\"}]]"},
        {"deep",
         "[1,2,{},[{\"name\":\"/t\"}" + std::string(100, '[') + std::string(100, ']') + "]]",
         small},
        {"long", "[1,2,{},[{\"name\":\"/t\"}" + std::string(2000, ' ') + "]]", small},
        {"long name", "[1,2,{},[{\"name\":\"/t\"},[{\"name\":\"123456789\"}]]]", small},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.label);
        const std::string file = dir / "s.json";
        test::WriteFile(file, c.text);
        std::string readError, openError;
        EXPECT_FALSE(Snapshot::Read(file, readError, c.limits));
        EXPECT_FALSE(Snapshot::Open(file, openError, c.limits));
        EXPECT_FALSE(readError.empty());
        // The messages must be the same to the letter, offset included, so a user sees no
        // difference between the two ways of reading. The check before it makes sure that they are
        // not equal by both being empty.
        EXPECT_EQ(openError, readError);
    }

    const std::string file = dir / "good.json";
    test::WriteFile(file, good);
    // The flag is set before the call, so Open has to look at it before it goes through the file.
    std::atomic<bool> stop{true};
    std::string error;
    EXPECT_FALSE(Snapshot::Open(file, error, {}, &stop));
    EXPECT_EQ(error, file + ": The reading was stopped at byte 0");
    EXPECT_FALSE(Snapshot::Open(dir / "missing.json", error));
    EXPECT_NE(error.find(dir / "missing.json: "), std::string::npos) << error;

    const std::string own = dir / "own.json";
    test::WriteFile(own,
                    "{\"format\": \"vellicor-listing\", \"version\": 1, \"tree\": {\"name\": "
                    "\"/t\", \"type\": \"folder\", \"children\": [{\"name\": \"d\", \"type\": "
                    "\"folder\", \"children\": [{\"name\": \"f\", \"type\": \"file\"}]}]}}");
    Gzip(file, dir / "good.json.gz");
    for (const std::string& whole : {own, dir / "good.json.gz"}) {
        SCOPED_TRACE(whole);
        const auto read = Snapshot::Read(whole, error);
        ASSERT_TRUE(read) << error;
        const auto open = Snapshot::Open(whole, error);
        ASSERT_TRUE(open) << error;
        // Falling back to the whole tree is no error: the snapshot is returned as usual and just
        // says that it is not streamed. Its list then holds all the entries, in contrast to a
        // streamed one.
        EXPECT_FALSE(open->Streamed());
        EXPECT_EQ(Names(*open), Names(*read));
        EXPECT_EQ(Names(*open), (std::vector<std::string>{"/t", "d", "f"}));
        EXPECT_EQ(Describe(*open), Describe(*read));
    }
}

// A file changed after it was opened gives the folders that no longer read as they did as
// unreadable and empty, never another folder's entries.
TEST(SnapshotReader, OpenGivesAFolderChangedSinceAsUnreadable) {
    TempDir dir;
    const std::string file = dir / "s.json";
    // The top folder holds three entries, the file f and the folders d and e, and each of the two
    // folders holds one file. The counts checked at the end come from this.
    const std::string text =
        "[1,2,{},[{\"name\":\"/t\"},{\"name\":\"f\"},[{\"name\":\"d\"},{\"name\":\"g\"}],"
        "[{\"name\":\"e\"},{\"name\":\"h\"}]]]";
    struct Change {
        const char* label;
        std::string text;                   // written over the file in place
        std::vector<std::string> readable;  // folders still read
    };
    // Each folder is read again from its own place in the file.
    std::string garbled = text;
    // The replacement has the same length as what it replaces, so every other byte keeps its place
    // and the damage stays within e. The next change keeps the length for the same reason.
    garbled.replace(text.find("\"h\"}"), 4, "\"h\"]");
    std::string renamed = text;
    renamed.replace(text.find("\"g\""), 3, "\"G\"");
    // Cut after 40 bytes, the text ends inside d's info object, so the top folder's array has no
    // end either and nothing is readable. Damage within e leaves the top folder and d as they
    // were. A file renamed within d is no error: the folder still reads as one entry.
    const Change changes[] = {
        {"unchanged", text, {"/t", "d", "e"}},
        {"cut short", text.substr(0, 40), {}},
        {"garbled in e", garbled, {"/t", "d"}},
        {"renamed in d", renamed, {"/t", "d", "e"}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.label);
        // Puts the original text back before each change, since the one before has overwritten the
        // file.
        test::WriteFile(file, text);
        std::string error;
        const auto s = Snapshot::Open(file, error);
        ASSERT_TRUE(s) << error;
        // Opening with O_TRUNC changes the content of the existing file. A file put in its place
        // under the same name would be a different one, and a descriptor opened earlier would go
        // on seeing the old text.
        const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, c.text.data(), c.text.size()), static_cast<ssize_t>(c.text.size()));
        ::close(fd);
        auto source = s->MakeSource();
        std::vector<std::string> readable;
        for (const auto& [path, name, depth] :
             {std::tuple<std::string, std::string, int>{"/t", "/t", 0},
              {"/t/d", "d", 1},
              {"/t/e", "e", 1}}) {
            // Stands for a walk, which reaches a subfolder through its parent: d and e are tried
            // when the top folder could be read, and skipped otherwise.
            if (depth == 0 || (!readable.empty() && readable[0] == "/t")) {
                auto scan = source->OpenFolder(path, name, depth);
                std::size_t entries = 0;
                while (scan->Next())
                    ++entries;
                // The error is looked at once the entries are used up. A folder that reads must
                // give its full count, 3 for the top and 1 below it, and one that fails must give
                // none, so that half a folder is not listed as a whole one.
                if (scan->ReadError() == 0) {
                    readable.push_back(depth == 0 ? path : name);
                    EXPECT_EQ(entries, depth == 0 ? 3u : 1u);
                } else {
                    EXPECT_EQ(entries, 0u);
                }
            }
        }
        EXPECT_EQ(readable, c.readable);
    }
}

}  // namespace
}  // namespace vellicor
