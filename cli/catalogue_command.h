// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catalogue's commands of vellicor-cli (--catalogue-add, --catalogue-list,
// --catalogue-remove, --find) and the catalogued volume that --from catalogue:LABEL lists.
#include <memory>
#include <optional>
#include <string>

#include "catalogue/catalogue_store.h"
#include "cli/cli_options.h"
#include "platform/folder_source.h"

namespace vellicor::cli {

// Runs the request's catalogue command; its exit status.
int RunCatalogueCommand(const CliRequest& request);

// Whether --from names a catalogued volume ("catalogue:LABEL") rather than a snapshot file.
bool IsCatalogueSource(const std::string& from);

// A catalogued volume read back whole for a listing.
class CatalogueListing {
  public:
    // Null with the reason in `error` when it cannot be read or lacks what the options need.
    static std::unique_ptr<CatalogueListing> Open(const CliRequest& request, std::string& error);
    const std::string& Top() const { return tree_->info.top; }
    std::unique_ptr<platform::FolderSource> MakeSource() const;

  private:
    std::unique_ptr<catalogue::VolumeTree> tree_;
};

// A byte count: digits with an optional K, M, G or T (times 1024 each), as "4096" or "10M".
// Nothing when the text is not one.
std::optional<std::int64_t> ParseByteCount(const std::string& text);
// "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (or with "T"), local time, as
// seconds since the epoch. Nothing when the text is not one.
std::optional<std::int64_t> ParseLocalDate(const std::string& text);

}  // namespace vellicor::cli
