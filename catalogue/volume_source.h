// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A catalogued volume as the walker's folder source, so it is listed in any format as the live
// folder was.
#include <memory>
#include <string>
#include <string_view>

#include "catalogue/catalogue_store.h"
#include "platform/folder_source.h"
#include "run/option_table.h"

namespace vellicor::catalogue {

// The walker's source over `tree`; the tree must outlive it.
std::unique_ptr<platform::FolderSource> MakeVolumeSource(const VolumeTree& tree);

// Why a run with `options` cannot be made from the volume (an option that needs data it does
// not keep), naming the option; empty when it can.
std::string VolumeMissingFor(const VolumeTree& tree, const RunOptionValues& options);

// How --from and the window's folder box name a catalogued volume: "catalogue:LABEL".
inline constexpr std::string_view kVolumePrefix = "catalogue:";
bool NamesCatalogueVolume(const std::string& text);
std::string VolumeSpelling(const std::string& label);

// The one decision both programs make before a run from a catalogued volume named as
// VolumeSpelling gives it: the volume read back from the catalogue at `cataloguePath` and held
// against the run's options. Null with the message to show when it cannot be listed (the
// catalogue's fault, no such volume, or the option it cannot serve).
std::unique_ptr<VolumeTree> ReadVolumeFor(const std::string& cataloguePath,
                                          const std::string& spelling,
                                          const RunOptionValues& options, std::string& error);

}  // namespace vellicor::catalogue
