// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Path routines with "/" as the separator.
#include <string>
#include <string_view>

namespace vellicor::platform {

// The part after the last "/".
std::string ExtractFileName(std::string_view path);
// From the last "." that follows the last "/", dot included; empty when there is none.
std::string ExtractFileExt(std::string_view path);
// Up to and including the last "/"; empty when there is none.
std::string ExtractFilePath(std::string_view path);
// The path with "/" appended unless it already ends in "/".
std::string FolderBase(std::string_view path);

// True when the path names a folder (symlinks followed).
bool DirectoryExists(const std::string& path);
// True when the path names something that is not a folder (symlinks followed; a dangling
// symlink counts as a file).
bool FileExists(const std::string& path);

}  // namespace vellicor::platform
