// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/catalogue_store.h"

#include <algorithm>

namespace vellicor::catalogue {

std::vector<FoundEntry> CatalogueStore::Find(const FindQuery& query) {
    std::vector<FoundEntry> found;
    const bool whole = FindEach(query, [&found](const FoundView& f) {
        found.push_back({std::string(f.volume), std::string(f.path), f.kind, f.size, f.write});
        return true;
    });
    if (!whole)
        found.clear();
    return found;
}

bool PathBefore(std::string_view a, std::string_view b) {
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ia == a.end())
        return ib != b.end();
    if (ib == b.end())
        return false;
    // A name ends at "/": the shorter name comes first, then the longer ones it begins.
    if (*ia == '/' || *ib == '/')
        return *ia == '/';
    return static_cast<unsigned char>(*ia) < static_cast<unsigned char>(*ib);
}

}  // namespace vellicor::catalogue
