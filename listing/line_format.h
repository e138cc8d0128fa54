// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text of each listing line and the tree drawn at its start from LinePrefix.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/entry_stream.h"
#include "run/run_state.h"

namespace vellicor {

// The tree drawing: each folder level adds a step of kStepWidth characters ("  |- ") to
// LinePrefix, so the root folder's entries carry a 5-character prefix and every deeper level's
// is at least 10 long.
inline constexpr std::size_t kStepWidth = 5;
// Closing a level cuts its step and the two characters that PrepareDescent blanked in the
// parent's prefix, and puts the parent's "- " back.
inline constexpr std::size_t kCloseLevelCut = kStepWidth + 2;

// Keeps the first (length - k) characters of `text` (none when it is k long or shorter) and
// appends `with`.
void ReplaceLast(std::string& text, std::size_t k, std::string_view with);

std::string OpenLevel(RunState& state);
void PrepareDescent(RunState& state, bool isLast, std::int32_t fileCount);
void CloseLevel(RunState& state);
std::string FileDetailText(const std::optional<std::string>& sizeText,
                           const std::optional<std::string>& dateText);
std::string FolderInfoText(std::int32_t subfolders, std::int32_t files, std::int64_t bytes);
// The last footer line under folder info: "Left out: 3 by exclusion patterns, 2 by .gitignore;
// 1 folder could not be read", naming only the counts that are not zero.
std::string LeftOutText(const LeftOutCounts& counts);
// The part of a folder line after its prefix: marks, name, info and date.
std::string FolderLineBody(const RunState& state, std::string_view name, std::string_view info,
                           const std::optional<std::string>& dateText);
// Blanks the bar that a left-out last folder leaves in the drawing above it. Looks at lines from
// the last one upward, never above `firstIndex` (and never at the first two lines).
void RepairBarsAbove(RunState& state, std::string_view prefix, std::size_t firstIndex = 2);
// Appends a folder's sorted file entries (name and detail text) after its subfolder blocks.
void AppendFileLines(RunState& state, const std::vector<std::string_view>& files,
                     std::size_t linePosition);

}  // namespace vellicor
