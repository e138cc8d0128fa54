// SPDX-License-Identifier: GPL-3.0-or-later
// The SQLite catalogue on its own: a search gives exactly the entries the listing's name
// matcher and the bounds want (the trigram index only narrows the candidates), volumes are
// replaced, renamed and removed whole, and an addition that is not committed leaves nothing.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/add_volume.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/find_filter.h"
#include "catalogue/sqlite_store.h"
#include "listing/name_filter.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tests/support/files.h"

namespace vellicor::catalogue {
namespace {

using test::TempDir;

struct Known {
    std::string volume, path, name;
    EntryKind kind;
    std::optional<std::int64_t> size, write;
};

// The pieces names are made of: ASCII of both cases, dots, non-ASCII letters and a byte that
// is not UTF-8, so the index's case folding and the matcher's can be told apart.
const std::vector<std::string> kPieces = {
    "a", "b", "c", "A", "B", "ab", "Ab",   "abc", "ABC", "x",   "1",   "2",   ".",
    ".", "_", "-", "é", "É", "ß",  "\xff", "txt", "TXT", "jpg", "doc", "rep", "Rep"};

std::string RandomName(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(1, 5);
    std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
    std::string name;
    for (int n = count(rng); n > 0; --n)
        name += kPieces[piece(rng)];
    return name;
}

// A random volume written straight into the store, with the entries it holds: in the order
// they were made (a folder before its content, but otherwise mixed), or in the order of their
// paths. Besides the random names, a folder "ab" stands beside "ab c", "ab-c" and "ab.txt",
// whose paths sort before "ab/..." as bytes but after it in a tree.
void AddRandomVolume(CatalogueStore& store, const std::string& label, std::mt19937& rng,
                     std::vector<Known>& known, bool pathOrder = false) {
    struct Made {
        std::string parentPath, name;
        NewEntry entry;
    };
    std::vector<Made> made;
    std::vector<std::string> folderPaths{""};
    auto make = [&](const std::string& parentPath, const std::string& name, EntryKind kind) {
        Made m{parentPath, name, {}};
        m.entry.kind = kind;
        if (kind == EntryKind::File && rng() % 8 != 0)
            m.entry.size = std::uniform_int_distribution<std::int64_t>(0, 5000)(rng);
        if (rng() % 8 != 0)
            m.entry.write = std::uniform_int_distribution<std::int64_t>(1000, 2000)(rng);
        if (kind == EntryKind::Folder)
            folderPaths.push_back(parentPath.empty() ? name : parentPath + "/" + name);
        made.push_back(std::move(m));
    };
    make("", "ab", EntryKind::Folder);
    make("ab", "x", EntryKind::File);
    for (const char* beside : {"ab c", "ab-c", "ab.txt"})
        make("", beside, EntryKind::File);
    for (int i = 0; i < 600; ++i) {
        const std::string parentPath =
            folderPaths[std::uniform_int_distribution<std::size_t>(0, folderPaths.size() - 1)(rng)];
        const int pick = static_cast<int>(rng() % 10);
        make(parentPath, RandomName(rng) + std::to_string(i),
             pick < 3    ? EntryKind::Folder
             : pick == 3 ? EntryKind::Other
                         : EntryKind::File);
    }
    auto pathOf = [](const Made& m) {
        return m.parentPath.empty() ? m.name : m.parentPath + "/" + m.name;
    };
    if (pathOrder) {
        std::sort(made.begin(), made.end(),
                  [&](const Made& a, const Made& b) { return PathBefore(pathOf(a), pathOf(b)); });
    }
    std::unique_ptr<VolumeWriter> writer = store.BeginVolume(label);
    const std::string topName = "/media/" + label;
    NewEntry top;
    top.kind = EntryKind::Folder;
    top.name = topName;
    std::map<std::string, std::uint64_t> numbers{{"", writer->Add(top)}};
    for (Made& m : made) {
        m.entry.parent = numbers.at(m.parentPath);
        m.entry.name = m.name;
        const std::uint64_t number = writer->Add(m.entry);
        const std::string path = pathOf(m);
        if (m.entry.kind == EntryKind::Folder)
            numbers.emplace(path, number);
        known.push_back({label, path, m.name, m.entry.kind, m.entry.size, m.entry.write});
    }
    VolumeInfo info;
    info.top = topName;
    info.source = topName;
    writer->Commit(info);
}

// What the listing's own matcher, tried pattern by pattern, and the bounds want.
bool Wanted(const FindQuery& q, const Known& k) {
    if (q.larger || q.smaller) {
        if (k.kind != EntryKind::File || !k.size)
            return false;
        if ((q.larger && *k.size <= *q.larger) || (q.smaller && *k.size >= *q.smaller))
            return false;
    }
    if (q.newer || q.older) {
        if (!k.write || (q.newer && *k.write <= *q.newer) || (q.older && *k.write >= *q.older))
            return false;
    }
    const std::string patterns = platform::Trim(q.patterns);
    if (patterns.empty() && q.types.empty())
        return true;
    if (k.kind == EntryKind::File) {
        const std::string ext = platform::AnsiLowerCase(platform::ExtractFileExt(k.name));
        for (const std::string& type : q.types) {
            if (ext == "." + type)
                return true;
        }
    }
    return !patterns.empty() &&
           MatchNameList(patterns, k.name, MatchSwitches{q.wholeWord, q.caseSensitive});
}

// A pattern made of a piece of a real name, with stars and other alternatives now and then.
std::string RandomPattern(std::mt19937& rng, const std::vector<Known>& known) {
    std::string patterns;
    const int alternatives = 1 + static_cast<int>(rng() % 3 == 0);
    for (int a = 0; a < alternatives; ++a) {
        const std::string& name = known[rng() % known.size()].name;
        const std::size_t from = rng() % name.size();
        std::string piece = name.substr(from, 1 + rng() % 6);
        switch (rng() % 5) {
            case 0:
                piece = "*" + piece;
                break;
            case 1:
                piece += "*";
                break;
            case 2:
                piece.insert(piece.size() / 2, "*");
                break;
            default:
                break;
        }
        if (rng() % 6 == 0)
            piece = platform::AnsiLowerCase(piece);
        patterns += (a == 0 ? "" : ";") + piece;
    }
    return patterns;
}

std::int64_t Rows(const std::string& file, const std::string& sql);

// Volumes added in the order of their paths are searched as they lie, the others are sorted:
// both come out in the order of a tree, volume by volume, whichever thread searched them.
TEST(CatalogueStore, FindGivesWhatTheNameMatcherWants) {
    TempDir dir;
    const std::string file = dir / "c.sqlite";
    auto store = OpenSqliteCatalogue(file, OpenMode::Create);
    std::mt19937 rng(20261218);
    std::vector<Known> known;
    AddRandomVolume(*store, "one", rng, known);
    AddRandomVolume(*store, "two", rng, known, true);
    AddRandomVolume(*store, "three", rng, known, true);
    // Only the volumes added in path order are known to be in it.
    EXPECT_EQ(Rows(file, "SELECT count(*) FROM volume WHERE in_order = (label <> 'one')"), 3);

    std::vector<FindQuery> queries;
    for (const char* fixed : {"", "*", "abc", "ab", "a", "*.txt", "rep*.*", ".jpg", "É", "ß",
                              "\xff", "abc;txt", "a*b*c"}) {
        FindQuery q;
        q.patterns = fixed;
        queries.push_back(q);
    }
    for (int i = 0; i < 300; ++i) {
        FindQuery q;
        q.patterns = RandomPattern(rng, known);
        q.wholeWord = rng() % 5 == 0;
        q.caseSensitive = rng() % 3 == 0;
        if (rng() % 6 == 0)
            q.types = {"txt", "jpg"};
        if (rng() % 10 == 0)
            q.types.push_back("c");  // too short for the index
        if (rng() % 6 == 0)
            q.larger = static_cast<std::int64_t>(rng() % 4000);
        if (rng() % 6 == 0)
            q.smaller = static_cast<std::int64_t>(rng() % 4000);
        if (rng() % 6 == 0)
            q.newer = 1000 + static_cast<std::int64_t>(rng() % 1000);
        if (rng() % 6 == 0)
            q.older = 1000 + static_cast<std::int64_t>(rng() % 1000);
        if (rng() % 4 == 0)
            q.volume = rng() % 2 == 0 ? "one" : "two";
        queries.push_back(q);
    }
    std::size_t nonEmpty = 0;
    for (const FindQuery& q : queries) {
        SCOPED_TRACE("patterns \"" + q.patterns + "\"" + (q.wholeWord ? " whole" : "") +
                     (q.caseSensitive ? " case" : "") + " volume " + q.volume);
        std::vector<std::tuple<std::string, std::string>> expected, actual;
        for (const Known& k : known) {
            if ((q.volume.empty() || q.volume == k.volume) && Wanted(q, k))
                expected.emplace_back(k.volume, k.path);
        }
        std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
            if (std::get<0>(a) != std::get<0>(b))
                return std::get<0>(a) < std::get<0>(b);
            return PathBefore(std::get<1>(a), std::get<1>(b));
        });
        for (const FoundEntry& f : store->Find(q)) {
            actual.emplace_back(f.volume, f.path);
        }
        EXPECT_EQ(actual, expected);
        nonEmpty += !expected.empty();
    }
    // The table reaches names: most searches find something.
    EXPECT_GT(nonEmpty, queries.size() / 2);
}

