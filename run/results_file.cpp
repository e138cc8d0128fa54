// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/results_file.h"

#include <utility>

namespace vellicor {

// Saving a whole list and streaming a run share one path: lines gather in a buffer, Drain hands it
// to the replacement file, and Commit finishes. The first error stays in error_ and turns later
// writes into no-ops, so Commit still reports it.
SaveOutcome SaveResultsFile(const ResultList& list, const std::string& path, std::string lineEnd) {
    StreamingResultsFile file(path, std::move(lineEnd));
    if (!file.Ok())
        return {false, file.Error(), file.Reason()};
    // Flushed lines have left the list; a smaller index would wrap around in the list's At().
    for (std::size_t i = list.FlushedCount(); i < list.Count(); ++i) {
        if (!list.IsSlot(i))
            file.WriteLine(list.LineView(i));
    }
    return file.Commit();
}

StreamingResultsFile::StreamingResultsFile(const std::string& path, std::string lineEnd)
    : file_(path), lineEnd_(std::move(lineEnd)) {
    if (!file_.Open())
        error_ = file_.Error();
}

StreamingResultsFile::~StreamingResultsFile() = default;

void StreamingResultsFile::Drain() {
    if (!buffer_.empty() && error_.empty() && !file_.Write(buffer_))
        error_ = file_.Error();
    buffer_.clear();
}

void StreamingResultsFile::WriteLine(std::string_view line) {
    if (!error_.empty())
        return;
    buffer_.append(line);
    buffer_.append(lineEnd_);
    if (buffer_.size() >= (1u << 16))
        Drain();
}

SaveOutcome StreamingResultsFile::Commit() {
    // Text short of the 65536-byte threshold is still buffered here and would otherwise be
    // missing.
    Drain();
    if (error_.empty() && !file_.Commit())
        error_ = file_.Error();
    if (!error_.empty())
        return {false, error_, file_.Reason()};
    return {true, {}, {}};
}

}  // namespace vellicor
