// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The checks of a run's input before the run starts, and their messages, for the window and the
// command-line tool alike.
#include <string>

#include "platform/text.h"
#include "run/option_table.h"

namespace vellicor {

enum class InputProblem {
    None,
    FolderVoid,
    FolderMissing,
    NoResultsFile,
    BadExclude,
    GitignoreUnavailable,
    FormatWithoutDigest
};

struct InputCheck {
    InputProblem problem = InputProblem::None;
    // The text shown to the user, empty when nothing is wrong.
    std::string message;
    // The option whose box the window puts the focus in.
    Option option = Option::Folder;
    // The message as its template and arguments, which the window shows translated.
    platform::Message translatable;

    bool ok() const { return problem == InputProblem::None; }
};

// What the folder text may name: a folder, or also a file (a snapshot of a folder tree, which
// its reader checks), or a catalogued volume (which the catalogue's reader checks: only that it
// is named is checked here).
enum class FolderInput { FolderOnly, FolderOrFile, Catalogued };

// The folder must be named (not only blanks) and exist; then the results file must be named,
// unless the results go elsewhere (the command-line tool's standard output), when
// `resultsFileNeeded` is false. The first problem found is the one reported.
InputCheck CheckRunInput(const std::string& folder, const std::string& resultsFile,
                         bool resultsFileNeeded = true,
                         FolderInput accepted = FolderInput::FolderOnly);

// The listing format must have a place for the chosen hash's digests: an mtree manifest has
// keywords for SHA-256 and MD5 only (`format` and `hash` as the options Format and Hash hold them).
InputCheck CheckFormatInput(int format, int hash);

// The exclusion patterns must be valid globs (ExcludePatterns).
InputCheck CheckExcludeInput(const std::string& exclude);

// The problem of a run that asks for the .gitignore rules where the git library `library` could
// not be loaded, for `reason` (the engine's CheckGitignoreInput finds it).
InputCheck GitignoreUnavailableCheck(const std::string& library, const std::string& reason);

}  // namespace vellicor
