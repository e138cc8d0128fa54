// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/exclude_patterns.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "platform/text.h"

namespace vellicor {
namespace {

// Turns a ";"-separated list of shell patterns into sets that tell quickly whether a name is
// excluded. Parse cuts the list, has each piece checked by ExcludePatternProblem and, once all
// have passed, gives them to Sort. Sort files each under the cheapest test that suits it: a
// whole-name lookup, a lookup of the name's start or end, or fnmatch, mostly behind a run of
// characters the name must contain. Matches asks these sets in that order, while MatchesOneByOne
// walks the plain list. Pattern text and names must be folded alike, which is why both go through
// Wide or AnsiLowerCase.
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

// VELLICOR_TRANSLATE_NOOP drops its context argument, so this carries it at run time. It must
// equal the literal in those macros, or the window looks the text up in the wrong context.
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
        // A quoted "]" does not close the expression.
        if (c == '\\' && i + 1 < pattern.size()) {
            i += 2;
            continue;
        }
        if (c == '[' && i + 1 < pattern.size() &&
            (pattern[i + 1] == ':' || pattern[i + 1] == '.' || pattern[i + 1] == '=')) {
            const char kind = pattern[i + 1];
            // Searched as a pair so that the "]" of "[:alpha:]" is not taken for the end: in
            // "[[:alpha:]]" the result is index 10, not 9.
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

// The backslash counts too, because only fnmatch removes the quoting: "a\*" has to match the name
// "a*". A "]" alone is an ordinary character.
bool HasWildcard(std::string_view pattern) {
    return pattern.find_first_of("*?[\\") != std::string_view::npos;
}

}  // namespace

// An empty Message means that the pattern is valid. The scan stops at the first problem.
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
            // Steps over the quoted character, so "\[" opens no bracket expression.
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
            // Reported only for a closed expression; a missing "]" comes first.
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
    // `<=` lets an empty text or a last empty piece go through once as an empty piece. The last
    // round sets `start` to size + 1, which ends the loop.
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
            // One bad pattern voids the whole list. Sort has not run yet, so the lookup sets are
            // still empty too.
            result.patterns_.clear();
            return result;
        }
        Pattern pattern;
        pattern.literal = !HasWildcard(piece);
        // Only literals are folded here, to be compared with the lower-cased name. Wildcard
        // patterns stay as written, since FNM_CASEFOLD folds them during the match.
        pattern.text = caseSensitive || !pattern.literal ? piece : platform::AnsiLowerCase(piece);
        result.patterns_.push_back(std::move(pattern));
    }
    for (const Pattern& pattern : result.patterns_)
        result.Sort(pattern);
    return result;
}

// `lengths` holds each length once, so Matches makes one lookup per distinct length, however many
// texts share it.
void ExcludePatterns::WideSet::Add(std::wstring text) {
    const std::size_t length = text.size();
    if (texts.insert(std::move(text)).second &&
        std::find(lengths.begin(), lengths.end(), length) == lengths.end())
        lengths.push_back(length);
}

// Converts to the locale's characters, folded when case does not matter. nullopt means that the
// text is not valid in the locale, and callers then have to fall back on fnmatch.
std::optional<std::wstring> ExcludePatterns::Wide(std::string_view text) const {
    std::wstring wide;
    wide.reserve(text.size());
    if (MB_CUR_MAX == 1) {
        // fnmatch compares bytes, folded by tolower.
        for (char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            wide += static_cast<wchar_t>(caseSensitive_ ? byte : std::tolower(byte));
        }
        return wide;
    }
    std::mbstate_t state{};
    std::size_t at = 0;
    while (at < text.size()) {
        wchar_t c = 0;
        const std::size_t used = std::mbrtowc(&c, text.data() + at, text.size() - at, &state);
        // -1 is an invalid sequence, -2 one cut off by the end of the text, and 0 a NUL character.
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2) ||
            used == 0)
            return std::nullopt;
        wide += caseSensitive_ ? c : static_cast<wchar_t>(std::towlower(c));
        at += used;
    }
    return wide;
}

