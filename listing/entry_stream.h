// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The listed entries as the walker settles them, for the structured formats: folders open and
// close around their content, files come in the order of the listing. Exactly the entries of the
// classic listing arrive, in its order, each with the facts the options ask for.
#include <cstdint>
#include <string_view>

#include "platform/folder_source.h"

namespace vellicor {

struct ListedEntry {
    // The file or folder name; the whole path as typed for the top folder. Byte for byte, as the
    // file system gives it.
    std::string_view name;
    int depth = 0;  // 0 for the top folder
    // The byte size, when sizes are shown and known.
    bool hasSize = false;
    std::int64_t size = 0;
    // The shown time (a file's chosen time, a folder's creation time), when times are shown and
    // known.
    bool hasTime = false;
    platform::FileTime time;
};

// A folder's info: its direct subfolders (also those left out by their attributes), its direct
// files that passed the attribute exclusions, and the bytes of its whole tree.
struct FolderInfo {
    std::int32_t folders = 0;
    std::int32_t files = 0;
    std::int64_t bytes = 0;
};

class EntryStream {
  public:
    virtual ~EntryStream() = default;
    // A folder's content follows until its EndFolder.
    virtual void BeginFolder(const ListedEntry& folder) = 0;
    virtual void File(const ListedEntry& file) = 0;
    // `info` only with folder info on.
    virtual void EndFolder(const FolderInfo* info) = 0;
};

}  // namespace vellicor
