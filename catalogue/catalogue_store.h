// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A catalogue of volumes: folder trees read once (a live folder or a snapshot) and kept so their
// names can be searched and the trees listed again when the drive is not there. The callers
// know only this interface; the SQLite store (sqlite_store.h) is the one kept on disk now, and a
// shared server store could stand beside it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vellicor::catalogue {

// A fault of the catalogue file, with a message for the user that names the file.
class CatalogueError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class EntryKind : std::uint8_t { File = 0, Folder = 1, Other = 2 };

// Attribute bits of an entry.
enum Attribute : std::uint8_t {
    kHidden = 1,
    kReadOnly = 2,
    kReadError = 4,  // a folder that could not be read (wholly or in part)
    kNoDetails = 8,  // a file whose size and times could not be read
};

// The kinds of time a volume keeps, bits by platform::TimeKind.
enum TimeBits : std::uint8_t { kCreationTime = 1, kAccessTime = 2, kWriteTime = 4 };

// One entry as it is added: its parent is the number Add gave the parent folder (0 for the top).
struct NewEntry {
    std::uint64_t parent = 0;
    std::string_view name;
    EntryKind kind = EntryKind::File;
    std::uint8_t attributes = 0;
    std::optional<std::int64_t> size;
    std::optional<std::int64_t> creation, access, write;
};

struct VolumeInfo {
    std::string label;
    // What was read: the folder's path, or the snapshot file.
    std::string source;
    // The top folder's name as it was read (a whole path).
    std::string top;
    std::int64_t readAt = 0;  // seconds since the epoch
    // The file system's size and free bytes, for a live folder.
    std::optional<std::int64_t> fsSize, fsFree;
    std::uint64_t files = 0, folders = 0, others = 0;
    std::int64_t bytes = 0;
    // Which times are kept for files and for folders (TimeBits); whether sizes are.
    std::uint8_t fileTimes = 0, folderTimes = 0;
    bool sizes = true;
    // Whether devices, FIFOs and sockets are told from files.
    bool othersMarked = true;
};

// The entries of one volume being added. Nothing of it is visible until Commit; destroyed
// without Commit (an error, a stop), it leaves the catalogue as it was.
class VolumeWriter {
  public:
    virtual ~VolumeWriter() = default;
    // The entry's number within the volume, for its children's `parent`.
    virtual std::uint64_t Add(const NewEntry& entry) = 0;
    // Makes the volume visible in one step, in place of one with the same label.
    virtual void Commit(const VolumeInfo& info) = 0;
};

// What --find asks for. Names match as the listing's name patterns; files also by their
// extension in `types`; the bounds apply to a file's size and any entry's write time.
struct FindQuery {
    std::string patterns;  // ';'-separated, empty: no name patterns
    bool wholeWord = false;
    bool caseSensitive = false;
    std::vector<std::string> types;               // lower-case extensions without the dot
    std::optional<std::int64_t> larger, smaller;  // bytes: above, below
    std::optional<std::int64_t> newer, older;     // seconds: after, before
    std::string volume;                           // only this volume's entries; empty: all
    // Asked now and then during the search; true ends it with nothing found (a caller that no
    // longer wants the answer, such as a search box typed on).
    std::function<bool()> stop;
};

// One entry found, as FindEach hands it over: the texts are valid only during the call.
struct FoundView {
    std::string_view volume;
    // From the volume's top folder, with "/" between the names.
    std::string_view path;
    EntryKind kind = EntryKind::File;
    std::optional<std::int64_t> size;
    std::optional<std::int64_t> write;
};

struct FoundEntry {
    std::string volume;
    // From the volume's top folder, with "/" between the names.
    std::string path;
    EntryKind kind = EntryKind::File;
    std::optional<std::int64_t> size;
    std::optional<std::int64_t> write;
};

// A whole volume read back, entries in the order they were added (a folder before its content).
struct VolumeTree {
    struct Entry {
        std::uint32_t parent = 0;  // index of the parent; the top (index 0) is its own
        std::uint64_t name = 0;    // offset in names
        std::uint32_t nameLength = 0;
        EntryKind kind = EntryKind::File;
        std::uint8_t attributes = 0;
        bool hasSize = false;
        std::int64_t size = 0;
        std::optional<std::int64_t> creation, access, write;
    };
    VolumeInfo info;
    std::vector<Entry> entries;
    std::string names;
    std::string_view Name(const Entry& e) const {
        return std::string_view(names).substr(e.name, e.nameLength);
    }
};

class CatalogueStore {
  public:
    virtual ~CatalogueStore() = default;
    // Every volume, by label.
    virtual std::vector<VolumeInfo> Volumes() = 0;
    // Starts adding the volume `label` (replacing one of that label when committed).
    virtual std::unique_ptr<VolumeWriter> BeginVolume(const std::string& label) = 0;
    // False when there is no such volume.
    virtual bool RemoveVolume(const std::string& label) = 0;
    // False when there is no volume `from`; a fault when `to` is taken.
    virtual bool RenameVolume(const std::string& from, const std::string& to) = 0;
    // Hands each entry found to `take`, sorted by volume (byte order), then by path as a tree
    // lists them (PathBefore). `take` returning false ends the search early (a caller that has
    // seen enough). False when the query's stop ended it.
    virtual bool FindEach(const FindQuery& query,
                          const std::function<bool(const FoundView&)>& take) = 0;
    // All the entries found, in FindEach's order; none when the query's stop ended the search.
    std::vector<FoundEntry> Find(const FindQuery& query);
    // Null when there is no such volume.
    virtual std::unique_ptr<VolumeTree> LoadVolume(const std::string& label) = 0;
};

// The order of paths in a tree: a folder's content right after the folder, names in byte order
// ("a", "a/x", "a b"). That is byte order with "/" below every other byte.
bool PathBefore(std::string_view a, std::string_view b);

// $XDG_DATA_HOME/vellicor/catalogue.sqlite, ~/.local/share when it is not set.
std::string DefaultCataloguePath();

}  // namespace vellicor::catalogue
