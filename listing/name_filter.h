// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a file is wanted: by its type (the ticked type boxes' lists and OtherTypes) or by its
// name (the name patterns of Inputname, "*" the only wildcard).
#include <string>
#include <string_view>

#include "run/run_options.h"
#include "run/run_state.h"

namespace vellicor {

struct MatchSwitches {
    bool Wholeword = false;
    bool Case = false;
};

bool IsWantedFile(std::string_view name, const RunOptions& options, const RunState& state);
bool MatchNameList(std::string_view patterns, std::string_view name, MatchSwitches sw);
bool MatchNamePattern(std::string_view pattern, std::string_view name, MatchSwitches sw);
bool MatchPart(std::string_view pattern, std::string_view text, MatchSwitches sw);
// The name without its extension; no file-system look-up (a walker's name is a file's name).
std::string NamePart(std::string_view path);

}  // namespace vellicor
