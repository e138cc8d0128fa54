// SPDX-License-Identifier: GPL-3.0-or-later
// A folder verified against what was recorded of it: mtree manifests that Vellicor writes are held
// to mtree's own check of the tree, unchanged and after files were changed (content rotted under
// a restored write time, grown, removed, added); vellicor-cli --verify must name what mtree
// names, take manifests mtree wrote, give its exit statuses and never wait on a FIFO.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "snapshot/mtree_reader.h"
#include "snapshot/snapshot.h"
#include "tests/support/files.h"
#include "tests/support/random_tree.h"
#include "tests/support/run_program.h"

namespace vellicor {
namespace {

namespace fs = std::filesystem;
using test::RunProgram;

// The path is compiled in. An engine-only build leaves it empty, which is why the tests that run
// the command check for an empty string first and skip.
std::string Cli() {
    return VELLICOR_CLI_PATH;
}

// The name is pasted into shell text, so it must be a plain word. The shell's own `command -v`
// answers without starting the program, and a nonzero status means it was not found.
bool Installed(const std::string& program) {
    return RunProgram({"sh", "-c", "command -v " + program}).status == 0;
}

// Runs a command that must end by itself: a child still running after a minute is killed
// (status 124), so a read that waits on a FIFO fails the test instead of hanging it.
test::Outcome RunBounded(std::vector<std::string> argv) {
    // timeout sends its first signal after 60 seconds and, with -k 5, a kill 5 seconds later to a
    // child that ignored it. The words go in front of the command, so argv is taken by value.
    argv.insert(argv.begin(), {"timeout", "-k", "5", "60"});
    return RunProgram(argv);
}

// The random tree with real content in its files (small, so digests are quick), every folder
// readable and writable, no links (mtree checks a link as a link, the listing follows it), and
// the generator's FIFOs.
class ContentTreeBuilder : public test::DiskTreeBuilder {
  public:
    using DiskTreeBuilder::DiskTreeBuilder;
    // Works on a copy with the two permission flags cleared, then leaves the creation to the base
    // class. An unreadable folder would stop both checks from seeing what it holds, and a
    // read-only one would stop ChangeFiles from adding or removing files in it.
    Folder AddFolder(Folder parent, const test::RandomEntry& entry) override {
        test::RandomEntry plain = entry;
        plain.unreadable = false;
        plain.readOnly = false;
        return DiskTreeBuilder::AddFolder(parent, plain);
    }
    void AddFile(Folder parent, const test::RandomEntry& entry) override {
        const std::string path = folders()[parent] + "/" + entry.name;
        // The remainder keeps a file under 20000 bytes: an entry of 45000 is written with 5000. A
        // multiple of 20000 gives an empty file, which RegularFiles later passes over.
        test::WriteFile(path, test::RandomBytes(static_cast<std::size_t>(entry.size % 20000),
                                                static_cast<unsigned>(entry.write)));
        // The first time is the access time, the second the write time. Both have a fraction of a
        // second and the fractions differ, so a manifest that cut the fraction off or took the
        // wrong time would not match in mtree. They are set after the content because writing
        // moves the write time.
        const timespec times[2] = {{static_cast<time_t>(entry.write), 123456789},
                                   {static_cast<time_t>(entry.write), 987654321}};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }
    // Makes nothing on disk and returns false for every link the generator offers.
    bool AddLink(Folder, const test::RandomEntry&, std::optional<Folder>) override { return false; }
};

// The generator is seeded with `origin` alone, so a failing tree can be grown again from the
// number in the test's trace.
void Grow(const std::string& top, unsigned origin) {
    std::mt19937 rng(origin);
    test::RandomTreeOptions shape;
    shape.depth = 3;
    shape.topFolders = 3;
    shape.noDetails = false;
    ContentTreeBuilder builder(top);
    test::GrowRandomTree(builder, rng, shape);
}

// The files changed and how, by path from the top folder.
struct Changes {
    // Kept apart from the other sets because only a manifest with digests can show these files;
    // the test adds them to the expected names for those manifests alone.
    std::set<std::string> rotted;  // same size, same write time, other content
    // Resized files get their old write time back too, so the size is what gives them away.
    std::set<std::string> resized, removed, added;
};

// Empty files are left out: ChangeFiles picks a byte by a remainder of the size, which needs a
// size above zero. Added files hold five bytes, so they are listed when the test collects its
// candidates afterwards.
std::vector<fs::path> RegularFiles(const std::string& top) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        // is_regular_file() follows a link to its target, so links need a test of their own.
        if (entry.is_regular_file() && !entry.is_symlink() && entry.file_size() > 0)
            files.push_back(entry.path());
    }
    // The order of a directory walk is unspecified. Sorting first makes the shuffle in ChangeFiles
    // depend on the seed and not on the file system.
    std::sort(files.begin(), files.end());
    return files;
}

