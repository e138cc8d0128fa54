// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A catalogued volume as the walker's folder source, so it is listed in any format as the live
// folder was.
#include <memory>
#include <string>

#include "catalogue/catalogue_store.h"
#include "platform/folder_source.h"
#include "run/option_table.h"

namespace vellicor::catalogue {

// The walker's source over `tree`; the tree must outlive it.
std::unique_ptr<platform::FolderSource> MakeVolumeSource(const VolumeTree& tree);

// Why a run with `options` cannot be made from the volume (an option that needs data it does
// not keep), naming the option; empty when it can.
std::string VolumeMissingFor(const VolumeTree& tree, const RunOptionValues& options);

}  // namespace vellicor::catalogue
