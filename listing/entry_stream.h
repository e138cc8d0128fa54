// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The listed entries as the walker settles them. The walk tells its events (WalkEvents) as it
// goes, before exclude-empty has settled which folders stay; the classic listing lays its lines
// out from those, and the structured formats take the entry stream (EntryStream) made from them
// by holding back the folders still undecided (HeldEntries).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder_source.h"

namespace vellicor {

class RunOptions;

// What a disk usage snapshot records of an entry, beyond what the listing shows; made only for
// events that ask for it (WalkEvents::WantsRecords).
struct EntryRecord {
    platform::InodeFacts inode;  // `inode.known` is 0 when the entry could not be read
    bool timesKnown = false;
    platform::FileTime creation, access, write;
    bool system = false;  // as the walk reads it (links followed): neither file nor folder
};

struct ListedEntry {
    // The file or folder name; the whole path as typed for the top folder. Byte for byte, as the
    // file system gives it.
    std::string_view name;
    // A file's line in the classic listing: the name followed by its details. (The walk orders
    // files by it, so it is made as the folder is read.)
    std::string_view text;
    int depth = 0;  // 0 for the top folder
    // The byte size, when sizes are shown and known.
    bool hasSize = false;
    std::int64_t size = 0;
    // The shown time (a file's chosen time, a folder's creation time), when times are shown and
    // known.
    bool hasTime = false;
    platform::FileTime time;
    // The entry's record, when the events asked for records.
    const EntryRecord* record = nullptr;
    // A file's content digest in lower-case hex, of the run's kind (RunOptions::HashWord), when
    // the run shows digests and the file could be read; empty otherwise (and for folders).
    std::string_view digest;
    // A folder's: the system's error number when it could not be opened or read to its end (as
    // told to RunHost::FolderNotRead), else 0.
    int readError = 0;
};

// The rule that left an entry out, as if it were not there.
enum class LeftOutRule : std::uint8_t { Pattern, GitIgnore };

// An entry of a listed folder that the exclusion patterns or .gitignore left out.
struct LeftOutEntry {
    std::string_view name;
    int depth = 0;  // as the entry would have been listed: its folder's depth plus one
    bool folder = false;
    LeftOutRule rule = LeftOutRule::Pattern;
};

// A folder's info: its direct subfolders (also those left out by their attributes), its direct
// files that passed the attribute exclusions, and the bytes of its whole tree.
struct FolderInfo {
    std::int32_t folders = 0;
    std::int32_t files = 0;
    std::int64_t bytes = 0;
};

// What the walk left out of the listing and of the folders' totals: entries matched by the
// exclusion patterns or ignored by git (each counted once, a folder without what is under it),
// and folders that could not be read. Counted over every folder the walk reads, also those below
// the levels shown, as the totals count them.
struct LeftOutCounts {
    std::int64_t excludedFolders = 0;
    std::int64_t excludedFiles = 0;
    std::int64_t ignoredFolders = 0;
    std::int64_t ignoredFiles = 0;
    std::int64_t unreadFolders = 0;

    std::int64_t Excluded() const { return excludedFolders + excludedFiles; }
    std::int64_t Ignored() const { return ignoredFolders + ignoredFiles; }
    bool Any() const { return Excluded() != 0 || Ignored() != 0 || unreadFolders != 0; }
};

class EntryStream {
  public:
    virtual ~EntryStream() = default;
    // A folder's content follows until its EndFolder.
    virtual void BeginFolder(const ListedEntry& folder) = 0;
    virtual void File(const ListedEntry& file) = 0;
    // An entry of the folder begun last and not ended that a rule left out, told after the
    // folder begins and before its subfolders.
    virtual void LeftOut(const LeftOutEntry& /*entry*/) {}
    // `info` only with folder info on.
    virtual void EndFolder(const FolderInfo* info) = 0;
};

// Where a folder stands when the walk opens it.
struct FolderPlace {
    bool web = false;     // a web-files folder, listed before its parent's subfolders
    bool shown = true;    // its level is listed (deeper ones are walked only for folder info)
    bool last = true;     // the last subfolder its parent walks
    bool wanted = false;  // it holds a wanted file already
    // Exclude-empty may still leave it out: shown, not web, and no wanted file yet.
    bool undecided = false;
    std::int32_t parentFiles = 0;  // files its parent lists
    std::int32_t files = 0;        // files it lists
};

// The creation time of an open folder, looked up when asked.
class FolderTimes {
  public:
    virtual bool CreationTime(int depth, platform::FileTime& time) = 0;

