// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a folder tree from a folder source (the live file system or a snapshot) into a volume
// being added: every entry with its kind, attributes, size and the times the source keeps.
#include <cstdint>
#include <functional>
#include <string>

#include "catalogue/catalogue_store.h"
#include "platform/folder_source.h"
#include "run/exclude_patterns.h"

namespace vellicor::catalogue {

struct ReadChoices {
    // Entries left out with everything under them; null for none.
    const ExcludePatterns* exclude = nullptr;
    // Levels below the top that are kept; 0 keeps them all.
    int depth = 0;
    // Which times the source has for files and folders (TimeBits), and whether sizes.
    std::uint8_t fileTimes = kCreationTime | kAccessTime | kWriteTime;
    std::uint8_t folderTimes = kCreationTime | kAccessTime | kWriteTime;
    bool sizes = true;
    // Asked now and then: true ends the reading.
    std::function<bool()> stop;
    // Told now and then: the entries read so far and the folder being read.
    std::function<void(std::uint64_t, const std::string&)> progress;
};

struct ReadOutcome {
    bool stopped = false;
    std::uint64_t foldersNotRead = 0;
};

// Reads `top` (the source's depth-0 folder) into `writer`, adding the totals to `info`.
ReadOutcome ReadVolume(platform::FolderSource& source, const std::string& top, VolumeWriter& writer,
                       const ReadChoices& choices, VolumeInfo& info);

}  // namespace vellicor::catalogue
