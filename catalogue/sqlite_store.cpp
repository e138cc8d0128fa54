// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/sqlite_store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "catalogue/find_filter.h"

namespace vellicor::catalogue {

namespace {

// "Velc": tells a catalogue from another program's SQLite file.
constexpr int kApplicationId = 0x56656C63;
// PRAGMA auto_vacuum's number for INCREMENTAL.
constexpr std::int64_t kIncrementalVacuum = 2;

// The steps from one schema to the next: kMigrations[n] brings version n to n + 1. A new schema
// adds a step; a file is never rewritten from scratch.
constexpr const char* kMigrations[] = {
    // 0 -> 1
    "CREATE TABLE volume("
    " id INTEGER PRIMARY KEY, label TEXT NOT NULL UNIQUE, source TEXT NOT NULL,"
    " top TEXT NOT NULL, read_at INTEGER NOT NULL, fs_size INTEGER, fs_free INTEGER,"
    " files INTEGER NOT NULL, folders INTEGER NOT NULL, others INTEGER NOT NULL,"
    " bytes INTEGER NOT NULL, file_times INTEGER NOT NULL, folder_times INTEGER NOT NULL,"
    " sizes INTEGER NOT NULL, others_marked INTEGER NOT NULL,"
    " first_entry INTEGER NOT NULL, last_entry INTEGER NOT NULL);"
    // A volume's entries have the ids first_entry to last_entry, a folder before its content;
    // the path is the chain of parents. Names are the names' bytes.
    "CREATE TABLE entry("
    " id INTEGER PRIMARY KEY, parent INTEGER, name TEXT NOT NULL, kind INTEGER NOT NULL,"
    " attributes INTEGER NOT NULL, size INTEGER, created INTEGER, accessed INTEGER,"
    " written INTEGER);",
    // 1 -> 2: whether a volume's entries were added in the order of their paths (PathBefore),
    // so that a search finds them in that order without sorting.
    "ALTER TABLE volume ADD COLUMN in_order INTEGER NOT NULL DEFAULT 0;",
};
static_assert(std::size(kMigrations) == kSchemaVersion, "a migration step for every version");

std::string Explain(const std::string& path, int code, const char* detail) {
    const std::string what = "catalogue \"" + path + "\": ";
    switch (code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return what + "in use by another program (it is locked); try again when that is done";
        case SQLITE_READONLY:
            return what + "cannot be written (read-only): " + detail;
        case SQLITE_CANTOPEN:
            return what + "cannot be opened: " + detail;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return what + "not a Vellicor catalogue, or a damaged one (" + detail + ")";
        case SQLITE_FULL:
            return what + "the disk is full";
        case SQLITE_IOERR:
            return what + "cannot be read or written: " + detail;
        default:
            return what + detail;
    }
}

// A catalogue this user may only read, in a folder where SQLite cannot make the shared-memory
// file that WAL readers use: it can be read only as a file that nobody changes meanwhile.
bool Unshareable(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    return ::access(path.c_str(), W_OK) != 0 && ::access((path + "-shm").c_str(), F_OK) != 0 &&
           ::access(folder.c_str(), W_OK) != 0;
}

std::string ImmutableUri(const std::string& path) {
    std::string uri = "file:";
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '_' || c == '.') {
            uri += c;
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 15];
        }
    }
    return uri + "?immutable=1";
}

class Statement;

