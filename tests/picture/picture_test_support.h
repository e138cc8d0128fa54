// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers for the picture tests: the shared file helpers, a recording progress and a JPEG decoder.
#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "picture/picture_export.h"
#include "tests/support/files.h"

namespace vellicor::picture::testing {

using vellicor::test::FolderNames;
using vellicor::test::ReadFile;
using vellicor::test::WriteFile;

// Records what the export does with its progress; can request a stop at a given step or from
// inside ProcessEvents.
class RecordingProgress : public ExportProgress {
  public:
    void Start(int max) override;
    void Step() override;
    bool StopRequested() override { return stop; }
    void ProcessEvents() override;
    void Finish() override { ++finishes; }

    int starts = 0;
    int maximum = -1;
    int steps = 0;
    int processed = 0;
    int finishes = 0;
    bool stop = false;
    int stopAtStep = -1;                                      // request a stop at this Step
    std::function<void(RecordingProgress&)> onProcessEvents;  // runs inside ProcessEvents
};

struct DecodedJpeg {
    bool ok = false;
    std::string error;
    int width = 0;
    int height = 0;
    int components = 0;
    bool jfif = false;
    bool progressive = false;
    bool baselineMarker = false;  // the frame is SOF0
    int colorSpace = 0;           // J_COLOR_SPACE of the file
    std::vector<int> quantTableOfComponent;
    std::vector<int> hSampling;
    std::vector<int> vSampling;
    std::vector<std::vector<int>> quantTables;  // natural order, tables 0 and 1
    std::vector<unsigned char> rgb;             // width * height * 3

    int Gray(int x, int y) const;  // the darkest of the three channels at (x, y)
};

DecodedJpeg DecodeJpeg(const std::string& path);

// The luminance and chrominance tables libjpeg makes for quality 90 with baseline tables.
std::vector<std::vector<int>> Quality90Tables();

// The darkest channel value in the rectangle [x0, x1) × [y0, y1), clipped to the picture.
int Darkest(const DecodedJpeg& jpeg, int x0, int y0, int x1, int y1);
// The lightest channel-minimum in the rectangle: how far from white its darkest pixel is not.
int Lightest(const DecodedJpeg& jpeg, int x0, int y0, int x1, int y1);

}  // namespace vellicor::picture::testing
