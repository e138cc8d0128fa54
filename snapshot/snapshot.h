// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder tree saved earlier, read back so the walker can list it as it lists a live folder:
// an ncdu JSON export (from ncdu, gdu or another writer of that format) or a Vellicor JSON
// listing, either of them gzip-compressed or not, or an mtree manifest (mtree_reader.h). The
// file is parsed as a stream of events into a compact tree (names in one arena, a few numbers per
// entry), never held whole.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder_source.h"
#include "run/option_table.h"

namespace vellicor::snapshot {

// What a hostile file may cost at most; a file beyond any of them is refused with the offset.
struct SnapshotLimits {
    // Bytes of JSON read, after decompression.
    std::uint64_t input = std::uint64_t{4} << 30;
    // Nesting of arrays and objects.
    int depth = 4096;
    // Bytes of one name (the top's name is a whole path).
    std::size_t name = 4096;
    // Bytes of any other string (option texts of a Vellicor listing).
    std::size_t text = 64 * 1024;
};

enum class SnapshotKind { Ncdu, Vellicor, Mtree };

// One entry: its name is in the arena; children are a chain through nextSibling.
struct SnapshotEntry {
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    enum Flag : std::uint8_t {
        Folder = 1,
        System = 2,     // neither a regular file nor a folder
        Excluded = 4,   // left out when the snapshot was made: no content, not listed
        ReadError = 8,  // could not be read
        HasMode = 16,
        HasTime = 32,
        HasSize = 64,
    };
    std::uint64_t name = 0;
    std::uint32_t nameLength = 0;
    std::uint32_t firstChild = kNone;
    std::uint32_t nextSibling = kNone;
    std::uint32_t mode = 0;
    std::int64_t size = 0;
    std::int64_t time = 0;
    // The inode facts the file gives (ncdu's dsize, dev, ino, nlink, uid, gid): which of them
    // in `inodeKnown`, as platform::InodeFacts::Field bits. A dev is given where it changes;
    // the entries below inherit it.
    std::int64_t diskBytes = 0;
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    std::uint32_t nlink = 0;
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    // The creation and access times of an export Vellicor wrote (fields of its own beside ncdu's),
    // with HasMoreTimes.
    std::int64_t creation = 0;
    std::int64_t access = 0;
    std::uint8_t flags = 0;
    std::uint8_t inodeKnown = 0;
    std::uint8_t moreTimes = 0;  // 1: creation, 2: access

    bool Is(Flag flag) const { return (flags & flag) != 0; }
};

class Snapshot {
  public:
    // Reads the file at `path` (never waiting in its open; regular files only). Null with a
    // message that names the byte offset of the fault when the file cannot be taken, or when
    // `stop` was set meanwhile (the reader may run on a thread of its own).
    static std::unique_ptr<Snapshot> Read(const std::string& path, std::string& error,
                                          const SnapshotLimits& limits = {},
                                          const std::atomic<bool>* stop = nullptr);
    // Reads and checks the file as Read does, but an uncompressed ncdu export is not kept: only
    // where each folder lies in the file, and the source that MakeSource gives reads a folder's
    // own entries from the file when the walk opens it (the file stays open meanwhile). Memory
    // then grows with the number of folders and the widest folder, not with the entries, and
    // Entries() holds the top folder alone. Any other file is read as Read reads it.
    static std::unique_ptr<Snapshot> Open(const std::string& path, std::string& error,
                                          const SnapshotLimits& limits = {},
                                          const std::atomic<bool>* stop = nullptr);
    // Whether the folders are read from the file as they are opened (made by Open).
    bool Streamed() const { return streamed_ != nullptr; }

    SnapshotKind Kind() const { return kind_; }
    // The top folder's name as the snapshot gives it (ncdu: the scanned path).
    std::string_view RootName() const { return Name(entries_[0]); }
    std::string_view Name(const SnapshotEntry& entry) const {
        return std::string_view(arena_).substr(entry.name, entry.nameLength);
    }
    const std::vector<SnapshotEntry>& Entries() const { return entries_; }

    // Why a run with `options` cannot be made from this snapshot, naming the option and the data
    // it lacks; empty when it can.
    std::string MissingFor(const RunOptionValues& options) const;

    // The walker's source over this snapshot; the snapshot must outlive it.
    std::unique_ptr<platform::FolderSource> MakeSource() const;

    // What the snapshot holds, filled in by the reader.
    struct Facts {
        bool sizes = false;
        // The kind of time kept for every file and for every folder, if any.
        std::optional<platform::TimeKind> fileTime, folderTime;
        // Every entry keeps every kind of time (an export Vellicor wrote).
        bool allTimes = false;
        bool modes = false;           // every entry's mode, so read-only is known
        bool systemMarked = false;    // system entries are told from files
        bool systemPresent = true;    // system entries were kept
        bool hiddenPresent = true;    // hidden entries were kept
        bool readOnlyPresent = true;  // read-only entries were kept
        // The options of a Vellicor listing that left entries out (as the CLI names them).
        std::vector<std::string> leftOutBy;
        // The kind of the files' content digests (sha256, md5, xxh128: the --hash word), empty
        // when it holds none.
        std::string hash;
        std::string writer;  // ncdu's progname
        bool stopped = false;
    };
    const Facts& facts() const { return facts_; }

    // A file's content digest in lower-case hex, of the kind facts().hash names; empty when the
    // snapshot records none for it.
    std::string_view Digest(const SnapshotEntry& entry) const;

  private:
    friend class SnapshotBuilder;
    struct StreamedFile;
    friend class MtreeParser;
    SnapshotKind kind_ = SnapshotKind::Ncdu;
    std::shared_ptr<const StreamedFile> streamed_;
    std::string arena_;
    std::vector<SnapshotEntry> entries_;
    Facts facts_;
    // Digests, all of one length, back to back; per entry its digest's number plus one (0:
    // none), for the entries up to the last with one.
    std::string digests_;
    std::vector<std::uint32_t> digestAt_;
};

// Whether the text of a run's folder names a snapshot file rather than a folder: something that
// exists and is not a folder (links followed), unless it is a readable file that starts with
// neither JSON's '[' or '{', gzip's magic bytes nor an mtree manifest's '#' (a text file named by
// mistake, which is no folder). What cannot be opened, or is no regular file, is left to the reader
// to tell.
bool NamesSnapshotFile(const std::string& path);

// The snapshot a run lists, the one decision of the window and the command-line tool: the file
// at `path` read and held against the run's options. Null with the message to show when it
// cannot be listed: the reader's (naming the file and the byte offset of the fault) or the
// option it cannot serve and why (naming the file).
std::unique_ptr<Snapshot> ReadSnapshotFor(const std::string& path, const RunOptionValues& options,
                                          std::string& error,
                                          const std::atomic<bool>* stop = nullptr);

}  // namespace vellicor::snapshot