class Database {
  public:
    Database(const std::string& path, OpenMode mode) : path_(path) {
        int flags = mode == OpenMode::Read ? SQLITE_OPEN_READONLY
                                           : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        std::string name = path;
        if (mode == OpenMode::Read && Unshareable(path)) {
            name = ImmutableUri(path);
            flags |= SQLITE_OPEN_URI;
        }
        const int rc = sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const int system = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
            std::string detail = system != 0 ? std::strerror(system) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            throw CatalogueError(Explain(path, rc, detail.c_str()));
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 2000);
    }
    ~Database() { sqlite3_close_v2(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* get() const { return db_; }
    const std::string& path() const { return path_; }

    [[noreturn]] void Fail(int code) const {
        throw CatalogueError(Explain(path_, code, sqlite3_errmsg(db_)));
    }
    void Exec(const std::string& sql) {
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            Fail(rc);
    }
    std::int64_t Number(const std::string& sql);

  private:
    sqlite3* db_ = nullptr;
    std::string path_;
};

class Statement {
  public:
    Statement(Database& db, const std::string& sql) : db_(db) {
        const int rc = sqlite3_prepare_v3(db.get(), sql.c_str(), static_cast<int>(sql.size()),
                                          SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
        if (rc != SQLITE_OK)
            db.Fail(rc);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int at, std::int64_t value) {
        Check(sqlite3_bind_int64(stmt_, at, value));
        return *this;
    }
    Statement& Bind(int at, std::string_view text) {
        Check(sqlite3_bind_text64(stmt_, at, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
        return *this;
    }
    Statement& Bind(int at, const std::optional<std::int64_t>& value) {
        Check(value ? sqlite3_bind_int64(stmt_, at, *value) : sqlite3_bind_null(stmt_, at));
        return *this;
    }
    // True while there is a row.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            db_.Fail(rc);
        return false;
    }
    void Run() {
        Step();
        Reset();
    }
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::optional<std::int64_t> MaybeInt(int column) const {
        if (sqlite3_column_type(stmt_, column) == SQLITE_NULL)
            return std::nullopt;
        return sqlite3_column_int64(stmt_, column);
    }
    std::string_view Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text == nullptr
                   ? std::string_view()
                   : std::string_view(
                         text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
    }

  private:
    void Check(int rc) {
        if (rc != SQLITE_OK)
            db_.Fail(rc);
    }
    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

std::int64_t Database::Number(const std::string& sql) {
    Statement statement(*this, sql);
    return statement.Step() ? statement.Int(0) : 0;
}

// Rolls back what is still open when it goes, so a fault or a stop leaves the file as it was.
class Transaction {
  public:
    explicit Transaction(Database& db) : db_(db) { db_.Exec("BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (open_)
            sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
        db_.Exec("COMMIT");
        open_ = false;
    }

  private:
    Database& db_;
    bool open_ = true;
};

std::string IndexName(std::int64_t volume) {
    return "names_" + std::to_string(volume);
}

struct StoredVolume {
    VolumeInfo info;
    std::int64_t id = 0, first = 0, last = 0;
    bool inOrder = false;
};

// A volume row's columns but the last, in_order, which a file of the first version lacks.
constexpr const char* kVolumeColumns =
    "id, label, source, top, read_at, fs_size, fs_free, files, folders, others, bytes, "
    "file_times, folder_times, sizes, others_marked, first_entry, last_entry";

// Follows the entries as they are added and tells whether they come in the order of their
// paths: each one the first entry of the folder added just before it, or an entry named after
// the last one added to a folder still open above it.
class PathOrderCheck {
  public:
    void Add(std::uint64_t number, std::uint64_t parent, std::string_view name, bool folder) {
        if (!inOrder_)
            return;
        if (parent == 0) {
            inOrder_ = open_.empty();  // only the top has no parent
        } else {
            while (!open_.empty() && open_.back().number != parent)
                open_.pop_back();
            if (open_.empty()) {
                inOrder_ = false;
                return;
            }
            Open& above = open_.back();
            if (above.hasContent && !(std::string_view(above.last) < name)) {
                inOrder_ = false;
                return;
            }
            above.last.assign(name);
            above.hasContent = true;
        }
        if (folder && inOrder_)
            open_.push_back({number, {}, false});
    }
    bool InOrder() const { return inOrder_; }

  private:
    struct Open {
        std::uint64_t number;
        std::string last;
        bool hasContent;
    };
    std::vector<Open> open_;
    bool inOrder_ = true;
};

StoredVolume VolumeOf(const Statement& row) {
    StoredVolume v;
    v.id = row.Int(0);
    v.info.label = row.Text(1);
    v.info.source = row.Text(2);
    v.info.top = row.Text(3);
    v.info.readAt = row.Int(4);
    v.info.fsSize = row.MaybeInt(5);
    v.info.fsFree = row.MaybeInt(6);
    v.info.files = static_cast<std::uint64_t>(row.Int(7));
    v.info.folders = static_cast<std::uint64_t>(row.Int(8));
    v.info.others = static_cast<std::uint64_t>(row.Int(9));
    v.info.bytes = row.Int(10);
    v.info.fileTimes = static_cast<std::uint8_t>(row.Int(11));
    v.info.folderTimes = static_cast<std::uint8_t>(row.Int(12));
    v.info.sizes = row.Int(13) != 0;
    v.info.othersMarked = row.Int(14) != 0;
    v.first = row.Int(15);
    v.last = row.Int(16);
    v.inOrder = row.Int(17) != 0;
    return v;
}

class SqliteStore;

class SqliteVolumeWriter final : public VolumeWriter {
  public:
    SqliteVolumeWriter(Database& db, std::string label)
        : db_(db), label_(std::move(label)), transaction_(db) {
        first_ = db_.Number("SELECT coalesce(max(id), 0) + 1 FROM entry");
        next_ = first_;
        insert_ = std::make_unique<Statement>(
            db_,
            "INSERT INTO entry(id, parent, name, kind, attributes, size, created, accessed, "
            "written) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // The names are indexed as they come, so the index grows while the tree is still read
        // rather than after it. A volume this one replaces keeps its own number and index
        // until the commit drops them.
        id_ = db_.Number("SELECT coalesce(max(id), 0) + 1 FROM volume");
        db_.Exec("CREATE VIRTUAL TABLE " + IndexName(id_) +
                 " USING fts5(name, content='entry', content_rowid='id', tokenize='trigram', "
                 "detail='none')");
        // Names gather in memory up to this much before they go to the index's pages: fewer,
        // larger pieces to merge (a volume of a million entries adds some 6% faster than with
        // the default of 1 MB).
        db_.Exec("INSERT INTO " + IndexName(id_) + "(" + IndexName(id_) +
                 ", rank) VALUES('hashsize', 8388608)");
        index_ = std::make_unique<Statement>(
            db_, "INSERT INTO " + IndexName(id_) + "(rowid, name) VALUES (?, ?)");
    }

    std::uint64_t Add(const NewEntry& e) override {
        Statement& s = *insert_;
        s.Bind(1, next_);
        if (e.parent != 0)
            s.Bind(2, first_ + static_cast<std::int64_t>(e.parent) - 1);
        s.Bind(3, e.name)
            .Bind(4, static_cast<std::int64_t>(e.kind))
            .Bind(5, static_cast<std::int64_t>(e.attributes))
            .Bind(6, e.size)
            .Bind(7, e.creation)
            .Bind(8, e.access)
            .Bind(9, e.write);
        s.Run();
        index_->Bind(1, next_).Bind(2, e.name).Run();
        const auto number = static_cast<std::uint64_t>(next_++ - first_ + 1);
        order_.Add(number, e.parent, e.name, e.kind == EntryKind::Folder);
        return number;
    }

    void Commit(const VolumeInfo& info) override {
        insert_.reset();
        index_.reset();
        const std::int64_t last = next_ - 1;
        // The volume this one replaces goes in the same transaction.
        {
            Statement old(db_, "SELECT id, first_entry, last_entry FROM volume WHERE label = ?");
            old.Bind(1, label_);
            if (old.Step()) {
                const std::int64_t id = old.Int(0), from = old.Int(1), to = old.Int(2);
                old.Reset();
                DropVolume(db_, id, from, to);
            }
        }
        const std::int64_t id = id_;
        Statement add(
            db_, std::string("INSERT INTO volume(") + kVolumeColumns +
                     ", in_order) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        add.Bind(1, id)
            .Bind(2, label_)
            .Bind(3, info.source)
            .Bind(4, info.top)
            .Bind(5, info.readAt)
            .Bind(6, info.fsSize)
            .Bind(7, info.fsFree)
            .Bind(8, static_cast<std::int64_t>(info.files))
            .Bind(9, static_cast<std::int64_t>(info.folders))
            .Bind(10, static_cast<std::int64_t>(info.others))
            .Bind(11, info.bytes)
            .Bind(12, static_cast<std::int64_t>(info.fileTimes))
            .Bind(13, static_cast<std::int64_t>(info.folderTimes))
            .Bind(14, std::int64_t{info.sizes})
            .Bind(15, std::int64_t{info.othersMarked})
            .Bind(16, first_)
            .Bind(17, last)
            .Bind(18, std::int64_t{order_.InOrder()})
            .Run();
        transaction_.Commit();
        ReclaimSpace(db_);
    }

    // Gives the pages a replaced or removed volume left free back to the file system, so the
    // file shrinks as a catalogue that lost volumes should. The change is committed by then:
    // pages not given back now are given back after the next change.
    static void ReclaimSpace(Database& db) {
        sqlite3_exec(db.get(), "PRAGMA incremental_vacuum", nullptr, nullptr, nullptr);
    }

    static void DropVolume(Database& db, std::int64_t id, std::int64_t from, std::int64_t to) {
        db.Exec("DROP TABLE IF EXISTS " + IndexName(id));
        Statement entries(db, "DELETE FROM entry WHERE id BETWEEN ? AND ?");
        entries.Bind(1, from).Bind(2, to).Run();
        Statement volume(db, "DELETE FROM volume WHERE id = ?");
        volume.Bind(1, id).Run();
    }

  private:
    Database& db_;
    std::string label_;
    Transaction transaction_;
    std::unique_ptr<Statement> insert_, index_;
    std::int64_t first_ = 1, next_ = 1, id_ = 0;
    PathOrderCheck order_;
};

// Pages are read through a memory map rather than copied into the page cache.
void Tune(Database& db) {
    db.Exec(
        "PRAGMA synchronous=NORMAL; PRAGMA cache_size=-65536; PRAGMA temp_store=MEMORY; "
        "PRAGMA mmap_size=17179869184");
}

// The index query that gives every name the filter may want, or none when every name has to be
// looked at: the trigrams of one group's texts all, for any group.
std::optional<std::string> MatchOf(const FindFilter& filter) {
    const auto terms = filter.IndexTerms();
    if (!terms)
        return std::nullopt;
    std::string match;
    for (const std::vector<std::string>& group : *terms) {
        std::string all;
        for (const std::string& text : group) {
            for (const std::string& gram : CoveringTrigrams(text))
                all += (all.empty() ? "\"" : " AND \"") + gram + "\"";
        }
        match += (match.empty() ? "(" : " OR (") + all + ")";
    }
    return match;
}

// One volume's search on one connection: the entries the filter wants, in the order of their
// numbers, each with its path from the volume's top.
class VolumeSearch {
  public:
    VolumeSearch(Database& db, const StoredVolume& volume, const FindFilter& filter,
                 const std::optional<std::string>& match)
        : filter_(filter), parentOf_(db, "SELECT parent, name FROM entry WHERE id = ?") {
        const std::string columns = "e.id, e.parent, e.name, e.kind, e.size, e.written";
        if (match) {
            rows_ = std::make_unique<Statement>(
                db, "SELECT " + columns + " FROM " + IndexName(volume.id) +
                        " AS f JOIN entry AS e ON e.id = f.rowid WHERE f." + IndexName(volume.id) +
                        " MATCH ?");
            rows_->Bind(1, *match);
        } else {
            rows_ = std::make_unique<Statement>(
                db, "SELECT " + columns + " FROM entry AS e WHERE e.id BETWEEN ? AND ?");
            rows_->Bind(1, volume.first).Bind(2, volume.last);
        }
    }

    // Calls found(path, kind, size, write) for each entry wanted, until it returns false;
    // `ended` is looked at now and then. False when either ended the search.
    template <typename Found>
    bool Run(Found&& found, const std::function<bool()>& ended) {
        std::uint64_t looked = 0;
        std::string path;
        while (rows_->Step()) {
            if ((++looked & 4095) == 0 && ended())
                return false;
            const std::optional<std::int64_t> parent = rows_->MaybeInt(1);
            if (!parent)
                continue;  // the top is the volume itself
            const std::string_view name = rows_->Text(2);
            const auto kind = static_cast<EntryKind>(rows_->Int(3));
            const std::optional<std::int64_t> size = rows_->MaybeInt(4);
            const std::optional<std::int64_t> write = rows_->MaybeInt(5);
            if (!filter_.Wants(name, kind, size, write))
                continue;
            path = PathOf(*parent);
            if (!path.empty())
                path += '/';
            path += name;
            if (!found(std::string_view(path), kind, size, write))
                return false;
        }
        return true;
    }

  private:
    // A folder's path from the top, looked up once per folder.
    const std::string& PathOf(std::int64_t id) {
        auto known = folderPaths_.find(id);
        if (known != folderPaths_.end())
            return known->second;
        parentOf_.Bind(1, id);
        std::optional<std::int64_t> parent;
        std::string name;
        if (parentOf_.Step()) {
            parent = parentOf_.MaybeInt(0);
            name = parentOf_.Text(1);
        }
        parentOf_.Reset();
        std::string path;
        if (parent) {
            path = PathOf(*parent);
            if (!path.empty())
                path += '/';
            path += name;
        }
        return folderPaths_.emplace(id, std::move(path)).first->second;
    }

    const FindFilter& filter_;
    Statement parentOf_;
    std::unique_ptr<Statement> rows_;
    std::unordered_map<std::int64_t, std::string> folderPaths_;
};

// What a volume's search found, kept until its turn comes.
struct VolumeHits {
    struct Hit {
        std::size_t path;
        std::uint32_t length;
        EntryKind kind;
        std::optional<std::int64_t> size, write;
    };
    std::vector<Hit> hits;
    std::string paths;
    std::string_view PathOf(const Hit& hit) const {
        return std::string_view(paths).substr(hit.path, hit.length);
    }
};

// Searches the volumes, in label order, handing their entries over as FindEach does. The
// volumes after the current one are searched ahead on threads of their own (each with its own
// connection), a few at a time, and kept until their turn; the current one, when nobody took it
// ahead, is searched on the caller's thread and handed over as it is found, so a caller that has
// seen enough ends the search early.
class ParallelSearch {
  public:
    // `helperConnections` are the helpers' connections, kept from one search to the next: a
    // connection that has read the pages before finds them at once.
    ParallelSearch(Database& db, std::vector<std::unique_ptr<Database>>& helperConnections,
                   const std::vector<StoredVolume>& volumes, const FindFilter& filter,
                   const std::optional<std::string>& match, const std::function<bool()>& stop,
                   const std::function<bool(const FoundView&)>& take)
        : db_(db),
          connections_(helperConnections),
          volumes_(volumes),
          filter_(filter),
          match_(match),
          stop_(stop),
          take_(take),
          slots_(volumes.size()) {}

    ~ParallelSearch() { EndHelpers(); }

    bool Run() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t helpers =
            volumes_.size() < 2
                ? 0
                : std::min<std::size_t>({cores - 1, kMostHelpers, volumes_.size() - 1});
        if (connections_.size() < helpers)
            connections_.resize(helpers);
        for (std::size_t i = 0; i < helpers; ++i)
            helpers_.emplace_back([this, i] { Help(connections_[i]); });
        for (std::size_t at = 0; at < volumes_.size(); ++at) {
            std::unique_lock lock(mutex_);
            turn_ = at;
            wake_.notify_all();
            Slot& slot = slots_[at];
            if (slot.state == Slot::Open) {
                slot.state = Slot::Taken;
                lock.unlock();
                if (!SearchHere(volumes_[at]))
                    return Ended();
                continue;
            }
            // Waiting for a helper's volume, this thread searches the next open one meanwhile.
            while (slot.state != Slot::Done) {
                bool left = false;
                if (const std::optional<std::size_t> ahead = NextOpen(left)) {
                    slots_[*ahead].state = Slot::Taken;
                    lock.unlock();
                    SearchAhead(*ahead, db_, [this] { return StopAsked(); });
                    if (ended_)
                        return Ended();
                    lock.lock();
                    continue;
                }
                wake_.wait_for(lock, std::chrono::milliseconds(20));
                if (stop_ && stop_()) {
                    ended_ = true;
                    return false;
                }
            }
            lock.unlock();
            if (slot.error)
                std::rethrow_exception(slot.error);
            if (slot.stopped)
                return Ended();
            if (!HandOver(volumes_[at], slot.hits))
                return Ended();
            Recycle(std::move(slot.hits));
        }
        return true;
    }

  private:
    static constexpr std::size_t kMostHelpers = 3;
    // How far ahead of the current volume the helpers search: what they find waits in memory.
    static constexpr std::size_t kAhead = 2;

    struct Slot {
        enum State { Open, Taken, Done } state = Open;
        VolumeHits hits;
        bool stopped = false;
        std::exception_ptr error;
    };

    // Whether the search ended because of a stop (false) or because the caller had enough.
    bool Ended() {
        std::lock_guard lock(mutex_);
        const bool byCaller = !stopped_;
        ended_ = true;
        wake_.notify_all();
        return byCaller;
    }

    bool StopAsked() {
        if (ended_.load(std::memory_order_relaxed))
            return true;
        if (stop_ && stop_()) {
            stopped_ = true;
            ended_ = true;
            return true;
        }
        return false;
    }

    // The current volume, on the caller's thread: handed over as found when its entries come in
    // path order, else kept, sorted and then handed over.
    bool SearchHere(const StoredVolume& volume) {
        VolumeSearch search(db_, volume, filter_, match_);
        auto ended = [this] { return StopAsked(); };
        if (volume.inOrder) {
            return search.Run(
                [&](std::string_view path, EntryKind kind, std::optional<std::int64_t> size,
                    std::optional<std::int64_t> write) {
                    return take_(FoundView{volume.info.label, path, kind, size, write});
                },
                ended);
        }
        VolumeHits hits;
        if (!Collect(search, hits, ended))
            return false;
        return HandOver(volume, hits);
    }

    static bool Collect(VolumeSearch& search, VolumeHits& hits,
                        const std::function<bool()>& ended) {
        return search.Run(
            [&hits](std::string_view path, EntryKind kind, std::optional<std::int64_t> size,
                    std::optional<std::int64_t> write) {
                hits.hits.push_back({hits.paths.size(), static_cast<std::uint32_t>(path.size()),
                                     kind, size, write});
                hits.paths.append(path);
                return true;
            },
            ended);
    }

    bool HandOver(const StoredVolume& volume, VolumeHits& hits) {
        if (!volume.inOrder) {
            std::stable_sort(hits.hits.begin(), hits.hits.end(),
                             [&hits](const VolumeHits::Hit& a, const VolumeHits::Hit& b) {
                                 return PathBefore(hits.PathOf(a), hits.PathOf(b));
                             });
        }
        std::uint64_t handed = 0;
        for (const VolumeHits::Hit& hit : hits.hits) {
            if ((++handed & 4095) == 0 && StopAsked())
                return false;
            if (!take_(
                    FoundView{volume.info.label, hits.PathOf(hit), hit.kind, hit.size, hit.write}))
                return false;
        }
        return true;
    }

    // The buffers of volumes handed over are used again, so their memory is had once.
    VolumeHits Spare() {
        std::lock_guard lock(mutex_);
        if (spare_.empty())
            return {};
        VolumeHits hits = std::move(spare_.back());
        spare_.pop_back();
        return hits;
    }
    void Recycle(VolumeHits hits) {
        hits.hits.clear();
        hits.paths.clear();
        std::lock_guard lock(mutex_);
        spare_.push_back(std::move(hits));
    }

    // The first open volume within reach of the current one (kAhead); `left` tells whether
    // any volume is still open. Called with the lock held.
    std::optional<std::size_t> NextOpen(bool& left) const {
        for (std::size_t i = turn_ + 1; i < slots_.size(); ++i) {
            if (slots_[i].state != Slot::Open)
                continue;
            left = true;
            if (i <= turn_ + kAhead)
                return i;
            break;
        }
        return std::nullopt;
    }

    // Searches the volume of slot `at` (taken) into the slot, then marks it done.
    void SearchAhead(std::size_t at, Database& db, const std::function<bool()>& ended) {
        Slot& slot = slots_[at];
        try {
            VolumeSearch search(db, volumes_[at], filter_, match_);
            slot.hits = Spare();
            slot.stopped = !Collect(search, slot.hits, ended);
        } catch (...) {
            slot.error = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        slot.state = Slot::Done;
        wake_.notify_all();
    }

    // A helper thread: searches the open volumes just ahead of the current one.
    void Help(std::unique_ptr<Database>& db) {
        while (true) {
            std::size_t at = 0;
            {
                std::unique_lock lock(mutex_);
                while (true) {
                    if (ended_)
                        return;
                    bool left = false;
                    if (const std::optional<std::size_t> next = NextOpen(left)) {
                        at = *next;
                        break;
                    }
                    if (!left)
                        return;
                    wake_.wait(lock);
                }
                slots_[at].state = Slot::Taken;
            }
            try {
                if (!db) {
                    db = std::make_unique<Database>(db_.path(), OpenMode::Read);
                    Tune(*db);
                }
            } catch (...) {
                Slot& slot = slots_[at];
                slot.error = std::current_exception();
                std::lock_guard lock(mutex_);
                slot.state = Slot::Done;
                wake_.notify_all();
                continue;
            }
            SearchAhead(at, *db, [this] { return ended_.load(std::memory_order_relaxed); });
        }
    }

    void EndHelpers() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        wake_.notify_all();
        for (std::thread& helper : helpers_)
            helper.join();
    }

    Database& db_;
    std::vector<std::unique_ptr<Database>>& connections_;
    const std::vector<StoredVolume>& volumes_;
    const FindFilter& filter_;
    const std::optional<std::string>& match_;
    const std::function<bool()>& stop_;
    const std::function<bool(const FoundView&)>& take_;
    std::vector<Slot> slots_;
    std::vector<VolumeHits> spare_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::size_t turn_ = 0;
    std::atomic<bool> ended_{false};
    bool stopped_ = false;
    std::vector<std::thread> helpers_;
};

class SqliteStore final : public CatalogueStore {
  public:
    SqliteStore(const std::string& path, OpenMode mode) : db_(path, mode) {
        // Reading the header's numbers is the first read of the file: a file that is no
        // database fails here.
        const std::int64_t application = db_.Number("PRAGMA application_id");
        std::int64_t version = db_.Number("PRAGMA user_version");
        if (version > kSchemaVersion)
            throw Newer(version);
        const bool empty = db_.Number("SELECT count(*) FROM sqlite_master") == 0;
        if (application != kApplicationId && !(version == 0 && empty))
            throw CatalogueError("catalogue \"" + path +
                                 "\": not a Vellicor catalogue (another program's database)");
        if (mode == OpenMode::Read) {
            // An older catalogue is read as it is; the next change brings it up to date.
            if (version < 1)
                throw CatalogueError("catalogue \"" + path + "\": " +
                                     (empty ? std::string("it holds no volume yet")
                                            : "an older catalogue; add or remove a volume once "
                                              "to bring it up to date"));
            version_ = version;
        } else {
            // Free pages are given back after each removal or replacement (ReclaimSpace), which
            // needs the incremental auto-vacuum: set before the first table of a new file, and
            // made once (one VACUUM) in a file written before it was. A reader needs nothing
            // of it, so older builds read the file as before.
            if (empty)
                db_.Exec("PRAGMA auto_vacuum=INCREMENTAL");
            db_.Exec("PRAGMA journal_mode=WAL");
            Migrate();
            if (db_.Number("PRAGMA auto_vacuum") != kIncrementalVacuum)
                db_.Exec("PRAGMA auto_vacuum=INCREMENTAL; VACUUM");
        }
        Tune(db_);
    }

    std::vector<VolumeInfo> Volumes() override {
        std::vector<VolumeInfo> volumes;
        for (StoredVolume& v : Stored())
            volumes.push_back(std::move(v.info));
        return volumes;
    }

    std::unique_ptr<VolumeWriter> BeginVolume(const std::string& label) override {
        return std::make_unique<SqliteVolumeWriter>(db_, label);
    }

    bool RemoveVolume(const std::string& label) override {
        Transaction transaction(db_);
        std::optional<StoredVolume> v = Lookup(label);
        if (!v)
            return false;
        SqliteVolumeWriter::DropVolume(db_, v->id, v->first, v->last);
        transaction.Commit();
        SqliteVolumeWriter::ReclaimSpace(db_);
        return true;
    }

    bool RenameVolume(const std::string& from, const std::string& to) override {
        Transaction transaction(db_);
        if (from != to && Lookup(to))
            throw CatalogueError("catalogue \"" + db_.path() + "\": a volume is labelled \"" + to +
                                 "\" already");
        Statement rename(db_, "UPDATE volume SET label = ? WHERE label = ?");
        rename.Bind(1, to).Bind(2, from).Run();
        const bool renamed = sqlite3_changes(db_.get()) > 0;
        transaction.Commit();
        return renamed;
    }

    bool FindEach(const FindQuery& query,
                  const std::function<bool(const FoundView&)>& take) override {
        const FindFilter filter(query);
        const std::optional<std::string> match = MatchOf(filter);
        std::vector<StoredVolume> volumes = Stored();
        if (!query.volume.empty()) {
            std::erase_if(volumes,
                          [&](const StoredVolume& v) { return v.info.label != query.volume; });
            if (volumes.empty())
                throw CatalogueError("no volume is labelled \"" + query.volume + "\"");
        }
        ParallelSearch search(db_, helperConnections_, volumes, filter, match, query.stop, take);
        return search.Run();
    }

    std::unique_ptr<VolumeTree> LoadVolume(const std::string& label) override {
        std::optional<StoredVolume> v = Lookup(label);
        if (!v)
            return nullptr;
        auto tree = std::make_unique<VolumeTree>();
        tree->info = v->info;
        tree->entries.reserve(static_cast<std::size_t>(v->last - v->first + 1));
        Statement rows(db_,
                       "SELECT id, parent, name, kind, attributes, size, created, accessed, "
                       "written FROM entry WHERE id BETWEEN ? AND ? ORDER BY id");
        rows.Bind(1, v->first).Bind(2, v->last);
        while (rows.Step()) {
            VolumeTree::Entry e;
            const std::optional<std::int64_t> parent = rows.MaybeInt(1);
            e.parent = parent ? static_cast<std::uint32_t>(*parent - v->first) : 0;
            const std::string_view name = rows.Text(2);
            e.name = tree->names.size();
            e.nameLength = static_cast<std::uint32_t>(name.size());
            tree->names.append(name);
            e.kind = static_cast<EntryKind>(rows.Int(3));
            e.attributes = static_cast<std::uint8_t>(rows.Int(4));
            const std::optional<std::int64_t> size = rows.MaybeInt(5);
            e.hasSize = size.has_value();
            e.size = size.value_or(0);
            e.creation = rows.MaybeInt(6);
            e.access = rows.MaybeInt(7);
            e.write = rows.MaybeInt(8);
            tree->entries.push_back(e);
        }
        if (tree->entries.empty())
            throw CatalogueError("catalogue \"" + db_.path() + "\": the volume \"" + label +
                                 "\" has lost its entries (a damaged catalogue)");
        return tree;
    }

  private:
    CatalogueError Newer(std::int64_t version) const {
        return CatalogueError("catalogue \"" + db_.path() +
                              "\": made by a newer Vellicor (catalogue version " +
                              std::to_string(version) + "; this one reads up to version " +
                              std::to_string(kSchemaVersion) + ")");
    }

    void Migrate() {
        if (db_.Number("PRAGMA user_version") == kSchemaVersion)
            return;
        Transaction transaction(db_);
        // Another program may have moved it on in the meantime.
        const std::int64_t version = db_.Number("PRAGMA user_version");
        if (version > kSchemaVersion)
            throw Newer(version);
        for (std::int64_t step = version; step < kSchemaVersion; ++step)
            db_.Exec(kMigrations[step]);
        db_.Exec("PRAGMA application_id=" + std::to_string(kApplicationId) +
                 "; PRAGMA user_version=" + std::to_string(kSchemaVersion));
        transaction.Commit();
    }

    // A file of the first version is read as it is: none of its volumes is in order.
    std::string VolumeColumns() const {
        return std::string(kVolumeColumns) + (version_ < 2 ? ", 0" : ", in_order");
    }

    std::vector<StoredVolume> Stored() {
        std::vector<StoredVolume> volumes;
        Statement rows(db_,
                       std::string("SELECT ") + VolumeColumns() + " FROM volume ORDER BY label");
        while (rows.Step())
            volumes.push_back(VolumeOf(rows));
        return volumes;
    }

    std::optional<StoredVolume> Lookup(const std::string& label) {
        Statement row(db_,
                      std::string("SELECT ") + VolumeColumns() + " FROM volume WHERE label = ?");
        row.Bind(1, label);
        if (!row.Step())
            return std::nullopt;
        return VolumeOf(row);
    }

    Database db_;
    // The search helpers' own connections (ParallelSearch).
    std::vector<std::unique_ptr<Database>> helperConnections_;
    std::int64_t version_ = kSchemaVersion;
};

}  // namespace

std::unique_ptr<CatalogueStore> OpenSqliteCatalogue(const std::string& path, OpenMode mode) {
    struct stat st {};
    if (mode != OpenMode::Create && ::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            throw CatalogueError("catalogue \"" + path +
                                 "\": there is none yet; add a volume with --catalogue-add");
        throw CatalogueError("catalogue \"" + path + "\": " + std::strerror(errno));
    }
    if (mode != OpenMode::Read && ::stat(path.c_str(), &st) == 0 &&
        ::access(path.c_str(), W_OK) != 0)
        throw CatalogueError("catalogue \"" + path +
                             "\": cannot be written (read-only): " + std::strerror(errno));
    if (mode == OpenMode::Create) {
        // The catalogue's own folder is made on first use.
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            const std::string folder = path.substr(0, slash);
            for (std::size_t at = 1; at <= folder.size(); ++at) {
                if (at == folder.size() || folder[at] == '/')
                    ::mkdir(folder.substr(0, at).c_str(), 0700);
            }
        }
    }
    return std::make_unique<SqliteStore>(path, mode);
}

std::string DefaultCataloguePath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string folder;
    if (data != nullptr && data[0] == '/') {
        folder = data;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home != nullptr ? home : "") + "/.local/share";
    }
    return folder + "/vellicor/catalogue.sqlite";
}

}  // namespace vellicor::catalogue
