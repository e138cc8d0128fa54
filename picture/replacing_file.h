// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture's output as a QIODevice for the JPEG encoder, written through the platform's safe
// replacement: an existing picture survives every failure and every stop, a symlink or a special
// file of that name stays what it is, and errors carry the system's reason.
#include <QIODevice>
#include <string>

#include "platform/file_replace.h"

namespace vellicor::picture {

class ReplacingFile : public QIODevice {
  public:
    explicit ReplacingFile(std::string target);
    // Leaves the old file as it was unless Commit succeeded.
    ~ReplacingFile() override;

    // Prepares the new content and opens the device for writing.
    bool Open();
    // Puts the new content in place.
    bool Commit();

    const std::string& Error() const { return error_; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

  private:
    platform::FileReplacement file_;
    std::string error_;
};

}  // namespace vellicor::picture
