// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/input_checks.h"

#include <iterator>
#include <string_view>

#include "platform/paths.h"
#include "platform/text.h"
#include "run/exclude_patterns.h"
#include "run/listing_format.h"

namespace vellicor {
namespace {

// Each check judges one part of a run's input and returns an InputCheck: a default one, whose ok()
// is true, when it finds nothing wrong, otherwise the problem, its English text, the option to
// focus and the same message as a translatable template. The checks share no state and do not call
// one another, so a caller needs each one that applies to its run.
InputCheck Problem(InputProblem problem, const char* text, Option option) {
    return {problem, text, option, {"InputCheck", text, {}}};
}

}  // namespace

InputCheck CheckRunInput(const std::string& folder, const std::string& resultsFile,
                         bool resultsFileNeeded, FolderInput accepted) {
    if (platform::Trim(folder).empty())
        return Problem(InputProblem::FolderVoid,
                       VELLICOR_TRANSLATE_NOOP("InputCheck", "The target folder is void!"),
                       Option::Folder);
    // Trim only decides whether the name is blank; the lookup uses the text as given, outer blanks
    // included. A catalogued volume skips the disk altogether.
    if (accepted != FolderInput::Catalogued && !platform::DirectoryExists(folder) &&
        !(accepted == FolderInput::FolderOrFile && platform::FileExists(folder)))
        return Problem(InputProblem::FolderMissing,
                       VELLICOR_TRANSLATE_NOOP("InputCheck", "The target folder does not exist!"),
                       Option::Folder);
    if (resultsFileNeeded && platform::Trim(resultsFile).empty()) {
        return Problem(
            InputProblem::NoResultsFile,
            VELLICOR_TRANSLATE_NOOP("InputCheck", "You do not specify the file for save results!"),
            Option::File);
    }
    return {};
}

InputCheck CheckFormatInput(int format, int hash) {
    // The digest is recognised by its word, not a fixed index: 3 gives xxh128, while -1 or 4 is
    // outside the list and counts as another hash.
    const bool xxh128 = hash >= 0 &&
                        static_cast<std::size_t>(hash) < std::size(option_rows::kHashWords) &&
                        std::string_view(option_rows::kHashWords[hash]) == "xxh128";
    // Format 6 with hash 3 is refused, 6 with hash 1 passes; an index outside the formats reads as
    // Text and passes too.
    if (ListingFormatOf(format) == ListingFormat::Mtree && xxh128)
        return Problem(
            InputProblem::FormatWithoutDigest,
            VELLICOR_TRANSLATE_NOOP("InputCheck",
                                    "An mtree manifest has no keyword for XXH128 digests: "
                                    "choose SHA-256 or MD5, or no hash."),
            Option::Hash);
    return {};
}

InputCheck GitignoreUnavailableCheck(const std::string& library, const std::string& reason) {
    platform::Message message{
        "InputCheck",
        VELLICOR_TRANSLATE_NOOP("InputCheck",
                                "The .gitignore rules cannot be applied: the git library %1 could "
                                "not be loaded (%2). Install it, or make the listing without "
                                "them."),
        {library, reason}};
    // Built before the return statement moves the message's template and arguments away.
    std::string english = message.English();
    return {InputProblem::GitignoreUnavailable, std::move(english), Option::Gitignore,
            std::move(message)};
}

InputCheck CheckExcludeInput(const std::string& exclude) {
    std::string error;
    platform::Message problem;
    // Only the error text matters here, so the parsed patterns are dropped.
    ExcludePatterns::Parse(exclude, true, error, &problem);
    if (!error.empty())
        return {InputProblem::BadExclude, error, Option::Exclude, std::move(problem)};
    return {};
}

}  // namespace vellicor
