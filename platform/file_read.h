// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a file the user named without ever blocking on it: the open does not wait (a FIFO
// without a writer, a device), and only regular files are read, so an endless source such as
// /dev/zero or a FIFO cannot hang the program or fill its memory.
#include <cstddef>
#include <functional>
#include <string>

#include "platform/text.h"

namespace vellicor::platform {

// The reason given for something that is not a regular file.
inline constexpr const char* kNotRegularFile =
    VELLICOR_TRANSLATE_NOOP("FileRead", "It is not a regular file.");
// The reason given for a file longer than the limit (%1: the limit in MB).
inline constexpr const char* kFileTooLong =
    VELLICOR_TRANSLATE_NOOP("FileRead", "The file is longer than %1 MB.");

// Opens `path` for reading. Returns the descriptor (blocking reads from here on), or -1 with the
// system's reason (a folder: EISDIR's), or kNotRegularFile, in `reason`.
// With `followLastLink` false a symbolic link as the last part of the path is refused (the
// system's reason, ELOOP's).
int OpenRegularFile(const std::string& path, std::string& reason, bool followLastLink = true);
// The same for `name` in the folder open as `folderFd` (AT_FDCWD: relative to the working folder).
int OpenRegularFileAt(int folderFd, const char* name, std::string& reason,
                      bool followLastLink = true);

enum class ReadOutcome { Read, Failed, Stopped };

// Reads the whole regular file at `path` into `out`. A file longer than `limit` bytes is refused
// with a reason that says so. `stop`, when given, is asked between blocks and ends the read.
ReadOutcome ReadRegularFile(const std::string& path, std::size_t limit, std::string& out,
                            std::string& reason, const std::function<bool()>& stop = {},
                            bool followLastLink = true);

}  // namespace vellicor::platform