// Makes up to two changes of each kind and then adds files, noting every path relative to `top`,
// the form in which both mtree's output and the CSV rows are compared.
Changes ChangeFiles(const std::string& top, std::mt19937& rng) {
    Changes changes;
    std::vector<fs::path> files = RegularFiles(top);
    std::shuffle(files.begin(), files.end(), rng);
    auto rel = [&](const fs::path& path) { return fs::relative(path, top).string(); };
    std::size_t next = 0;
    // Hands out each file at most once, so no file is both rotted and removed, and gives null when
    // they run out. With four files the first round rots, grows and removes one each, and the
    // second round only rots the last.
    auto take = [&]() -> const fs::path* { return next < files.size() ? &files[next++] : nullptr; };
    for (int i = 0; i < 2; ++i) {
        if (const fs::path* file = take()) {
            // One byte flipped in place; the write time put back to the nanosecond.
            struct stat before {};
            // Read before the file is opened, since reading may move the access time and writing
            // moves the write time.
            EXPECT_EQ(::stat(file->c_str(), &before), 0);
            std::string bytes = test::ReadFile(*file);
            // Flipping one bit always gives another byte, for example 'A' (0x41) becomes 'a'
            // (0x61), so the digest must differ while the size stays.
            bytes[rng() % bytes.size()] ^= 0x20;
            test::WriteFile(*file, bytes);
            const timespec times[2] = {before.st_atim, before.st_mtim};
            EXPECT_EQ(::utimensat(AT_FDCWD, file->c_str(), times, 0), 0);
            changes.rotted.insert(rel(*file));
        }
        if (const fs::path* file = take()) {
            const auto time = fs::last_write_time(*file);
            // Grows by 1 to 100 bytes; the fixed 1 makes sure that a remainder of 0 still changes
            // the size.
            fs::resize_file(*file, fs::file_size(*file) + 1 + rng() % 100);
            fs::last_write_time(*file, time);
            changes.resized.insert(rel(*file));
        }
        if (const fs::path* file = take()) {
            fs::remove(*file);
            changes.removed.insert(rel(*file));
        }
    }
    // Names that a manifest cannot hold as they are or that are easily misread: a newline would
    // end the line, a space would end the name, a backslash starts an escape, # starts a comment,
    // the pattern characters could match other names, and 0xff is not valid UTF-8.
    static const char* const kNames[] = {"new\nline", "back\\slash", "#hash", "st*r?[x]",
                                         "sp ace",    "raw\xff",     "plain"};
    for (const char* name : kNames) {
        // `files` still lists the removed ones, but their parent folders remain, so any of them
        // can serve to pick a folder. A tree with no files gets the additions at its top.
        const fs::path folder =
            files.empty() ? fs::path(top) : files[rng() % files.size()].parent_path();
        // Writing over an existing entry would be a change to it and not an addition, so such a
        // name is skipped.
        if (!fs::exists(folder) || fs::exists(folder / name))
            continue;
        test::WriteFile(folder / name, "added");
        changes.added.insert(rel(folder / name));
    }
    return changes;
}

