// SPDX-License-Identifier: GPL-3.0-or-later
// The Catalogue window's search as the engine answers it: for each pattern, the catalogue opened
// for reading (as for the window's first search; later ones find it open) and the search run as
// the window's search thread runs it (the first 10,000 entries kept for the table, the rest only
// counted). One line a pattern: the
// milliseconds until the table's rows are there (the 10,000th entry or the end), until the
// count is known, and the number of hits.
//
//   listing_catalogue_find CATALOGUE PATTERN...
#include <chrono>
#include <cstdio>
#include <exception>
#include <vector>

#include "catalogue/sqlite_store.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CATALOGUE PATTERN...\n", argv[0]);
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    constexpr std::size_t kShown = 10000;  // the rows the window's table shows
    try {
        for (int i = 2; i < argc; ++i) {
            const auto start = Clock::now();
            auto store = vellicor::catalogue::OpenSqliteCatalogue(
                argv[1], vellicor::catalogue::OpenMode::Read);
            vellicor::catalogue::FindQuery query;
            query.patterns = argv[i];
            std::vector<vellicor::catalogue::FoundEntry> rows;
            std::size_t hits = 0;
            Clock::time_point shown{};
            store->FindEach(query, [&](const vellicor::catalogue::FoundView& f) {
                if (rows.size() < kShown) {
                    rows.push_back(
                        {std::string(f.volume), std::string(f.path), f.kind, f.size, f.write});
                    if (rows.size() == kShown)
                        shown = Clock::now();
                }
                ++hits;
                return true;
            });
            const auto counted = Clock::now();
            if (rows.size() < kShown)
                shown = counted;
            const std::chrono::duration<double, std::milli> toRows = shown - start;
            const std::chrono::duration<double, std::milli> toCount = counted - start;
            std::printf("%s\t%.1f\t%.1f\t%zu\n", argv[i], toRows.count(), toCount.count(), hits);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
