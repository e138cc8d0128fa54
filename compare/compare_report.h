// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A comparison written out in each listing format: the classic text draws the changes as a tree
// with a marker per line (+ added, - removed, ~ changed, > moved) and each folder's deltas;
// JSON, HTML, Markdown and CSV carry the same entries. A stopped comparison is still a whole
// document, marked as stopped.
#include <cstdint>
#include <string>

#include "compare/compare.h"
#include "run/listing_format.h"
#include "run/result_list.h"

namespace vellicor::compare {

struct ReportFacts {
    std::string oldName;  // the old side as given (a folder or a snapshot file)
    std::string newName;
    std::int64_t madeSeconds = 0;  // when the report was made, seconds since the epoch
    int foldermark = 0;            // the folder mark of the text (as the run option)
    bool csvRaw = false;           // CSV paths byte for byte, without the formula guard
};

void WriteReport(const Comparison& comparison, ListingFormat format, LineSink& sink,
                 const ReportFacts& facts);

// "+2 files, -1 folder, +12KB, -3Bytes": the deltas that are not zero.
std::string DeltaText(const Deltas& deltas);

// The change's word in the documents: "added", "removed", "changed", "moved" ("" for a folder
// that only holds changes).
const char* ChangeWord(Change change);

}  // namespace vellicor::compare
