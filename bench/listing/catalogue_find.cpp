// SPDX-License-Identifier: GPL-3.0-or-later
// The Catalogue window's search as the engine answers it: for each pattern, the catalogue opened
// for reading and FindQuery run, as the window's search thread does after the last key; the
// time of each in milliseconds and the number of hits, one line a pattern.
//
//   listing_catalogue_find CATALOGUE PATTERN...
#include <chrono>
#include <cstdio>
#include <exception>

#include "catalogue/sqlite_store.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CATALOGUE PATTERN...\n", argv[0]);
        return 2;
    }
    try {
        for (int i = 2; i < argc; ++i) {
            const auto start = std::chrono::steady_clock::now();
            auto store = vellicor::catalogue::OpenSqliteCatalogue(
                argv[1], vellicor::catalogue::OpenMode::Read);
            vellicor::catalogue::FindQuery query;
            query.patterns = argv[i];
            const std::size_t hits = store->Find(query).size();
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            std::printf("%s\t%.1f\t%zu\n", argv[i], took.count(), hits);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
