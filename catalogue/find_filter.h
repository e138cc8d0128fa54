// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which catalogued entries a search wants, decided the same way by every store: the name
// patterns of the listing (listing/name_filter.h), the file types, the size and time bounds.
// A store with a substring index narrows the candidates first with IndexTerms.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "catalogue/catalogue_store.h"
#include "listing/name_filter.h"

namespace vellicor::catalogue {

class FindFilter {
  public:
    explicit FindFilter(const FindQuery& query);

    // Whether an entry of this name, kind, size and write time is wanted.
    bool Wants(std::string_view name, EntryKind kind, std::optional<std::int64_t> size,
               std::optional<std::int64_t> write) const;
    bool WantsName(std::string_view name, EntryKind kind) const;

    // Texts of three or more ASCII characters, one group per alternative, such that every wanted
    // name holds all the texts of at least one group (whatever the case); none when some
    // alternative has no such text, so that every name has to be looked at.
    std::optional<std::vector<std::vector<std::string>>> IndexTerms() const;

  private:
    FindQuery query_;
    NamePatterns patterns_;
    std::unordered_set<std::string> types_;
    bool everyName_ = false;
};

// The trigram tokens that cover `text` (three characters from every third place, and the last
// three), so a substring index finds every name that holds it.
std::vector<std::string> CoveringTrigrams(std::string_view text);

}  // namespace vellicor::catalogue
