#include "run/input_checks.h"

#include "platform/paths.h"
#include "platform/text.h"
#include "run/exclude_patterns.h"

namespace vellicor {

InputCheck CheckRunInput(const std::string& folder, const std::string& resultsFile,
                         bool resultsFileNeeded) {
    if (platform::Trim(folder).empty())
        return {InputProblem::FolderVoid, "The target folder is void!", Option::Folder};
    if (!platform::DirectoryExists(folder))
        return {InputProblem::FolderMissing, "The target folder does not exist!", Option::Folder};
    if (resultsFileNeeded && platform::Trim(resultsFile).empty()) {
        return {InputProblem::NoResultsFile, "You do not specify the file for save results!",
                Option::File};
    }
    return {};
}

InputCheck CheckExcludeInput(const std::string& exclude) {
    std::string error;
    ExcludePatterns::Parse(exclude, true, error);
    if (!error.empty())
        return {InputProblem::BadExclude, error, Option::Exclude};
    return {};
}

}  // namespace vellicor
