// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing the results file: plain 8-bit text, CR LF after every line (the streaming writer can be
// given another line end), no byte-order mark. The
// file is written through the platform's safe replacement, so a failed write never leaves a
// half-written or destroyed results file, and a symlink, a device or a hard-linked file the user
// named stays what it is.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_replace.h"
#include "run/result_list.h"

namespace vellicor {

struct SaveOutcome {
    bool ok = false;
    std::string error;   // what failed, the path and the system's reason when !ok
    std::string reason;  // the system's reason alone ("Permission denied") when !ok
};

// Writes every line of the list (which must hold all its lines) to `path`.
SaveOutcome SaveResultsFile(const ResultList& list, const std::string& path,
                            std::string lineEnd = "\r\n");

// A results file written line by line while a run goes on: lines go into the new content through
// the LineSink interface, and Commit() puts it in place. Without Commit() (a failure, a destroyed
// writer) an existing file of the target's name is left as it was.
class StreamingResultsFile : public LineSink {
  public:
    // Prepares the new content for `path`, each line ended with `lineEnd`; check Ok() before
    // use.
    explicit StreamingResultsFile(const std::string& path, std::string lineEnd = "\r\n");
    ~StreamingResultsFile() override;
    StreamingResultsFile(const StreamingResultsFile&) = delete;
    StreamingResultsFile& operator=(const StreamingResultsFile&) = delete;

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    // The system's reason for the failure alone.
    const std::string& Reason() const { return file_.Reason(); }
    // A temporary file that can be seen beside the target until Commit(); usually empty, since
    // the content waits in an unnamed file.
    const std::string& TempPath() const { return file_.VisibleTemporary(); }
    void WriteLine(std::string_view line) override;
    SaveOutcome Commit();

  private:
    void Drain();

    platform::FileReplacement file_;
    std::string lineEnd_;
    std::string buffer_;
    std::string error_;
};

}  // namespace vellicor