// The paths mtree names when it checks `top` against `manifest`: changed entries ("path: ..."),
// missing ones ("missing: ./path") and extra ones ("extra: path"), among `candidates`. Folders
// are passed over: mtree holds their times, which every change inside moves.
std::set<std::string> MtreeNames(const std::string& manifest, const std::string& top,
                                 const std::set<std::string>& candidates) {
    const test::Outcome checked = RunBounded({"mtree", "-f", manifest, "-p", top});
    EXPECT_NE(checked.status, 124) << "mtree did not end";
    // The newline put in front lets the first line match like the others. Anchoring each search at
    // a line start keeps "b" from being found inside "a/b: ...".
    const std::string text = "\n" + checked.out;
    std::set<std::string> named;
    // Each candidate is searched for in the whole text instead of splitting the text into lines,
    // so a path that itself holds a newline can be found. Unchanged files are candidates too,
    // which exposes any that mtree names wrongly.
    for (const std::string& path : candidates) {
        if (text.find("\n" + path + ":") != std::string::npos ||
            text.find("\nmissing: ./" + path + "\n") != std::string::npos ||
            text.find("\nextra: " + path + "\n") != std::string::npos)
            named.insert(path);
    }
    return named;
}

// The paths of the files --verify names (any change but a folder's), with its status.
struct Verified {
    test::Outcome outcome;
    std::set<std::string> files;
};

// Hidden and system entries are included because mtree checks them as well; without them the two
// sets of names could not be compared.
Verified Verify(const std::string& manifest, const std::string& top,
                const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {
        Cli(),      "--format=csv", "--csv-raw", "--include-hidden", "--include-system",
        "--verify", manifest};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(top);
    Verified verified{RunBounded(argv), {}};
    const auto rows = test::CsvRows(verified.outcome.out);
    // Row 0 is the header. In the others column 1 is the path and column 2 the kind, and rows too
    // short to have a kind are passed over.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].size() > 2 && rows[i][2] == "file")
            verified.files.insert(rows[i][1]);
    }
    return verified;
}

// How a manifest is made: by vellicor-cli's mtree format, or by mtree itself; with a digest or
// none.
struct ManifestMaker {
    // Used in the failure trace and also as the manifest's file name, so it must be unique and
    // hold no slash.
    const char* label;
    bool ours;
    // Passed to whichever program makes the manifest.
    std::vector<std::string> options;
    // Decides whether rotted files are expected to be named and whether --verify must note that
    // the content was not checked.
    bool digests;
};

// The test stores its manifests in this order and uses one index for both lists.
const ManifestMaker kMakers[] = {
    {"vellicor, no digest", true, {}, false},
    {"vellicor, sha256", true, {"--hash=sha256"}, true},
    {"vellicor, md5", true, {"--hash=md5"}, true},
    {"mtree -c, sha256", false, {"-K", "type,size,time,mode,sha256digest"}, true},
    {"mtree -c, md5", false, {"-K", "type,size,time,mode,md5digest"}, true},
};

// Returns void because ASSERT_EQ leaves the function with a plain return.
void MakeManifest(const ManifestMaker& maker, const std::string& top, const std::string& manifest) {
    test::Outcome made;
    if (maker.ours) {
        std::vector<std::string> argv = {
            Cli(), "--quiet", "--include-hidden", "--include-system", "--format=mtree",
            "-o",  manifest};
        argv.insert(argv.end(), maker.options.begin(), maker.options.end());
        argv.push_back(top);
        made = RunBounded(argv);
    } else {
        // mtree writes the manifest to its standard output, so a shell is needed to redirect it.
        // The paths go in as $1 and $2 and are never parsed as shell text; the extra "sh" fills
        // $0. Options are put in single quotes and so must hold none, giving for example: mtree -c
        // -p "$1" '-K' 'type,size,time,mode,md5digest' > "$2".
        std::string command = "mtree -c -p \"$1\"";
        for (const std::string& option : maker.options)
            command += " '" + option + "'";
        made = RunBounded({"sh", "-c", command + " > \"$2\"", "sh", top, manifest});
    }
    ASSERT_EQ(made.status, 0) << made.err;
}

