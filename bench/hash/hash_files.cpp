// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the hash of each file named, one line each ("<hex>  <path>"), on one thread, as
// sha256sum and xxhsum do: the hashing code alone, for the throughput benchmark.
#include <cstdio>
#include <string>

#include "hash/file_hash.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: hash_files sha256|md5|xxh128 FILE...\n");
        return 2;
    }
    const auto kind = vellicor::hash::HashKindFromWord(argv[1]);
    if (!kind) {
        std::fprintf(stderr, "hash_files: unknown hash %s\n", argv[1]);
        return 2;
    }
    vellicor::hash::FileHasher hasher(*kind);
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        const auto h = hasher.Hash(argv[i]);
        if (!h.ok) {
            std::fprintf(stderr, "hash_files: %s: %s\n", argv[i], h.error.c_str());
            status = 1;
            continue;
        }
        std::printf("%s  %s\n", h.hex.c_str(), argv[i]);
    }
    return status;
}
