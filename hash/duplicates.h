// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding files with the same content: sizes first, then a hash of each file's first block, then
// the whole file's hash, so only files whose sizes collide are read at all, and most of those
// only for their first block. Hard links to one file are one file, not duplicates of each other;
// empty files are never duplicates.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hash/file_hash.h"

namespace vellicor::hash {

// Device and inode: one file, whatever links lead to it.
using FileKey = std::pair<std::uint64_t, std::uint64_t>;
struct FileKeyHash {
    std::size_t operator()(const FileKey& key) const {
        return std::hash<std::uint64_t>()(key.first * 0x9e3779b97f4a7c15ull ^ key.second);
    }
};

struct DuplicateCandidate {
    std::string path;
    std::uint64_t size = 0;
    // The file's identity: links with the same pair are one file.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

struct DuplicateGroup {
    std::uint64_t size = 0;
    std::string hex;  // the whole content's hash
    // Indexes into the candidates, one per file (the first path the candidates give of each
    // file), in the candidates' order.
    std::vector<std::size_t> files;
    // The bytes that all but one copy take.
    std::uint64_t Wasted() const { return size * (files.size() - 1); }
};

struct UnreadFile {
    std::size_t file = 0;  // index into the candidates
    std::string reason;
};

struct DuplicateOptions {
    HashKind kind = HashKind::Xxh128;
    // The first block hashed in the first round.
    std::size_t headBytes = 4096;
    // Files no longer than this are hashed whole in the first round: for a small file one read
    // of all of it costs about what a read of its head does, and it saves the second open.
    std::size_t wholeBytes = 64 * 1024;
    // Threads hashing; 0 chooses by itself.
    int threads = 0;
    // Asked between files; true ends the search (the report is then marked as stopped).
    std::function<bool()> stop;
};

struct DuplicateReport {
    // Sorted by wasted space, the most first; then by size and the first path.
    std::vector<DuplicateGroup> groups;
    std::vector<UnreadFile> unread;
    std::uint64_t filesRead = 0;  // files opened for a head or a whole hash
    std::uint64_t bytesRead = 0;
    bool stopped = false;
};

// Throws std::runtime_error when hashes of options.kind cannot be made (Unavailable).
DuplicateReport FindDuplicates(const std::vector<DuplicateCandidate>& candidates,
                               const DuplicateOptions& options = {});

}  // namespace vellicor::hash
