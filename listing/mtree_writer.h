// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The listing as an mtree(5) manifest: what mtree(8) checks a tree against later ("mtree -f
// FILE -p FOLDER"), and what vellicor-cli --verify and --from read back. Each listed entry gets
// its type, a file its size, write time (to the nanosecond), mode and, with --hash=sha256 or md5,
// its digest; a folder its type and mode;
// names are escaped as vis(3) does, so any byte survives. Lines end with LF alone: mtree reads a
// CR as part of the last word.
#include <memory>

#include "listing/format_writers.h"

namespace vellicor {

std::unique_ptr<ListingWriter> MakeMtreeWriter(LineSink& sink);

namespace format_text {

// A name as an mtree manifest holds it: blanks, control bytes, bytes from 0x7F up, and the
// characters mtree gives a meaning ('#', '\\', and the wildcards '*', '?', '[') as "\ooo".
void AppendMtreeName(std::string& out, std::string_view name);

}  // namespace format_text

}  // namespace vellicor