TEST(VerifyRandomTrees, MtreeAndVerifyNameTheChangedFiles) {
    if (Cli().empty())
        GTEST_SKIP() << "the engine-only build has no vellicor-cli";
    if (!Installed("mtree"))
        GTEST_SKIP() << "mtree is not installed (Debian package mtree-netbsd)";
    // For each tree all manifests are made first, then checked against the untouched tree, and
    // only then are files changed, once, so that all of them are held to the same two states.
    for (unsigned origin = 1; origin <= 3; ++origin) {
        SCOPED_TRACE("tree " + std::to_string(origin));
        test::TempDir temp;
        const std::string top = temp / "tree";
        ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
        Grow(top, origin);
        std::vector<std::string> manifests;
        for (const ManifestMaker& maker : kMakers) {
            // Manifests lie beside the tree, not in it, where they would count as added files.
            manifests.push_back(temp / (std::string(maker.label) + ".mtree"));
            MakeManifest(maker, top, manifests.back());
        }
        for (std::size_t m = 0; m < manifests.size(); ++m) {
            SCOPED_TRACE(kMakers[m].label);
            const test::Outcome same = RunBounded({"mtree", "-f", manifests[m], "-p", top});
            EXPECT_EQ(same.status, 0) << same.out << same.err;
            const Verified verified = Verify(manifests[m], top);
            EXPECT_EQ(verified.outcome.status, 0) << verified.outcome.out << verified.outcome.err;
            // The note must be there exactly when the manifest has no digests: for "vellicor, no
            // digest" both sides are true, for the others both are false.
            EXPECT_TRUE(verified.files.empty());
            // Without digests the content cannot be checked, and --verify says so.
            EXPECT_EQ(verified.outcome.err.find("content was not") != std::string::npos,
                      !kMakers[m].digests)
                << verified.outcome.err;
        }

        // The factor gives the changes another seed than the tree's own: tree 2 is grown from 2
        // and changed from 15838.
        std::mt19937 rng(origin * 7919);
        const Changes changes = ChangeFiles(top, rng);
        // Without a rotted file the manifests with and without digests would be expected to give
        // the same names, and the digests would go untested.
        ASSERT_FALSE(changes.rotted.empty());
        std::set<std::string> candidates;
        for (const fs::path& file : RegularFiles(top))
            candidates.insert(fs::relative(file, top).string());
        // The walk above sees the tree after the changes, so the removed files have to be put back
        // among the candidates by hand.
        candidates.insert(changes.removed.begin(), changes.removed.end());
        for (std::size_t m = 0; m < manifests.size(); ++m) {
            SCOPED_TRACE(kMakers[m].label);
            std::set<std::string> expected = changes.resized;
            expected.insert(changes.removed.begin(), changes.removed.end());
            expected.insert(changes.added.begin(), changes.added.end());
            // Without digests the rotted files stay candidates but are not expected, so naming one
            // would fail the comparison.
            if (kMakers[m].digests)
                expected.insert(changes.rotted.begin(), changes.rotted.end());
            EXPECT_EQ(MtreeNames(manifests[m], top, candidates), expected);
            const Verified verified = Verify(manifests[m], top);
            EXPECT_EQ(verified.outcome.status, 1) << verified.outcome.err;
            EXPECT_EQ(verified.files, expected);
        }
    }
}

// ---- Reading a manifest back
// ----------------------------------------------------------------------

TEST(MtreeManifest, NamesComeBackByteForByte) {
    // Covers octal escapes (\043 is 35, '#'), C-style ones, and the meta and control forms: \M-i
    // sets the top bit of 'i', 0x69 to 0xe9, and \^A turns 'A', 0x41, into 0x01.
    const struct {
        const char* written;
        std::string bytes;
    } cases[] = {
        {"plain", "plain"},
        {"a\\040b", "a b"},
        {"\\043x", "#x"},
        {"back\\134slash", "back\\slash"},
        {"st\\052r\\077\\133", "st*r?["},
        {"l\\351", "l\xe9"},
        {"new\\012line", "new\nline"},
        {"c\\sstyle\\t", "c style\t"},
        {"\\M-i", "\xe9"},
        {"\\^A", "\x01"},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(snapshot::UnvisName(c.written, out)) << c.written;
        EXPECT_EQ(out, c.bytes) << c.written;
    }
    std::string out;
    // A backslash with nothing after it is an unfinished escape and must be refused, not kept as a
    // character.
    EXPECT_FALSE(snapshot::UnvisName("cut\\", out));
}