// Every wanted name holds the texts of one of the filter's groups, whatever their case.
TEST(CatalogueStore, IndexTermsNeverLeaveOutAWantedName) {
    std::mt19937 rng(4711);
    std::vector<Known> names;
    for (int i = 0; i < 400; ++i)
        names.push_back({"", "", RandomName(rng), EntryKind::File, {}, {}});
    for (int i = 0; i < 400; ++i) {
        FindQuery q;
        q.patterns = RandomPattern(rng, names);
        q.wholeWord = rng() % 4 == 0;
        q.caseSensitive = rng() % 2 == 0;
        const FindFilter filter(q);
        const auto groups = filter.IndexTerms();
        if (!groups)
            continue;
        for (const Known& k : names) {
            if (!filter.WantsName(k.name, k.kind))
                continue;
            std::string lower = k.name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
            const bool held = std::any_of(groups->begin(), groups->end(), [&](const auto& group) {
                return std::all_of(group.begin(), group.end(), [&](std::string term) {
                    std::transform(term.begin(), term.end(), term.begin(),
                                   [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
                    return lower.find(term) != std::string::npos;
                });
            });
            EXPECT_TRUE(held) << q.patterns << " wants " << k.name;
        }
    }
}

std::int64_t Rows(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

std::vector<std::string> Labels(CatalogueStore& store) {
    std::vector<std::string> labels;
    for (const VolumeInfo& v : store.Volumes())
        labels.push_back(v.label);
    return labels;
}

std::vector<std::string> Paths(CatalogueStore& store, const std::string& volume) {
    FindQuery q;
    q.volume = volume;
    std::vector<std::string> paths;
    for (const FoundEntry& f : store.Find(q))
        paths.push_back(f.path);
    return paths;
}

// A volume of a top folder with the given files.
void AddFiles(CatalogueStore& store, const std::string& label,
              const std::vector<std::string>& files, bool commit = true) {
    std::unique_ptr<VolumeWriter> writer = store.BeginVolume(label);
    NewEntry top;
    top.kind = EntryKind::Folder;
    top.name = "/top";
    const std::uint64_t folder = writer->Add(top);
    for (const std::string& name : files) {
        NewEntry e;
        e.parent = folder;
        e.name = name;
        e.size = static_cast<std::int64_t>(name.size());
        e.write = 100;
        writer->Add(e);
    }
    VolumeInfo info;
    info.top = "/top";
    info.files = files.size();
    if (commit)
        writer->Commit(info);
}

TEST(CatalogueStore, VolumesAreReplacedRenamedAndRemovedWhole) {
    TempDir dir;
    const std::string file = dir / "c.sqlite";
    auto store = OpenSqliteCatalogue(file, OpenMode::Create);
    AddFiles(*store, "disk", {"old1", "old2"});
    AddFiles(*store, "other", {"x"});
    AddFiles(*store, "disk", {"new"});
    EXPECT_EQ(Labels(*store), (std::vector<std::string>{"disk", "other"}));
    EXPECT_EQ(Paths(*store, "disk"), (std::vector<std::string>{"new"}));
    EXPECT_EQ(Rows(file, "SELECT count(*) FROM entry"), 4);  // two tops, "new" and "x"

    // An addition that is not committed, also one that would replace "disk", leaves nothing.
    AddFiles(*store, "disk", {"never"}, false);
    AddFiles(*store, "third", {"never"}, false);
    EXPECT_EQ(Labels(*store), (std::vector<std::string>{"disk", "other"}));
    EXPECT_EQ(Paths(*store, "disk"), (std::vector<std::string>{"new"}));
    EXPECT_EQ(Rows(file, "SELECT count(*) FROM entry"), 4);

    EXPECT_TRUE(store->RenameVolume("disk", "backup"));
    EXPECT_FALSE(store->RenameVolume("disk", "again"));
    EXPECT_THROW(store->RenameVolume("backup", "other"), CatalogueError);
    EXPECT_EQ(Paths(*store, "backup"), (std::vector<std::string>{"new"}));
    EXPECT_THROW(Paths(*store, "disk"), CatalogueError);

    EXPECT_TRUE(store->RemoveVolume("backup"));
    EXPECT_FALSE(store->RemoveVolume("backup"));
    EXPECT_EQ(Labels(*store), (std::vector<std::string>{"other"}));
    EXPECT_EQ(Rows(file, "SELECT count(*) FROM entry"), 2);
    EXPECT_EQ(Rows(file,
                   "SELECT count(*) FROM sqlite_master WHERE name LIKE 'names_%' AND "
                   "type = 'table' AND sql LIKE '%fts5%'"),
              1);

    // Read back whole, a volume keeps its tree and facts.
    std::unique_ptr<VolumeTree> tree = store->LoadVolume("other");
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->entries.size(), 2u);
    EXPECT_EQ(tree->Name(tree->entries[0]), "/top");
    EXPECT_EQ(tree->Name(tree->entries[1]), "x");
    EXPECT_EQ(tree->entries[1].parent, 0u);
    EXPECT_EQ(tree->entries[1].size, 1);
    EXPECT_EQ(tree->entries[1].write, 100);
    EXPECT_EQ(tree->entries[1].creation, std::nullopt);
    EXPECT_EQ(store->LoadVolume("backup"), nullptr);
}

TEST(CatalogueStore, SchemaIsVersionedAndInWalMode) {
    TempDir dir;
    const std::string file = dir / "sub/folder/c.sqlite";
    { auto store = OpenSqliteCatalogue(file, OpenMode::Create); }
    EXPECT_EQ(Rows(file, "PRAGMA user_version"), kSchemaVersion);
    EXPECT_EQ(Rows(file, "SELECT count(*) FROM volume"), 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // Made but still empty, it opens for reading and holds no volume.
    EXPECT_TRUE(OpenSqliteCatalogue(file, OpenMode::Read)->Volumes().empty());
}

// A volume of `count` files with long names in one folder, so its pages are many.
void AddWideVolume(CatalogueStore& store, const std::string& label, int count) {
    std::unique_ptr<VolumeWriter> writer = store.BeginVolume(label);
    // The entry holds a view of its name, so the name outlives it.
    const std::string topName = "/media/" + label;
    NewEntry top;
    top.kind = EntryKind::Folder;
    top.name = topName;
    const std::uint64_t parent = writer->Add(top);
    for (int i = 0; i < count; ++i) {
        const std::string name =
            "a-rather-long-file-name-" + label + "-" + std::to_string(i) + ".txt";
        NewEntry e;
        e.parent = parent;
        e.name = name;
        e.size = i;
        e.write = 1000 + i;
        writer->Add(e);
    }
    VolumeInfo info;
    info.top = "/media/" + label;
    info.source = info.top;
    info.files = static_cast<std::uint64_t>(count);
    writer->Commit(info);
}

std::int64_t FileSize(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

void SetNoAutoVacuum(const std::string& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA auto_vacuum=NONE; VACUUM", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// A removed or replaced volume's pages go back to the file system with the change: the file
// comes back to the size of one that never held the volume, with no free page left inside.
TEST(CatalogueStore, RemovedAndReplacedVolumesGiveTheirSpaceBack) {
    TempDir dir;
    const std::string file = dir / "c.sqlite";
    const std::string plain = dir / "plain.sqlite";
    {
        auto store = OpenSqliteCatalogue(plain, OpenMode::Create);
        AddWideVolume(*store, "small", 200);
    }
    const std::int64_t small = FileSize(plain);
    ASSERT_GT(small, 0);
    EXPECT_EQ(Rows(plain, "PRAGMA auto_vacuum"), 2);

    struct Step {
        const char* what;
        std::function<void(CatalogueStore&)> change;
    };
    const Step steps[] = {
        {"removed", [](CatalogueStore& s) { EXPECT_TRUE(s.RemoveVolume("big")); }},
        {"replaced by a small one", [](CatalogueStore& s) { AddWideVolume(s, "big", 10); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::remove(file.c_str());
        {
            auto store = OpenSqliteCatalogue(file, OpenMode::Create);
            AddWideVolume(*store, "small", 200);
            AddWideVolume(*store, "big", 20000);
        }
        const std::int64_t full = FileSize(file);
        EXPECT_GT(full, small * 5);
        {
            auto store = OpenSqliteCatalogue(file, OpenMode::Change);
            step.change(*store);
        }
        EXPECT_EQ(Rows(file, "PRAGMA freelist_count"), 0);
        EXPECT_LT(FileSize(file), small * 2) << "of " << full;
        auto store = OpenSqliteCatalogue(file, OpenMode::Read);
        FindQuery query;
        query.patterns = "*-small-199.txt";
        EXPECT_EQ(store->Find(query).size(), 1u);
    }
}

// A file made before free pages were given back reads as it was, is brought to the incremental
// auto-vacuum once when opened for a change, keeps its volumes, and shrinks from then on.
TEST(CatalogueStore, AnOlderFileIsBroughtToGiveSpaceBack) {
    TempDir dir;
    const std::string file = dir / "old.sqlite";
    {
        auto store = OpenSqliteCatalogue(file, OpenMode::Create);
        AddWideVolume(*store, "small", 200);
        AddWideVolume(*store, "big", 20000);
    }
    SetNoAutoVacuum(file);
    ASSERT_EQ(Rows(file, "PRAGMA auto_vacuum"), 0);
    EXPECT_EQ(OpenSqliteCatalogue(file, OpenMode::Read)->Volumes().size(), 2u);
    EXPECT_EQ(Rows(file, "PRAGMA auto_vacuum"), 0) << "a reader changes nothing";

    const std::int64_t full = FileSize(file);
    {
        auto store = OpenSqliteCatalogue(file, OpenMode::Change);
        EXPECT_EQ(store->Volumes().size(), 2u);
        EXPECT_TRUE(store->RemoveVolume("big"));
    }
    EXPECT_EQ(Rows(file, "PRAGMA auto_vacuum"), 2);
    EXPECT_EQ(Rows(file, "PRAGMA user_version"), kSchemaVersion);
    EXPECT_LT(FileSize(file), full / 5);
    auto store = OpenSqliteCatalogue(file, OpenMode::Read);
    ASSERT_EQ(store->Volumes().size(), 1u);
    EXPECT_EQ(store->LoadVolume("small")->entries.size(), 201u);
}

// A search whose caller no longer wants it ends early with nothing; one not stopped finds all.
TEST(CatalogueStore, AStoppedSearchEndsWithNothing) {
    TempDir dir;
    const std::string file = dir / "c.sqlite";
    auto store = OpenSqliteCatalogue(file, OpenMode::Create);
    // Several volumes, so helper threads search some of them while the stop comes.
    for (const char* label : {"big", "big2", "big3", "big4"})
        AddWideVolume(*store, label, 20000);
    for (const char* patterns : {"*", "file-name"}) {
        for (int late : {0, 1, 3, 8}) {
            SCOPED_TRACE(std::string(patterns) + ", stopped at ask " + std::to_string(late));
            FindQuery query;
            query.patterns = patterns;
            int asked = 0;
            query.stop = [&asked, late] { return ++asked > late; };
            EXPECT_TRUE(store->Find(query).empty());
            EXPECT_GT(asked, late);
        }
        FindQuery query;
        query.patterns = patterns;
        query.stop = [] { return false; };
        EXPECT_EQ(store->Find(query).size(), 80000u);
    }
}

TEST(CatalogueStore, PathsSortAsATreeListsThem) {
    struct Case {
        const char* a;
        const char* b;
        bool before;
    };
    const Case cases[] = {
        {"a", "a", false},      {"a", "b", true},
        {"b", "a", false},      {"a", "a/x", true},
        {"a/x", "a b", true},   {"a b", "a/x", false},
        {"a/x", "a.txt", true}, {"a/x", "a-c", true},
        {"a/z", "ab", true},    {"a/b/c", "a/b c", true},
        {"", "a", true},        {"a", "", false},
        {"\xff", "a", false},   {"a/\xff", "a/b/c", false},
        {"B", "a", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(PathBefore(c.a, c.b), c.before);
    }
}

// A folder read into the catalogue goes in in the order of its paths, so a search hands its
// entries over as they are found: a caller that has seen enough gets the first ones at once.
TEST(CatalogueStore, AFolderGoesInInPathOrderAndASearchCanEndEarly) {
    TempDir dir;
    const std::string tree = dir / "tree";
    for (const char* file : {"ab/x.txt", "ab/deep/y.txt", "ab c.txt", "ab-c.txt", "ab.txt", "B.txt",
                             "a.txt", "zz/ab.txt"})
        test::WriteFile(tree + "/" + file, "text");
    const std::string file = dir / "c.sqlite";
    auto store = OpenSqliteCatalogue(file, OpenMode::Create);
    for (const char* label : {"first", "second", "third"}) {
        AddRequest add;
        add.target = tree;
        add.label = label;
        AddVolume(*store, add);
    }
    EXPECT_EQ(Rows(file, "SELECT count(*) FROM volume WHERE in_order = 1"), 3);

    FindQuery query;
    query.patterns = "*";
    std::vector<std::string> all;
    for (const FoundEntry& f : store->Find(query))
        all.push_back(f.volume + ": " + f.path);
    std::vector<std::string> want;
    for (const char* label : {"first", "second", "third"}) {
        for (const char* path : {"B.txt", "a.txt", "ab", "ab/deep", "ab/deep/y.txt", "ab/x.txt",
                                 "ab c.txt", "ab-c.txt", "ab.txt", "zz", "zz/ab.txt"})
            want.push_back(std::string(label) + ": " + path);
    }
    EXPECT_EQ(all, want);

    for (std::size_t enough : {std::size_t{1}, std::size_t{5}, std::size_t{12}, std::size_t{30}}) {
        SCOPED_TRACE(enough);
        std::vector<std::string> first;
        const bool whole = store->FindEach(query, [&](const FoundView& f) {
            first.push_back(std::string(f.volume) + ": " + std::string(f.path));
            return first.size() < enough;
        });
        EXPECT_TRUE(whole) << "ended by its caller, not stopped";
        const std::size_t got = std::min(enough, all.size());
        EXPECT_EQ(first, std::vector<std::string>(all.begin(), all.begin() + got));
    }
}

// A catalogue of the first version is read as it is (its volumes sorted when searched) and is
// brought up to date by the first change.
TEST(CatalogueStore, AFirstVersionCatalogueIsReadAndBroughtUpToDate) {
    TempDir dir;
    const std::string file = dir / "c.sqlite";
    std::mt19937 rng(7);
    std::vector<Known> known;
    {
        auto store = OpenSqliteCatalogue(file, OpenMode::Create);
        AddRandomVolume(*store, "old", rng, known, true);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "ALTER TABLE volume DROP COLUMN in_order; PRAGMA user_version=1",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    std::vector<std::string> want;
    for (const Known& k : known)
        want.push_back(k.path);
    std::sort(want.begin(), want.end(),
              [](const std::string& a, const std::string& b) { return PathBefore(a, b); });
    EXPECT_EQ(Paths(*OpenSqliteCatalogue(file, OpenMode::Read), "old"), want);
    EXPECT_EQ(Rows(file, "PRAGMA user_version"), 1) << "a reader changes nothing";

    {
        auto store = OpenSqliteCatalogue(file, OpenMode::Change);
        AddFiles(*store, "new", {"b", "a"});
    }
    EXPECT_EQ(Rows(file, "PRAGMA user_version"), kSchemaVersion);
    EXPECT_EQ(Rows(file, "SELECT count(*) FROM volume WHERE label = 'old' AND in_order = 0"), 1);
    auto store = OpenSqliteCatalogue(file, OpenMode::Read);
    EXPECT_EQ(Paths(*store, "old"), want);
    EXPECT_EQ(Paths(*store, "new"), (std::vector<std::string>{"a", "b"}));
}

// A volume whose index is lost is a damaged catalogue, whichever thread searches it.
TEST(CatalogueStore, AVolumeWithoutItsIndexIsADamagedCatalogue) {
    TempDir dir;
    const std::string file = dir / "c.sqlite";
    {
        auto store = OpenSqliteCatalogue(file, OpenMode::Create);
        for (const char* label : {"a", "b", "c", "d"})
            AddWideVolume(*store, label, 50);
    }
    const std::int64_t lost = Rows(file, "SELECT id FROM volume WHERE label = 'c'");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, ("DROP TABLE names_" + std::to_string(lost)).c_str(), nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    auto store = OpenSqliteCatalogue(file, OpenMode::Read);
    FindQuery query;
    query.patterns = "long-file";
    EXPECT_THROW(store->Find(query), CatalogueError);
    query.volume = "d";
    EXPECT_EQ(store->Find(query).size(), 50u);
}

}  // namespace
}  // namespace vellicor::catalogue
