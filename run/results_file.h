#pragma once
// Writing the results file: plain 8-bit text, CR LF after every line, no byte-order mark, and
// atomically (written to a temporary file beside the target, then renamed over it), so a failed
// write never leaves a half-written or destroyed results file.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "run/result_list.h"

namespace vellicor {

struct SaveOutcome {
    bool ok = false;
    std::string error;  // the system's reason when !ok
};

// Writes every line of the list (which must hold all its lines) to `path`.
SaveOutcome SaveResultsFile(const ResultList& list, const std::string& path);
SaveOutcome SaveLinesFile(const std::vector<std::string>& lines, const std::string& path);

// A results file written line by line while a run goes on: the temporary file is created first,
// lines go into it through the LineSink interface, and Commit() renames it into place. Without
// Commit() (a failure, a destroyed writer) the temporary file is removed and an existing file of
// the target's name is left as it was.
class StreamingResultsFile : public LineSink {
  public:
    // Creates the temporary file beside `path`; check Ok() before use.
    explicit StreamingResultsFile(const std::string& path);
    ~StreamingResultsFile() override;
    StreamingResultsFile(const StreamingResultsFile&) = delete;
    StreamingResultsFile& operator=(const StreamingResultsFile&) = delete;

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    // The temporary file the lines go to until Commit() (empty when it could not be made).
    const std::string& TempPath() const { return tempPath_; }
    void WriteLine(std::string_view line) override;
    SaveOutcome Commit();

  private:
    void Fail(const std::string& what);
    void Drain();

    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
    std::string buffer_;
    std::string error_;
    bool committed_ = false;
};

}  // namespace vellicor