// Every call writes over the same file, so a snapshot read earlier must still answer after its
// file was replaced, as the first one below does. A text that cannot be read gives null and a
// message in `error`.
std::unique_ptr<snapshot::Snapshot> ReadManifest(const test::TempDir& temp, const std::string& text,
                                                 std::string& error) {
    const std::string path = temp / "manifest.mtree";
    test::WriteFile(path, text);
    return snapshot::Snapshot::Read(path, error);
}

TEST(MtreeManifest, KeepsTheKeywordsItKnowsAndNamesTheLineOfAFault) {
    test::TempDir temp;
    std::string error;
    // One text for many rules: defaults from /set that an entry may override, a line continued by
    // a backslash, a step back up with "..", and keywords such as uid, nlink and flags that must
    // not stop the reading.
    const auto manifest =
        ReadManifest(temp,
                     "#mtree v2.0\n"
                     "#\t   tree: /a/b\\040c\n"
                     "/set type=file uid=0 mode=0644\n"
                     ". type=dir mode=0755 nlink=3\n"
                     "    f size=12 time=1700000000.500000000 \\\n"
                     "      sha256digest="
                     "ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef0123456789\n"
                     "    sub type=dir\n"
                     "        p type=fifo mode=0600\n"
                     "    ..\n"
                     "    g size=0 flags=none\n"
                     "..\n",
                     error);
    ASSERT_TRUE(manifest) << error;
    EXPECT_EQ(manifest->Kind(), snapshot::SnapshotKind::Mtree);
    EXPECT_EQ(manifest->RootName(), "/a/b c");
    EXPECT_EQ(manifest->facts().hash, "sha256");
    const auto& entries = manifest->Entries();
    // The entries are the top folder, f, sub, p and g, in the order of the text; comments, /set
    // and ".." lines add none.
    ASSERT_EQ(entries.size(), 5u);
    const snapshot::SnapshotEntry& f = entries[1];
    EXPECT_EQ(manifest->Name(f), "f");
    EXPECT_EQ(f.size, 12);
    // The recorded half second is dropped: the entry's time is in whole seconds.
    EXPECT_EQ(f.time, 1700000000);
    // f states no mode of its own. 0644 comes from /set, and 0100000 is the regular file bit that
    // its type adds.
    EXPECT_EQ(f.mode, 0100644u);
    // The digest was written partly in capitals and comes back in lower case.
    EXPECT_EQ(manifest->Digest(f),
              "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789");
    EXPECT_TRUE(entries[2].Is(snapshot::SnapshotEntry::Folder));
    EXPECT_TRUE(entries[3].Is(snapshot::SnapshotEntry::System));
    EXPECT_EQ(manifest->Name(entries[4]), "g");
    EXPECT_TRUE(manifest->Digest(entries[4]).empty());
    // g follows the subfolder in the top folder, not inside it.
    EXPECT_EQ(entries[2].nextSibling, 4u);

    // A stopped run's manifest reads, and says it was stopped.
    const auto stopped =
        ReadManifest(temp,
                     "#mtree v2.0\n/set type=file\n. type=dir\n    a size=1\n..\n"
                     "# stopped by the user: the entries above are all that was read\n",
                     error);
    ASSERT_TRUE(stopped) << error;
    EXPECT_TRUE(stopped->facts().stopped);
    EXPECT_FALSE(manifest->facts().stopped);

    const struct {
        const char* text;
        const char* fault;
    } faults[] = {
        {"#mtree\n. type=dir\n    a size=x\n..\n", "Line 3: size=x"},
        {"#mtree\n. type=dir\n    a type=door\n..\n", "Line 3: unknown type"},
        {"#mtree\n. type=dir\n    a\n..\n", "Line 3: the entry has no type"},
        {"#mtree\n/set type=file\n. type=dir\n..\n..\n", "Line 5:"},
        {"#mtree\n/set type=file\nf size=1\n", "Line 3: the first entry is not the top folder"},
        {"#mtree\n/set type=file\n. type=dir\n    ./a/b size=1\n", "Line 4:"},
        {"#mtree\n/set type=file\n. type=dir\n    a mode=0999\n", "Line 4: mode=0999"},
        {"#mtree\n", "holds no top folder"},
    };
    for (const auto& c : faults) {
        SCOPED_TRACE(c.text);
        // Cleared so that a message left by the case before cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(ReadManifest(temp, c.text, error));
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
}

// ---- The command ------------------------------------------------------------------------------

TEST(VerifyCommand, ExitStatuses) {
    if (Cli().empty())
        GTEST_SKIP() << "the engine-only build has no vellicor-cli";
    test::TempDir temp;
    const std::string top = temp / "tree";
    test::WriteFile(top + "/a", "alpha");
    test::WriteFile(top + "/sub/b", "beta");
    const std::string manifest = temp / "tree.mtree";
    const test::Outcome made =
        RunProgram({Cli(), "--quiet", "--format=mtree", "-o", manifest, top});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string json = temp / "tree.json";
    // Size and date are recorded so that this snapshot, too, can show a file that changed.
    ASSERT_EQ(
        RunProgram({Cli(), "--quiet", "--format=json", "--size", "--date", "-o", json, top}).status,
        0);

    // The folder defaults to the one the manifest was made from, from any working folder.
    test::Outcome same = RunProgram({Cli(), "--verify", manifest}, {.cwd = "/"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(RunProgram({Cli(), "--quiet", "--verify", json}).status, 0);

    // Status 2 means that no check could be made, as against 1 for a check that found changes.
    // Each case must also explain itself on the error output.
    const struct {
        const char* label;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"no such manifest", {"--verify", temp / "none.mtree"}, 2},
        {"a folder for the manifest", {"--verify", top}, 2},
        {"no such folder", {"--verify", manifest, temp / "none"}, 2},
        {"two folders", {"--verify", manifest, top, top}, 2},
        {"with --compare", {"--verify", manifest, "--compare", json}, 2},
        {"an unknown option", {"--verify", manifest, "--no-such-option"}, 2},
        {"a snapshot format", {"--verify", manifest, "--format=ncdu"}, 2},
        {"not a manifest", {"--verify", temp / "tree/a"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> argv = {Cli()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const test::Outcome outcome = RunBounded(argv);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_FALSE(outcome.err.empty());
    }

    // mtree has no keyword for an XXH128 digest: the pair is refused before anything is written.
    const test::Outcome xxh =
        RunProgram({Cli(), "--format=mtree", "--hash=xxh128", "-o", temp / "xxh.mtree", top});
    EXPECT_EQ(xxh.status, 1);
    EXPECT_NE(xxh.err.find("XXH128"), std::string::npos) << xxh.err;
    EXPECT_FALSE(fs::exists(temp / "xxh.mtree"));

    // A snapshot with digests of any kind, XXH128 too, has its files' content checked.
    const std::string hashed = temp / "hashed.json";
    ASSERT_EQ(RunProgram({Cli(), "--quiet", "--format=json", "--size", "--date", "--hash=xxh128",
                          "-o", hashed, top})
                  .status,
              0);
    EXPECT_EQ(RunProgram({Cli(), "--quiet", "--verify", hashed}).status, 0);
    struct stat before {};
    ASSERT_EQ(::stat((top + "/a").c_str(), &before), 0);
    // "alphA" is as long as "alpha", and the old times are put back below, so only the digest can
    // tell the two apart.
    test::WriteFile(top + "/a", "alphA");
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (top + "/a").c_str(), times, 0), 0);
    const test::Outcome rotted = RunProgram({Cli(), "--quiet", "--verify", hashed});
    EXPECT_EQ(rotted.status, 1) << rotted.err;
    EXPECT_NE(rotted.out.find("~ a"), std::string::npos) << rotted.out;
    // The manifest without digests cannot see it.
    EXPECT_EQ(RunProgram({Cli(), "--quiet", "--verify", manifest}).status, 0);

    // sub/b grows from 4 to 12 bytes, which both records can show without digests. The file a is
    // still rotted here, but neither record can see that.
    test::WriteFile(top + "/sub/b", "beta, longer");
    for (const std::string& recorded : {manifest, json}) {
        SCOPED_TRACE(recorded);
        const test::Outcome changed = RunProgram({Cli(), "--quiet", "--verify", recorded});
        EXPECT_EQ(changed.status, 1) << changed.err;
        EXPECT_NE(changed.out.find("~ b"), std::string::npos) << changed.out;
    }
}

// The content check takes the files the comparison takes: a hidden file's content is checked
// only when hidden entries are.
TEST(VerifyCommand, HiddenFilesAreCheckedOnlyWhenIncluded) {
    if (Cli().empty())
        GTEST_SKIP() << "the engine-only build has no vellicor-cli";
    if (!Installed("mtree"))
        GTEST_SKIP() << "mtree is not installed (Debian package mtree-netbsd)";
    test::TempDir temp;
    const std::string top = temp / "tree";
    // One file is hidden by its folder and one by its own name; `shown` stays unchanged and must
    // not be named.
    test::WriteFile(top + "/.hidden/inner", "secret one");
    test::WriteFile(top + "/.dot", "secret two");
    test::WriteFile(top + "/shown", "plain");
    const std::string manifest = temp / "tree.mtree";
    ASSERT_EQ(RunBounded({"sh", "-c", "mtree -c -K type,size,time,md5digest -p \"$1\" > \"$2\"",
                          "sh", top, manifest})
                  .status,
              0);
    for (const char* name : {"/.hidden/inner", "/.dot"}) {
        struct stat before {};
        ASSERT_EQ(::stat((top + name).c_str(), &before), 0);
        std::string bytes = test::ReadFile(top + name);
        // Only the case of the first letter changes, so the size stays; with the times restored,
        // the digest is the only evidence.
        bytes[0] = 'S';
        test::WriteFile(top + name, bytes);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, (top + name).c_str(), times, 0), 0);
    }
    // Both rotted files are hidden and hidden entries are not asked for, so the check must find
    // nothing even though the manifest records them.
    const test::Outcome without = RunBounded({Cli(), "--quiet", "--verify", manifest, top});
    EXPECT_EQ(without.status, 0) << without.out << without.err;
    const Verified with = Verify(manifest, top);
    EXPECT_EQ(with.outcome.status, 1) << with.outcome.err;
    EXPECT_EQ(with.files, (std::set<std::string>{".dot", ".hidden/inner"}));
}

TEST(VerifyCommand, AFifoNeverHoldsTheCheck) {
    if (Cli().empty())
        GTEST_SKIP() << "the engine-only build has no vellicor-cli";
    if (!Installed("mtree"))
        GTEST_SKIP() << "mtree is not installed (Debian package mtree-netbsd)";
    test::TempDir temp;
    const std::string top = temp / "tree";
    test::WriteFile(top + "/file", "content");
    test::WriteFile(top + "/becomes-fifo", "was a file");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a check
    // that opened it would run into RunBounded's limit.
    ASSERT_EQ(::mkfifo((top + "/fifo").c_str(), 0644), 0);
    const std::string manifest = temp / "tree.mtree";
    const test::Outcome made =
        RunBounded({"sh", "-c", "mtree -c -K type,size,time,mode,sha256digest -p \"$1\" > \"$2\"",
                    "sh", top, manifest});
    ASSERT_EQ(made.status, 0) << made.err;
    Verified verified = Verify(manifest, top);
    EXPECT_EQ(verified.outcome.status, 0) << verified.outcome.out << verified.outcome.err;

    // A recorded file replaced by a FIFO is a change, and the FIFO is never opened.
    ASSERT_EQ(::unlink((top + "/becomes-fifo").c_str()), 0);
    // mkfifo fails on a path that exists, so the file had to be removed first.
    ASSERT_EQ(::mkfifo((top + "/becomes-fifo").c_str(), 0644), 0);
    verified = Verify(manifest, top);
    EXPECT_EQ(verified.outcome.status, 1) << verified.outcome.out << verified.outcome.err;
    // The row for the replaced path must still count as a file's, since Verify keeps no other
    // kind, and the FIFO that was there from the start must not be named.
    EXPECT_EQ(verified.files, std::set<std::string>{"becomes-fifo"});
}

}  // namespace
}  // namespace vellicor