void ExcludePatterns::Sort(const Pattern& pattern) {
    if (pattern.literal) {
        literals_.insert(pattern.text);
        return;
    }
    const std::string_view text = pattern.text;
    auto plain = [](std::string_view part) { return !part.empty() && !HasWildcard(part); };
    // "*.tmp" becomes the ending ".tmp" and "build*" the beginning "build". A lone "*" is too
    // short, and "*foo*" leaves "foo*", which is not plain; both go to `rest_`.
    if (text.size() >= 2 && (text.front() == '*' || text.back() == '*')) {
        const bool ends = text.front() == '*';
        const std::string_view part = ends ? text.substr(1) : text.substr(0, text.size() - 1);
        if (plain(part)) {
            if (std::optional<std::wstring> wide = Wide(part)) {
                (ends ? ends_ : begins_).Add(std::move(*wide));
                // Kept in full as well, for names that Wide cannot convert.
                shaped_.push_back(pattern.text);
                return;
            }
        }
    }
    const std::size_t index = rest_.size();
    rest_.push_back(pattern.text);
    // The runs of plain characters before any bracket expression (whose end is fnmatch's to
    // tell), the longest that is text of the locale.
    std::optional<std::wstring> longest;
    std::size_t i = 0;
    // For "a?bcd*[xy]z" the scan ends at the bracket, having seen "a" and "bcd", and "bcd" is
    // kept.
    const std::size_t bracket = std::min(text.find('['), text.size());
    while (i < bracket) {
        const std::size_t start = i;
        while (i < bracket && text[i] != '*' && text[i] != '?' && text[i] != '\\')
            ++i;
        if (i > start) {
            std::optional<std::wstring> run = Wide(text.substr(start, i - start));
            // The longest run is likely to occur in the fewest names; of equal ones the first
            // stays.
            if (run && (!longest || run->size() > longest->size()))
                longest = std::move(run);
        }
        if (i < bracket && text[i] == '\\') {
            ++i;  // the quoted character, all its bytes
            // A quoted character ends the run and joins none. That only weakens the filter, as
            // fnmatch still decides.
            do
                ++i;
            while (i < bracket && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80);
        } else {
            ++i;
        }
    }
    if (!longest || longest->empty()) {
        restWithoutRun_.push_back(index);
        return;
    }
    const std::size_t length = longest->size();
    // Indexes into `rest_` are stored, so its order must not change afterwards.
    restByRun_[std::move(*longest)].push_back(index);
    if (std::find(runLengths_.begin(), runLengths_.end(), length) == runLengths_.end())
        runLengths_.push_back(length);
}

bool ExcludePatterns::Matches(std::string_view name) const {
    if (patterns_.empty())
        return false;
    if (!literals_.empty()) {
        // Literals need no conversion to wide characters, so they also match names that are not
        // valid in the locale.
        if (caseSensitive_ ? literals_.count(std::string(name)) != 0
                           : literals_.count(platform::AnsiLowerCase(name)) != 0)
            return true;
    }
    const std::string owned(name);  // fnmatch takes NUL-terminated texts
    // Without FNM_PATHNAME or FNM_PERIOD a "*" also matches "/" and a leading dot. The plain
    // comparison of beginnings and endings relies on this.
    const int flags = caseSensitive_ ? 0 : FNM_CASEFOLD;
    if (!shaped_.empty()) {
        if (std::optional<std::wstring> wide = Wide(name)) {
            const std::wstring_view all = *wide;
            for (std::size_t length : ends_.lengths) {
                // Keeps the subtraction from wrapping on short names. For "report.tmp" and length
                // 4, the text from index 6, ".tmp", is looked up.
                if (length <= all.size() &&
                    ends_.texts.count(std::wstring(all.substr(all.size() - length))) != 0)
                    return true;
            }
            for (std::size_t length : begins_.lengths) {
                if (length <= all.size() &&
                    begins_.texts.count(std::wstring(all.substr(0, length))) != 0)
                    return true;
            }
        } else {
            for (const std::string& pattern : shaped_) {
                if (::fnmatch(pattern.c_str(), owned.c_str(), flags) == 0)
                    return true;
            }
        }
    }
    if (rest_.empty())
        return false;
    auto matches = [&](std::size_t index) {
        return ::fnmatch(rest_[index].c_str(), owned.c_str(), flags) == 0;
    };
    // These have no run to filter by, so fnmatch is asked for each.
    for (std::size_t index : restWithoutRun_) {
        if (matches(index))
            return true;
    }
    if (restByRun_.empty())
        return false;
    const std::optional<std::wstring> wide = Wide(name);
    if (!wide) {
        // Without wide characters the runs cannot be looked for, so each of these patterns is
        // tried.
        for (const auto& [run, indexes] : restByRun_) {
            for (std::size_t index : indexes) {
                if (matches(index))
                    return true;
            }
        }
        return false;
    }
    std::wstring piece;
    for (std::size_t length : runLengths_) {
        // Slides a window over the name: "abcde" with length 3 gives "abc", "bcd" and "cde". A run
        // that is found only makes its patterns candidates. Lengths are never 0, because Sort
        // files empty runs elsewhere.
        for (std::size_t at = 0; at + length <= wide->size(); ++at) {
            piece.assign(*wide, at, length);
            auto it = restByRun_.find(piece);
            if (it == restByRun_.end())
                continue;
            for (std::size_t index : it->second) {
                if (matches(index))
                    return true;
            }
        }
    }
    return false;
}

// Answers from `patterns_` alone, in the order they were written, without the sets that Sort
// builds.
bool ExcludePatterns::MatchesOneByOne(std::string_view name) const {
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
            // The name is lower-cased at the first literal that needs it, and at most once per
            // call.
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
