// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

namespace vellicor::test {

// Removes a tree of any depth: subfolders are moved up into the tree's top folder before they
// are emptied, so no path grows long and only a few descriptors are open at once.
void RemoveTree(const std::string& top) {
    // Every later call goes through this descriptor with a single name, so a path stays short at
    // any depth.
    int topFd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (topFd < 0)
        return;
    // A stack of names directly under the top. With a/b inside it, "." moves a up as rm.0, rm.0
    // moves b up as rm.1, and rm.1 is removed. Then rm.0 and "." get a second visit, now without
    // subfolders.
    std::vector<std::string> work{"."};
    int counter = 0;
    while (!work.empty()) {
        std::string name = work.back();
        int fd = ::openat(topFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            work.pop_back();
            continue;
        }
        ::fchmod(fd, 0755);
        // The stream takes over fd, so closedir also closes it.
        DIR* dir = ::fdopendir(fd);
        // Names are collected first and acted on after the scan, because renaming into a folder
        // while readdir walks it may or may not show the new entries.
        std::vector<std::string> subfolders;
        std::vector<std::string> files;
        while (dirent* entry = ::readdir(dir)) {
            std::string child = entry->d_name;
            if (child == "." || child == "..")
                continue;
            struct stat st;
            // A link to a folder is not followed: it counts as a file and is unlinked itself,
            // leaving its target alone.
            if (::fstatat(::dirfd(dir), child.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(st.st_mode)) {
                subfolders.push_back(child);
            } else {
                files.push_back(child);
            }
        }
        for (const std::string& file : files)
            ::unlinkat(::dirfd(dir), file.c_str(), 0);
        bool emptied = subfolders.empty();
        // The mode is opened up before the move: a folder of mode 0 could not be opened on its own
        // visit, and changing a folder's parent needs write access to it.
        for (const std::string& sub : subfolders) {
            ::fchmodat(::dirfd(dir), sub.c_str(), 0755, 0);
            std::string moved = "rm." + std::to_string(counter++);
            ::renameat(::dirfd(dir), sub.c_str(), topFd, moved.c_str());
            work.push_back(moved);
        }
        ::closedir(dir);
        if (emptied) {
            if (name != ".")
                ::unlinkat(topFd, name.c_str(), AT_REMOVEDIR);
            work.erase(std::find(work.begin(), work.end(), name));
        }
    }
    ::close(topFd);
    ::rmdir(top.c_str());
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vellicor-test.XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()))
        path_ = buffer.data();
}

TempDir::~TempDir() {
    // An empty path means the constructor made nothing.
    if (!path_.empty())
        RemoveTree(path_);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // An error here is dropped because the open below then fails and reports it.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // On failure this returns from WriteFile only; the calling test goes on.
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())) << path;
    ::close(fd);
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    // The iterator gives no fixed order and throws when the folder cannot be opened.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string WithoutTimes(const std::string& text) {
    // The zone is optional, but the seconds are not: "2026-12-17 23:58" stays as it is.
    static const std::regex time(R"(\d{4}-\d\d-\d\d[T ]\d\d:\d\d:\d\d([+-]\d\d:?\d\d|Z)?)");
    return std::regex_replace(text, time, "TIME");
}

std::string RandomBytes(std::size_t size, unsigned origin) {
    std::mt19937 random(origin);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xff);
    return bytes;
}

std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    // There is at least one row with one field during the scan, so rows.back().back() is valid
    // from the first character on.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote inside quotes stands for one: "b""c" gives b"c. The length check
            // keeps a quote at the very end a closing one.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                rows.back().back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                rows.back().back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\r') {
        } else if (c == '\n') {
            // A carriage return outside quotes is skipped, so CRLF and LF both end a row once.
            rows.emplace_back(1);
        } else {
            rows.back().back() += c;
        }
    }
    // A row of one empty field is dropped only at the end, so empty text gives no rows, while a
    // last line "," has two fields and stays.
    while (!rows.empty() && rows.back().size() == 1 && rows.back()[0].empty())
        rows.pop_back();
    return rows;
}

}  // namespace vellicor::test
