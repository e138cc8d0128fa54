// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/exclude_patterns.h"

#include <fnmatch.h>

#include <cstring>

#include "platform/text.h"

namespace vellicor {
namespace {

bool KnownClass(std::string_view name) {
    static constexpr const char* kClasses[] = {"alnum", "alpha", "blank", "cntrl",
                                               "digit", "graph", "lower", "print",
                                               "punct", "space", "upper", "xdigit"};
    for (const char* known : kClasses) {
        if (name == known)
            return true;
    }
    return false;
}

constexpr char kContext[] = "ExcludePatterns";

// Where the bracket expression that opens at `open` ends (the index of its "]"), or npos when it
// is not closed; `unknownClass` tells of an unknown class ("[:name:]").
std::size_t BracketEnd(std::string_view pattern, std::size_t open, std::string& unknownClass) {
    std::size_t i = open + 1;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^'))
        ++i;
    if (i < pattern.size() && pattern[i] == ']')
        ++i;  // a "]" first is a member
    while (i < pattern.size()) {
        char c = pattern[i];
        if (c == ']')
            return i;
        if (c == '\\' && i + 1 < pattern.size()) {
            i += 2;
            continue;
        }
        if (c == '[' && i + 1 < pattern.size() &&
            (pattern[i + 1] == ':' || pattern[i + 1] == '.' || pattern[i + 1] == '=')) {
            const char kind = pattern[i + 1];
            std::size_t close = pattern.find(std::string{kind, ']'}, i + 2);
            if (close == std::string_view::npos)
                return std::string_view::npos;
            if (kind == ':' && !KnownClass(pattern.substr(i + 2, close - i - 2)))
                unknownClass = std::string(pattern.substr(i, close + 2 - i));
            i = close + 2;
            continue;
        }
        ++i;
    }
    return std::string_view::npos;
}

bool HasWildcard(std::string_view pattern) {
    return pattern.find_first_of("*?[\\") != std::string_view::npos;
}

}  // namespace

platform::Message ExcludePatternProblem(std::string_view pattern) {
    const std::string whole(pattern);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '\\') {
            if (i + 1 == pattern.size()) {
                return {kContext,
                        VELLICOR_TRANSLATE_NOOP("ExcludePatterns",
                                                "The exclusion pattern \"%1\" is not valid: "
                                                "\"\\\" at the end escapes nothing."),
                        {whole}};
            }
            ++i;
        } else if (c == '[') {
            std::string unknownClass;
            std::size_t end = BracketEnd(pattern, i, unknownClass);
            if (end == std::string_view::npos) {
                return {kContext,
                        VELLICOR_TRANSLATE_NOOP("ExcludePatterns",
                                                "The exclusion pattern \"%1\" is not valid: "
                                                "\"[\" is not closed by \"]\"."),
                        {whole}};
            }
            if (!unknownClass.empty()) {
                return {kContext,
                        VELLICOR_TRANSLATE_NOOP("ExcludePatterns",
                                                "The exclusion pattern \"%1\" is not valid: "
                                                "unknown character class \"%2\"."),
                        {whole, unknownClass}};
            }
            i = end;
        }
    }
    return {};
}

ExcludePatterns ExcludePatterns::Parse(std::string_view text, bool caseSensitive,
                                       std::string& error, platform::Message* problemOut) {
    ExcludePatterns result;
    result.caseSensitive_ = caseSensitive;
    error.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string piece = platform::Trim(text.substr(start, end - start));
        start = end + 1;
        if (piece.empty())
            continue;
        platform::Message problem = ExcludePatternProblem(piece);
        if (problem) {
            error = problem.English();
            if (problemOut)
                *problemOut = std::move(problem);
            result.patterns_.clear();
            return result;
        }
        Pattern pattern;
        pattern.literal = !HasWildcard(piece);
        pattern.text = caseSensitive || !pattern.literal ? piece : platform::AnsiLowerCase(piece);
        result.patterns_.push_back(std::move(pattern));
    }
    return result;
}

bool ExcludePatterns::Matches(std::string_view name) const {
    if (patterns_.empty())
        return false;
    const std::string owned(name);  // fnmatch takes NUL-terminated texts
    std::string lowered;
    bool loweredMade = false;
    const int flags = caseSensitive_ ? 0 : FNM_CASEFOLD;
    for (const Pattern& pattern : patterns_) {
        if (pattern.literal) {
            if (caseSensitive_) {
                if (owned == pattern.text)
                    return true;
                continue;
            }
            if (!loweredMade) {
                lowered = platform::AnsiLowerCase(owned);
                loweredMade = true;
            }
            if (lowered == pattern.text)
                return true;
            continue;
        }
        if (::fnmatch(pattern.text.c_str(), owned.c_str(), flags) == 0)
            return true;
    }
    return false;
}

}  // namespace vellicor
