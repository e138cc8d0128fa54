#pragma once
// Draws a text file's lines into a JPEG beside it (the file's path + ".jpg"). Needs no window:
// the caller feeds the progress, the event pumping and the stop flag.
#include <string>

namespace vellicor::picture {

class ExportProgress {
public:
    virtual ~ExportProgress() = default;
    // Shows the progress with the given maximum at position 0 (and clears the stop request).
    virtual void Start(int maximum) = 0;
    virtual void Step() = 0;
    virtual bool StopRequested() = 0;
    // Serves pending events (a no-op without a window).
    virtual void ProcessEvents() = 0;
    // Hides the progress; runs however the export ends.
    virtual void Finish() = 0;
};

enum class ExportStatus { NoFile, Written, Stopped, Failed };

struct ExportResult {
    ExportStatus status = ExportStatus::NoFile;
    std::string error;  // the platform's or the library's text when Failed
};

// The font's pixel height for 20 points at `dpi` (27 at 96, 33 at 120).
int CharacterHeight(double dpi);

ExportResult ExportPicture(const std::string& resultsPath, double dpi, ExportProgress& progress);

}  // namespace vellicor::picture
