// SPDX-License-Identifier: GPL-3.0-or-later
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
    // Hides the progress; runs however the export ends once Start has run.
    virtual void Finish() = 0;
    // A stop asked for while the file is read, before Start (an interrupt of the command-line
    // tool). The reading is bounded, so a window need not offer this.
    virtual bool ReadingStopped() { return false; }
};

enum class ExportStatus { NoFile, Written, Stopped, Failed };

struct ExportResult {
    ExportStatus status = ExportStatus::NoFile;
    std::string error;  // the platform's or the library's text when Failed
};

// The largest width or height a JPEG picture may have.
inline constexpr int kMaxPictureSide = 65500;

// The font's pixel height for 20 points at `dpi` (27 at 96, 33 at 120), a half rounded up;
// 0 for a resolution that gives no usable height (zero, negative, not a number).
int CharacterHeight(double dpi);

// The path the picture of `resultsPath` is written to: the path with ".jpg" appended.
std::string PicturePath(const std::string& resultsPath);

// Draws the lines of `resultsPath` (split at CR LF, CR or LF) into a JPEG at `dpi` and writes
// it to PicturePath(resultsPath) through a temporary file beside it, so an existing picture
// is replaced only by a complete new one.
//  - NoFile: nothing exists at the path (or the path is empty); progress is not touched.
//  - Failed before Start: the file cannot be read or is not a regular file, or the picture
//    would be larger than kMaxPictureSide in either direction (the reading ends at the first
//    line past the limit; the message then says "at least"), or the resolution is unusable.
//  - Stopped before Start: ReadingStopped() said so while the file was read.
//  - Otherwise Start(lines + 30), then per line Step, a look at StopRequested and
//    ProcessEvents, then ProcessEvents once more; a stop request seen by then gives Stopped and
//    leaves no new file. Finish runs however the export ends. The picture is drawn and encoded
//    in bands while the lines go by, so memory stays small for any picture size.
//  Needs a QGuiApplication to exist.
ExportResult ExportPicture(const std::string& resultsPath, double dpi, ExportProgress& progress);

}  // namespace vellicor::picture
