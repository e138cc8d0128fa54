// SPDX-License-Identifier: GPL-3.0-or-later
#include "hash/duplicates.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace vellicor::hash {
namespace {

// Hashes `files` (indexes into the candidates) on `threads` threads, the first `limit` bytes of
// each (all of it when it is no longer than `whole`); a file that cannot be read gets an empty
// digest and its reason in `reasons`.
void HashAll(const std::vector<DuplicateCandidate>& candidates,
             const std::vector<std::size_t>& files, std::uint64_t limit, std::uint64_t whole,
             const DuplicateOptions& options, int threads, std::vector<std::string>& digests,
             std::vector<std::string>& reasons, DuplicateReport& report) {
    digests.assign(files.size(), {});
    reasons.assign(files.size(), {});
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    std::mutex statsMutex;
    // `asking`: this is the calling thread, which alone asks the stop, so the caller's flag
    // needs no locking.
    auto work = [&](bool asking) {
        FileHasher hasher(options.kind);
        std::uint64_t read = 0, bytes = 0;
        for (;;) {
            if (asking && options.stop && options.stop()) {
                stopped = true;
                break;
            }
            if (stopped.load(std::memory_order_relaxed))
                break;
            const std::size_t i = next.fetch_add(1);
            if (i >= files.size())
                break;
            const DuplicateCandidate& c = candidates[files[i]];
            const FileHash h = hasher.Hash(c.path, c.size <= whole ? UINT64_MAX : limit);
            ++read;
            bytes += h.bytes;
            if (h.ok)
                digests[i] = h.hex;
            else
                reasons[i] = h.error.empty() ? "unknown" : h.error;
        }
        std::lock_guard<std::mutex> lock(statsMutex);
        report.filesRead += read;
        report.bytesRead += bytes;
    };
    std::vector<std::thread> pool;
    const int extra = std::max(0, std::min<int>(threads, static_cast<int>(files.size())) - 1);
    for (int t = 0; t < extra; ++t) {
        try {
            pool.emplace_back(work, false);
        } catch (const std::system_error&) {
            break;  // the threads running and this one do the work
        }
    }
    work(true);
    for (std::thread& t : pool)
        t.join();
    if (stopped)
        report.stopped = true;
}

}  // namespace

DuplicateReport FindDuplicates(const std::vector<DuplicateCandidate>& candidates,
                               const DuplicateOptions& options) {
    // Hashers are made on the threads, where a failure could not be reported: fail here.
    if (const std::string unavailable = Unavailable(options.kind); !unavailable.empty())
        throw std::runtime_error(unavailable);
    DuplicateReport report;
    const int threads = options.threads > 0
                            ? options.threads
                            : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    // One candidate per file: later links to a file already seen are dropped.
    std::unordered_map<FileKey, std::size_t, FileKeyHash> seen;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> bySize;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const DuplicateCandidate& c = candidates[i];
        if (c.size == 0)
            continue;
        if (!seen.emplace(std::make_pair(c.device, c.inode), i).second)
            continue;
        bySize[c.size].push_back(i);
    }

    // Rounds: the head of every file whose size is shared, then the whole of every file whose
    // size and head are shared (a file no longer than the head is already whole).
    std::vector<std::vector<std::size_t>> groups;
    for (auto& [size, files] : bySize)
        if (files.size() > 1)
            groups.push_back(std::move(files));
    // A file no longer than this is whole after the first round.
    const std::uint64_t finalAfterHead = std::max(options.headBytes, options.wholeBytes);
    for (int round = 0; round < 2 && !groups.empty(); ++round) {
        std::vector<std::size_t> toHash;
        for (const auto& g : groups)
            for (std::size_t f : g)
                if (round == 0 || candidates[f].size > finalAfterHead)
                    toHash.push_back(f);
        std::vector<std::string> digests, reasons;
        const std::uint64_t limit = round == 0 ? options.headBytes : UINT64_MAX;
        HashAll(candidates, toHash, limit, finalAfterHead, options, threads, digests, reasons,
                report);
        if (report.stopped)
            return report;
        std::unordered_map<std::size_t, std::size_t> slot;
        for (std::size_t i = 0; i < toHash.size(); ++i)
            slot[toHash[i]] = i;
        std::vector<std::vector<std::size_t>> next;
        for (const auto& g : groups) {
            // Within one group of the round before, by digest.
            std::map<std::string, std::vector<std::size_t>> byDigest;
            for (std::size_t f : g) {
                const auto it = slot.find(f);
                if (it == slot.end())
                    continue;
                if (!reasons[it->second].empty()) {
                    report.unread.push_back({f, reasons[it->second]});
                    continue;
                }
                byDigest[digests[it->second]].push_back(f);
            }
            for (auto& [digest, files] : byDigest) {
                if (files.size() < 2)
                    continue;
                if (round == 1 || candidates[files[0]].size <= finalAfterHead) {
                    DuplicateGroup group;
                    group.size = candidates[files[0]].size;
                    group.hex = digest;
                    group.files = std::move(files);
                    std::sort(group.files.begin(), group.files.end());
                    report.groups.push_back(std::move(group));
                } else {
                    next.push_back(std::move(files));
                }
            }
        }
        groups = std::move(next);
    }
    std::sort(report.groups.begin(), report.groups.end(),
              [&](const DuplicateGroup& a, const DuplicateGroup& b) {
                  return std::make_tuple(b.Wasted(), b.size, a.files[0]) <
                         std::make_tuple(a.Wasted(), a.size, b.files[0]);
              });
    std::sort(report.unread.begin(), report.unread.end(),
              [](const UnreadFile& a, const UnreadFile& b) { return a.file < b.file; });
    return report;
}

}  // namespace vellicor::hash
