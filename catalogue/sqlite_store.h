// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catalogue in one SQLite file: the volumes, their entries (parent and name, so a path costs
// one name), and per volume an FTS5 trigram index of the names for substring search. WAL mode;
// a volume is added, replaced or removed in one transaction, so a killed process leaves either
// the old catalogue or the new one.
#include <memory>
#include <string>

#include "catalogue/catalogue_store.h"

namespace vellicor::catalogue {

// The schema this build writes (PRAGMA user_version); older files are brought up to it when
// opened for writing.
inline constexpr int kSchemaVersion = 2;

enum class OpenMode {
    Read,    // the file has to exist; nothing is written
    Change,  // the file has to exist
    Create,  // made (with its folder) when missing
};

// Opens the catalogue at `path`; a CatalogueError says why it cannot be used (missing, not a
// catalogue or damaged, of a newer schema, in use, not writable).
std::unique_ptr<CatalogueStore> OpenSqliteCatalogue(const std::string& path, OpenMode mode);

}  // namespace vellicor::catalogue