  protected:
    ~FolderTimes() = default;
};

// The walk as it goes. Every folder the walk enters is opened and closed, also those below the
// depth limit and those exclude-empty leaves out; open folders are named by their depth.
class WalkEvents {
  public:
    virtual ~WalkEvents() = default;
    // Once, before the first folder.
    virtual void Walking(FolderTimes& times) = 0;
    // Whether the listed entries carry their records (ListedEntry::record); asked once, before
    // the walk begins.
    virtual bool WantsRecords() const { return false; }
    virtual void OpenFolder(const ListedEntry& folder, const FolderPlace& place) = 0;
    // An entry of the innermost open folder that the exclusion patterns or .gitignore left out,
    // in the order the folder was read, told just after the folder opens; only where the
    // entry's level is listed (never below the depth limit, never in the measuring pass).
    virtual void LeftOut(const LeftOutEntry& /*entry*/) {}
    // A wanted file turned up in or below the open folder at `depth`; told from the outermost
    // folder concerned inwards.
    virtual void FolderWanted(int depth) = 0;
    // The innermost folder's listed files, in order, just before it closes.
    virtual void ListFile(const ListedEntry& file) = 0;
    // `info` only with folder info on; `kept` is false when exclude-empty leaves it out.
    virtual void CloseFolder(const FolderInfo* info, bool kept) = 0;
};

// The entry stream made from the walk: a folder that exclude-empty may still leave out is not
// passed on at once; its events, and those of everything under it, are held until a wanted
// file turns up below it (then they go out in order) or it closes without one (then they are
// dropped). Held events are few: a held folder's only content is folders without a wanted file
// so far, and the content of web-files folders. Levels that are not shown are not passed on.
class HeldEntries final : public WalkEvents {
  public:
    HeldEntries(EntryStream& stream, const RunOptions& options)
        : stream_(stream), options_(options) {}

    void Walking(FolderTimes& times) override { times_ = &times; }
    void OpenFolder(const ListedEntry& folder, const FolderPlace& place) override;
    void FolderWanted(int depth) override;
    void ListFile(const ListedEntry& file) override;
    void LeftOut(const LeftOutEntry& entry) override;
    void CloseFolder(const FolderInfo* info, bool kept) override;

  private:
    struct Level {
        bool shown = false;
        bool pending = false;  // held until a wanted file turns up below it
        std::size_t mark = 0;  // where its events begin among the held ones
    };
    struct HeldEvent {
        enum class Kind : std::uint8_t { Begin, File, LeftOut, End } kind;
        bool hasSize;
        bool hasTime;
        bool hasInfo;
        bool folder;  // a left-out entry's
        LeftOutRule rule;
        bool hasRecord;
        int depth;
        int readError;
        EntryRecord record;
        std::size_t nameOffset;
        std::size_t nameLength;
        std::size_t digestLength;  // follows the name
        std::int64_t size;
        std::int64_t time;
        FolderInfo info;
    };
    void Pass(HeldEvent::Kind kind, const ListedEntry* entry, const FolderInfo* info,
              const LeftOutEntry* leftOut = nullptr);
    void Release();

    EntryStream& stream_;
    const RunOptions& options_;
    FolderTimes* times_ = nullptr;
    std::vector<Level> levels_;
    int pending_ = 0;  // open folders whose events are held
    std::vector<HeldEvent> held_;
    std::string heldNames_;
};

}  // namespace vellicor
