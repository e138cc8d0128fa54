// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Temporary folders and file helpers the test suites share.
#include <cstddef>
#include <string>
#include <vector>

namespace vellicor::test {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at the end, however deep
// the tree and whatever permissions a test left on its folders.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Empty when the folder could not be made.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Removes a folder tree of any depth (see TempDir).
void RemoveTree(const std::string& top);

// The whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes the bytes into a new or emptied file (mode 0644), making missing parent folders; a
// failure is a test failure.
void WriteFile(const std::string& path, const std::string& bytes);
// `size` bytes of any value, the same for the same `origin`.
std::string RandomBytes(std::size_t size, unsigned origin);
// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder);
// The text with every date and time of day ("2026-12-17 23:58:33", "2026-12-17T23:58:33+00:00")
// made "TIME": two runs that name the time they were made may fall in different seconds.
std::string WithoutTimes(const std::string& text);

// The rows of an RFC 4180 document, each a list of fields (a field may hold quoted commas,
// quotes and line breaks); the empty rows at the end (after the last line break) are left out.
std::vector<std::vector<std::string>> CsvRows(const std::string& text);

}  // namespace vellicor::test
