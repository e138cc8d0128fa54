// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A baseline JPEG encoder over libjpeg that takes 24-bit RGB scan lines in any number of calls
// and writes to a QIODevice. The settings: the library's defaults, the floating-point DCT and
// quality 90 with baseline tables. Every libjpeg failure becomes a false result with the
// library's text (or the device's text for a failed write).
#include <QIODevice>
#include <memory>
#include <string>

namespace vellicor::picture {

class JpegWriter {
  public:
    explicit JpegWriter(QIODevice& device);
    ~JpegWriter();
    JpegWriter(const JpegWriter&) = delete;
    JpegWriter& operator=(const JpegWriter&) = delete;

    bool Begin(int width, int height);
    // `rows` points at `count` scan lines of width * 3 bytes each (R, G, B).
    bool WriteRows(unsigned char** rows, int count);
    // Writes the end of the picture and flushes it to the device.
    bool End();

    const std::string& Error() const { return error_; }

  private:
    bool Fail();

    struct State;
    std::unique_ptr<State> state_;
    std::string error_;
    bool failed_ = false;
};

}  // namespace vellicor::picture
