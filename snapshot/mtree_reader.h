// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An mtree(5) manifest read into a snapshot: the nested form, a folder's line making it the
// current folder and ".." climbing back, with /set and /unset defaults, names escaped as vis(3)
// does and lines continued with a trailing backslash. Of the keywords, type, size, time, mode
// and the SHA-256 and MD5 digests are kept; the others are passed over.
#include <atomic>
#include <string>

#include "snapshot/snapshot.h"

namespace vellicor::snapshot {

// Whether the first bytes of a file look like an mtree manifest: a comment or a /set line
// first.
bool LooksLikeMtree(std::string_view start);

// Reads the manifest from `fd` into `snapshot`; false with the fault, naming its line.
bool ReadMtree(int fd, Snapshot& snapshot, const SnapshotLimits& limits,
               const std::atomic<bool>* stop, std::string& fault);

// The bytes of an mtree name or a comment's text: vis(3)'s "\ooo", C-style escapes ("\\", "\n",
// "\s" for a blank ...) and "\M-", "\^" forms decoded. False for an escape cut short.
bool UnvisName(std::string_view text, std::string& out);

}  // namespace vellicor::snapshot
