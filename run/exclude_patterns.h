// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The exclusion patterns of a run: glob patterns (fnmatch's "*", "?", "[...]" and "\" escapes)
// separated by ";", each matched against an entry's whole name.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/text.h"

namespace vellicor {

class ExcludePatterns {
  public:
    // Cuts `text` at every ";"; blanks around a pattern are dropped and empty pieces ignored.
    // On a syntax error `error` gets a message for the user (and `problem`, when given, the
    // same message for the window's translation) and no pattern is kept.
    static ExcludePatterns Parse(std::string_view text, bool caseSensitive, std::string& error,
                                 platform::Message* problem = nullptr);

    bool empty() const { return patterns_.empty(); }
    bool Matches(std::string_view name) const;

    // The simple reading: every pattern tried in turn (for the tests, which hold the sets
    // below to it).
    bool MatchesOneByOne(std::string_view name) const;

  private:
    struct Pattern {
        std::string text;
        bool literal = false;  // no wildcard: a plain comparison does
    };
    // The name as fnmatch compares it, one wide character each (case folded as fnmatch folds
    // it); nothing when the name is not text of the locale's encoding.
    std::optional<std::wstring> Wide(std::string_view text) const;
    void Sort(const Pattern& pattern);

    std::vector<Pattern> patterns_;
    bool caseSensitive_ = false;
    // The patterns sorted by shape, so that a name's cost does not grow with their number:
    // whole names, "*text" and "text*" in hash sets, the rest tried in turn with fnmatch.
    struct WideSet {
        std::unordered_set<std::wstring> texts;
        std::vector<std::size_t> lengths;
        void Add(std::wstring text);
    };
    std::unordered_set<std::string> literals_;
    WideSet ends_, begins_;
    std::vector<std::string> shaped_;  // the patterns of ends_ and begins_, for other names
    // The other patterns, each under the longest run of plain characters it holds (a name it
    // matches holds that run too), so only those whose run the name holds are tried; the
    // patterns without such a run are tried for every name.
    std::vector<std::string> rest_;
    std::unordered_map<std::wstring, std::vector<std::size_t>> restByRun_;
    std::vector<std::size_t> runLengths_;
    std::vector<std::size_t> restWithoutRun_;
};

// What is wrong with one pattern, as the message for the user (%1 the pattern, %2 the part at
// fault), or no message when fnmatch reads it as meant: an unclosed "[", an unknown
// "[:class:]", or a "\" with nothing after it.
platform::Message ExcludePatternProblem(std::string_view pattern);

}  // namespace vellicor
