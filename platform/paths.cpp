// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/paths.h"

#include <sys/stat.h>

namespace vellicor::platform {

// Cuts path strings at their last "/" and asks the file system what kind of thing a path names.
// The string routines work on the text alone and do not normalise it, so "a/b/" has an empty file
// name and "a/b/" as its folder part.
std::string ExtractFileName(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ExtractFileExt(std::string_view path) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    // A dot before the last "/" belongs to a folder's name: in "a.d/file" the dot is at 1 and the
    // slash at 3, so the result is empty.
    if (slash != std::string_view::npos && dot < slash)
        return {};
    return std::string(path.substr(dot));
}

std::string ExtractFilePath(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string FolderBase(std::string_view path) {
    std::string base(path);
    if (base.empty() || base.back() != '/')
        base += '/';
    return base;
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
    if (path.empty())
        return false;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return !S_ISDIR(st.st_mode);
    return ::lstat(path.c_str(), &st) == 0;  // a dangling symlink
}

}  // namespace vellicor::platform
